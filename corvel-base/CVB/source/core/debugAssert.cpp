/*
 * Reports failed checks and decides whether the program goes on. failureCheck calls the installed
 * failure hook and aborts when it returns true; the default handlers build a message, log it and
 * then prompt the user. The hooks are plain globals without a lock, so they should be set before
 * other threads can report failures.
 */
#include "CVB/debugAssert.h"

#include "CVB/Log.h"
#include "CVB/format.h"
#include "CVB/prompt.h"

#include <cstdio>
#include <cstdlib>

// The C library's assertion-failure routine, which <assert.h> declares only without NDEBUG;
// the failure hook ends the process through it in every build.
extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                           const char* function) noexcept;

namespace CVB {

namespace _internal {

// These start from constant addresses, so the hooks are already in place when static constructors
// run.
AssertionHookFn _debugHook = _handleDebugAssert_;
AssertionHookFn _failureHook = _handleErrorCheck_;
ConsolePrintHookFn _consolePrintHook = nullptr;

void _releaseInputGrab_() {}

void _restoreInputGrab_() {}

namespace {

const char* const kLogBanner = "\n**************************\n\n";

void logError(const std::string& title, const std::string& errorText) {
    Log::common()->print(kLogBanner + title + "\n" + errorText);
}

}  // namespace

void createErrorMessage(const char* expression, const std::string& message, const char* filename, int lineNumber,
                        std::string& outMessage) {
    const char* const newline = "\n";
    outMessage = format("%s%s%sExpression: %s%s%s:%d%s%s%s", message.c_str(), newline, newline, expression, newline,
                        filename, lineNumber, newline, newline, "");
}

// Returns true to ask for a stop in the debugger and false to carry on. The report is logged
// before the prompt because the Exit answer does not return.
bool _handleDebugAssert_(const char* expression, const std::string& message, const char* filename, int lineNumber,
                         bool useGuiPrompt) {
    std::string dialogText;
    createErrorMessage(expression, message, filename, lineNumber, dialogText);
    const std::string dialogTitle = "Assertion Failure";
    logError(dialogTitle, dialogText);

    const char* const choices[] = {"Debug", "Ignore", "Exit"};
    switch (prompt(dialogTitle.c_str(), dialogText.c_str(), choices, 3, useGuiPrompt)) {
    // No answer (-1) is treated like "Debug", so only an explicit "Ignore" among the offered
    // choices lets the program continue.
    case -1:
    case 0:
        return true;
    case 2:
        std::exit(-1);
    default:
        return false;
    }
}

// Does not return: after the log, standard error and the prompt have had the text, __assert_fail
// ends the process. That is why no return statement follows it.
bool _handleErrorCheck_(const char* expression, const std::string& message, const char* filename, int lineNumber,
                        bool useGuiPrompt) {
    std::string dialogText;
    createErrorMessage(expression, message, filename, lineNumber, dialogText);
    const std::string dialogTitle = "Critical Error";
    logError(dialogTitle, dialogText);

    const std::string userText =
        "An internal error has occured in this program and it will now close.  The specific error is below. "
        "More information has been saved in \"" +
        Log::getCommonLogFilename() + "\".\n\n" + dialogText;
    std::fwrite(userText.data(), 1, userText.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);

    const char* const choices[] = {"Ok"};
    prompt("Error", userText.c_str(), choices, 1, useGuiPrompt);

    __assert_fail("NULL", "debugAssert", 236, "_handleErrorCheck_");
}

}  // namespace _internal

void setAssertionHook(AssertionHookFn hook) {
    _internal::_debugHook = hook;
}

AssertionHookFn assertionHook() {
    return _internal::_debugHook;
}

void setFailureHook(AssertionHookFn hook) {
    _internal::_failureHook = hook;
}

AssertionHookFn failureHook() {
    return _internal::_failureHook;
}

void setConsolePrintHook(ConsolePrintHookFn hook) {
    _internal::_consolePrintHook = hook;
}

ConsolePrintHookFn consolePrintHook() {
    return _internal::_consolePrintHook;
}

void failureCheck(const char* expression, const std::string& message, const char* file, int line) {
    _internal::_releaseInputGrab_();
    // With a null hook the failure is passed over and execution continues. The abort serves
    // replacement hooks that return true, since the default one ends the process itself.
    if (_internal::_failureHook != nullptr && _internal::_failureHook(expression, message, file, line, true)) {
        std::abort();
    }
    _internal::_restoreInputGrab_();
}

}  // namespace CVB
