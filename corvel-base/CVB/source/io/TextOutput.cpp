#include "CVB/TextOutput.h"

#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/format.h"

#include "FileAccess.h"
#include "NumberText.h"
#include "TextOutputCursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace CVB {

namespace {

std::string commitError(const char* what, const std::string& name) {
    return std::string("Could not ") + what + " \"" + name + "\" while writing to disk in TextOutput.";
}

}  // namespace

TextOutput::TextOutput() : TextOutput(Settings()) {}

TextOutput::TextOutput(const std::string& filename) : TextOutput(filename, Settings()) {}

TextOutput::TextOutput(const Settings& settings) {
    setOptions(settings);
}

TextOutput::TextOutput(const std::string& filename, const Settings& settings) : m_filename(filename) {
    setOptions(settings);
}

void TextOutput::setOptions(const Settings& settings) {
    m_settings = settings;
    updateIndentSpaces();
    m_newline = m_settings.newlineStyle == Settings::CRLF_NEWLINES ? "\r\n" : "\n";
}

void TextOutput::setIndentLevel(int level) {
    m_indentLevel = level;
    updateIndentSpaces();
}

void TextOutput::pushIndent() {
    setIndentLevel(m_indentLevel + 1);
}

void TextOutput::popIndent() {
    setIndentLevel(m_indentLevel - 1);
}

void TextOutput::updateIndentSpaces() {
    const std::int64_t spaces = static_cast<std::int64_t>(m_indentLevel) * m_settings.indentWidth;
    const std::int64_t widest = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_settings.columns) - 1);
    m_indentSpaces = spaces <= 0 ? 0 : static_cast<int>(std::min(spaces, widest));
}

void TextOutput::printf(const char* fmt, ...) {
    va_list argPtr;
    va_start(argPtr, fmt);
    vprintf(fmt, argPtr);
    va_end(argPtr);
}

void TextOutput::printf(const std::string fmt, ...) {
    va_list argPtr;
    va_start(argPtr, fmt);
    vprintf(fmt.c_str(), argPtr);
    va_end(argPtr);
}

void TextOutput::vprintf(const char* fmt, va_list argPtr) {
    const std::string text = vformat(fmt, argPtr);
    appendText(text.data(), text.size());
}

void TextOutput::appendToken(const char* token, std::size_t length) {
    // One pass finds where a NUL ends the token (as "%s" would) and what the line state needs.
    std::size_t n = 0;
    std::size_t returns = 0;
    std::size_t quotes = 0;
    bool lineFeed = false;
    for (; n < length; ++n) {
        const char c = token[n];
        if (c == '\0') {
            break;
        }
        returns += c == '\r';
        quotes += c == '"';
        lineFeed |= c == '\n';
    }
    // The common case, a token without line breaks on a line it fits, goes straight in: the
    // same text and state as the general path below.
    const bool fits = m_settings.wrapMode == Settings::NO_WRAP ||
                      static_cast<std::int64_t>(m_column) + static_cast<std::int64_t>(n) + 1 <= m_settings.columns;
    if (fits && !lineFeed) {
        appendOnLine(token, n);
        if ((quotes & 1) != 0) {
            m_insideQuotes = !m_insideQuotes;
        }
        m_column -= static_cast<int>(returns);
        return;
    }
    m_token.assign(token, n);
    m_token += ' ';
    appendText(m_token.data(), m_token.size());
}

void TextOutput::writeSymbol(const std::string& symbol) {
    if (!symbol.empty()) {
        appendToken(symbol.data(), symbol.size());
    }
}

void TextOutput::writeSymbol(char c) {
    _internal::TextOutputCursor::writeSymbol(*this, c);
}

void TextOutput::writeSymbols(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                              const std::string& e, const std::string& f) {
    writeSymbol(a);
    writeSymbol(b);
    writeSymbol(c);
    writeSymbol(d);
    writeSymbol(e);
    writeSymbol(f);
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The same as whole numbers, up to 10^16.
constexpr std::uint64_t kWholePowersOfTen[] = {1,
                                               10,
                                               100,
                                               1000,
                                               10000,
                                               100000,
                                               1000000,
                                               10000000,
                                               100000000,
                                               1000000000,
                                               10000000000,
                                               100000000000,
                                               1000000000000,
                                               10000000000000,
                                               100000000000000,
                                               1000000000000000,
                                               10000000000000000};

// x * 10^k in one correctly rounded operation, when 10^|k| is exact.
bool scaleByPowerOfTen(double x, int k, double& y) {
    if (k >= 0 && k <= 22) {
        y = x * kExactPowersOfTen[k];
        return true;
    }
    if (k < 0 && k >= -22) {
        y = x / kExactPowersOfTen[-k];
        return true;
    }
    return false;
}

// The six significant digits of x (finite, positive, not zero) and its decimal exponent, by
// scaling; false when this cannot be sure of them: outside about 1e-17 .. 1e28, and within a
// millionth of a rounding tie. Otherwise the digits are those of x itself: x is scaled into
// [1e5, 1e6) by one operation with an exact power of ten, which is off by at most 1.2e-10, far
// less than the distance to a tie.
bool scaledDigits(double x, std::uint32_t& digits, int& exponent) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
    if (binaryExponent < -1000 || binaryExponent > 1000) {
        return false;
    }
    // About binaryExponent * log10(2): within one of the decimal exponent of x.
    exponent = (binaryExponent * 78913) >> 18;
    double y;
    if (!scaleByPowerOfTen(x, 5 - exponent, y)) {
        return false;
    }
    if (y >= 1e6 || y < 1e5) {
        exponent += y >= 1e6 ? 1 : -1;
        if (!scaleByPowerOfTen(x, 5 - exponent, y)) {
            return false;
        }
    }
    // y is below 2^32, and the difference of two doubles this close is exact.
    const auto whole = static_cast<std::uint32_t>(y);
    const double fraction = y - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-6) {
        return false;
    }
    auto n = whole + (fraction > 0.5 ? 1 : 0);
    if (n >= 1000000) {
        n /= 10;
        ++exponent;
    }
    digits = n;
    return true;
}

// "00" to "99": two digits at a step, so that six take three independent steps rather than a
// chain of six divisions.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The text of "%.6g" of the six digits n (100000 .. 999999) times 10^(exponent - 5) at p;
// returns its length.
std::size_t writeGeneral6(std::uint32_t n, int exponent, char* const out) {
    // The digits are moved in fixed-size blocks (out has room to spare) and the end is then
    // set by the count kept: no copy of a varying length.
    char* p = out;
    char digits[12] = {};
    std::memcpy(digits, kDigitPairs + 2 * (n / 10000), 2);
    std::memcpy(digits + 2, kDigitPairs + 2 * (n / 100 % 100), 2);
    std::memcpy(digits + 4, kDigitPairs + 2 * (n % 100), 2);
    int kept = 6;
    while (kept > 1 && digits[kept - 1] == '0') {
        --kept;
    }
    if (exponent < -4 || exponent >= 6) {
        // d.ddddde+XX; the quick paths give exponents of two digits at most.
        p[0] = digits[0];
        p[1] = '.';
        std::memcpy(p + 2, digits + 1, 5);
        p += kept > 1 ? kept + 1 : 1;
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        std::memcpy(p, kDigitPairs + 2 * magnitude, 2);
        p += 2;
    } else if (exponent >= 0) {
        const int integral = exponent + 1;
        std::memcpy(p, digits, 6);
        p[integral] = '.';
        std::memcpy(p + integral + 1, digits + integral, 6);
        p += kept > integral ? kept + 1 : integral;
    } else {
        // 0.ddd with -exponent - 1 zeros after the point.
        std::memcpy(p, "0.000", 5);
        p += 1 - exponent;
        std::memcpy(p, digits, 6);
        p += kept;
    }
    return static_cast<std::size_t>(p - out);
}

// n / 10^k for k in 1 .. 10, each divisor a constant the compiler multiplies by.
std::uint64_t dividedByPowerOfTen(std::uint64_t n, int k) {
    switch (k) {
        case 1: return n / 10;
        case 2: return n / 100;
        case 3: return n / 1000;
        case 4: return n / 10000;
        case 5: return n / 100000;
        case 6: return n / 1000000;
        case 7: return n / 10000000;
        case 8: return n / 100000000;
        case 9: return n / 1000000000;
        default: return n / 10000000000;
    }
}

// The six significant digits of the whole number n (at most 2^53) and its decimal exponent,
// rounded as the C library rounds: to nearest, an exact tie to the even neighbour.
void wholeDigits(std::uint64_t n, std::uint32_t& digits, int& exponent) {
    int count = 1;
    while (count < 16 && n >= kWholePowersOfTen[count]) {
        ++count;
    }
    exponent = count - 1;
    if (count <= 6) {
        digits = static_cast<std::uint32_t>(n);
        for (int i = count; i < 6; ++i) {
            digits *= 10;
        }
        return;
    }
    const int cut = count - 6;
    const std::uint64_t kept = dividedByPowerOfTen(n, cut);
    const std::uint64_t unit = kWholePowersOfTen[cut];
    const std::uint64_t rest = n - kept * unit;
    // Whether the rest rounds up is as good as random: summed, not branched on.
    std::uint64_t rounded = kept + static_cast<std::uint64_t>((2 * rest > unit) | ((2 * rest == unit) & (kept & 1)));
    if (rounded >= 1000000) {
        rounded /= 10;
        ++exponent;
    }
    digits = static_cast<std::uint32_t>(rounded);
}

// The text of "%.6g" for a finite x other than zero, or 0 when this quick way cannot be sure
// of it.
std::size_t quickGeneral6(double x, char* out) {
    char* p = out;
    if (x < 0) {
        *p++ = '-';
        x = -x;
    }
    std::uint32_t n;
    int exponent;
    if (x < 9007199254740992.0 && x == static_cast<double>(static_cast<std::uint64_t>(x))) {
        // Whole numbers (identifiers, counts) exactly, without scaling.
        wholeDigits(static_cast<std::uint64_t>(x), n, exponent);
    } else if (!scaledDigits(x, n, exponent)) {
        return 0;
    }
    return static_cast<std::size_t>(p - out) + writeGeneral6(n, exponent, p);
}

}  // namespace

std::size_t formatGeneral6(double x, char* out) {
    if (x != 0 && std::isfinite(x)) {
        if (const std::size_t n = quickGeneral6(x, out)) {
            return n;
        }
    }
    return static_cast<std::size_t>(std::to_chars(out, out + 32, x, std::chars_format::general, 6).ptr - out);
}

void TextOutput::writeNumber(double x) {
    _internal::TextOutputCursor::writeNumber(*this, x);
}

void TextOutput::writeNumber(int x) {
    // The same text as "%d ", which no locale changes, without the cost of a format.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, x);
    appendPlainToken(digits, static_cast<std::size_t>(end.ptr - digits));
}

void TextOutput::writeBoolean(bool b) {
    const std::string& word = b ? m_settings.trueText : m_settings.falseText;
    appendToken(word.data(), word.size());
}

namespace {

// What each byte becomes inside a quoted string: 0 for itself, else the second character of a
// two-character escape, or 'u' for a six-character "\u00XX".
struct QuoteEscapes {
    char escape[256] = {};
};

// The escapes both forms share: tab, line feed, carriage return, backslash and quote.
constexpr void addCommonEscapes(QuoteEscapes& e) {
    e.escape['\t'] = 't';
    e.escape['\n'] = 'n';
    e.escape['\r'] = 'r';
    e.escape['\\'] = '\\';
    e.escape['"'] = '"';
}

// The tokenizer's own escapes: NUL as "\0", the other control characters as they are.
constexpr QuoteEscapes makeTextEscapes() {
    QuoteEscapes e;
    e.escape[0] = '0';
    addCommonEscapes(e);
    return e;
}

// JSON's: every control character escaped, "\b" and "\f" by name, the rest as "\u00XX".
constexpr QuoteEscapes makeJsonEscapes() {
    QuoteEscapes e;
    for (int c = 0; c < 0x20; ++c) {
        e.escape[c] = 'u';
    }
    e.escape['\b'] = 'b';
    e.escape['\f'] = 'f';
    addCommonEscapes(e);
    return e;
}

constexpr QuoteEscapes kTextEscapes = makeTextEscapes();
constexpr QuoteEscapes kJsonEscapes = makeJsonEscapes();

// Whether one of the eight bytes in v is a control character, a quote or a backslash: the only
// bytes either table escapes. Each test is exact (a byte from 0x80 up is none of them).
bool mayNeedEscape(std::uint64_t v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto zeroByteIn = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    return (((v - kOnes * 0x20) & ~v & kHighs) | zeroByteIn(v ^ (kOnes * '"')) | zeroByteIn(v ^ (kOnes * '\\'))) != 0;
}

// True when no byte of s needs an escape under either table: eight bytes at a step, the last
// step overlapping the one before; shorter strings fill the word from two overlapping halves
// or, below four bytes, byte by byte over a plain filler.
bool quotesAsItIs(const std::string& s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t v;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&v, p + i, 8);
            if (mayNeedEscape(v)) {
                return false;
            }
        }
        std::memcpy(&v, p + n - 8, 8);
        return !mayNeedEscape(v);
    }
    if (n >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return !mayNeedEscape(low | (std::uint64_t{high} << 32));
    }
    v = 0x6161616161616161ULL;  // "aaaaaaaa"
    std::memcpy(&v, p, n);
    return !mayNeedEscape(v);
}

// The length of s quoted and escaped by the table.
std::size_t quotedLength(const std::string& s, const char (&table)[256]) {
    if (quotesAsItIs(s)) {
        return s.size() + 2;
    }
    std::size_t length = s.size() + 2;
    for (const char c : s) {
        const char e = table[static_cast<unsigned char>(c)];
        length += e == 0 ? 0 : e == 'u' ? 5 : 1;
    }
    return length;
}

// memcpy of n bytes; keys and most strings are short, where two overlapping fixed-size copies
// beat a call.
void copyShortOrLong(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

// Writes s quoted and escaped by the table into out, which has quotedLength(s, table) bytes.
void writeQuoted(const std::string& s, const char (&table)[256], std::size_t length, char* out) {
    static const char kHex[] = "0123456789abcdef";
    *out++ = '"';
    if (length == s.size() + 2) {
        copyShortOrLong(out, s.data(), s.size());
        out += s.size();
    } else {
        for (const char c : s) {
            const char e = table[static_cast<unsigned char>(c)];
            if (e == 0) {
                *out++ = c;
            } else if (e == 'u') {
                std::memcpy(out, "\\u00", 4);
                out[4] = kHex[(c >> 4) & 0xF];
                out[5] = kHex[c & 0xF];
                out += 6;
            } else {
                out[0] = '\\';
                out[1] = e;
                out += 2;
            }
        }
    }
    *out = '"';
}

}  // namespace

void TextOutput::writeString(const std::string& s) {
    appendQuoted(s, kTextEscapes.escape);
}

void TextOutput::writeJSONString(const std::string& s) {
    appendQuoted(s, kJsonEscapes.escape);
}

void TextOutput::appendQuoted(const std::string& s, const char (&escapes)[256]) {
    const std::size_t length = quotedLength(s, escapes);
    if (!m_settings.wrapInsideQuotes) {
        // Escaped, the string has no line break or carriage return: unwrapped, it is one run on
        // the current line. A whole quoted string leaves the quote state as it was.
        startLine();
        writeQuoted(s, escapes, length, grow(length));
        m_column += static_cast<int>(length);
        return;
    }
    m_token.resize(length);
    writeQuoted(s, escapes, length, m_token.data());
    // Counting the characters of the string would take an escaped quote for a delimiter.
    const bool inside = m_insideQuotes;
    appendText(m_token.data(), m_token.size());
    m_insideQuotes = inside;
}

void TextOutput::writeVerbatim(const std::string& text) {
    const bool inside = m_insideQuotes;
    const Settings::WordWrapMode mode = m_settings.wrapMode;
    m_settings.wrapMode = Settings::NO_WRAP;
    try {
        appendText(text.data(), text.size());
    } catch (...) {
        m_settings.wrapMode = mode;
        m_insideQuotes = inside;
        throw;
    }
    m_settings.wrapMode = mode;
    m_insideQuotes = inside;
}

void TextOutput::writeNewline() {
    _internal::TextOutputCursor::writeNewline(*this);
}

void TextOutput::writeNewlines(int count) {
    for (int i = 0; i < count; ++i) {
        writeNewline();
    }
}

bool TextOutput::deleteSpace() {
    return _internal::TextOutputCursor::deleteSpace(*this);
}

void TextOutput::appendText(const char* text, std::size_t n) {
    const bool lineFeeds = std::memchr(text, '\n', n) != nullptr;
    if (lineFeeds && m_settings.normalizeNewlines) {
        // A lone carriage return stays as it is.
        m_converted.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
                m_converted += m_newline;
                ++i;
            } else if (text[i] == '\n') {
                m_converted += m_newline;
            } else {
                m_converted += text[i];
            }
        }
        text = m_converted.data();
        n = m_converted.size();
    }

    if (m_settings.wrapMode != Settings::NO_WRAP &&
        static_cast<std::int64_t>(m_column) + static_cast<std::int64_t>(n) > m_settings.columns) {
        wrapAndAppend(text, n);
    } else if (!lineFeeds) {
        indentAppendLine(text, n);
    } else {
        while (n > 0) {
            const auto* lineFeed = static_cast<const char*>(std::memchr(text, '\n', n));
            const std::size_t length = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - text) + 1 : n;
            indentAppendLine(text, length);
            text += length;
            n -= length;
        }
    }
}

// Character by character, so that the line can be broken as soon as it reaches the limit.
void TextOutput::wrapAndAppend(const char* text, std::size_t n) {
    const int wrapColumn = m_settings.columns - m_indentSpaces;
    for (std::size_t i = 0; i < n; ++i) {
        indentAppend(text[i]);
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            indentAppend('\n');
            ++i;
        }
        // Right after a line feed the line is empty and there is nothing to move.
        if (m_column >= wrapColumn && !m_atLineStart) {
            i = wrap(text, n, i);
        }
    }
}

bool TextOutput::escaped(std::int64_t j) const {
    std::int64_t backslashes = 0;
    while (j - 1 - backslashes >= 0 && m_data[static_cast<std::uint64_t>(j - 1 - backslashes)] == '\\') {
        ++backslashes;
    }
    return (backslashes & 1) != 0;
}

std::size_t TextOutput::wrap(const char* text, std::size_t n, std::size_t i) {
    const std::int64_t lookBack = static_cast<std::int64_t>(m_column) - m_indentSpaces;
    const std::int64_t size = static_cast<std::int64_t>(m_data.size());
    const std::int64_t lowest = std::max<std::int64_t>(0, size - lookBack);

    // Positions are examined from the end, so the quote state is the one after the last character.
    const bool anySpace = m_settings.wrapInsideQuotes;
    bool outside = !m_insideQuotes || anySpace;
    std::int64_t space = -1;
    for (std::int64_t j = size - 1; j >= lowest; --j) {
        const char c = m_data[static_cast<std::uint64_t>(j)];
        if (c == ' ' && outside) {
            space = j;
            break;
        }
        if (c == '"' && !anySpace && !escaped(j)) {
            outside = !outside;
        }
    }

    if (space < 0) {
        // A character that is the first of its line would only leave an empty line behind.
        if (m_settings.wrapMode == Settings::WRAP_ANYWHERE && lookBack > 1) {
            const char last = m_data[m_data.size() - 1];
            m_data.resize(m_data.size() - 1, false);
            if (last == '"') {
                m_insideQuotes = !m_insideQuotes;
            }
            writeNewline();
            indentAppend(last);
        }
        return i;
    }

    // The whole run of spaces that ends at the break goes with it.
    std::int64_t cut = space;
    while (cut - 1 >= lowest && m_data[static_cast<std::uint64_t>(cut - 1)] == ' ') {
        --cut;
    }
    if (space == size - 1) {
        m_data.resize(static_cast<std::uint64_t>(cut), false);
        writeNewline();
        while (i + 2 < n && text[i + 1] == ' ') {
            ++i;
        }
        return i;
    }
    m_moved.assign(m_data.begin() + space + 1, m_data.end());
    for (const char c : m_moved) {
        if (c == '"') {
            m_insideQuotes = !m_insideQuotes;
        }
    }
    m_data.resize(static_cast<std::uint64_t>(cut), false);
    writeNewline();
    // Part of one line: no line feed in it, so it goes on the new line as one run.
    indentAppendLine(m_moved.data(), m_moved.size());
    return i;
}


void TextOutput::indentAppend(char c) {
    startLine();
    m_data.append(c);
    if (c != '\r') {
        ++m_column;
    }
    if (c == '"') {
        m_insideQuotes = !m_insideQuotes;
    }
    if (c == '\n') {
        m_column = 0;
        ++m_lineCount;
        m_atLineStart = true;
    }
}

void TextOutput::indentAppendLine(const char* text, std::size_t n) {
    if (n == 0) {
        return;
    }
    startLine();
    appendBytes(text, n);
    const bool endsLine = text[n - 1] == '\n';
    const std::size_t plain = endsLine ? n - 1 : n;
    std::size_t returns = 0;
    std::size_t quotes = 0;
    for (std::size_t k = 0; k < plain; ++k) {
        returns += text[k] == '\r';
        quotes += text[k] == '"';
    }
    if ((quotes & 1) != 0) {
        m_insideQuotes = !m_insideQuotes;
    }
    if (endsLine) {
        m_column = 0;
        ++m_lineCount;
        m_atLineStart = true;
    } else {
        m_column += static_cast<int>(plain - returns);
    }
}

void TextOutput::reserve(std::uint64_t n) {
    // Documents run to many megabytes, where the array's own growth slows to a fifth per step
    // and copying the text again and again would dominate: double instead. The doubling stops
    // short of what the allocator refuses (2^31 bytes).
    const std::uint64_t doubled = std::min<std::uint64_t>(2 * m_data.getCapacity(), INT32_MAX);
    const std::uint64_t old = m_data.size();
    m_data.resize(std::max<std::uint64_t>(n, doubled), false);
    m_data.resize(old, false);
}

void TextOutput::appendBytes(const char* bytes, std::size_t n) {
    if (n > 0) {
        std::memcpy(grow(n), bytes, n);
    }
}

void TextOutput::commit(bool flush) {
    if (m_filename.empty()) {
        return;
    }
    if (!createParentFolders(m_filename)) {
        throw commitError("create the directory", filenamePath(m_filename));
    }

    FILE* file = FileSystem::fopen(m_filename, "wb");
    if (file == nullptr) {
        throw commitError("open", m_filename);
    }
    bool good = m_data.size() == 0 || std::fwrite(m_data.begin(), 1, m_data.size(), file) == m_data.size();
    if (good && flush) {
        good = std::fflush(file) == 0;
    }
    // Buffered bytes meet a full disk only when the file is closed.
    if (!closeLocked(file) || !good) {
        throw commitError("write all of", m_filename);
    }
}

void TextOutput::commitString(std::string& out) const {
    if (m_data.size() == 0) {
        out.clear();
        return;
    }
    out.assign(m_data.begin(), ::strnlen(m_data.begin(), m_data.size()));
}

std::string TextOutput::commitString() const {
    std::string out;
    commitString(out);
    return out;
}

void serialize(float x, TextOutput& t) {
    t.writeNumber(static_cast<double>(x));
}

void serialize(double x, TextOutput& t) {
    t.writeNumber(x);
}

void serialize(int x, TextOutput& t) {
    t.writeNumber(x);
}

void serialize(std::uint8_t x, TextOutput& t) {
    t.writeNumber(static_cast<int>(x));
}

void serialize(bool b, TextOutput& t) {
    t.writeSymbol(b ? "true" : "false");
}

}  // namespace CVB
