#include "StringConversions.h"

#include "TextBytes.h"

#include <cstdint>

static_assert(sizeof(wchar_t) == 4, "wide strings must hold UTF-32 code units");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "kEncoding_wchar_t names UTF-32LE");

namespace MacUtils {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::wstring getwstring(const std::string& utf8) {
    const std::size_t nul = utf8.find('\0');
    const std::size_t length = nul == std::string::npos ? utf8.size() : nul;
    std::wstring out;
    out.reserve(length);

    // One U+FFFD per maximal ill-formed subpart, the replacement Unicode recommends: the
    // byte that breaks a sequence is not swallowed but starts the next one. The per-lead
    // bounds on the second byte reject overlong forms, surrogates and values past U+10FFFF.
    char32_t code = 0;
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    std::size_t i = 0;
    while (i < length) {
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        if (needed == 0) {
            ++i;
            if (byte < 0x80) {
                out += static_cast<wchar_t>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                code = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
                code = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                code = byte & 0x07;
            } else {
                out += static_cast<wchar_t>(kReplacement);
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            out += static_cast<wchar_t>(kReplacement);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code = (code << 6) | (byte & 0x3F);
        if (--needed == 0) {
            out += static_cast<wchar_t>(code);
        }
    }
    if (needed != 0) {
        out += static_cast<wchar_t>(kReplacement);
    }
    return out;
}

std::string getstring(const std::wstring& utf32) {
    std::string out;
    out.reserve(utf32.size());
    for (const wchar_t unit : utf32) {
        // wchar_t is signed here: negative units land above U+10FFFF and are replaced too.
        const char32_t c = static_cast<char32_t>(static_cast<std::uint32_t>(unit));
        const bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        CVB::appendUtf8(out, valid ? c : kReplacement);
    }
    return out;
}

}  // namespace MacUtils
