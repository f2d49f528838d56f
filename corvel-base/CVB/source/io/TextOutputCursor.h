// The text writer's steps for short tokens, inline, for writers inside the library that put
// down many of them (the writer of values); TextOutput's own members of the same names take
// these same steps. Internal to the library.
#pragma once

#include "CVB/TextOutput.h"

#include "NumberText.h"

#include <cmath>
#include <cstdint>

namespace CVB::_internal {

class TextOutputCursor {
public:
    // TextOutput::writeSymbol(char).
    static void writeSymbol(TextOutput& out, char c) {
        // "%c " of a NUL is text that ends before it begins.
        if (c == '\n' || c == '\r' || c == '"') {
            out.appendToken(&c, 1);
        } else if (c != '\0') {
            out.appendPlainToken(&c, 1);
        }
    }

    // TextOutput::writeSymbol(char) of a character known not to be a NUL, line break, carriage
    // return or quote: brackets, separators, "=" and ":". The common case (the line has room,
    // the indentation is down, the buffer has room) is a few instructions, kept inline however
    // large the caller; the rest is appendPlainToken's.
    [[gnu::always_inline]] static void writePlainSymbol(TextOutput& out, char c) {
        const std::uint64_t size = out.m_data.size();
        const bool lineHasRoom = out.m_settings.wrapMode == TextOutput::Settings::NO_WRAP ||
                                 std::int64_t{out.m_column} + 2 <= out.m_settings.columns;
        if (lineHasRoom && !out.m_atLineStart && size + 2 <= out.m_data.getCapacity()) [[likely]] {
            out.m_data.resize(size + 2, false);
            char* at = out.m_data.begin() + size;
            at[0] = c;
            at[1] = ' ';
            out.m_column += 2;
            return;
        }
        out.appendPlainToken(&c, 1);
    }

    // TextOutput::writeSymbol of a symbol known to hold no NUL, line break, carriage return or
    // quote.
    static void writePlainSymbol(TextOutput& out, const std::string& symbol) {
        if (!symbol.empty()) {
            out.appendPlainToken(symbol.data(), symbol.size());
        }
    }

    // TextOutput::writeNumber(double): the text of "%g " in the "C" locale, without the cost of
    // a format. A NaN is "nan" whatever its sign bit: the tokenizer reads "nan" back as a
    // number, but not "-nan".
    static void writeNumber(TextOutput& out, double x) {
        if (std::isnan(x)) {
            x = std::fabs(x);
        }
        char digits[32];
        out.appendPlainToken(digits, formatGeneral6(x, digits));
    }

    // TextOutput::writeNewline: the newline string ends the line and holds no quote.
    static void writeNewline(TextOutput& out) {
        out.startLine();
        char* at = out.grow(out.m_newline.size());
        at[0] = out.m_newline[0];
        if (out.m_newline.size() == 2) {
            at[1] = out.m_newline[1];
        }
        out.m_column = 0;
        ++out.m_lineCount;
        out.m_atLineStart = true;
    }

    // TextOutput::deleteSpace.
    static bool deleteSpace(TextOutput& out) {
        if (out.m_column > 0 && out.m_data.size() > 0 && out.m_data[out.m_data.size() - 1] == ' ') {
            out.m_data.resize(out.m_data.size() - 1, false);
            --out.m_column;
            return true;
        }
        return false;
    }
};

}  // namespace CVB::_internal
