/// \class CVB::TextOutput
/// Builds a text document in memory from symbols, numbers, quoted strings and formatted pieces,
/// indenting every new line and wrapping long lines at spaces, then saves it to a file in one
/// write or hands it back as a string. The token writers produce what the tokenizer reads back:
/// symbols and numbers followed by one space, strings in double quotes with backslash escapes.
/// Numbers are always written in the "C" locale.
///
/// Invariant: indentSpaces == clamp(indentLevel * indentWidth, 0, columns - 1), and column counts
/// the characters of the current line (indentation included, carriage returns not).
/// \ingroup text
#pragma once

#include "CVB/Array.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace CVB {

namespace _internal {
class TextOutputCursor;
}  // namespace _internal

class TextOutput {
public:
    /// How the writer lays out text.
    class Settings {
    public:
        /// Where long lines may be broken.
        enum WordWrapMode { NO_WRAP = 0, WRAP_AT_SPACES = 1, WRAP_ANYWHERE = 2 };
        /// The newline string: "\r
        /// " or "
        /// ".
        enum NewlineStyle { CRLF_NEWLINES = 0, LF_NEWLINES = 1 };

        /// WRAP_AT_SPACES never breaks a word longer than the line; WRAP_ANYWHERE does.
        WordWrapMode wrapMode = WRAP_AT_SPACES;
        /// Whether spaces inside double quotes may break a line, and quoted strings be wrapped at all.
        bool wrapInsideQuotes = false;
        /// The line length wrapping aims at.
        int columns = 80;
        /// Spaces per indentation level.
        int indentWidth = 4;
        /// The newline string written.
        NewlineStyle newlineStyle = LF_NEWLINES;
        /// Whether `"\r\n"` and `"\n"` inside written text become the newline string.
        bool normalizeNewlines = true;
        /// Written by writeBoolean.
        ///@{
        std::string trueText = "true";
        std::string falseText = "false";
        ///@}
    };

    /// A writer whose text is only taken with commitString.
    TextOutput();
    /// A writer with these settings whose text is only taken with commitString.
    explicit TextOutput(const Settings& settings);
    /// A writer that commit() saves to filename.
    explicit TextOutput(const std::string& filename);
    /// A writer with these settings that commit() saves to filename.
    TextOutput(const std::string& filename, const Settings& settings);

    /// Takes the settings; a new indentation width applies from the next line start.
    void setOptions(const Settings& settings);
    /// Indentation changes apply from the next line start.
    ///@{
    void setIndentLevel(int level);
    void pushIndent();
    void popIndent();
    ///@}

    /// Formats in the "C" locale and appends the result, converting newlines and wrapping.
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// The format by value: variadic arguments cannot follow a reference.
    void printf(const std::string fmt, ...);
    /// As printf, over an argument list the caller started and ends.
    void vprintf(const char* fmt, va_list argPtr) __attribute__((format(printf, 2, 0)));

    /// The symbol and one space; an empty symbol writes nothing.
    ///@{
    void writeSymbol(const std::string& symbol);
    void writeSymbol(char c);
    ///@}
    /// writeSymbol of each non-empty argument in order.
    void writeSymbols(const std::string& a, const std::string& b = "", const std::string& c = "",
                      const std::string& d = "", const std::string& e = "", const std::string& f = "");
    /// "%g " (six significant digits).
    void writeNumber(double x);
    /// "%d ".
    void writeNumber(int x);
    /// trueText or falseText and one space.
    void writeBoolean(bool b);
    /// The text in double quotes with NUL, tab, line feed, carriage return, backslash and quote
    /// escaped; no space after. Not wrapped unless wrapInsideQuotes.
    void writeString(const std::string& s);
    /// The text as a JSON string: in double quotes, with quote, backslash and every control
    /// character escaped (those without a short escape as `\u00XX`); no space after.
    void writeJSONString(const std::string& s);
    /// Text that must come back as it is, such as a comment: newlines converted and lines
    /// indented, but never wrapped, and its quotes, which need not pair, leave the quote state alone.
    void writeVerbatim(const std::string& text);
    /// The newline string, indented like any other character when it starts a line.
    ///@{
    void writeNewline();
    void writeNewlines(int count);
    ///@}

    /// Removes a space that ends the text on the current line, so a separator can follow a value
    /// directly; false when there is none.
    bool deleteSpace();

    /// Saves the whole text to the file in one write, creating missing directories and replacing
    /// any old content; the text is kept. Throws a std::string when the directory cannot be
    /// created or the file cannot be opened or fully written. Nothing to do without a file name.
    void commit(bool flush = true);
    /// The text written so far, up to its first NUL character; the text is kept.
    ///@{
    void commitString(std::string& out) const;
    std::string commitString() const;
    ///@}

    /// Line feeds appended so far.
    int lineCount() const { return m_lineCount; }

private:
    // Writers inside the library that put down many short tokens.
    friend class _internal::TextOutputCursor;

    // Newline conversion and word wrap over formatted text.
    void appendText(const char* text, std::size_t n);
    void wrapAndAppend(const char* text, std::size_t n);
    // Whether the character at j of the text is escaped by an odd run of backslashes before it.
    bool escaped(std::int64_t j) const;
    // Breaks the line after text[i] was appended; returns the index of the last character used.
    std::size_t wrap(const char* text, std::size_t n, std::size_t i);
    // The indentation step for one character, and for a run of characters without a line
    // feed except perhaps at its end.
    void indentAppend(char c);
    void indentAppendLine(const char* text, std::size_t n);
    // The string in double quotes, escaped by the table; wrapped only when wrapInsideQuotes.
    void appendQuoted(const std::string& s, const char (&escapes)[256]);
    // The indentation of a line that has none yet.
    void startLine() {
        if (m_atLineStart) {
            appendSpaces(m_indentSpaces);
            m_column = m_indentSpaces;
            m_atLineStart = false;
        }
    }
    // The token and one space, as "%s " would write it: the token ends at a NUL.
    void appendToken(const char* token, std::size_t length);
    // appendToken of a token known to hold no NUL, line break, carriage return or quote.
    void appendPlainToken(const char* token, std::size_t n) {
        if (m_settings.wrapMode == Settings::NO_WRAP ||
            static_cast<std::int64_t>(m_column) + static_cast<std::int64_t>(n) + 1 <= m_settings.columns) {
            appendOnLine(token, n);
            return;
        }
        appendToken(token, n);
    }
    // The token and one space on the current line, counted as n + 1 columns; the caller has
    // checked that it fits and holds no line feed.
    void appendOnLine(const char* token, std::size_t n) {
        startLine();
        char* out = grow(n + 1);
        // Tokens are short: a loop beats a call.
        for (std::size_t k = 0; k < n; ++k) {
            out[k] = token[k];
        }
        out[n] = ' ';
        m_column += static_cast<int>(n + 1);
    }
    // Room for n more characters at the end of the text.
    char* grow(std::size_t n) {
        const std::uint64_t old = m_data.size();
        if (old + n > m_data.getCapacity()) [[unlikely]] {
            reserve(old + n);
        }
        m_data.resize(old + n, false);
        return m_data.begin() + old;
    }
    // Room for at least n characters in all.
    void reserve(std::uint64_t n);
    void appendBytes(const char* bytes, std::size_t n);
    void appendSpaces(int count) {
        if (count > 0) {
            std::memset(grow(static_cast<std::size_t>(count)), ' ', static_cast<std::size_t>(count));
        }
    }
    void updateIndentSpaces();

    bool m_atLineStart = true;
    int m_column = 0;
    bool m_insideQuotes = false;
    std::string m_filename;
    Array<char> m_data;
    Settings m_settings;
    int m_indentLevel = 0;
    int m_indentSpaces = 0;
    std::string m_newline = "\n";
    int m_lineCount = 0;
    // Reused so that writing a token allocates nothing once the writer has warmed up.
    std::string m_token;
    std::string m_converted;
    std::string m_moved;
};

/// The writing helpers matching the tokenizer's reading ones: numbers as "%g " and "%d ", a bool
/// as "true " or "false " whatever the writer's words.
///@{
void serialize(float x, TextOutput& t);
void serialize(double x, TextOutput& t);
void serialize(int x, TextOutput& t);
void serialize(std::uint8_t x, TextOutput& t);
void serialize(bool b, TextOutput& t);
///@}

}  // namespace CVB
