/// \file
/// printf-style formatting into a std::string for the whole library: failure messages,
/// report lines, version texts. Numbers always come out in the "C" locale, whatever locale
/// the host has set, and wide strings are encoded as UTF-8.
/// \ingroup text
#pragma once

#include <cstdarg>
#include <string>

namespace CVB {

/// The formatted text; "" when the format cannot be rendered (an unencodable wide character).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// As format, over an argument list the caller started and ends.
std::string vformat(const char* fmt, va_list argPtr) __attribute__((format(printf, 1, 0)));

/// Today's local date as "2024-05-07" and the local time as "09:05:03"; "" when the clock
/// cannot be read.
///@{
std::string localDateString();
std::string localTimeString();
///@}

}  // namespace CVB
