/*
 * Calls NSExtensionMain inside the test process with made-up command lines and checks the exit
 * status, both output streams, the request that reached the provider and the PNG left on disk. The
 * provider defined here picks its behaviour from the input's file name, so a test chooses a
 * scenario by naming a document, and no document is ever created. The request travels back to the
 * tests through a global guarded by a mutex. The last two tests skip the main loop and call the
 * provider base class and the class registry directly.
 */
#include <QuickLookThumbnailing/QuickLookThumbnailing.h>

#include "TestSupport/PngReader.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Must match the name the class is registered under further down; the registry looks factories up
// by this text.
extern "C" const char* const NSExtensionPrincipalClass = "TestThumbnailProvider";
// The --version cases below expect this text, so change both together.
extern "C" const char* const NSExtensionBundleVersion = "2.5.1";
// The main loop runs in the test process, which must stay free.
extern "C" const bool NSExtensionAppSandbox = false;

namespace {

// Guards lastRequest, which the provider writes and a test body reads.
std::mutex requestMutex;
// Holds only the latest request, so a test has to read it before its next run.
QLFileThumbnailRequest lastRequest;

// Answers according to the document's file name; anything else gets a thumbnail of the
// requested size with its lower half red, drawn as a provider does: in units of the
// context size times the scale.
class TestThumbnailProvider : public QLThumbnailProvider {
public:
    ~TestThumbnailProvider() override {
        // Only later.doc starts the thread. Destroying a std::thread that is still joinable ends
        // the process, so the join has to happen here.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                        QLThumbnailCompletionHandler handler) override {
        {
            // The inner block releases the lock before any handler is called.
            std::lock_guard<std::mutex> lock(requestMutex);
            lastRequest = request;
        }
        // Only the last path component counts, so tests may pass a bare name or a full path.
        const std::string name = std::filesystem::path(request.fileURL.path).filename().string();
        if (name == "error.doc") {
            // The handler gets a pointer to this local, which is valid only during the call.
            const NSError error{"not a document"};
            handler(nullptr, &error);
        } else if (name == "nothing.doc") {
            // Neither a reply nor an error: the main loop has to find its own words for the
            // failure.
            handler(nullptr, nullptr);
        } else if (name == "throws.doc") {
            // Leaves without ever calling the handler.
            throw std::runtime_error("provider failed");
        } else if (name == "blank.doc") {
            // The reply itself looks good; the failure shows only once the drawing block runs and
            // returns false.
            handler(QLThumbnailReply::replyWithContextSize(request.maximumSize, [](CGContextRef) { return false; }),
                    nullptr);
        } else if (name == "later.doc") {
            // Handler and request are captured by value, because the thread goes on after this
            // method has returned and the caller's request may be gone by then. The sleep makes
            // the answer arrive late enough that the main loop has to wait for it.
            m_thread = std::thread([handler, request] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                handler(redLowerHalf(request.maximumSize, request.scale), nullptr);
            });
        } else {
            handler(redLowerHalf(request.maximumSize, request.scale), nullptr);
        }
    }

private:
    static std::shared_ptr<QLThumbnailReply> redLowerHalf(CGSize size, CGFloat scale) {
        // Size and scale are copied into the block, which is kept in the reply and runs after this
        // function has returned.
        return QLThumbnailReply::replyWithContextSize(size, [size, scale](CGContextRef context) {
            CGContextSetRGBFillColor(context, 1, 0, 0, 1);
            // The origin is at the bottom left, so a rectangle starting at y = 0 covers the lower
            // half. For 7.5 points at scale 1.5 it is 11.25 wide and 5.625 high.
            CGContextFillRect(context, CGRectMake(0, 0, size.width * scale, size.height * scale / 2));
            return true;
        });
    }

    std::thread m_thread;
};

NS_EXTENSION_PRINCIPAL_CLASS(TestThumbnailProvider);

struct Outcome {
    int status;
    std::string errors;
};

class NSExtensionMainTest : public testing::Test {
protected:

    // Takes the arguments by value, since it puts the program name in front and hands out writable
    // pointers into the strings.
    static Outcome run(std::vector<std::string> arguments, std::string* standardOutput = nullptr) {
        arguments.insert(arguments.begin(), "thumbnailer");
        std::vector<char*> argv;
        for (std::string& a : arguments) {
            // These pointers stay good only while the vector and its strings are left unchanged,
            // so the program name is inserted before this loop.
            argv.push_back(a.data());
        }
        // argv ends with a null pointer that argc does not count.
        argv.push_back(nullptr);
        // GoogleTest allows one capture per stream at a time, so both are fetched again below on
        // each run, even when the caller does not want standard output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = NSExtensionMain(static_cast<int>(arguments.size()), argv.data());
        std::string errors = testing::internal::GetCapturedStderr();
        std::string printed = testing::internal::GetCapturedStdout();
        if (standardOutput != nullptr) {
            *standardOutput = std::move(printed);
        }
        return Outcome{status, std::move(errors)};
    }

    // One line naming the program, as the thumbnail service logs it.
    static void expectOneMessageLine(const Outcome& r, const std::string& mentioning) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(r.errors.rfind("thumbnailer: ", 0), 0u) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_NE(r.errors.find(mentioning), std::string::npos) << r.errors;
    }

    // Each test gets its own fixture and so its own folder. It must be declared before output,
    // whose initialiser uses it.
    const testsupport::ScratchFolder directory{"quicklook"};
    const std::string output = directory.at("out.png");
};

TEST_F(NSExtensionMainTest, RefusesMalformedArguments) {
    // Numbers must be the whole argument: "12abc" and " 12" are both refused. Options must come
    // before the file names, so a trailing -x is an error too. The budget of 99999999999999G is
    // about 10^23 bytes, far more than 64 bits can hold.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"in.doc", output},
        {"-s"},
        {"-s", "0", "in.doc", output},
        {"-s", "-5", "in.doc", output},
        {"-s", "abc", "in.doc", output},
        {"-s", "12abc", "in.doc", output},
        {"-s", "10x", "in.doc", output},
        {"-s", "x10", "in.doc", output},
        {"-s", "10x0", "in.doc", output},
        {"-s", "inf", "in.doc", output},
        {"-s", " 12", "in.doc", output},
        {"-s", "12", "-x", "0", "in.doc", output},
        {"-s", "12", "-x", "-1", "in.doc", output},
        {"-s", "12", "-x", "two", "in.doc", output},
        {"-s", "12", "in.doc", output, "-x"},
        {"-s", "12", "in.doc"},
        {"-s", "12", "in.doc", output, "extra"},
        {"-s", "12", "-q", "3", "in.doc", output},
        {"-s", "12", "in.doc", "-x", "2", output},
        {"-s", "12", "--pixel-budget", "0", "in.doc", output},
        {"-s", "12", "--pixel-budget", "512K", "in.doc", output},  // below the 1M the budget can reach
        {"-s", "12", "--pixel-budget", "2T", "in.doc", output},
        {"-s", "12", "--pixel-budget", "-1G", "in.doc", output},
        {"-s", "12", "--pixel-budget", "99999999999999G", "in.doc", output},
        {"-s", "12", "in.doc", output, "--pixel-budget"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 2);
        expectOneMessageLine(r, "usage");
    }
    // Checked once after the loop: no refused command line may have created the output.
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Asked for, the usage and the version are answers, not errors; after a wrong argument, the
// wrong argument is reported.
TEST_F(NSExtensionMainTest, PrintsTheUsageOrTheVersionWhenAskedFor) {
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // firstLine is compared as a prefix, so a case may give just the beginning. Arguments are
    // taken from left to right and the first request decides: --version wins over a later --help,
    // and the -q after --help is never reported.
    const std::vector<Case> cases = {
        {{"--help"}, "usage: thumbnailer [--verbose] -s SIZE [-x SCALE] [--pixel-budget BYTES] INPUT OUTPUT.png"},
        {{"-s", "12", "--help", "in.doc", output}, "usage: thumbnailer"},
        {{"--version"}, "thumbnailer 2.5.1"},
        {{"--version", "--help"}, "thumbnailer 2.5.1"},
        {{"--help", "-q"}, "usage: thumbnailer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::string printed;
        const Outcome r = run(c.arguments, &printed);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(printed.rfind(c.firstLine, 0), 0u) << printed;
        EXPECT_EQ(printed.back(), '\n');
    }
    EXPECT_FALSE(std::filesystem::exists(output));

    // In these, --help or --version is not read as a request: it follows a wrong option, stands
    // where -s expects its value, comes after the -- that ends the options, or trails the file
    // names.
    const std::vector<std::vector<std::string>> wrong = {
        {"-q", "--help"},
        {"-s", "--help", "in.doc", output},
        {"--", "--help", output},
        {"-s", "12", "in.doc", output, "--version"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        std::string printed;
        const Outcome r = run(arguments, &printed);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(printed, "");
        expectOneMessageLine(r, "usage");
    }
}

TEST_F(NSExtensionMainTest, WritesTheReplyAtSizeTimesScaleUpright) {
    struct Case {
        std::vector<std::string> options;
        CGSize points;
        CGFloat scale;
        int width, height;
    };
    // The pixel size is points times scale, in whole pixels but at least one: 7.5 x 1.5 = 11.25
    // gives 11, and 0.2 gives 1. The two options may come in either order.
    const std::vector<Case> cases = {
        {{"-s", "32"}, {32, 32}, 1, 32, 32},
        {{"-x", "2", "-s", "20x10"}, {20, 10}, 2, 40, 20},
        {{"-s", "7.5", "-x", "1.5"}, {7.5, 7.5}, 1.5, 11, 11},
        {{"-s", "0.2"}, {0.2, 0.2}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--", "picture.doc", output});
        const Outcome r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors, "");
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            EXPECT_EQ(lastRequest.fileURL.path, "picture.doc");
            // The provider is told the size in points, not yet multiplied by the scale: 20 by 10
            // for a bitmap of 40 by 20.
            EXPECT_EQ(lastRequest.maximumSize.width, c.points.width);
            EXPECT_EQ(lastRequest.maximumSize.height, c.points.height);
            EXPECT_EQ(lastRequest.scale, c.scale);
        }
        const testsupport::ArgbImage png = testsupport::readPng(output);
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        // A bitmap one pixel high has no separate upper and lower half to compare.
        if (c.height >= 2) {
            EXPECT_EQ(png.pixels.front(), 0u) << "top left stays transparent";
            // Also where the scaled size has a fraction: the drawing fills the whole bitmap.
            EXPECT_EQ(png.pixels.back(), 0xFFFF0000u) << "bottom right is red";
        }
        // Removed so that the next case cannot pass by reading this one's picture.
        std::filesystem::remove(output);
    }
}

TEST_F(NSExtensionMainTest, WaitsForAReplyFromAnotherThread) {
    const Outcome r = run({"-s", "8", "later.doc", output});
    // Success here means the main loop stayed until the reply came from the provider's thread,
    // after the method itself had returned.
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(testsupport::readPng(output).width, 8);
}

TEST_F(NSExtensionMainTest, FailsWithOneLineWhenNoThumbnailIsMade) {
    struct Case {
        std::string input;
        std::string mentioning;
    };
    // An error or an exception brings its own text, which must reach the message. The other two
    // bring none, so the message has to name the input.
    const std::vector<Case> cases = {
        {"error.doc", "not a document"},
        {"nothing.doc", "nothing.doc"},
        {"throws.doc", "provider failed"},
        {"blank.doc", "blank.doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome r = run({"-s", "16", c.input, output});
        // Status 1 marks a failed thumbnail, as opposed to 2 for a wrong command line.
        EXPECT_EQ(r.status, 1);
        expectOneMessageLine(r, c.mentioning);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The output is opened before the provider runs; a file that was there keeps its bytes until a
// thumbnail replaces them, all of them.
TEST_F(NSExtensionMainTest, AnExistingOutputIsReplacedOnlyByAThumbnail) {
    // Much longer than a PNG of 16 by 16 pixels, whose raw pixels take only 1024 bytes, so old
    // bytes left behind the new picture would show in the file size.
    const std::string longer(100000, 'x');
    testsupport::writeFile(output, longer);
    EXPECT_EQ(run({"-s", "16", "error.doc", output}).status, 1);
    EXPECT_EQ(testsupport::readFile(output), longer);

    ASSERT_EQ(run({"-s", "16", "picture.doc", output}).status, 0);
    EXPECT_EQ(testsupport::readPng(output).width, 16);
    EXPECT_LT(std::filesystem::file_size(output), longer.size());
}

TEST_F(NSExtensionMainTest, ReportsAnUnwritableOutput) {
    // No folder called "missing" is created in the scratch folder, so the output cannot be opened.
    const std::string unwritable = directory.at("missing/out.png");
    const Outcome r = run({"-s", "16", "picture.doc", unwritable});
    EXPECT_EQ(r.status, 1);
    expectOneMessageLine(r, "cannot write " + unwritable);
}

TEST(QLThumbnailProvider, BaseClassAnswersWithAnError) {
    QLThumbnailProvider base;
    int calls = 0;
    // Starts as true, so the check below also fails if the handler is never called.
    bool gotReply = true;
    std::string error;
    base.provideThumbnailForFileRequest(
        QLFileThumbnailRequest{NSURL{"/tmp/a.doc"}, {64, 64}, 1},
        [&](const std::shared_ptr<QLThumbnailReply>& reply, const NSError* e) {
            ++calls;
            gotReply = reply != nullptr;
            // The text is copied, because the error object lives only as long as the handler call.
            error = e != nullptr ? e->localizedDescription : "";
        });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotReply);
    EXPECT_NE(error, "");
}

TEST(NSExtensionRegisterPrincipalClass, KeepsTheFirstRegistrationOfAName) {
    // Serves only as a non-null factory; registering does not call it.
    const QLThumbnailProviderFactory factory = [] { return std::unique_ptr<QLThumbnailProvider>(); };
    // Refused because the provider above already took this name during static initialisation,
    // before any test ran.
    EXPECT_FALSE(NSExtensionRegisterPrincipalClass("TestThumbnailProvider", factory));
    EXPECT_FALSE(NSExtensionRegisterPrincipalClass(nullptr, factory));
    EXPECT_FALSE(NSExtensionRegisterPrincipalClass("Other", nullptr));
    // Succeeds only if the refused null factory left no entry under this name. The registry offers
    // no removal, so the name stays taken for the rest of the process.
    EXPECT_TRUE(NSExtensionRegisterPrincipalClass("Other", factory));
}

}  // namespace
