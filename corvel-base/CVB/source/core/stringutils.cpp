/*
 * Helpers for text, UTF-8 positions, special floating-point values and random numbers. The text
 * functions work on bytes and, apart from parseCommaSeparated, which fills the caller's array,
 * return new values. stringJoin undoes stringSplit for the same separator, provided the text holds
 * no zero byte. The two random functions draw from std::rand and so share its sequence and seed.
 */
#include "CVB/stringutils.h"

#include "TextBytes.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace CVB {

namespace {

// Narrower than std::isspace: vertical tab and form feed are kept, and the locale has no
// influence.
bool isTrimmedWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3
// gives 0xC0.
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Occurrences of c, eight bytes at a time: the scalar loop is not vectorised at the library's
// optimisation level and dominated stringSplit on long texts.
std::uint64_t countByte(std::string_view text, char c) {
    constexpr std::uint64_t kLow7 = UINT64_C(0x7F7F7F7F7F7F7F7F);
    constexpr std::uint64_t kOnes = UINT64_C(0x0101010101010101);
    // The product repeats c in all eight bytes, so the XOR below turns exactly the matching bytes
    // into zero.
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t v = word ^ pattern;
        // The high bit of each byte of zeros is set exactly where v has a zero byte (no
        // borrow crosses bytes, unlike the shorter test for "any zero byte").
        const std::uint64_t zeros = ~(((v & kLow7) + kLow7) | v | kLow7);
        // After the shift each match is a 1 in its own byte, and the multiplication adds all eight
        // into the top byte. Three matches give 3; the sum is at most 8, so it cannot overflow
        // that byte.
        count += ((zeros >> 7) * kOnes) >> 56;
    }
    for (; i < text.size(); ++i) {
        count += text[i] == c ? 1 : 0;
    }
    return count;
}

// Separator is a char or a string, and separatorLength must be its length so that the reserved
// size is exact: "a" and "b" joined by ", " reserve 4 bytes.
template <class Separator>
std::string join(const Array<std::string>& array, const Separator& separator, std::size_t separatorLength) {
    if (array.size() == 0) {
        return std::string();
    }
    std::size_t total = separatorLength * (array.size() - 1);
    for (const std::string& element : array) {
        total += element.size();
    }
    std::string joined;
    joined.reserve(total);
    joined.append(array[0]);
    for (std::uint64_t i = 1; i < array.size(); ++i) {
        joined += separator;
        joined.append(array[i]);
    }
    return joined;
}

}  // namespace

bool beginsWith(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The size test must come first, because the subtraction would otherwise wrap and compare would
// throw. An empty suffix matches every text.
bool endsWith(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string replace(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern is found at every position without advancing, so the loop below would not
    // end.
    if (pattern.empty()) {
        return text;
    }
    std::size_t found = text.find(pattern);
    if (found == std::string::npos) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    // Matches are taken from left to right without overlap, and inserted text is not searched
    // again: replacing "aa" by "b" in "aaa" gives "ba".
    while (found != std::string::npos) {
        result.append(text, position, found - position).append(replacement);
        position = found + pattern.size();
        found = text.find(pattern, position);
    }
    result.append(text, position, std::string::npos);
    return result;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece. A
// zero delimiter returns the text whole.
Array<std::string> stringSplit(const std::string& text, char delimiter) {
    // The text ends at its first zero byte.
    const std::string_view view(text.c_str());

    // Counting first gives the array its exact size in one allocation, and each piece is then
    // built once, in its own slot.
    const std::uint64_t pieces = 1 + (delimiter == '\0' ? 0 : countByte(view, delimiter));
    Array<std::string> result;
    result.resize(pieces, false);

    std::size_t start = 0;
    // The count guarantees a delimiter for every piece but the last, so find cannot fail here.
    // Counting and searching must therefore use the same view.
    for (std::uint64_t i = 0; i + 1 < pieces; ++i) {
        const std::size_t end = view.find(delimiter, start);
        result[i].append(view.data() + start, end - start);
        start = end + 1;
    }
    result[pieces - 1].append(view.data() + start, view.size() - start);
    return result;
}

std::string stringJoin(const Array<std::string>& array, char separator) {
    return join(array, separator, 1);
}

std::string stringJoin(const Array<std::string>& array, const std::string& separator) {
    return join(array, separator, separator.size());
}

std::string trimWhitespace(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isTrimmedWhitespace(text[first])) {
        ++first;
    }
    // The bound first keeps this loop from running past the start when the text is all whitespace;
    // the result is then empty.
    while (last > first && isTrimmedWhitespace(text[last - 1])) {
        --last;
    }
    return std::string(text.data() + first, last - first);
}

// Changes single bytes by the C locale in force, unlike asciiUpper. The cast to unsigned char is
// needed because std::toupper is undefined for negative values other than EOF.
std::string toUpper(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string toLower(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// Orders by unsigned byte values and then by length, giving exactly -1, 0 or 1: "Z" comes before
// "a", and "ab" before "abc".
std::int32_t stringCompare(const std::string& a, const std::string& b) {
    const int bytes = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (bytes != 0) {
        return bytes < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// Neither pointer may be null, as both are dereferenced unchecked.
std::int32_t stringPtrCompare(const std::string* a, const std::string* b) {
    return stringCompare(*a, *b);
}

bool isValidIdentifier(const std::string& text) {
    if (text.empty() || !startsIdentifierByte(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return hasByteClass(static_cast<unsigned char>(c), kIdentifier); });
}

// Splits at commas outside double quotes. A trailing comma adds no piece: the text a,"b,c", gives
// a and "b,c", while a lone comma gives one empty piece. An unclosed quote takes in everything up
// to the end of the text.
void parseCommaSeparated(const std::string& text, Array<std::string>& out, bool stripQuotes) {
    // Clearing out would destroy a text that is one of its elements.
    const std::less<const std::string*> before;
    if (out.size() > 0 && !before(&text, out.begin()) && before(&text, out.end())) {
        const std::string copy = text;
        parseCommaSeparated(copy, out, stripQuotes);
        return;
    }
    out.fastClear();
    if (text.empty()) {
        return;
    }

    const std::size_t length = text.size();
    std::size_t begin = 0;
    do {
        std::size_t end = begin;
        bool inQuotes = false;
        while (end < length && (inQuotes || text[end] != ',')) {
            if (text[end] == '"') {
                // Only a quote with two more characters behind it can open a triple quote.
                if (end + 2 < length && text[end + 1] == '"' && text[end + 2] == '"') {
                    // Skips to the third quote, so that the triple counts as one mark and switches
                    // inQuotes once.
                    end += 2;
                }
                inQuotes = !inQuotes;
            }
            ++end;
        }
        const std::uint64_t slot = out.size();
        out.resize(slot + 1, false);
        // assign replaces whatever the slot holds, so nothing here depends on new slots being
        // empty.
        out[slot].assign(text, begin, end - begin);
        begin = end + 1;
    } while (begin < length);

    if (!stripQuotes) {
        return;
    }
    for (std::string& piece : out) {
        const std::size_t n = piece.size();
        if (n < 2 || piece[0] != '"' || piece[n - 1] != '"') {
            continue;
        }
        // Triple quotes are stripped only around at least one character, hence 7. Six quotes in a
        // row lose just one pair and leave four.
        if (n >= 7 && piece.compare(0, 3, "\"\"\"") == 0 && piece.compare(n - 3, 3, "\"\"\"") == 0) {
            piece = piece.substr(3, n - 6);
        } else {
            piece = piece.substr(1, n - 2);
        }
    }
}

// Columns count bytes, and line feeds already in the text are ordinary bytes. With 10 columns,
// "hello brave new world" becomes "hello", "brave new" and "world".
std::string wordWrap(const std::string& text, int columns) {
    // Fewer than one column would never advance through the text.
    const std::size_t n = static_cast<std::size_t>(std::max(columns, 1));
    const std::size_t shortest = n / 4;
    const std::size_t length = text.size();

    std::string result;
    result.reserve(length + length / n + 1);
    std::size_t position = 0;
    bool firstLine = true;
    while (position < length) {
        if (!firstLine) {
            result += NEWLINE;
        }
        firstLine = false;

        // True when at most n bytes remain. Otherwise text[position + n] exists, which the search
        // below relies on.
        if (length - position - 1 < n) {
            result.append(text, position, std::string::npos);
            break;
        }
        std::size_t line = n;
        // Searches backwards for the last space that fits; one at k = n allows a full line. With
        // 10 columns shortest is 2, so a break leaving two bytes or fewer is ignored and the line
        // is cut at 10.
        for (std::size_t k = n; k > shortest; --k) {
            if (text[position + k] == ' ') {
                line = k;
                break;
            }
        }
        result.append(text, position, line);
        position += line;
        // Spaces at the break are dropped. As NEWLINE is written only before a further line,
        // trailing spaces skipped here leave no empty last line.
        while (position < length && text[position] == ' ') {
            ++position;
        }
    }
    return result;
}

// Gives the length of the character starting at index, or -1 if none starts there or it is cut
// short. For the bytes C3 A9, index 0 gives 2 and index 1 gives -1.
std::int32_t utf8CharSize(const std::string& text, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= text.size()) {
        return -1;
    }
    const auto i = static_cast<std::size_t>(index);
    const auto lead = static_cast<unsigned char>(text[i]);
    std::int32_t size;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        size = 4;
    } else {
        return -1;
    }
    if (text.size() - i < static_cast<std::size_t>(size)) {
        return -1;
    }
    for (std::int32_t k = 1; k < size; ++k) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]))) {
            return -1;
        }
    }
    return size;
}

// The result is the byte index where the character before index starts. For 61 C3 A9 and index 3,
// the loop steps back over A9 and returns 1. An index past the end counts as the end.
std::int32_t utf8PrevCharSize(const std::string& text, std::int64_t index) {
    if (index <= 0 || text.empty()) {
        return -1;
    }
    std::size_t j = std::min(static_cast<std::size_t>(index), text.size());
    unsigned char byte;
    do {
        --j;
        byte = static_cast<unsigned char>(text[j]);
    } while (j > 0 && isContinuationByte(byte));

    const bool startsCharacter = byte < 0x80 || (byte & 0xE0) == 0xC0 || (byte & 0xF0) == 0xE0 ||
                                 (byte & 0xF8) == 0xF0;
    // The result type cannot name a start beyond 2^31 - 1.
    if (!startsCharacter || j > static_cast<std::size_t>(INT32_MAX)) {
        return -1;
    }
    return static_cast<std::int32_t>(j);
}

// In this and the next three functions all exponent bits are set; a zero fraction makes infinity,
// and a set top fraction bit makes a quiet NaN.
double inf() {
    return std::bit_cast<double>(UINT64_C(0x7FF0000000000000));
}

float finf() {
    return std::bit_cast<float>(UINT32_C(0x7F800000));
}

double nan() {
    return std::bit_cast<double>(UINT64_C(0x7FF8000000000000));
}

float fnan() {
    return std::bit_cast<float>(UINT32_C(0x7FC00000));
}

// Masks off the sign and compares as integers: infinity equals the limit and is no NaN, while
// anything above it is. No floating-point comparison is involved.
bool isNaN(float x) {
    return (std::bit_cast<std::uint32_t>(x) & UINT32_C(0x7FFFFFFF)) > UINT32_C(0x7F800000);
}

bool isNaN(double x) {
    return (std::bit_cast<std::uint64_t>(x) & UINT64_C(0x7FFFFFFFFFFFFFFF)) > UINT64_C(0x7FF0000000000000);
}

// Halves the range until one nibble is left. 0x1234 shifts by 8 and then 4, leaving 1 with base
// 12, so the result is 12. Zero reaches the table unshifted and gives -1.
int highestBit(std::uint32_t x) {
    static constexpr int kHighestOfNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (x > 0xFFFF) {
        x >>= 16;
        base += 16;
    }
    if (x > 0xFF) {
        x >>= 8;
        base += 8;
    }
    if (x > 0xF) {
        x >>= 4;
        base += 4;
    }
    return base + kHighestOfNibble[x];
}

// Both ends are included. For 1 to 6, a draw of 0 gives 1, and a draw of 2147483647 gives 7, which
// the minimum brings back to 6. Computing the width in double avoids int overflow for wide ranges.
int iRandom(int low, int high) {
    const double r = std::floor(static_cast<double>(std::rand()) *
                                    (static_cast<double>(high) - static_cast<double>(low) + 1.0) / 2147483647.0 +
                                static_cast<double>(low));
    // r lies between low and high + 1; taking the minimum before the conversion keeps
    // high + 1 from overflowing the int when high is INT_MAX.
    return static_cast<int>(std::min(r, static_cast<double>(high)));
}

// Uses the polar method: points are drawn in a square until one falls inside the unit circle. Each
// call takes at least two values from std::rand.
float gaussRandom(float mean, float spread) {
    const float scale = 1.0f / 2147483648.0f;
    float x2;
    float w;
    // w = 0 (both draws at the centre) would divide by zero below, so it is drawn again.
    do {
        const float x1 = 2.0f * static_cast<float>(std::rand()) * scale - 1.0f;
        x2 = 2.0f * static_cast<float>(std::rand()) * scale - 1.0f;
        w = x1 * x1 + x2 * x2;
    } while (w > 1.0f || w == 0.0f);
    // The loop leaves w above 0 and at most 1, so the logarithm is not positive and the root is
    // real. At w = 1 the result is the mean.
    return x2 * spread * spread * std::sqrt(-2.0f * std::log(w) / w) + mean;
}

}  // namespace CVB
