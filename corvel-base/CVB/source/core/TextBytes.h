// Text at the level of its bytes: ASCII case folding, the comparison of names and keywords
// without regard to case that the "C" locale gives whatever locale the host has set (only
// 'A'..'Z' and 'a'..'z' change; every other byte, UTF-8 included, is kept), the UTF-8 encoding
// of one code point, and the quoting of names in messages. Internal to the library.
#pragma once

#include <cstddef>
#include <string>

namespace CVB {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with its ASCII capitals made small.
inline std::string asciiFolded(std::string text) {
    for (char& c : text) {
        c = asciiLower(c);
    }
    return text;
}

// The text with its ASCII small letters made capitals.
inline std::string asciiUppercased(std::string text) {
    for (char& c : text) {
        c = asciiUpper(c);
    }
    return text;
}

// Whether the first n bytes of a and b are equal without regard to ASCII case.
inline bool asciiEqualIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Appends the UTF-8 encoding of code point c (at most U+10FFFF; the caller replaces surrogates).
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text in double quotes, as error messages name files.
inline std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace CVB
