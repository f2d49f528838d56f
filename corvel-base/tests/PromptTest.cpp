/*
 * Checks the text, graphical and Cocoa-style prompts by what they print, which answer they return
 * and which thread the alert runs on. Console cases run in a child process with prepared input;
 * the lambda's result comes back as the exit code, and standard output and standard error are
 * compared whole. Alerts are replaced by a recorder that is registered globally for its lifetime,
 * and a small task thread plays the GUI event loop. A recorder inside a child cannot be seen by
 * the parent, so those checks are made in the child.
 */
#include "CVB/prompt.h"

#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::runInChild;

namespace {

// Printed before the title and again after the answer, so expected console output starts and ends
// with it.
const std::string kRule = "\n___________________________________________________\n";
const std::string kBannerEnd = "=============================================\n";

// The block expected on standard error, kept apart from the question on standard output.
std::string banner(const std::string& title, const std::string& text) {
    return "=========== " + title + " ===========\n" + text + "\n" + kBannerEnd;
}

// What a registered alert was shown, and where.
struct AlertCall {
    std::string title;
    std::string text;
    std::vector<std::string> labels;
    std::thread::id thread;
};

// Registers an alert that records its calls and clicks the button given; unregisters after.
class RecordingAlert {
public:
    // The registered callback captures this, so the object must stay where it is until its
    // destructor has unregistered it.
    explicit RecordingAlert(int click, CVB::MainThreadRunner runner = nullptr) {
        CVB::setGuiAlert(
            [this, click](const char* title, const char* text, const char* const* choices, int count) {
                // Copies the labels and texts into strings, so the record does not depend on the
                // caller's pointers after the alert returns.
                m_calls.push_back({title, text, std::vector<std::string>(choices, choices + count),
                                   std::this_thread::get_id()});
                return click;
            },
            std::move(runner));
    }
    ~RecordingAlert() { CVB::setGuiAlert(nullptr, nullptr); }

    const std::vector<AlertCall>& calls() const { return m_calls; }

private:
    std::vector<AlertCall> m_calls;
};

// A thread standing in for a GUI event loop: tasks posted to it run there, one at a time.
class GuiThread {
public:
    GuiThread() : m_thread([this] { loop(); }) {}
    // An empty function is the stop signal. The queue is first in, first out, so tasks posted
    // earlier still run before the thread ends and join returns.
    ~GuiThread() {
        post(nullptr);
        m_thread.join();
    }

    std::thread::id id() const { return m_thread.get_id(); }

    // Blocks until task has run on the GUI thread, like a blocking queued invocation.
    void runAndWait(const std::function<void()>& task) {
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        post([&] {
            task();
            // Notifying while the lock is held keeps the waiter from returning, and so from
            // destroying these local objects, before notify_one has finished.
            std::lock_guard<std::mutex> lock(doneMutex);
            done = true;
            doneChanged.notify_one();
        });
        std::unique_lock<std::mutex> lock(doneMutex);
        doneChanged.wait(lock, [&] { return done; });
    }

private:
    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_changed.notify_one();
    }
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // The lock is already released here, so a running task does not block other threads
            // that post.
            if (!task) {
                return;
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    // Declared last because members are initialised in this order: the loop starts in the
    // constructor and uses the mutex, condition and queue straight away.
    std::thread m_thread;
};

struct TextCase {
    const char* name;
    std::vector<const char*> choices;
    std::string input;
    int answer;
    std::string afterText;  // what follows the prompt text on standard output
};

// For {"Yes", "No"} this gives a newline, "  (0) Yes   (1) No ", another newline and "> ". Each
// label brings two spaces before it and one after.
std::string numberedOnOneLine(const std::vector<const char*>& labels) {
    std::string line;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        line += "  (" + std::to_string(i) + ") " + labels[i] + " ";
    }
    return "\n" + line + "\n> ";
}

// The layout expected from four choices up. The last label's newline and the one before "> "
// together leave an empty line.
std::string numberedPerLine(int count) {
    std::string lines = "\n";
    for (int i = 0; i < count; ++i) {
        lines += "  (" + std::to_string(i) + ") c" + std::to_string(i) + "\n";
    }
    return lines + "\n> ";
}

// The labels are static, so the returned pointers stay valid after the call.
std::vector<const char*> manyChoices() {
    static const char* const labels[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"};
    return std::vector<const char*>(std::begin(labels), std::end(labels));
}

}  // namespace

TEST(TextPrompt, PrintsTheQuestionAndReadsTheAnswer) {
    const std::vector<const char*> three = {"Debug", "Ignore", "Exit"};
    const std::vector<const char*> many = manyChoices();
    const std::string ask3 = "\nChoose an option by number:" + numberedOnOneLine(three);
    // Valid keys are '0' up to the last choice, at most '9', and an accepted digit is echoed. With
    // three choices, '3' is one too high and is refused, while '/' lies just below '0' and gives
    // -1. Each refusal prints the choices again. With one choice or none, any key gives 0; at end
    // of input the answer is also 0, but nothing is echoed.
    const TextCase cases[] = {
        {"one choice", {"Ok"}, "x", 0, "\nPress any key for 'Ok'..."},
        {"no choice", {}, "\n", 0, "\nPress any key..."},
        // An end of line is a character too: '\n' - '0' is -38.
        {"three choices, wrong keys first", three, "3\n1", 1,
         ask3 + "'3' is not a valid choice." + numberedOnOneLine(three) + "'-38' is not a valid choice." +
             numberedOnOneLine(three) + "1"},
        {"key below '0'", {"Yes", "No"}, "/1", 1,
         "\nChoose an option by number:" + numberedOnOneLine({"Yes", "No"}) + "'-1' is not a valid choice." +
             numberedOnOneLine({"Yes", "No"}) + "1"},
        {"four choices, one per line", {many.begin(), many.begin() + 4}, "3", 3,
         "\nChoose an option by number:" + numberedPerLine(4) + "3"},
        {"twelve choices offer ten", many, "9", 9, "\nChoose an option by number:" + numberedPerLine(10) + "9"},
        {"end of input", three, "", 0, ask3},
        {"end of input after a wrong key", three, "7", 0, ask3 + "'7' is not a valid choice." + numberedOnOneLine(three)},
    };
    for (const TextCase& c : cases) {
        const auto child = runInChild(c.input, [&] {
            return CVB::prompt("Title", "Question?", c.choices.data(), static_cast<int>(c.choices.size()), false);
        });
        ASSERT_TRUE(child.exited()) << c.name;
        EXPECT_EQ(child.exitCode(), c.answer) << c.name;
        EXPECT_EQ(child.out, kRule + "Title\nQuestion?" + c.afterText + kRule) << c.name;
        EXPECT_EQ(child.err, banner("Title", "Question?")) << c.name;
    }
}

TEST(TextPrompt, ReadsOnlyTheCharacterItNeeds) {
    const auto child = runInChild("1rest", [] {
        const char* const choices[] = {"A", "B"};
        const int answer = CVB::prompt("T", "Q", choices, 2, false);
        // The next character read through the same stdio stream must be 'r', which shows that the
        // prompt took the '1' and nothing after it.
        return answer == 1 && std::getchar() == 'r' ? 0 : 1;
    });
    ASSERT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 0);
}

// The graphical prompt keeps the banner on standard error and adds the answer to it.
TEST(GuiPrompt, RegisteredAlertAnswersAndTheAnswerIsReported) {
    const auto child = runInChild("", [] {
        RecordingAlert alert(2);
        const char* const choices[] = {"Debug", "Ignore", "Exit"};
        const int answer = CVB::prompt("Assertion Failure", "x\ny", choices, 3, true);
        const bool shown = alert.calls().size() == 1 && alert.calls()[0].labels.size() == 3;
        // 100 is no possible answer, so a missing or wrong alert call cannot pass for the expected
        // click on button 2.
        return shown ? answer : 100;
    });
    ASSERT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 2);
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.err, banner("Assertion Failure", "x\ny") + "2\n");
}

TEST(GuiPrompt, WithoutAlertTheConsoleAnswersOnce) {
    const auto child = runInChild("1", [] {
        const char* const choices[] = {"Retry", "Cancel"};
        return CVB::prompt("Error", "Disk full", choices, 2, true);
    });
    ASSERT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 1);
    EXPECT_EQ(child.out, kRule + "Error\nDisk full\nChoose an option by number:" +
                             numberedOnOneLine({"Retry", "Cancel"}) + "1" + kRule);
    // One banner: the console fallback does not repeat it.
    EXPECT_EQ(child.err, banner("Error", "Disk full") + "1\n");
}

TEST(GuiPrompt, MessageBoxShowsTheMessageUnderItsTitleWithOk) {
    const auto child = runInChild("", [] {
        RecordingAlert alert(0);
        // The message comes first and the title second, the reverse of the order prompt takes.
        CVB::msgBox("Saved 3 files", "Export");
        const auto& calls = alert.calls();
        const bool asExpected = calls.size() == 1 && calls[0].title == "Export" && calls[0].text == "Saved 3 files" &&
                                calls[0].labels == std::vector<std::string>{"Ok"};
        return asExpected ? 0 : 1;
    });
    ASSERT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.err, banner("Export", "Saved 3 files") + "0\n");
}

TEST(PromptCocoa, RunsTheAlertThroughTheRunnerAndWaitsForTheAnswer) {
    // Declared before the alert, so it is destroyed after it: the runner refers to this thread and
    // is unregistered before the thread stops.
    GuiThread gui;
    int runs = 0;
    RecordingAlert alert(1, [&](const std::function<void()>& task) {
        ++runs;
        gui.runAndWait(task);
    });
    // A value no button gives, so an answer that was never written shows up.
    int answer = -5;
    // Asked from a worker thread, as a failure inside a job would be.
    std::thread worker([&] {
        // Null entries are skipped and the answer counts only the labels shown: 1 means "Discard",
        // although it stands at index 2 of this array.
        const char* const choices[] = {"Keep", nullptr, "Discard", nullptr};
        answer = prompt_cocoa("Unsaved changes", "Keep them?", choices, 4);
    });
    // Joining first makes the worker's writes visible, so answer, runs and the recorded calls can
    // be read without a lock.
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(alert.calls().size(), 1u);
    EXPECT_EQ(alert.calls()[0].thread, gui.id());
    EXPECT_EQ(alert.calls()[0].title, "Unsaved changes");
    EXPECT_EQ(alert.calls()[0].text, "Keep them?");
    EXPECT_EQ(alert.calls()[0].labels, (std::vector<std::string>{"Keep", "Discard"}));
}

TEST(PromptCocoa, WithoutRunnerTheAlertRunsOnTheCallingThread) {
    RecordingAlert alert(0);
    const char* const choices[] = {"Ok"};
    EXPECT_EQ(prompt_cocoa("T", "Q", choices, 1), 0);
    ASSERT_EQ(alert.calls().size(), 1u);
    EXPECT_EQ(alert.calls()[0].thread, std::this_thread::get_id());
}

TEST(PromptCocoa, WithoutAlertTheConsoleAnswersAmongTheShownLabels) {
    // Empty input reaches end of file and gives 0, the first shown label. "1" picks the second and
    // is echoed, which is why input itself is part of the expected output.
    for (const std::string input : {"", "1"}) {
        const auto child = runInChild(input, [] {
            const char* const choices[] = {nullptr, "Keep", nullptr, "Discard"};
            return prompt_cocoa("Unsaved changes", "Keep them?", choices, 4);
        });
        ASSERT_TRUE(child.exited()) << input;
        EXPECT_EQ(child.exitCode(), input.empty() ? 0 : 1);
        EXPECT_EQ(child.out, kRule + "Unsaved changes\nKeep them?\nChoose an option by number:" +
                                 numberedOnOneLine({"Keep", "Discard"}) + input + kRule)
            << input;
        // Unlike the graphical prompt, this entry point writes neither banner nor answer to
        // standard error.
        EXPECT_EQ(child.err, "");
    }
}
