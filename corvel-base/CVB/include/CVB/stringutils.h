/// \file
/// Byte-string helpers used throughout the library (no character set is assumed except by the
/// two UTF-8 functions), plus the infinity and NaN values, the highest-bit index and the
/// rand()-based random helpers.
/// \ingroup text
#pragma once

#include "CVB/Array.h"

#include <cstdint>
#include <string>

namespace CVB {

/// The line break written by the library's text producers.
inline constexpr char NEWLINE[] = "\n";

/// True when prefix equals the first bytes of text (always for an empty prefix).
bool beginsWith(const std::string& text, const std::string& prefix);
/// True when suffix equals the last bytes of text.
bool endsWith(const std::string& text, const std::string& suffix);
/// Every non-overlapping occurrence of pattern, left to right, replaced; text itself for an empty pattern.
std::string replace(const std::string& text, const std::string& pattern, const std::string& replacement);
/// The pieces between delimiters, up to the first zero byte; "a," gives "a" and "".
Array<std::string> stringSplit(const std::string& text, char delimiter);
/// The elements with separator between them.
///@{
std::string stringJoin(const Array<std::string>& array, char separator);
std::string stringJoin(const Array<std::string>& array, const std::string& separator);
///@}
/// Without leading and trailing tab, line feed, carriage return and space.
std::string trimWhitespace(const std::string& text);
/// Every byte mapped by the C library's toupper / tolower.
///@{
std::string toUpper(const std::string& text);
std::string toLower(const std::string& text);
///@}
/// Sign of the byte comparison of the common prefix, else -1, 0 or 1 by length.
///@{
std::int32_t stringCompare(const std::string& a, const std::string& b);
std::int32_t stringPtrCompare(const std::string* a, const std::string* b);
///@}
/// Non-empty, an ASCII letter or '_' first, then ASCII letters, digits and '_'.
bool isValidIdentifier(const std::string& text);
/// Pieces between commas outside double quotes; stripQuotes drops one or three enclosing quotes.
void parseCommaSeparated(const std::string& text, Array<std::string>& out, bool stripQuotes);
/// Lines of at most columns bytes, broken at a late enough space; columns below 1 count as 1.
std::string wordWrap(const std::string& text, int columns);
/// Byte length (1 to 4) of the well-formed UTF-8 character starting at index; -1 otherwise.
std::int32_t utf8CharSize(const std::string& text, std::int64_t index);
/// Start index of the UTF-8 character ending just before index; -1 when there is none.
std::int32_t utf8PrevCharSize(const std::string& text, std::int64_t index);

/// Positive infinity.
double inf();
/// Positive infinity as a float.
float finf();
/// The quiet NaN with bits 0x7FF8000000000000.
double nan();
/// The quiet NaN with bits 0x7FC00000.
float fnan();
/// Whether x is a NaN.
///@{
bool isNaN(float x);
bool isNaN(double x);
///@}
/// Index of the highest set bit; -1 for 0.
int highestBit(std::uint32_t x);
/// A uniform integer in [low, high] from rand().
int iRandom(int low, int high);
/// A normal deviate from rand() with the given mean and standard deviation spread squared.
float gaussRandom(float mean, float spread);

}  // namespace CVB
