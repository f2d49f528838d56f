/*
 * Formats text and passes it to the common log's file and the console hook, either of which may be
 * absent. The debug variants only return the text and print nothing.
 */
#include "CVB/debugPrintf.h"

#include "CVB/Log.h"
#include "CVB/debugAssert.h"
#include "CVB/format.h"

#include <cstdarg>
#include <cstdio>

namespace CVB {

std::string consolePrint(const std::string& text) {
    FILE* logFile = Log::common()->getFile();
    // The file gets the text before the hook runs, but is flushed only after the hook returns.
    if (logFile != nullptr) {
        std::fwrite(text.data(), 1, text.size(), logFile);
    }
    if (_internal::_consolePrintHook != nullptr) {
        _internal::_consolePrintHook(text);
    }
    if (logFile != nullptr) {
        std::fflush(logFile);
    }
    return text;
}

std::string consolePrintf(const char* fmt, ...) {
    va_list argPtr;
    va_start(argPtr, fmt);
    const std::string text = vformat(fmt, argPtr);
    va_end(argPtr);
    return consolePrint(text);
}

std::string debugPrint(const std::string& text) {
    return text;
}

std::string debugPrintf(const char* fmt, ...) {
    va_list argPtr;
    va_start(argPtr, fmt);
    std::string text = vformat(fmt, argPtr);
    va_end(argPtr);
    return text;
}

}  // namespace CVB
