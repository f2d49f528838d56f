// Conversions between the library's UTF-8 byte strings and wide strings. Wide strings hold
// one UTF-32 code unit per wchar_t in machine order (little-endian on every supported
// target). Malformed input never fails a conversion: each bad sequence becomes U+FFFD.
#pragma once

#include <string>

namespace MacUtils {

enum class StringEncoding { UTF8, UTF32LittleEndian };

// The encoding of the data inside a std::wstring.
inline constexpr StringEncoding kEncoding_wchar_t = StringEncoding::UTF32LittleEndian;

// The UTF-8 text up to its first NUL, as code points; ill-formed sequences become U+FFFD.
std::wstring getwstring(const std::string& utf8);
// Every code unit of the wide string as UTF-8; surrogates and values above U+10FFFF
// become U+FFFD.
std::string getstring(const std::wstring& utf32);

}  // namespace MacUtils
