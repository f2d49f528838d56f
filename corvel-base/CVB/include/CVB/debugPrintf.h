/// \file
/// Console and debug output. Console text goes to the common log and to the console print
/// hook a host installs; debug text is only formatted, never printed, in this system.
/// \ingroup system
#pragma once

#include <string>

namespace CVB {

/// Writes text to the common log's file (none here) and hands it to the console print hook.
std::string consolePrint(const std::string& text);
/// consolePrint of the formatted text; returns that text.
std::string consolePrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Returns text; prints nothing.
std::string debugPrint(const std::string& text);
/// Returns the formatted text; prints nothing.
std::string debugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace CVB
