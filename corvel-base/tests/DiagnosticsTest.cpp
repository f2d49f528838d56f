/*
 * Pins down what the library does when a check fails, when text goes to the console and when
 * something is logged. failureCheck passes the failure to a process-wide hook and aborts if the
 * hook returns true, so the cases that abort run in a child process, and the parent reads its
 * status and its two output streams. Printing is checked through a replaceable console hook that
 * collects text, and through captured streams that must stay empty. The log tests then show that
 * logging leaves neither output nor files.
 */
#include "CVB/Log.h"
#include "CVB/debugAssert.h"
#include "CVB/debugPrintf.h"

#include "TestSupport/ChildProcess.h"
#include "TestSupport/FailureHook.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::runInChild;

namespace {

// Both strings must match the default handlers' output to the character: this rule frames the
// prompt on standard output, and the banner end closes the report on standard error.
const std::string kRule = "\n___________________________________________________\n";
const std::string kBannerEnd = "=============================================\n";

// Saves the process-wide hooks and puts them back, so each test starts from the defaults.
class Diagnostics : public ::testing::Test {
protected:
    void TearDown() override {
        CVB::setAssertionHook(m_assertionHook);
        CVB::setFailureHook(m_failureHook);
        CVB::setConsolePrintHook(m_consolePrintHook);
    }

private:
    // The initialisers run when googletest builds the fixture, before the test body can change a
    // hook, and googletest builds a new fixture for each test.
    CVB::AssertionHookFn m_assertionHook = CVB::assertionHook();
    CVB::AssertionHookFn m_failureHook = CVB::failureHook();
    CVB::ConsolePrintHookFn m_consolePrintHook = CVB::consolePrintHook();
};

// Prints nothing, so whatever a child writes under this hook would come from failureCheck itself.
bool stoppingHook(const char*, const std::string&, const char*, int, bool) {
    return true;
}

// Outlives a single test, so a test that uses it clears it before installing the hook.
std::vector<std::string> g_printed;

void recordingPrintHook(const std::string& text) {
    g_printed.push_back(text);
}

}  // namespace

TEST_F(Diagnostics, DefaultHooksAreTheLibraryHandlers) {
    EXPECT_EQ(CVB::assertionHook(), &CVB::_internal::_handleDebugAssert_);
    EXPECT_EQ(CVB::failureHook(), &CVB::_internal::_handleErrorCheck_);
    EXPECT_EQ(CVB::consolePrintHook(), nullptr);
}

TEST(ErrorMessage, NamesMessageExpressionFileAndLine) {
    // Starts non-empty to show that createErrorMessage replaces the text instead of appending to
    // it.
    std::string text = "previous contents";
    CVB::_internal::createErrorMessage("size <= capacity", "Array overflow", "CVB/include/CVB/Array", 236, text);
    EXPECT_EQ(text, "Array overflow\n\nExpression: size <= capacity\nCVB/include/CVB/Array:236\n\n");
}

TEST_F(Diagnostics, FailureCheckHandsEverythingToTheHookAndGoesOnWhenItReturnsFalse) {
    const testsupport::FailureRecorder recorder;
    CVB::failureCheck("n > 0", "Empty input", "CVB/source/TextInput", 88);
    // The library always asks for the graphical prompt.
    EXPECT_EQ(recorder.reports(), (std::vector<testsupport::FailureReport>{
                                      {"n > 0", "Empty input", "CVB/source/TextInput", 88, true}}));
}

TEST_F(Diagnostics, FailureCheckAbortsWhenTheHookAsksToStop) {
    // The lambda's return is reached only if failureCheck comes back, and the SIGABRT check below
    // then fails.
    const auto child = runInChild("", [] {
        CVB::setFailureHook(stoppingHook);
        CVB::failureCheck("false", "stop", "CVB/source/Any", 1);
        return 0;
    });
    EXPECT_TRUE(child.killedBy(SIGABRT)) << child.status;
    EXPECT_EQ(child.out + child.err, "");
}

TEST_F(Diagnostics, FailureCheckWithoutHookReportsNothing) {
    CVB::setFailureHook(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CVB::failureCheck("false", "ignored", "CVB/source/Any", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The default failure hook with nobody at the console: the error goes to standard error,
// then the prompt shows it again, takes the first choice at the end of input and the
// process ends through the assertion-failure routine.
TEST_F(Diagnostics, DefaultFailureHookReportsPromptsAndAborts) {
    const auto child = runInChild("", [] {
        CVB::failureCheck("index < size", "Index out of bounds", "CVB/include/CVB/Array", 236);
        return 0;
    });
    const std::string userText =
        "An internal error has occured in this program and it will now close.  The specific error is below. "
        "More information has been saved in \"\".\n\n"
        "Index out of bounds\n\nExpression: index < size\nCVB/include/CVB/Array:236\n\n";
    EXPECT_TRUE(child.killedBy(SIGABRT)) << child.status;
    const std::string reported = userText + "\n" + "=========== Error ===========\n" + userText + "\n" + kBannerEnd + "0\n";
    // An ASSERT, because the substr on the next line throws when its start lies past the end of a
    // shorter text.
    ASSERT_EQ(child.err.substr(0, reported.size()), reported);
    const std::string assertionLine = child.err.substr(reported.size());
    // What stands in front of this part is left open, so the line is searched instead of compared
    // as a whole.
    EXPECT_NE(assertionLine.find("debugAssert:236: _handleErrorCheck_: Assertion `NULL' failed.\n"), std::string::npos)
        << assertionLine;
    EXPECT_EQ(child.out, kRule + "Error\n" + userText + "\nPress any key for 'Ok'..." + kRule);
}

TEST_F(Diagnostics, DefaultAssertionHookAnswersByTheChoiceTyped) {
    // For "9\n1" the 9 is refused, since the menu offers 0 to 2, and the 1 that follows gives
    // false and exit code 0. Empty input ends up as choice 0, which gives true and exit code 1.
    struct Case {
        const char* input;
        int exitCode;
    };
    // The child's status is the hook's result: 1 for "stop now", 0 for "go on".
    for (const Case& c : {Case{"0", 1}, Case{"1", 0}, Case{"9\n1", 0}, Case{"", 1}}) {
        const auto child = runInChild(c.input, [] {
            return CVB::_internal::_handleDebugAssert_("ok()", "Not ok", "app/main", 12, false) ? 1 : 0;
        });
        ASSERT_TRUE(child.exited()) << c.input;
        EXPECT_EQ(child.exitCode(), c.exitCode) << c.input;
        // The whole stream is compared, so a refused choice must not print the banner a second
        // time.
        EXPECT_EQ(child.err, "=========== Assertion Failure ===========\nNot ok\n\nExpression: ok()\napp/main:12\n\n\n" +
                                 kBannerEnd)
            << c.input;
        EXPECT_NE(child.out.find("  (0) Debug   (1) Ignore   (2) Exit \n> "), std::string::npos) << c.input;
    }
}

// Choice 2 exits with -1, of which the system keeps the low eight bits: -1 & 0xFF is 255, the code
// expected below.
TEST(DiagnosticsDeathTest, DefaultAssertionHookExitsWithStatusMinusOne) {
    // This style runs the test program afresh for the child instead of continuing in a plain fork.
    // The pattern is matched against standard error, so the menu on standard output can be
    // discarded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testsupport::replaceStdin("2");
            std::freopen("/dev/null", "w", stdout);
            CVB::_internal::_handleDebugAssert_("ok()", "Not ok", "app/main", 12, false);
        },
        ::testing::ExitedWithCode(255), "Assertion Failure");
}

TEST_F(Diagnostics, ConsolePrintHandsTheTextToTheHookOnce) {
    g_printed.clear();
    CVB::setConsolePrintHook(recordingPrintHook);
    EXPECT_EQ(CVB::consolePrint("loaded 3 files\n"), "loaded 3 files\n");
    EXPECT_EQ(CVB::consolePrintf("%d of %s", 2, "five"), "2 of five");
    EXPECT_EQ(g_printed, (std::vector<std::string>{"loaded 3 files\n", "2 of five"}));
}

TEST_F(Diagnostics, DebugAndUnhookedConsoleOutputReturnTheirTextAndWriteNothing) {
    g_printed.clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CVB::consolePrint("no hook"), "no hook");
    // Installed after the unhooked consolePrint above, so that debug output reaching the hook
    // would show up in g_printed.
    CVB::setConsolePrintHook(recordingPrintHook);
    EXPECT_EQ(CVB::debugPrintf("%d items in %s", 42, "cache"), "42 items in cache");
    EXPECT_EQ(CVB::debugPrint("plain"), "plain");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g_printed.empty());
}

TEST(Log, CommonLogIsOneObjectWithoutFile) {
    CVB::Log* log = CVB::Log::common();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(CVB::Log::common(), log);
    EXPECT_EQ(log->getFile(), nullptr);
    EXPECT_EQ(CVB::Log::getCommonLogFilename(), "");
}

TEST(Log, WritesNothingAnywhere) {
    const testsupport::ScratchFolder dir("cvb-log");
    const auto named = dir.path() / "named.txt";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        // The inner block destroys the log before the streams and the folder are examined, so
        // output from its destructor would be noticed too.
        CVB::Log log(named.string(), 3);
        EXPECT_EQ(log.getFile(), nullptr);
        log.print("text\n");
        log.println("line");
        log.printf("%d", 1);
        log.section("Section");
        CVB::Log::common()->print("common\n");
        CVB::logPrintf("%s", "free");
        CVB::logLazyPrintf("%s", "lazy");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
