/*
 * Captures the calling thread's stack and prints one numbered line per frame to standard error.
 * Each frame is named through dladdr where a symbol is found, demangled if possible, and otherwise
 * by its backtrace_symbols text. The lines are gathered in one string and written together at the
 * end.
 */
#include "MacUtils.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace MacUtils {

void printBacktrace() {
    constexpr int kMaxFrames = 128;
    constexpr int kAddressWidth = 18;
    std::cerr << "+ --------------------- +" << std::endl;

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** descriptions = ::backtrace_symbols(frames, count);

    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[1024];
        int length = 0;
        Dl_info info{};
        if (::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr && info.dli_saddr != nullptr) {
            char* demangled = nullptr;
            const char* name = info.dli_sname;
            if (name[0] == '_') {
                int status = 0;
                demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
                if (status == 0 && demangled != nullptr) {
                    name = demangled;
                }
            }
            const auto offset = static_cast<ssize_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_saddr));
            length = std::snprintf(line, sizeof line, "%-3d %*p %s + %zd\n", i, kAddressWidth, frames[i], name, offset);
            std::free(demangled);
        } else {
            const char* description = descriptions != nullptr ? descriptions[i] : "???";
            length = std::snprintf(line, sizeof line, "%-3d %*p %s\n", i, kAddressWidth, frames[i], description);
        }
        // A cut line still ends its line, so the next frame starts on its own.
        if (length >= static_cast<int>(sizeof line)) {
            // The terminator stays at index 1023, so the newline replaces the last kept character
            // at 1022.
            line[sizeof line - 2] = '\n';
        }
        text += line;
    }
    if (count == kMaxFrames) {
        text += "[truncated]\n";
    }
    std::free(descriptions);

    std::cerr << text << std::endl << "- --------------------- -" << std::endl;
}

}  // namespace MacUtils
