/*
 * Turns a text into tokens that carry line, column and byte position, and builds typed reads on
 * top of them. The constructors set up settings and buffer first; after that nextToken() scans
 * forward from m_offset, one token a call. Reads take from the queue m_pending before they scan,
 * and peek(), push() and failed typed reads put tokens back there, so a caller can catch a
 * mismatch and try another type. Number tokens keep their text, which parseNumber() converts when
 * a value is asked for. The raw character functions share m_offset, m_line and m_column with the
 * scanner.
 */
#include "CVB/TextInput.h"

#include "CVB/FileNotFound.h"
#include "CVB/FileSystem.h"
#include "CVB/debugAssert.h"
#include "CVB/fileutils.h"
#include "CVB/format.h"
#include "TextBytes.h"
#include "DataLocale.h"
#include "FileAccess.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace CVB {

namespace {

// Zero bytes behind the input: every look-ahead of the scanner stays inside the buffer, and a
// zero matches none of the characters it looks for. The scanner reads past the end of the
// input only while the bytes before are not zero, and at most the first byte behind it, so a
// borrowed string's terminating zero serves as well.
constexpr std::int64_t kPadding = 8;

// Inputs this long or longer are refused: columns in messages are ints, and the buffer with
// its padding must stay below the 2 GiB the memory primitives serve.
constexpr std::int64_t kMaxInput = INT32_MAX - kPadding;


// Words that differ just in case merge into one entry. scanIdentifier() upper-cases the scanned
// word with the same function before its lookup, so the two sides must keep using the same
// folding.
Set<std::string> upperCased(const Set<std::string>& words) {
    Array<std::string> members;
    words.getMembers(members);
    Set<std::string> result;
    for (const std::string& word : members) {
        result.insert(asciiUppercased(word));
    }
    return result;
}

// Extends the range and does not reset it, so one pair of variables can collect several sets. The
// caller seeds shortest with the largest size and longest with 0; if the sets are empty the range
// stays inverted and no word length falls inside it.
void widenLengthRange(const Set<std::string>& words, std::size_t& shortest, std::size_t& longest) {
    Array<std::string> members;
    words.getMembers(members);
    for (const std::string& word : members) {
        shortest = std::min(shortest, word.size());
        longest = std::max(longest, word.size());
    }
}

// Only strtod knows the full syntax the number reader accepts (signed hexadecimal, leading
// blanks) and the correctly rounded overflow and underflow results; the data locale keeps a
// host locale from turning the decimal point into a comma.
double strtodC(const char* text) {
    return strtod_l(text, nullptr, _internal::dataLocale());
}

// The value of the MSVC form the lower-cased text (sign, digits, ".#") continues with at
// special: "inf" gives an infinity with the text's sign, "ind", "qnan" and "snan" a NaN.
bool msvcSpecialValue(const std::string& lower, std::size_t special, double& value) {
    // The sign is looked at for infinities; a NaN comes out the same with or without a minus. In
    // "-1.#inf00" special is 4, the index just after ".#", so the comparison sees "inf" and the
    // trailing zeros are ignored.
    const bool negative = !lower.empty() && lower[0] == '-';
    if (lower.compare(special, 3, "inf") == 0) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (lower.compare(special, 3, "ind") == 0 || lower.compare(special, 4, "qnan") == 0 ||
        lower.compare(special, 4, "snan") == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

// The 32-bit pattern of a hexadecimal number's value, or else the value itself, as an int;
// false when it does not fit.
bool fitsInt(double value, const Token& number, int& result) {
    // A NaN fails both range tests, since comparisons with it are false, and so is reported as not
    // fitting. The limits are compared as doubles, which hold the 32-bit bounds exactly, before
    // the cast that would be undefined outside them.
    if (value >= static_cast<double>(INT32_MIN) && value <= static_cast<double>(INT32_MAX)) {
        result = static_cast<int>(value);
        return true;
    }
    // Lets hexadecimal text name a full 32-bit pattern: "0xFFFFFFFF" has the value 4294967295, too
    // large for an int, and yields -1. The same value written in decimal is refused, as is
    // hexadecimal text with a sign in front of the "0x".
    if (number.text.compare(0, 2, "0x") == 0 && value >= 0 && value <= static_cast<double>(UINT32_MAX)) {
        result = static_cast<int>(static_cast<std::uint32_t>(value));
        return true;
    }
    return false;
}

// Reports the position of the number token itself, not the place the scanner has reached, which
// may be further on.
[[noreturn]] void throwOutOfRange(const TextInput& input, const Token& number, const char* type) {
    throw TextInput::TokenException(&input, number.line, number.character,
                                    format("Number %s is out of range for %s.", number.text.c_str(), type));
}

}  // namespace

ParseError::ParseError(const std::string& file, int line, int character, const std::string& message)
    : file(file), line(line), character(character), message(message) {}

ParseError::~ParseError() = default;

Token::Token(Type type, ExtendedType extendedType, const std::string& text, int line, int character,
             std::int64_t bytePosition)
    : text(text), line(line), character(character), bytePosition(bytePosition), type(type), extendedType(extendedType) {}

Token::Token(bool value, const std::string& text, int line, int character, std::int64_t bytePosition)
    : text(text),
      boolValue(value),
      line(line),
      character(character),
      bytePosition(bytePosition),
      type(BOOLEAN),
      extendedType(BOOLEAN_VALUE) {}

// The value is not stored: the text is parsed again at each call, so keep the result if it is
// needed repeatedly. A token of another type gives 0 and no error.
double Token::number() const {
    return type == NUMBER ? TextInput::parseNumber(text) : 0.0;
}

const char* Token::typeName(int type) {
    switch (type) {
        case STRING: return "Token::STRING";
        case SYMBOL: return "Token::SYMBOL";
        case NUMBER: return "Token::NUMBER";
        case NEWLINE: return "Token::NEWLINE";
        case END: return "Token::END";
        default: return "?";
    }
}

// The cast matters where char is signed: a byte of 128 or more would otherwise turn into a
// negative index for the class lookup.
bool isLetter(char c) {
    return hasByteClass(static_cast<unsigned char>(c), kLetter);
}

TextInput::Settings::Settings() {
    trueWords.insert("true");
    falseWords.insert("false");
}

// The position goes into the exception twice: as separate values for code that handles it, and as
// a "name(line) : " prefix of the message for people who read it.
TextInput::TokenException::TokenException(const TextInput* input, int line, int character, const std::string& what)
    : ParseError(input->filename(), line, character, format("%s(%d) : ", input->filename().c_str(), line) + what),
      inputName(input->filename()) {}

TextInput::TokenException::~TokenException() = default;

TextInput::WrongTokenType::WrongTokenType(const TextInput* input, const Token& token, Token::Type expected,
                                          Token::Type actual)
    : TokenException(input, token.line, token.character,
                     format("Expected token of type %s, found type %s.", Token::typeName(expected),
                            Token::typeName(actual))),
      expectedType(expected),
      actualType(actual) {}

TextInput::WrongSymbol::WrongSymbol(const TextInput* input, const Token& token, const std::string& expected,
                                    const std::string& actual)
    : TokenException(input, token.line, token.character,
                     format("Expected symbol '%s', found symbol '%s'.", expected.c_str(), actual.c_str())),
      expectedText(expected),
      actualText(actual) {}

TextInput::WrongString::WrongString(const TextInput* input, const Token& token, const std::string& expected,
                                    const std::string& actual)
    : TokenException(input, token.line, token.character,
                     format("Expected string '%s', found string '%s'.", expected.c_str(), actual.c_str())),
      expectedText(expected),
      actualText(actual) {}

TextInput::BadMSVCSpecial::BadMSVCSpecial(const TextInput* input, int line, int character,
                                          const std::string& description)
    : TokenException(input, line, character, description) {}

// Construction

TextInput::TextInput(const std::string& filename, const Settings& settings) {
    initSettings(settings);
    if (m_settings.sourceName.empty()) {
        m_settings.sourceName = filename;
    }
    loadFile(filename);
}

TextInput::TextInput(FS fs, const std::string& text, const Settings& settings)
    : TextInput(fs, text.data(), text.size(), settings) {}

TextInput::TextInput(FS, const char* text, std::size_t length, const Settings& settings) {
    initText(settings, text, length);
    setInput(text, length);
}

// Nothing is copied: m_data points into the caller's string, which must outlive this object and
// stay unchanged while tokens are read. m_buffer plays no part here.
TextInput::TextInput(Borrow, const std::string& text, const Settings& settings) {
    initText(settings, text.data(), text.size());
    // The string's own terminating zero stands for the padding: no look-ahead of the scanner
    // goes past the character after the last one.
    m_length = static_cast<std::int64_t>(text.size());
    m_data = reinterpret_cast<const unsigned char*>(text.c_str());
}

// Runs before the text is copied or borrowed, so an overlong text is refused before memory is
// spent on it.
void TextInput::initText(const Settings& settings, const char* text, std::size_t length) {
    initSettings(settings);
    if (length >= static_cast<std::size_t>(kMaxInput)) {
        throw std::string("A text this long cannot be tokenized (the limit is 2 GiB).");
    }
    if (m_settings.sourceName.empty()) {
        const char* head = text != nullptr ? text : "";
        // Without a given name the text names itself in messages. Up to 13 characters are quoted
        // whole; a longer text is cut to 10 and gets "...", so "abcdefghijklmn" becomes
        // "abcdefghij...". Since 10 + 3 is 13, the shortened form is no longer than the longest
        // uncut one.
        m_settings.sourceName = length <= 13 ? format("\"%.*s\"", static_cast<int>(length), head)
                                             : format("\"%.*s...\"", 10, head);
    }
}

void TextInput::initSettings(const Settings& settings) {
    m_settings = settings;
    m_line = m_settings.firstLineOffset == INT32_MAX ? INT32_MAX : m_settings.firstLineOffset + 1;
    m_column = 1;
    m_offset = 0;
    if (!m_settings.caseSensitiveSymbols) {
        m_settings.trueWords = upperCased(m_settings.trueWords);
        m_settings.falseWords = upperCased(m_settings.falseWords);
    }
    // Must follow the upper-casing above, because the range describes the sets as they will be
    // searched. With the default words "true" and "false" it becomes 4 to 5.
    m_minWordLength = std::numeric_limits<std::size_t>::max();
    m_maxWordLength = 0;
    widenLengthRange(m_settings.trueWords, m_minWordLength, m_maxWordLength);
    widenLengthRange(m_settings.falseWords, m_minWordLength, m_maxWordLength);
}

void TextInput::setInput(const char* text, std::size_t length) {
    // Reserving room for the padding as well means that the append in adoptBuffer() need not move
    // the text again.
    m_buffer.reserve(length + kPadding);
    m_buffer.assign(text != nullptr ? text : "", length);
    adoptBuffer();
}

void TextInput::adoptBuffer() {
    // The order counts. The length is taken before the padding goes in, so that the zeros are not
    // read as input, and the pointer is taken after it, because the append may move the storage.
    m_length = static_cast<std::int64_t>(m_buffer.size());
    m_buffer.append(static_cast<std::size_t>(kPadding), '\0');
    m_data = reinterpret_cast<const unsigned char*>(m_buffer.data());
}

void TextInput::loadFile(const std::string& filename) {
    const std::int64_t n = FileSystem::size(filename);
    if (n < 0) {
        failureCheck("n != uint64(-1)", "File does not exist: " + filename, "CVB/source/TextInput", __LINE__);
        // Nothing can be read: going on would tokenize an empty input as if it were the file.
        throw FileNotFound(filename, "File does not exist: " + filename);
    }
    // The failures from here on are thrown as plain strings, while a missing file gives a
    // FileNotFound; a caller that wants to handle both must catch both types.
    if (n >= kMaxInput) {
        throw filename + " is too large to read (the limit is 2 GiB)";
    }
    // A file inside a zip archive is fetched as a whole through readWholeFile(), which replaces
    // m_buffer; adoptBuffer() then adds the padding just as it does for a file read below.
    if (FileSystem::inZipfile(filename)) {
        m_buffer = readWholeFile(filename);
        adoptBuffer();
        return;
    }
    const auto length = static_cast<std::size_t>(n);
    m_buffer.reserve(length + kPadding);
    m_buffer.resize(length);
    FILE* file = FileSystem::fopen(filename, "rb");
    if (file == nullptr) {
        throw filename + " could not be opened";
    }
    const std::size_t got = length > 0 ? std::fread(m_buffer.data(), 1, length, file) : 0;
    // A file that grew since its size was taken would not fit; one that shrank reads short.
    const bool atEnd = std::fgetc(file) == EOF && !std::ferror(file);
    // Closed before the result is judged, so that the throw below does not leave the file open.
    closeLocked(file);
    if (got != length || !atEnd) {
        throw filename + " could not be read";
    }
    adoptBuffer();
}

// Queue

Token TextInput::read() {
    Token token;
    read(token);
    return token;
}

// Queued tokens come first and do not touch the scan position. When the queue is empty the scanner
// fills the caller's token in place, so a loop that passes the same token again can reuse the
// storage of its text.
void TextInput::read(Token& token) {
    if (!m_pending.empty()) {
        token = std::move(m_pending.front());
        m_pending.pop_front();
        return;
    }
    nextToken(token);
}

// The loop ends at the end of the input too, since the END token is neither a comment nor a line
// break.
Token TextInput::readSignificant() {
    Token token;
    do {
        read(token);
    } while (token.type == Token::COMMENT || token.type == Token::NEWLINE);
    return token;
}

// Scans at most one token ahead and leaves it in the queue, so repeated calls return the same
// token. The result is a copy; changing it does not change what read() returns next. Errors of the
// scanner surface here as well as in read().
Token TextInput::peek() {
    if (m_pending.empty()) {
        Token token;
        nextToken(token);
        m_pending.push_front(std::move(token));
    }
    return m_pending.front();
}

// Goes to the front, so the token pushed last is read first. To put back several tokens, push them
// in reverse order of reading.
void TextInput::push(const Token& token) {
    m_pending.push_front(token);
}

int TextInput::peekLineNumber() {
    return peek().line;
}

int TextInput::peekCharacterNumber() {
    return peek().character;
}

// A comment or line break counts as more input when the settings turn these into tokens. Trailing
// blanks do not, because the scanner skips them before it finds the end.
bool TextInput::hasMore() {
    return peek().type != Token::END;
}

// Typed reads

Token TextInput::readOfType(Token::Type type) {
    Token token = read();
    if (token.type != type) {
        // Put back before the throw, so that after catching the error the caller can read the same
        // token as another type. The other typed reads rely on this.
        push(token);
        throw WrongTokenType(this, token, type, token.type);
    }
    return token;
}

// A failed match has two stages: a wrong type is thrown by readOfType(), a right type with the
// wrong text is thrown here. In both cases the token is back in the queue. Comments and line
// breaks share WrongString with strings.
void TextInput::readMatching(Token::Type type, const std::string& expected) {
    const Token token = readOfType(type);
    if (token.text != expected) {
        push(token);
        if (type == Token::SYMBOL) {
            throw WrongSymbol(this, token, expected, token.text);
        }
        throw WrongString(this, token, expected, token.text);
    }
}

Token TextInput::readSymbolToken() {
    return readOfType(Token::SYMBOL);
}

std::string TextInput::readSymbol() {
    return readOfType(Token::SYMBOL).text;
}

void TextInput::readSymbol(const std::string& expected) {
    readMatching(Token::SYMBOL, expected);
}

Token TextInput::readStringToken() {
    return readOfType(Token::STRING);
}

std::string TextInput::readString() {
    return readOfType(Token::STRING).text;
}

void TextInput::readString(const std::string& expected) {
    readMatching(Token::STRING, expected);
}

Token TextInput::readCommentToken() {
    return readOfType(Token::COMMENT);
}

std::string TextInput::readComment() {
    return readOfType(Token::COMMENT).text;
}

void TextInput::readComment(const std::string& expected) {
    readMatching(Token::COMMENT, expected);
}

Token TextInput::readNewlineToken() {
    return readOfType(Token::NEWLINE);
}

std::string TextInput::readNewline() {
    return readOfType(Token::NEWLINE).text;
}

void TextInput::readNewline(const std::string& expected) {
    readMatching(Token::NEWLINE, expected);
}

bool TextInput::readBoolean() {
    return readOfType(Token::BOOLEAN).boolValue;
}

// The number out parameter gives the caller the token of the digits, without a sign that was a
// token of its own, for range checks and error positions. Failures put back the tokens that were
// taken.
double TextInput::readSignedNumber(bool wholeOnly, Token& number) {
    read(number);
    if (number.type == Token::NUMBER) {
        // A real number such as "1.5" is refused here although its type is NUMBER, so the
        // exception names NUMBER both as the expected and as the actual type.
        if (wholeOnly && number.extendedType != Token::WHOLE_NUMBER) {
            push(number);
            throw WrongTokenType(this, number, Token::NUMBER, Token::NUMBER);
        }
        return parseNumber(number.text);
    }
    const bool sign = number.type == Token::SYMBOL && (number.text == "-" || number.text == "+");
    // With signedNumberLiterals the scanner has already joined a sign to the digits behind it. A
    // sign that arrives as a separate symbol then has no number attached, and joining is not tried
    // again.
    if (!sign || m_settings.signedNumberLiterals) {
        push(number);
        throw WrongTokenType(this, number, Token::NUMBER, number.type);
    }
    const Token signToken = number;
    read(number);
    // Directly after the sign: the same line, the next column.
    if (number.type == Token::NUMBER && (!wholeOnly || number.extendedType == Token::WHOLE_NUMBER) &&
        number.line == signToken.line && number.character == signToken.character + 1) {
        const double value = parseNumber(number.text);
        return signToken.text == "-" ? -value : value;
    }
    // The number is pushed first and the sign second, which leaves the sign in front and restores
    // the order of the input.
    push(number);
    push(signToken);
    throw WrongTokenType(this, signToken, Token::NUMBER, Token::SYMBOL);
}

double TextInput::readNumber() {
    Token number;
    return readSignedNumber(false, number);
}

int TextInput::readInteger() {
    Token number;
    const double value = std::trunc(readSignedNumber(true, number));
    int result;
    // The number has been consumed by now, so unlike a wrong type an out-of-range value is not
    // read again after the exception is caught.
    if (!fitsInt(value, number, result)) {
        throwOutOfRange(*this, number, "an int");
    }
    return result;
}

// Raw characters

int TextInput::eatInputChar() {
    if (m_offset >= m_length) {
        return -1;
    }
    const unsigned c = m_data[m_offset++];
    if (c == '\n') {
        newLine();
        return '\n';
    }
    if (c == '\r') {
        newLine();
        if (m_offset < m_length && m_data[m_offset] == '\n') {
            ++m_offset;
            return '\n';
        }
        return '\r';
    }
    ++m_column;
    return static_cast<int>(c);
}

// Looks at raw bytes without folding line breaks, so a "\r\n" takes up two distances here although
// eatInputChar() passes it in one call.
int TextInput::peekInputChar(int distance) {
    const std::int64_t at = m_offset + distance;
    return distance < 0 || at >= m_length ? -1 : m_data[at];
}

// Moves the scanner back to the first byte covered by the queued tokens, so that raw reading sees
// their text again. The queue must not be empty. Pushed tokens may stand in any order, hence the
// search for the lowest position. Blanks skipped before that token are not given back.
void TextInput::rewindToPending() {
    const Token* earliest = &m_pending.front();
    for (const Token& token : m_pending) {
        if (token.bytePosition < earliest->bytePosition) {
            earliest = &token;
        }
    }
    // A token pushed by the caller may carry any position: never move past the input read so far.
    if (earliest->bytePosition >= 0 && earliest->bytePosition < m_offset) {
        m_offset = earliest->bytePosition;
        m_line = earliest->line;
        // No column of the input lies beyond its offset + 1, so counting on cannot overflow.
        m_column = static_cast<int>(std::clamp<std::int64_t>(earliest->character, 1, m_offset + 1));
    }
    m_pending.clear();
}

// Returns the raw bytes up to the first of the two delimiters and leaves the delimiter itself in
// the input; without one the rest of the input is returned. Line breaks inside stay as written, so
// "\r\n" keeps both bytes. A delimiter at the current position gives an empty string.
std::string TextInput::readUntilDelimiterAsString(char d1, char d2) {
    if (!m_pending.empty()) {
        rewindToPending();
    }
    const auto stop1 = static_cast<unsigned char>(d1);
    const auto stop2 = static_cast<unsigned char>(d2);
    const std::int64_t start = m_offset;
    while (m_offset < m_length) {
        const unsigned c = m_data[m_offset];
        if (c == stop1 || c == stop2) {
            break;
        }
        ++m_offset;
        // Line breaks passed over still count, so later positions stay right; "\r\n" counts once.
        if (c == '\n' || (c == '\r' && m_data[m_offset] != '\n')) {
            newLine();
        } else {
            ++m_column;
        }
    }
    return std::string(reinterpret_cast<const char*>(m_data + start), static_cast<std::size_t>(m_offset - start));
}

std::string TextInput::readUntilNewlineAsString() {
    return readUntilDelimiterAsString('\r', '\n');
}

// Scanning

bool TextInput::isCommentChar(unsigned char c) const {
    const auto first = static_cast<unsigned char>(m_settings.lineCommentChar);
    const auto second = static_cast<unsigned char>(m_settings.lineCommentChar2);
    return first != 0 && (c == first || (second != 0 && c == second));
}

void TextInput::nextToken(Token& token) {
    // The token starts out as END, so the paths that find nothing more can simply return. As
    // m_offset then stays put, later calls give END again.
    token.text.clear();
    token.boolValue = false;
    token.type = Token::END;
    token.extendedType = Token::INPUT_END;
    const unsigned char* const data = m_data;

    unsigned c;
    // The outer loop runs again after a comment that is not wanted as a token; the inner one skips
    // blanks and line breaks.
    for (;;) {
        // Kept in registers while skipping: the members are written once the run ends.
        std::int64_t offset = m_offset;
        int column = m_column;
        for (;;) {
            c = data[offset];
            if (c == ' ') {
                // Indentation comes in long runs of spaces: eight at a time while they last.
                constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
                std::uint64_t word;
                // The bound keeps the eight-byte load inside the input itself, because a borrowed
                // string has no more than its terminating zero behind it. Shorter rests fall
                // through to the byte-by-byte path.
                while (offset + 8 <= m_length && (std::memcpy(&word, data + offset, 8), word == kSpaces)) {
                    offset += 8;
                    column += 8;
                }
                c = data[offset];
            }
            if (hasByteClass(c, kBlank)) {
                ++offset;
                ++column;
                continue;
            }
            if (!hasByteClass(c, kBreak)) {
                break;
            }
            // Looking one byte ahead is allowed because the current byte is not zero; behind a
            // final '\r' the look-ahead finds the zero at the end.
            const int breakLength = c == '\r' && data[offset + 1] == '\n' ? 2 : 1;
            if (m_settings.newlineTokens) {
                token.line = m_line;
                token.character = column;
                token.bytePosition = offset;
                token.type = Token::NEWLINE;
                token.extendedType = Token::LINE_BREAK;
                token.text.assign(reinterpret_cast<const char*>(data + offset), static_cast<std::size_t>(breakLength));
                m_offset = offset + breakLength;
                newLine();
                return;
            }
            offset += breakLength;
            newLine();
            column = 1;
        }
        // The remaining code works on the members, so the local copies must be written back before
        // the position is recorded and before advance() is called.
        m_offset = offset;
        m_column = column;

        token.line = m_line;
        token.character = m_column;
        token.bytePosition = m_offset;
        if (m_offset >= m_length) {
            return;
        }

        const unsigned next = data[m_offset + 1];
        if (isDigitByte(c)) {
            scanNumber(token, m_offset);
            return;
        }
        // A shortcut for the common negative number. The text starts at the minus sign while the
        // scan starts at the digit, so "-5" becomes one token with the sign in its text. The forms
        // "-.5" and "+5" are handled in the switch below.
        if (c == '-' && isDigitByte(next) && m_settings.signedNumberLiterals) {
            const std::int64_t textStart = m_offset;
            advance(1);
            scanNumber(token, textStart);
            return;
        }

        if (c == '/' && next == '/' && m_settings.lineComments) {
            scanLineComment(token, 2);
        } else if (isCommentChar(static_cast<unsigned char>(c))) {
            scanLineComment(token, 1);
        } else if (c == '/' && next == '*' && m_settings.blockComments) {
            scanBlockComment(token);
        } else {
            break;
        }
        if (m_settings.commentTokens) {
            return;
        }
        // Undoes what the comment scanner left in the token. Without it, an input that ends after
        // a skipped comment would return a COMMENT where END is due.
        token.text.clear();
        token.type = Token::END;
        token.extendedType = Token::INPUT_END;
    }

    // c is the current byte of a token that is neither a number nor a comment.
    const unsigned c1 = data[m_offset + 1];
    // The second look-ahead depends on the first: when c is the last byte, c1 is the terminating
    // zero and the byte behind it must not be read.
    const unsigned c2 = c1 != 0 ? data[m_offset + 2] : 0;
    const bool proof = m_settings.proofOperators;
    int length = 0;
    // Each case picks the length of the symbol and the shared code at the end copies it. There is
    // no three-character form for shifts with assignment: "<<=" gives "<<" and then "=".
    switch (c) {
        case '(': case ')': case '[': case ']': case '{': case '}': case ',': case ';':
        case '#': case '$': case '%': case '?': case '@':
            length = 1;
            break;
        case '!': case '*': case '/': case '^': case '~':
            length = c1 == '=' ? 2 : 1;
            break;
        case '&': case '<': case '>': case '|':
            // With proofOperators "<-", "|-", "<:" and "<::" are symbols of their own; without it
            // "<::" splits into "<" and "::".
            if (c1 == c || c1 == '=') {
                length = 2;
            } else if (proof && (c == '<' || c == '|') && c1 == '-') {
                length = 2;
            } else if (proof && c == '<' && c1 == ':') {
                length = c2 == ':' ? 3 : 2;
            } else {
                length = 1;
            }
            break;
        case '=':
            length = c1 == '=' || (proof && c1 == '>') ? 2 : 1;
            break;
        case ':':
            if (c1 == ':') {
                length = proof && (c2 == '=' || c2 == '>') ? 3 : 2;
            } else {
                length = proof && (c1 == '=' || c1 == '>') ? 2 : 1;
            }
            break;
        case '-':
        case '+': {
            // Tested before the signed numbers, so "--5" gives the symbol "--" and then the number
            // 5, even when signed literals are on.
            if (c1 == '=' || c1 == c || (c == '-' && c1 == '>')) {
                length = 2;
                break;
            }
            if (m_settings.signedNumberLiterals) {
                if (isDigitByte(c1) || (c1 == '.' && isDigitByte(c2))) {
                    // A minus sign stays in the text; a plus sign does not.
                    const std::int64_t textStart = c == '-' ? m_offset : m_offset + 1;
                    advance(1);
                    scanNumber(token, textStart);
                    return;
                }
                // The chain stops at the first mismatch, so the later bytes are read just when
                // "inf" is really there. The last test keeps names whole: "-info" gives the symbol
                // "-" and the name "info", while "-inf" is a number.
                if (m_settings.plainFloatSpecials && c1 == 'i' && c2 == 'n' && data[m_offset + 3] == 'f' &&
                    !startsIdentifierByte(data[m_offset + 4])) {
                    token.type = Token::NUMBER;
                    token.extendedType = Token::REAL_NUMBER;
                    token.text.assign(c == '-' ? "-inf" : "+inf");
                    advance(4);
                    return;
                }
            }
            length = 1;
            break;
        }
        case '.':
            if (isDigitByte(c1)) {
                scanNumber(token, m_offset);
                return;
            }
            // Takes up to three points at once, so four in a row give "..." and then ".".
            length = c1 != '.' ? 1 : c2 == '.' ? 3 : 2;
            break;
        case '\\': {
            const auto first = static_cast<unsigned char>(m_settings.lineCommentChar);
            const auto second = static_cast<unsigned char>(m_settings.lineCommentChar2);
            // Here the second comment character counts even when the first is unset, unlike in
            // isCommentChar(). The token holds the character without the backslash, though two
            // bytes are consumed.
            if ((first != 0 && c1 == first) || (second != 0 && c1 == second)) {
                // An escaped comment character stands for itself.
                token.type = Token::SYMBOL;
                token.extendedType = Token::PLAIN_SYMBOL;
                token.text.assign(1, static_cast<char>(c1));
                advance(2);
                return;
            }
            length = 1;
            break;
        }
        default:
            if (startsIdentifierByte(c)) {
                scanIdentifier(token);
                return;
            }
            // Bytes of 128 and more that do not start an identifier become symbols of one byte.
            // The value 255 is left out and is rejected below unless it is the quote character.
            if (c >= 128 && c != 255) {
                length = 1;
                break;
            }
            if (c == 0) {
                // The input ends at a zero byte; it is left in place.
                return;
            }
            // The double quote opens a string under every setting, the single quote character just
            // when singleQuoteStrings is on; otherwise it is a plain symbol. A quote character
            // that an earlier case or the identifier test claims does not get this far.
            if (c == '"' || (c == static_cast<unsigned char>(m_settings.singleQuoteChar) && m_settings.singleQuoteStrings)) {
                scanString(token, static_cast<unsigned char>(c));
                return;
            }
            if (c == static_cast<unsigned char>(m_settings.singleQuoteChar)) {
                length = 1;
                break;
            }
            throwUnrecognized(static_cast<unsigned char>(c));
    }
    token.type = Token::SYMBOL;
    token.extendedType = Token::PLAIN_SYMBOL;
    token.text.append(reinterpret_cast<const char*>(data + m_offset), static_cast<std::size_t>(length));
    advance(length);
}

void TextInput::throwUnrecognized(unsigned char c) {
    // Consumed, so that a caller that catches the error reads on after it.
    eatInputChar();
    throw format("Unrecognized token type beginning with character '%c' (ASCII %d)", c, static_cast<int>(c));
}

// Called with m_offset at the first digit or leading point. textStart may lie one byte earlier to
// take in a minus sign, so the text is copied from there while the number is measured from
// m_offset.
void TextInput::scanNumber(Token& token, std::int64_t textStart) {
    token.type = Token::NUMBER;
    token.extendedType = Token::WHOLE_NUMBER;
    const unsigned char* const data = m_data;
    std::int64_t p = m_offset;
    bool real = false;
    // Just the lower-case "0x" starts a hexadecimal number. The digits may be missing: "0x" alone
    // is a whole number whose value comes out as 0.
    if (data[p] == '0' && data[p + 1] == 'x') {
        p += 2;
        while (hasByteClass(data[p], kHexDigit)) {
            ++p;
        }
    } else {
        // A leading point is always followed by a digit here.
        const DecimalExtent extent = decimalExtent(data, p);
        p = extent.end;
        real = extent.real;
        // For "1.#INF" the text so far is "1." and scanMSVCSpecial() adds the rest. The position
        // must be moved to the '#' first, because that function starts reading there.
        if (extent.hashAfterPoint && m_settings.msvcFloatForms) {
            token.extendedType = Token::REAL_NUMBER;
            token.text.assign(reinterpret_cast<const char*>(data + textStart), static_cast<std::size_t>(p - textStart));
            advance(p - m_offset);
            scanMSVCSpecial(token);
            return;
        }
        // The suffix belongs to real numbers and stays in the text: "1.5f" is one token, while
        // "2f" is the number 2 followed by the name "f". parseNumber() stops before the letter.
        if (real && data[p] == 'f') {
            ++p;
        }
    }
    if (real) {
        token.extendedType = Token::REAL_NUMBER;
    }
    token.text.append(reinterpret_cast<const char*>(data + textStart), static_cast<std::size_t>(p - textStart));
    advance(p - m_offset);
}

void TextInput::scanMSVCSpecial(Token& token) {
    // At the '#' after "digits.".
    const bool anyCase = !m_settings.caseSensitiveSymbols;
    // Gives the character upper-cased when symbols ignore case, as written otherwise, and -1 at
    // the end of the input, which matches none of the expected letters and so leads to an error.
    const auto letter = [&](int distance) {
        const int c = peekInputChar(distance);
        return anyCase && c >= 0 ? static_cast<unsigned char>(asciiUpper(static_cast<char>(c))) : c;
    };
    // Reads m_column at the moment of the call, so the error points at the character that did not
    // fit and not at the start of the number.
    const auto bad = [&](const char* description) {
        return BadMSVCSpecial(this, token.line, m_column, description);
    };
    advance(1);
    const int kind = letter(0);
    if (kind == 'I') {
        advance(1);
        if (letter(0) != 'N') {
            throw bad("Incorrect floating-point special (inf) format.");
        }
        advance(1);
        const int last = letter(0);
        if (last != 'D' && last != 'F') {
            throw bad("Incorrect floating-point special (inf) format.");
        }
        // The fixed part is stored in capitals and the last letter as it was written.
        // parseNumber() folds the case before it compares, so both spellings give the same value.
        token.text += "#IN";
        token.text += static_cast<char>(peekInputChar(0));
        advance(1);
        // Accepts none, two or four zeros behind the letters, taken in pairs: "1.#INF00" passes,
        // "1.#INF0" is an error because its pair is incomplete.
        for (int group = 0; group < 2 && peekInputChar(0) == '0'; ++group) {
            if (peekInputChar(1) != '0') {
                throw bad("Incorrect floating-point special (inf or nan) format.");
            }
            token.text += "00";
            advance(2);
        }
    } else if (kind == 'Q') {
        advance(1);
        if (letter(0) != 'N') {
            throw bad("Incorrect floating-point special (nan) format.");
        }
        // "NAN" in the usual spelling; the two characters after the N are not checked.
        for (int i = 0; i < 3; ++i) {
            eatInputChar();
        }
        // Replaces the digits and the sign collected so far: "-1.#QNAN" leaves the text "nan".
        token.text = "nan";
    } else {
        throw bad("Incorrect floating-point special (inf) format.");
    }
}

void TextInput::scanIdentifier(Token& token) {
    const unsigned char* const data = m_data;
    std::int64_t p = m_offset + 1;
    while (hasByteClass(data[p], kIdentifier)) {
        ++p;
    }
    token.type = Token::SYMBOL;
    token.extendedType = Token::PLAIN_SYMBOL;
    token.text.append(reinterpret_cast<const char*>(data + m_offset), static_cast<std::size_t>(p - m_offset));
    advance(p - m_offset);

    const std::size_t length = token.text.size();
    // Spares the upper-casing and the lookups for names that cannot be a boolean word. With the
    // default words "x" is passed over at once, while "width" has five letters and is looked up.
    if (length >= m_minWordLength && length <= m_maxWordLength) {
        const std::string word = m_settings.caseSensitiveSymbols ? token.text : asciiUppercased(token.text);
        // A word that is in both sets counts as true. The token keeps the spelling of the input in
        // its text; just the lookup uses the folded form.
        if (m_settings.trueWords.contains(word)) {
            token.type = Token::BOOLEAN;
            token.extendedType = Token::BOOLEAN_VALUE;
            token.boolValue = true;
        } else if (m_settings.falseWords.contains(word)) {
            token.type = Token::BOOLEAN;
            token.extendedType = Token::BOOLEAN_VALUE;
            token.boolValue = false;
        }
    }
    // Comes last so that it wins over the boolean words. Just the lower-case spellings count,
    // whatever the case setting, and the text is left for parseNumber() to convert.
    if (m_settings.plainFloatSpecials && length == 3 && (token.text == "nan" || token.text == "inf")) {
        token.type = Token::NUMBER;
        token.extendedType = Token::REAL_NUMBER;
        token.boolValue = false;
    }
}

void TextInput::scanString(Token& token, unsigned char delimiter) {
    token.type = Token::STRING;
    token.extendedType = delimiter == static_cast<unsigned char>(m_settings.singleQuoteChar) &&
                                 m_settings.singleQuoteStrings
                             ? Token::SINGLE_QUOTED_STRING
                             : Token::DOUBLE_QUOTED_STRING;
    // With escapes off the delimiter doubles as the escape, so the run below needs no extra test
    // and a backslash is copied like other characters.
    const unsigned char escape = m_settings.escapesInStrings ? '\\' : delimiter;
    const unsigned char* const data = m_data;
    advance(1);
    for (;;) {
        // A run of plain characters goes in at once.
        std::int64_t p = m_offset;
        while (p < m_length) {
            const unsigned c = data[p];
            if (c == delimiter || c == escape || c == '\n' || c == '\r') {
                break;
            }
            ++p;
        }
        token.text.append(reinterpret_cast<const char*>(data + m_offset), static_cast<std::size_t>(p - m_offset));
        advance(p - m_offset);
        // A string without a closing delimiter ends with the input and is returned as it stands,
        // without an error.
        if (m_offset >= m_length) {
            return;
        }
        const unsigned c = data[m_offset];
        if (c == delimiter) {
            advance(1);
            return;
        }
        // This takes the line breaks: a string may span lines, eatInputChar() keeps the line count
        // right, and "\r\n" enters the text as a single '\n'.
        if (c != '\\' || !m_settings.escapesInStrings) {
            token.text += static_cast<char>(eatInputChar());
            continue;
        }
        advance(1);
        // Read through eatInputChar() so that a line break after the backslash is counted. At the
        // end of the input it gives -1, which the default case ignores; the loop then ends the
        // string.
        const int e = eatInputChar();
        switch (e) {
            case '"': token.text += '"'; break;
            case '\\': token.text += '\\'; break;
            case '0': token.text += '\0'; break;
            case 'n': token.text += '\n'; break;
            case 'r': token.text += '\r'; break;
            case 't': token.text += '\t'; break;
            case '/':
            case 'b':
            case 'f':
            case 'u':
                // Without jsonEscapes these letters vanish together with their backslash, so
                // "a\/b" gives "ab".
                if (m_settings.jsonEscapes) {
                    if (e == '/') {
                        token.text += '/';
                    } else if (e == 'b') {
                        token.text += '\b';
                    } else if (e == 'f') {
                        token.text += '\f';
                    } else {
                        // Without four hexadecimal digits the escape stands for nothing.
                        advance(appendUnicodeEscape(data, m_offset, m_length, token.text));
                    }
                }
                break;
            default:
                // The quote and comment characters can be escaped to stand for themselves, even
                // when single-quoted strings are off. The test for zero keeps a zero byte in the
                // input from matching a comment character that is unset.
                if (e >= 0 && (e == static_cast<unsigned char>(m_settings.singleQuoteChar) ||
                               (e != 0 && (e == static_cast<unsigned char>(m_settings.lineCommentChar) ||
                                           e == static_cast<unsigned char>(m_settings.lineCommentChar2))))) {
                    token.text += static_cast<char>(e);
                }
                // Anything else, a line break included, is dropped with its backslash.
                break;
        }
    }
}

// Stops in front of the line break, which the scanner then handles as usual, so a line ending in a
// comment still gives its NEWLINE token. The text leaves out the comment mark and is filled in
// just when comments are wanted.
void TextInput::scanLineComment(Token& token, int delimiterLength) {
    advance(delimiterLength);
    const unsigned char* const data = m_data;
    std::int64_t p = m_offset;
    while (p < m_length && data[p] != '\n' && data[p] != '\r') {
        ++p;
    }
    token.type = Token::COMMENT;
    token.extendedType = Token::LINE_COMMENT;
    if (m_settings.commentTokens) {
        token.text.assign(reinterpret_cast<const char*>(data + m_offset), static_cast<std::size_t>(p - m_offset));
    }
    advance(p - m_offset);
}

void TextInput::scanBlockComment(Token& token) {
    advance(2);
    token.type = Token::COMMENT;
    token.extendedType = Token::BLOCK_COMMENT;
    const bool keep = m_settings.commentTokens;
    while (m_offset < m_length) {
        if (m_data[m_offset] == '*' && m_data[m_offset + 1] == '/') {
            advance(2);
            return;
        }
        const int c = eatInputChar();
        if (keep) {
            token.text += static_cast<char>(c);
        }
    }
}

// Numbers and words

double TextInput::parseNumber(const std::string& text) {
    std::size_t start = 0;
    // Blanks are skipped by hand because std::from_chars, unlike strtod, does not accept them.
    while (start < text.size() && hasByteClass(static_cast<unsigned char>(text[start]), kSpace)) {
        ++start;
    }
    const char* const begin = text.c_str() + start;
    const char* const end = text.c_str() + text.size();

    if (end - begin >= 3 && begin[0] == '0' && begin[1] == 'x') {
        // Unsigned 32-bit: wider values keep their low 32 bits.
        std::uint32_t value = 0;
        for (const char* p = begin + 2; p < end && hasByteClass(static_cast<unsigned char>(*p), kHexDigit); ++p) {
            const char c = asciiLower(*p);
            // For "0x1F" the value goes from 1 to 1 * 16 + 15 = 31. Digits sort before letters, so
            // the comparison with '9' is enough to tell them apart once the letter is in lower
            // case.
            value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        return value;
    }

    // The usual decimal text. What stops it decides the rest: "#" the MSVC forms, "x" a
    // signed hexadecimal number, and a "+" sign or an overflow go to strtod.
    if (begin < end && (isDigitByte(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.')) {
        double value;
        const std::from_chars_result result = std::from_chars(begin, end, value);
        const char stop = result.ptr < end ? *result.ptr : '\0';
        // Stopping at another character is accepted, which is how "1.5f" gives 1.5. For "-0x10"
        // the conversion takes "-0" and stops at the 'x'; returning there would lose the value,
        // which strtod reads as -16.
        if (result.ec == std::errc() && stop != '#' && stop != 'x' && stop != 'X') {
            return value;
        }
    }

    // The forms no C conversion knows: "1.#INF00", "-1.#IND", "+1.#QNAN" ...
    const std::size_t hash = text.find(".#", start);
    if (hash != std::string::npos) {
        const std::string lower = asciiFolded(text.substr(start));
        double value;
        // The index is moved from the full text to the one without blanks: for "  -1.#IND" start
        // is 2 and hash is 4, so the letters begin at 4 - 2 + 2 = 4. When they name no known form,
        // strtod reads the digits in front.
        if (msvcSpecialValue(lower, hash - start + 2, value)) {
            return value;
        }
    }
    return strtodC(begin);
}

// Independent of the settings: "true" in whatever case is true and other text is false, not an
// error. The length test also keeps the loop inside both strings.
bool TextInput::parseBoolean(const std::string& text) {
    if (text.size() != 4) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (asciiLower(text[i]) != "true"[i]) {
            return false;
        }
    }
    return true;
}

// Free readers

void deserialize(bool& value, TextInput& input) {
    Token token = input.read();
    if (token.type == Token::BOOLEAN) {
        value = token.boolValue;
        return;
    }
    if (token.type != Token::SYMBOL) {
        input.push(token);
        throw TextInput::WrongTokenType(&input, token, Token::SYMBOL, token.type);
    }
    // Reached when the word was not recognized as a boolean, for instance because the settings
    // have other true words. A symbol other than "true" then reads as false without an error.
    value = token.text == "true";
}

void deserialize(int& value, TextInput& input) {
    // Peeked before reading because readNumber() consumes the token, and its text and position are
    // still needed for the hexadecimal rule of fitsInt() and for the message. On failure value is
    // left untouched.
    const Token next = input.peek();
    // Unlike readInteger(), this accepts real numbers and rounds them. In the default rounding
    // mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(input.readNumber());
    if (!fitsInt(rounded, next, value)) {
        throwOutOfRange(input, next, "an int");
    }
}

void deserialize(std::uint8_t& value, TextInput& input) {
    const Token next = input.peek();
    const double rounded = std::nearbyint(input.readNumber());
    // Infinities and NaN have no remainder to take, so they are refused before the division.
    if (!std::isfinite(rounded)) {
        throwOutOfRange(input, next, "a byte");
    }
    // Finite values wrap around and are not refused: 300 gives 44. The remainder keeps the sign of
    // its operand, so -1 gives -1 and the correction below makes it 255. Without that step a
    // negative value would be cast to an unsigned type, which is undefined for a floating-point
    // number out of range.
    double low = std::fmod(rounded, 256.0);
    if (low < 0) {
        low += 256.0;
    }
    value = static_cast<std::uint8_t>(low);
}

void deserialize(double& value, TextInput& input) {
    value = input.readNumber();
}

void deserialize(float& value, TextInput& input) {
    value = static_cast<float>(input.readNumber());
}

}  // namespace CVB
