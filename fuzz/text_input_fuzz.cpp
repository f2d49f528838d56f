// Tokenizes arbitrary bytes. Input layout: two bytes of boolean settings (bit i of the 16 bits
// turns on setting i in the order below, bits 12-15 pick a comment character, a second one,
// the backtick as single quote and case-blind boolean words), one byte of reading mode (bit 0
// peeks before each read, bit 1 pushes each token back and reads it again, bit 2 reads raw
// text up to ';' now and then, bit 3 tries typed number reads), then the text.
// Every read must end, positions only move forward (within a line the column moves with the
// byte offset), and every token lies inside the input; a tokenizer that reads the caller's
// string in place gives the same tokens and errors as one over its own copy; the checks trap
// otherwise.
#include "CVB/TextInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using CVB::TextInput;
using CVB::Token;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool sameToken(const Token& a, const Token& b) {
    return a.text == b.text && a.boolValue == b.boolValue && a.line == b.line && a.character == b.character &&
           a.bytePosition == b.bytePosition && a.type == b.type && a.extendedType == b.extendedType;
}

TextInput::Settings settingsFrom(std::uint16_t bits) {
    TextInput::Settings s;
    bool* const flags[] = {&s.blockComments,    &s.lineComments,       &s.extraLineComments,  &s.escapesInStrings,
                           &s.commentTokens,    &s.newlineTokens,      &s.signedNumberLiterals, &s.singleQuoteStrings,
                           &s.msvcFloatForms,   &s.plainFloatSpecials, &s.proofOperators,     &s.caseSensitiveSymbols};
    for (std::size_t i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
        *flags[i] = (bits >> i & 1) != 0;
    }
    s.lineCommentChar = (bits & 0x1000) != 0 ? '#' : '\0';
    s.lineCommentChar2 = (bits & 0x2000) != 0 ? ';' : '\0';
    if ((bits & 0x4000) != 0) {
        s.singleQuoteChar = '`';
    }
    if ((bits & 0x8000) != 0) {
        s.trueWords.insert("Yes");
        s.falseWords.insert("nO");
    }
    return s;
}

class Walk {
public:
    Walk(const std::uint8_t* text, std::int64_t size) : m_text(text), m_size(size) {}

    // A token read in order: inside the input, after the previous one.
    void see(const Token& token) {
        check(token.bytePosition >= 0 && token.bytePosition <= m_size);
        check(token.bytePosition + static_cast<std::int64_t>(token.text.size()) <= m_size);
        check(token.line >= 1 && token.character >= 1);
        if (m_seen) {
            check(token.bytePosition >= m_last.bytePosition);
            check(token.line >= m_last.line);
            if (token.type != Token::END || m_last.type != Token::END) {
                // Only END repeats its position; anything else consumed at least one byte.
                check(m_last.type == Token::END || token.bytePosition > m_last.bytePosition);
            }
            if (token.line == m_last.line) {
                check(token.character - m_last.character == token.bytePosition - m_last.bytePosition);
            }
        }
        m_last = token;
        m_seen = true;
    }

    // Raw text read from the start of a peeked token: exactly the input bytes there. When it
    // is empty the token is read again next, so it counts as seen only when bytes were taken.
    void seeRaw(const Token& from, const std::string& raw) {
        check(from.bytePosition + static_cast<std::int64_t>(raw.size()) <= m_size);
        check(std::memcmp(m_text + from.bytePosition, raw.data(), raw.size()) == 0);
        check(raw.find(';') == std::string::npos);
        if (!raw.empty()) {
            see(from);
        }
    }

private:
    const std::uint8_t* m_text;
    std::int64_t m_size;
    Token m_last;
    bool m_seen = false;
};

// The next token, or the text of the error reading it raised (which leaves nothing to compare
// positions by).
std::string readOrError(TextInput& input, Token& token) {
    try {
        input.read(token);
        return std::string();
    } catch (const TextInput::TokenException& error) {
        return error.message;
    } catch (const std::string& error) {
        return error;
    }
}

// A string of exactly the text's length (no spare room behind its terminating zero), read in
// place, against a tokenizer over a copy.
void checkBorrowedReadsTheSame(const char* text, std::size_t length, const TextInput::Settings& settings) {
    const std::string borrowed(text, length);
    TextInput copied(TextInput::FROM_TEXT, text, length, settings);
    TextInput inPlace(TextInput::BORROW_TEXT, borrowed, settings);
    for (std::size_t step = 0; step < 2 * length + 8; ++step) {
        Token a;
        Token b;
        const std::string errorA = readOrError(copied, a);
        const std::string errorB = readOrError(inPlace, b);
        check(errorA == errorB);
        check(!errorA.empty() || sameToken(a, b));
        if (errorA.empty() && a.type == Token::END) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto bits = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::uint8_t mode = data[2];
    const std::uint8_t* text = data + 3;
    const auto length = static_cast<std::int64_t>(size - 3);

    checkBorrowedReadsTheSame(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length), settingsFrom(bits));
    TextInput input(TextInput::FROM_TEXT, reinterpret_cast<const char*>(text), static_cast<std::size_t>(length),
                    settingsFrom(bits));
    Walk walk(text, length);
    // Every read consumes at least one byte, or ends at END: more reads than bytes is a loop.
    const std::int64_t limit = 2 * length + 8;
    int ends = 0;
    for (std::int64_t step = 0; step < limit + 1; ++step) {
        check(step < limit);
        try {
            if ((mode & 4) != 0 && step % 8 == 7) {
                const Token next = input.peek();
                const std::string raw = input.readUntilDelimiterAsString(';');
                walk.seeRaw(next, raw);
                continue;
            }
            if ((mode & 8) != 0 && step % 3 == 2) {
                const Token next = input.peek();
                if (step % 2 == 0) {
                    input.readInteger();
                } else {
                    std::uint8_t byte;
                    CVB::deserialize(byte, input);
                }
                walk.see(next);
                continue;
            }
            Token token;
            if ((mode & 1) != 0) {
                const Token peeked = input.peek();
                input.read(token);
                check(sameToken(peeked, token));
            } else {
                input.read(token);
            }
            if ((mode & 2) != 0) {
                input.push(token);
                check(sameToken(input.read(), token));
            }
            walk.see(token);
            if (token.type == Token::END && ++ends == 2) {
                break;
            }
        } catch (const TextInput::TokenException& error) {
            check(error.line >= 1 && error.character >= 1 && !error.message.empty());
        } catch (const std::string& error) {
            check(error.rfind("Unrecognized token type beginning with character", 0) == 0);
        }
    }
    return 0;
}
