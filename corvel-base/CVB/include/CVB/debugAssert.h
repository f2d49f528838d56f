/// \file
/// How the library reports a broken precondition or an exhausted resource: the failure
/// check hands the expression, message, source file and line to a replaceable failure hook,
/// whose default handler logs, writes to standard error, prompts and ends the process. A
/// second replaceable hook serves assertions of programs that use the library.
/// \ingroup system
#pragma once

#include <string>

namespace CVB {

/// Returns true when the caller must stop the program at once.
typedef bool (*AssertionHookFn)(const char* expression, const std::string& message, const char* filename,
                                int lineNumber, bool useGuiPrompt);
/// Receives every text the console print functions print (consolePrint, consolePrintf).
typedef void (*ConsolePrintHookFn)(const std::string& text);

/// Replaces the hook that serves the assertions of programs that use the library.
void setAssertionHook(AssertionHookFn hook);
/// The hook set by setAssertionHook.
AssertionHookFn assertionHook();
/// Null turns failure reports off: the check then only releases and restores input grabs.
void setFailureHook(AssertionHookFn hook);
/// The hook set by setFailureHook.
AssertionHookFn failureHook();
/// Sets the hook consolePrint hands its text to; null hands it to nobody.
void setConsolePrintHook(ConsolePrintHookFn hook);
/// The hook set by setConsolePrintHook.
ConsolePrintHookFn consolePrintHook();

namespace _internal {

extern AssertionHookFn _debugHook;
extern AssertionHookFn _failureHook;
extern ConsolePrintHookFn _consolePrintHook;

/// Called around every failure report; nothing is grabbed in this system.
void _releaseInputGrab_();
void _restoreInputGrab_();

/// The default assertion hook: offers Debug, Ignore and Exit.
bool _handleDebugAssert_(const char* expression, const std::string& message, const char* filename,
                         int lineNumber, bool useGuiPrompt);
/// The default failure hook: logs, writes to standard error, prompts and aborts.
[[noreturn]] bool _handleErrorCheck_(const char* expression, const std::string& message, const char* filename,
                                     int lineNumber, bool useGuiPrompt);
void createErrorMessage(const char* expression, const std::string& message, const char* filename,
                        int lineNumber, std::string& outMessage);

}  // namespace _internal

/// The failure check. file is the library-relative source path ("CVB/include/CVB/Array");
/// returns when the hook lets the reporting operation go on.
void failureCheck(const char* expression, const std::string& message, const char* file, int line);

}  // namespace CVB
