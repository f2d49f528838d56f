// The bytes that separate the parts of a file name, shared by the path functions and the file
// system. Internal to the library.
#pragma once

namespace CVB {

// Both '/' and '\\' separate the parts of a file name.
inline bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace CVB
