/// \class CVB::TextInput
/// The tokenizer: turns a block of 8-bit text (a whole file, or a string) into a stream of
/// Tokens - symbols, numbers, quoted strings, booleans and, when asked for, comments and line
/// breaks - with typed reads that raise ParseError-derived errors naming the input, line and
/// column. The input is read into memory once and scanned with a few characters of look-ahead;
/// tokens that were peeked at or pushed back wait in a queue and are read first.
///
/// Bytes are unsigned: only the ASCII letters, digits and white space are classed as such
/// (never by the process locale), and numbers are read the same way whatever the locale.
/// \ingroup text
#pragma once

#include "CVB/Array.h"
#include "CVB/ParseError.h"
#include "CVB/Set.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace CVB {

namespace _internal {
class TextInputCursor;
}  // namespace _internal

/// One token of the input. A fresh token is an END token with empty text at position zero.
/// \ingroup text
class Token {
public:
    /// Shares its numbers with the first extended kind of each family.
    enum Type { STRING = 0, SYMBOL = 2, NUMBER = 3, BOOLEAN = 5, COMMENT = 6, NEWLINE = 8, END = 9 };
    /// The kind of token in detail; each belongs to the Type of the same or next lower number.
    enum ExtendedType {
        DOUBLE_QUOTED_STRING = 0,
        SINGLE_QUOTED_STRING = 1,
        PLAIN_SYMBOL = 2,
        REAL_NUMBER = 3,
        WHOLE_NUMBER = 4,
        BOOLEAN_VALUE = 5,
        LINE_COMMENT = 6,
        BLOCK_COMMENT = 7,
        LINE_BREAK = 8,
        INPUT_END = 9
    };

    /// The characters; for strings the content without quotes and with escapes resolved, for
    /// comments the body without its delimiters.
    std::string text;
    /// Meaningful for BOOLEAN tokens.
    bool boolValue = false;
    /// 1-based line (offset by the settings' firstLineOffset) and column of the first character.
    ///@{
    int line = 0;
    int character = 0;
    ///@}
    /// 0-based offset of the first character in the input.
    std::int64_t bytePosition = 0;
    /// The token's kind.
    Type type = END;
    /// The token's kind in detail.
    ExtendedType extendedType = INPUT_END;

    Token() = default;
    /// A token with these fields.
    Token(Type type, ExtendedType extendedType, const std::string& text, int line, int character,
          std::int64_t bytePosition);
    /// A BOOLEAN token.
    Token(bool value, const std::string& text, int line, int character, std::int64_t bytePosition);

    /// The value of a NUMBER token's text (TextInput::parseNumber); 0 for other tokens.
    double number() const;

    /// The name used in messages: "Token::STRING", "Token::SYMBOL", "Token::NUMBER",
    /// "Token::NEWLINE", "Token::END"; "?" for every other number.
    static const char* typeName(int type);
};

/// The POSIX-locale alphabetic test: ASCII letters only; bytes from 128 up are never letters.
bool isLetter(char c);

class TextInput {
public:
    /// What the tokenizer recognises; copied into the tokenizer at construction.
    class Settings {
    public:
        /// "/*" ... "*/" is a comment.
        bool blockComments = true;
        /// "//" to the end of the line is a comment.
        bool lineComments = true;
        /// Kept for readers that set it; the tokenizer does not consult it.
        bool extraLineComments = true;
        /// Backslash escapes are resolved inside quoted strings.
        bool escapesInStrings = true;
        /// With escapesInStrings, JSON's escapes are resolved too: "\/", "\b", "\f" and "\u"
        /// with four hexadecimal digits (a surrogate pair gives one character), in UTF-8.
        bool jsonEscapes = false;
        /// Starts a comment to the end of the line; NUL for none.
        char lineCommentChar = '\0';
        /// A second such character; counts only while lineCommentChar is set too.
        char lineCommentChar2 = '\0';
        /// Comments come back as COMMENT tokens instead of being skipped.
        bool commentTokens = false;
        /// Line breaks come back as NEWLINE tokens instead of being skipped.
        bool newlineTokens = false;
        /// A "-" or "+" directly before a number is part of the number token.
        bool signedNumberLiterals = true;
        /// singleQuoteChar delimits strings too.
        ///@{
        bool singleQuoteStrings = true;
        char singleQuoteChar = '\'';
        ///@}
        /// The input name in messages; when empty, the file name or a quoted head of the text.
        std::string sourceName;
        /// The first line is numbered firstLineOffset + 1.
        int firstLineOffset = 0;
        /// "1.#INF", "1.#IND00", "1.#QNAN" and their variants are numbers.
        bool msvcFloatForms = true;
        /// The words inf and nan, and "+inf" / "-inf", are numbers.
        bool plainFloatSpecials = true;
        /// Adds the symbols "=>", ":=", ":>", "::=", "::>", "<-", "|-", "<:" and "<::".
        bool proofOperators = false;
        /// When false, boolean words and the letters of the MSVC forms match in any case.
        bool caseSensitiveSymbols = true;
        /// Identifiers read as BOOLEAN true / false; {"true"} and {"false"} by default.
        ///@{
        Set<std::string> trueWords;
        Set<std::string> falseWords;
        ///@}

        Settings();
    };

    /// Tag of the constructors that tokenize a string.
    enum FS { FROM_TEXT };
    /// Tag of the constructor that tokenizes a string in place.
    enum Borrow { BORROW_TEXT };

    /// The errors of the typed reads and of malformed numbers. Their message starts with
    /// "<input name>(<line>) : ".
    class TokenException : public ParseError {
    public:
        /// The name of the input, as in the message.
        std::string inputName;

        /// Positioned at line and character, with what appended to the position prefix.
        TokenException(const TextInput* input, int line, int character, const std::string& what = std::string());
        ~TokenException() override;
    };

    /// A token of another type than the read required.
    class WrongTokenType : public TokenException {
    public:
        /// The type the read required.
        Token::Type expectedType;
        /// The type found.
        Token::Type actualType;

        /// Positioned at token, with a message naming both types.
        WrongTokenType(const TextInput* input, const Token& token, Token::Type expected, Token::Type actual);
    };

    /// A symbol with other text than the read required.
    class WrongSymbol : public TokenException {
    public:
        /// The text the read required.
        std::string expectedText;
        /// The text found.
        std::string actualText;

        /// Positioned at token, with a message naming both texts.
        WrongSymbol(const TextInput* input, const Token& token, const std::string& expected,
                    const std::string& actual);
    };

    /// A string (or comment, or line break) with other text than the read required.
    class WrongString : public TokenException {
    public:
        /// The text the read required.
        std::string expectedText;
        /// The text found.
        std::string actualText;

        /// Positioned at token, with a message naming both texts.
        WrongString(const TextInput* input, const Token& token, const std::string& expected,
                    const std::string& actual);
    };

    /// A malformed "1.#INF" / "1.#IND" / "1.#QNAN" form.
    class BadMSVCSpecial : public TokenException {
    public:
        /// Positioned at line and character, with description in the message.
        BadMSVCSpecial(const TextInput* input, int line, int character, const std::string& description);
    };

    /// Reads the whole file, or the archive member the name points into. A missing file is
    /// reported through the failure check and then throws FileNotFound; a file that cannot be
    /// opened or read, or that is too large (the limit is 2 GiB), throws a std::string naming it.
    explicit TextInput(const std::string& filename, const Settings& settings = Settings());
    /// Tokenizes a copy of text; a text over the limit of 2 GiB throws a std::string.
    ///@{
    TextInput(FS fs, const std::string& text, const Settings& settings = Settings());
    TextInput(FS fs, const char* text, std::size_t length, const Settings& settings = Settings());
    ///@}
    /// Tokenizes text where it lies, without a copy: the string must outlive the tokenizer and
    /// stay unchanged while it reads. The same limit applies.
    TextInput(Borrow borrow, const std::string& text, const Settings& settings = Settings());

    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    /// The next token: the first pending one, else a freshly scanned one. At the end of the
    /// input every read gives END.
    Token read();
    /// The same into token, reusing its text's storage.
    void read(Token& token);
    /// The next token that is neither a COMMENT nor a NEWLINE.
    Token readSignificant();
    /// A copy of the next token, which stays to be read.
    Token peek();
    /// Makes token the next one read; several pushes come back last-pushed first.
    void push(const Token& token);
    /// The line of the next token.
    int peekLineNumber();
    /// The column of the next token.
    int peekCharacterNumber();
    /// Whether peek() is not END.
    bool hasMore();
    /// The settings' sourceName.
    const std::string& filename() const { return m_settings.sourceName; }
    /// The settings in use.
    const Settings& settings() const { return m_settings; }

    /// Typed reads: a token of another type is pushed back and WrongTokenType raised; a text
    /// other than expected is pushed back and WrongSymbol (symbols) or WrongString raised.
    ///@{
    Token readSymbolToken();
    std::string readSymbol();
    void readSymbol(const std::string& expected);
    Token readStringToken();
    std::string readString();
    void readString(const std::string& expected);
    Token readCommentToken();
    std::string readComment();
    void readComment(const std::string& expected);
    Token readNewlineToken();
    std::string readNewline();
    void readNewline(const std::string& expected);
    bool readBoolean();
    ///@}
    /// A NUMBER; without signed literals also a "-" or "+" symbol directly followed by one.
    double readNumber();
    /// As readNumber, for WHOLE_NUMBER tokens only, truncated toward zero. A hexadecimal number
    /// keeps its 32-bit pattern ("0xFFFFFFFF" is -1); any other value outside the int range
    /// raises a TokenException.
    int readInteger();

    /// Consumes one character and returns it (0 to 255), or -1 at the end. `"\r\n"` is one line
    /// break and comes back as `'\n'`; a lone carriage return is a line break too.
    int eatInputChar();
    /// The byte distance places after the current one (0: the current), or -1 outside the input.
    int peekInputChar(int distance = 0);
    /// The raw characters up to, not including, the first d1 or d2 (or the end), which stays
    /// to be read. Pending tokens are dropped first and the input rewound to the earliest of them.
    std::string readUntilDelimiterAsString(char d1, char d2 = '\0');
    /// The same up to the next carriage return or line feed.
    std::string readUntilNewlineAsString();

    /// Text to double in the "C" locale: "inf", "+inf", "-inf", "nan" and the MSVC forms in any
    /// case; "0x" and hexadecimal digits as an unsigned 32-bit number (wider values keep their
    /// low 32 bits); otherwise a decimal or signed hexadecimal floating-point number, stopping
    /// before anything that does not belong to it (a trailing "f"). 0 when no number starts the text.
    static double parseNumber(const std::string& text);
    /// Whether the text lower-cased is "true".
    static bool parseBoolean(const std::string& text);

private:
    // Readers inside the library that scan common forms of the text themselves.
    friend class _internal::TextInputCursor;

    // Scans one token from the input into token.
    void nextToken(Token& token);
    void scanNumber(Token& token, std::int64_t textStart);
    void scanMSVCSpecial(Token& token);
    void scanIdentifier(Token& token);
    void scanString(Token& token, unsigned char delimiter);
    void scanLineComment(Token& token, int delimiterLength);
    void scanBlockComment(Token& token);
    [[noreturn]] void throwUnrecognized(unsigned char c);

    Token readOfType(Token::Type type);
    // readOfType, then the text must equal expected (WrongSymbol for symbols, else WrongString).
    void readMatching(Token::Type type, const std::string& expected);
    // The value of a NUMBER token, or of a sign directly followed by one; wholeOnly requires
    // WHOLE_NUMBER tokens. number receives the number token.
    double readSignedNumber(bool wholeOnly, Token& number);
    // Drops the pending tokens and moves back to where the earliest of them began.
    void rewindToPending();

    void setInput(const char* text, std::size_t length);
    // Takes m_buffer, which holds exactly the input, as the text to scan.
    void adoptBuffer();
    void initSettings(const Settings& settings);
    // The settings, the length limit and the default source name of a text input.
    void initText(const Settings& settings, const char* text, std::size_t length);
    void loadFile(const std::string& filename);

    // Moves over n characters of one line.
    void advance(std::int64_t n) {
        m_offset += n;
        m_column += static_cast<int>(n);
    }
    void newLine() {
        if (m_line != INT32_MAX) {
            ++m_line;
        }
        m_column = 1;
    }
    bool isCommentChar(unsigned char c) const;

    // The input followed by a few zero bytes, so look-ahead never leaves the buffer. The
    // C library's allocator serves it: it reuses a large block freed by the last input at
    // once, where fresh pages for every document cost more than scanning them.
    std::string m_buffer;
    const unsigned char* m_data = nullptr;
    std::int64_t m_length = 0;
    std::int64_t m_offset = 0;
    int m_line = 1;
    int m_column = 1;
    Settings m_settings;
    std::deque<Token> m_pending;
    // Lengths of the shortest and longest boolean words; no identifier outside them is looked up.
    std::size_t m_minWordLength = 0;
    std::size_t m_maxWordLength = 0;
};

// Counterparts of the text writer's serialize helpers.

/// A SYMBOL whose text is exactly "true", or a BOOLEAN token's value.
void deserialize(bool& value, TextInput& input);
/// readNumber() rounded to the nearest integer, ties to even; out of the int range raises a
/// TokenException (a hexadecimal number keeps its 32-bit pattern).
void deserialize(int& value, TextInput& input);
/// readNumber() rounded to the nearest integer, its low 8 bits; infinity and NaN raise a TokenException.
///@{
void deserialize(std::uint8_t& value, TextInput& input);
///@}
/// readNumber().
void deserialize(double& value, TextInput& input);
/// readNumber() narrowed to float.
void deserialize(float& value, TextInput& input);

}  // namespace CVB
