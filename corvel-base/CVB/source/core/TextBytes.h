// Text at the level of its bytes: the classes of bytes (digits, letters, blanks), ASCII case
// folding, the comparison of names and keywords without regard to case that the "C" locale
// gives whatever locale the host has set (only 'A'..'Z' and 'a'..'z' change; every other byte,
// UTF-8 included, is kept), the UTF-8 encoding of one code point and of JSON's "\u" escapes,
// the extent of a decimal number, and the quoting of names in messages. Internal to the
// library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace CVB {

// The classes of a byte as the tokenizer and the checks of names see them; a byte may be in
// several, and bytes from 0x80 up are in none.
enum ByteClass : std::uint8_t { kDigit = 1, kLetter = 2, kIdentifier = 4, kBlank = 8, kHexDigit = 16, kBreak = 32 };
constexpr std::uint8_t kSpace = kBlank | kBreak;

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = '0'; c <= '9'; ++c) {
        classes[c] = kDigit | kIdentifier | kHexDigit;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[c] = kLetter | kIdentifier;
        classes[c - 'a' + 'A'] = kLetter | kIdentifier;
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        classes[c] |= kHexDigit;
        classes[c - 'a' + 'A'] |= kHexDigit;
    }
    classes['_'] = kIdentifier;
    for (const char c : {' ', '\t', '\v', '\f'}) {
        classes[static_cast<unsigned char>(c)] = kBlank;
    }
    classes['\n'] = kBreak;
    classes['\r'] = kBreak;
    return classes;
}

// One table for the whole library, kept out of its exported symbols.
[[gnu::visibility("hidden")]] inline constexpr std::array<std::uint8_t, 256> kByteClasses = makeByteClasses();

// Whether the byte c (0 .. 255) is in one of the classes cls.
inline bool hasByteClass(unsigned c, std::uint8_t cls) {
    return (kByteClasses[c] & cls) != 0;
}

// Whether the byte c (0 .. 255) may start an identifier: a letter or "_".
inline bool startsIdentifierByte(unsigned c) {
    return hasByteClass(c, kLetter) || c == '_';
}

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

// Whether the byte is an ASCII digit.
constexpr bool isDigitByte(unsigned c) {
    return c >= '0' && c <= '9';
}

// Where a decimal number that starts at text[p] ends: digits, a point and digits, an exponent
// ("e" or "E", a sign, digits). real: it has a point or an exponent. hashAfterPoint: a "#"
// follows the point directly (the MSVC forms "1.#INF" and the like), and end is at that "#".
// The text must end in a byte that is no digit, point, "e" or sign (a zero does).
struct DecimalExtent {
    std::int64_t end;
    bool real;
    bool hashAfterPoint;
};

inline DecimalExtent decimalExtent(const unsigned char* text, std::int64_t p) {
    DecimalExtent extent{p, false, false};
    while (isDigitByte(text[p])) {
        ++p;
    }
    if (text[p] == '.') {
        extent.real = true;
        if (text[++p] == '#') {
            extent.end = p;
            extent.hashAfterPoint = true;
            return extent;
        }
        while (isDigitByte(text[p])) {
            ++p;
        }
    }
    if (text[p] == 'e' || text[p] == 'E') {
        extent.real = true;
        ++p;
        if (text[p] == '+' || text[p] == '-') {
            ++p;
        }
        while (isDigitByte(text[p])) {
            ++p;
        }
    }
    extent.end = p;
    return extent;
}

// The value of the four hexadecimal digits at text[at], or -1 when the text (of length bytes)
// does not hold four there.
inline int hexQuad(const unsigned char* text, std::int64_t at, std::int64_t length) {
    if (at < 0 || at + 4 > length) {
        return -1;
    }
    int value = 0;
    for (std::int64_t i = at; i < at + 4; ++i) {
        const unsigned c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<int>(c - '0');
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            digit = static_cast<int>((c | 0x20) - 'a' + 10);
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The character of a JSON "\u" escape whose four digits are at text[at], appended to out in
// UTF-8. A high surrogate followed by "\u" and a low one makes one character; a half of a
// pair without its other half stands for U+FFFD. Returns the bytes read from at on (4, or 10
// for a pair); 0, with nothing appended, when four hexadecimal digits do not follow.
inline std::int64_t appendUnicodeEscape(const unsigned char* text, std::int64_t at, std::int64_t length,
                                        std::string& out) {
    const int unit = hexQuad(text, at, length);
    if (unit < 0) {
        return 0;
    }
    std::int64_t read = 4;
    std::uint32_t code = static_cast<std::uint32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const std::int64_t next = at + 4;
        const int low = next + 6 <= length && text[next] == '\\' && text[next + 1] == 'u'
                            ? hexQuad(text, next + 2, length)
                            : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            read = 10;
            code = 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                   (static_cast<std::uint32_t>(low) - 0xDC00);
        } else {
            code = 0xFFFD;
        }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        code = 0xFFFD;
    }
    appendUtf8(out, static_cast<char32_t>(code));
    return read;
}

// The text in double quotes, as error messages name files.
inline std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace CVB
