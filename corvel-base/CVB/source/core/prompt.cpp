#include "CVB/prompt.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace CVB {

namespace {

struct GuiAlert {
    GuiAlertFn alert;
    MainThreadRunner runner;
};

// Set at start-up like the failure hooks, so it is not guarded; never destroyed, so that a
// failure reported from a static destructor still finds it.
GuiAlert& guiAlert() {
    static GuiAlert* const registered = new GuiAlert;
    return *registered;
}

constexpr int kMaxOfferedChoices = 10;
constexpr const char* kRule = "\n___________________________________________________\n";

// The question must be on screen before the program waits for its answer.
int readKey() {
    std::fflush(stdout);
    return std::getchar();
}

int askByNumber(const char* const* choices, int offered) {
    std::printf("\nChoose an option by number:");
    for (;;) {
        std::printf("\n");
        for (int i = 0; i < offered; ++i) {
            std::printf(offered < 4 ? "  (%d) %s " : "  (%d) %s\n", i, choices[i]);
        }
        std::printf("\n> ");
        const int c = readKey();
        if (c == EOF) {
            // Nobody is left to answer: taking the first choice ends a failure report
            // instead of asking for ever.
            return 0;
        }
        const int value = c - '0';
        if (c >= '0' && value < offered) {
            std::printf("%d", value);
            return value;
        }
        std::printf("'%d' is not a valid choice.", value);
    }
}

int textPrompt(const char* windowTitle, const char* promptText, const char* const* choices, int numChoices) {
    std::printf("%s%s\n%s", kRule, windowTitle, promptText);
    const int offered = numChoices < 0 ? 0 : (numChoices > kMaxOfferedChoices ? kMaxOfferedChoices : numChoices);
    int answer = 0;
    if (offered < 2) {
        if (offered == 1) {
            std::printf("\nPress any key for '%s'...", choices[0]);
        } else {
            std::printf("\nPress any key...");
        }
        readKey();
    } else {
        answer = askByNumber(choices, offered);
    }
    std::printf("%s", kRule);
    std::fflush(stdout);
    return answer;
}

}  // namespace

void setGuiAlert(GuiAlertFn alert, MainThreadRunner runner) {
    guiAlert() = GuiAlert{std::move(alert), std::move(runner)};
}

int prompt(const char* windowTitle, const char* promptText, const char* const* choices, int numChoices,
           bool useGui) {
    std::fprintf(stderr, "=========== %s ===========\n%s\n=============================================\n",
                 windowTitle, promptText);
    if (useGui) {
        const int answer = prompt_cocoa(windowTitle, promptText, choices, numChoices);
        std::fprintf(stderr, "%d\n", answer);
        return answer;
    }
    return textPrompt(windowTitle, promptText, choices, numChoices);
}

void msgBox(const std::string& message, const std::string& title) {
    const char* const choices[] = {"Ok"};
    prompt(title.c_str(), message.c_str(), choices, 1, true);
}

}  // namespace CVB

int prompt_cocoa(const char* windowTitle, const char* promptText, const char* const* choices, int numChoices) {
    std::vector<const char*> labels;
    for (int i = 0; i < numChoices; ++i) {
        if (choices[i] != nullptr) {
            labels.push_back(choices[i]);
        }
    }
    const int count = static_cast<int>(labels.size());

    // A copy, so that a host re-registering meanwhile cannot pull the alert from under us.
    const CVB::GuiAlert registered = CVB::guiAlert();
    if (!registered.alert) {
        // The banner on standard error was written by whoever asked for the alert; the
        // console only needs the question itself.
        return CVB::textPrompt(windowTitle, promptText, labels.data(), count);
    }
    int answer = 0;
    const std::function<void()> show = [&] { answer = registered.alert(windowTitle, promptText, labels.data(), count); };
    if (registered.runner) {
        registered.runner(show);
    } else {
        show();
    }
    return answer;
}
