// One line on the libraries' console stream, written at once so that it shows up in order
// with the host's own output. Internal to the application libraries.
#pragma once

#include <CorvelCore/Console.h>

#include <ostream>
#include <string>

// Writes line and a line break to `out`; nothing while `out` is null.
inline void console(const std::string& line) {
    if (out != nullptr) {
        *out << line << '\n';
        out->flush();
    }
}
