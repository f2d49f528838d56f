// TextOutput against its plain peer: one million mixed tokens (symbols, doubles, ints, quoted
// strings and newlines, in indented blocks) written to a string, against the same texts made
// with snprintf and appended to a std::string with the indentation added by hand, and against
// a floor that formats only the numbers. Lines stay
// shorter than the wrap limit, so both produce the same text, which is checked before timing.
#include "CVB/TextOutput.h"
#include "ratio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Generates one repeatable token list and replays it through three writers: the library's, one
// using snprintf for each piece of text, and one that appends directly where it can. The two
// by-hand writers share the indentation and newline logic and differ only in how a single token
// becomes text. Tokens carry an index instead of text, so all writers look up the same tables.
// main compares the complete texts before timing, so a change to spacing, number format or
// indentation in one writer must be made in the others.
constexpr std::size_t kTokens = 1000000;

enum Kind { SYMBOL, REAL, WHOLE, TEXT, NEWLINE, PUSH, POP };

// index is a raw non-negative draw that the writers reduce to a table position or shift to a
// number. For NEWLINE, PUSH and POP it is 0 and unused.
struct Token {
    Kind kind;
    int index;
};

// The writers index with % 10 here and % 7 in kTexts, so those numbers must follow the table
// lengths.
const char* const kSymbols[] = {"position", "=", "{", "}", ",", "Vector3", "name", "(", ")", "color"};
// The by-hand writers put these between quotes without escaping, so the entries hold no quotes,
// backslashes or line breaks.
const char* const kTexts[] = {"hello", "data/box", "Main Light", "", "a b c", "x.png", "Sky 2"};

std::vector<double> makeReals() {
    std::vector<double> reals;
    for (int i = 0; i < 1000; ++i) {
        // Every seventh value is whole and prints without a decimal point. The others have more
        // digits than %g shows: i = 1 gives -185.27869, printed as -185.279.
        reals.push_back((i % 7 == 0) ? i : (i - 500) * 0.3713 + i * 1e-5);
    }
    return reals;
}

const std::vector<double> kReals = makeReals();

// Blocks of a few short lines, opened and closed around an indentation level.
const std::vector<Token>& tokens() {
    static const std::vector<Token> list = [] {
        std::vector<Token> v;
        std::uint32_t state = 12345;
        // The multiplication wraps modulo 2^32, which is well defined for unsigned. The shift
        // drops the low bits, which repeat quickly in such a generator, and leaves 24 bits, so the
        // int is never negative and % gives a valid index.
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<int>(state >> 8);
        };
        int depth = 0;
        // Checked only between lines, so the list ends with a NEWLINE and may exceed kTokens by up
        // to six tokens.
        while (v.size() < kTokens) {
            // At most one level changes before a line, and depth stays between 0 and 3.
            // writeByHand relies on this, since a negative indent would become a huge unsigned
            // count. Blocks still open at the end are not closed.
            if (depth < 3 && next() % 4 == 0) {
                v.push_back({PUSH, 0});
                ++depth;
            } else if (depth > 0 && next() % 3 == 0) {
                v.push_back({POP, 0});
                --depth;
            }
            const int perLine = 1 + next() % 5;
            for (int i = 0; i < perLine; ++i) {
                const int pick = next() % 4;
                const Kind kind = pick == 0 ? SYMBOL : pick == 1 ? REAL : pick == 2 ? WHOLE : TEXT;
                v.push_back({kind, next()});
            }
            v.push_back({NEWLINE, 0});
        }
        return v;
    }();
    return list;
}

double realOf(const Token& token) {
    return kReals[static_cast<std::size_t>(token.index) % kReals.size()];
}

std::string writeOurs(const std::vector<Token>& list) {
    CVB::TextOutput t;
    for (const Token& token : list) {
        switch (token.kind) {
            case SYMBOL: t.writeSymbol(kSymbols[token.index % 10]); break;
            case REAL: t.writeNumber(realOf(token)); break;
            // Shifts the draw so that negative numbers occur too, from -4000000 to 12777215. The
            // other writers must use the same offset.
            case WHOLE: t.writeNumber(token.index - 4000000); break;
            case TEXT: t.writeString(kTexts[token.index % 7]); break;
            case NEWLINE: t.writeNewline(); break;
            case PUSH: t.pushIndent(); break;
            case POP: t.popIndent(); break;
        }
    }
    return t.commitString();
}

// The indentation and line feeds by hand around appendToken, which writes one token's text.
template <class AppendToken>
std::string writeByHand(const std::vector<Token>& list, AppendToken appendToken) {
    std::string out;
    int indent = 0;
    bool lineStart = true;
    for (const Token& token : list) {
        // Handled before the line start, so a PUSH or POP ahead of a line already counts for that
        // line's spaces.
        if (token.kind == PUSH || token.kind == POP) {
            // Four spaces per level has to match what TextOutput writes by default, or the
            // comparison in main fails.
            indent += token.kind == PUSH ? 4 : -4;
            continue;
        }
        if (lineStart) {
            out.append(static_cast<std::size_t>(indent), ' ');
            lineStart = false;
        }
        if (token.kind == NEWLINE) {
            out += '\n';
            lineStart = true;
        } else {
            appendToken(out, token);
        }
    }
    return out;
}

// Every token through snprintf.
std::string writePeer(const std::vector<Token>& list) {
    return writeByHand(list, [](std::string& out, const Token& token) {
        // Must hold the longest token: snprintf returns the full length even when it cuts the
        // text, and append would then read past the buffer.
        char buffer[64];
        int length = 0;
        switch (token.kind) {
            // Symbols and numbers are followed by a space, quoted strings by nothing.
            case SYMBOL: length = std::snprintf(buffer, sizeof buffer, "%s ", kSymbols[token.index % 10]); break;
            case REAL: length = std::snprintf(buffer, sizeof buffer, "%g ", realOf(token)); break;
            case WHOLE: length = std::snprintf(buffer, sizeof buffer, "%d ", token.index - 4000000); break;
            default: length = std::snprintf(buffer, sizeof buffer, "\"%s\"", kTexts[token.index % 7]); break;
        }
        out.append(buffer, static_cast<std::size_t>(length));
    });
}

// The floor: only the doubles are formatted, everything else appended as it stands.
std::string writeAppending(const std::vector<Token>& list) {
    return writeByHand(list, [](std::string& out, const Token& token) {
        char buffer[64];
        switch (token.kind) {
            case SYMBOL: out += kSymbols[token.index % 10]; out += ' '; break;
            case REAL:
                // Both arguments are evaluated before append runs, so the buffer is filled by the
                // time it is read.
                out.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%g ", realOf(token))));
                break;
            case WHOLE: out += std::to_string(token.index - 4000000); out += ' '; break;
            default: out += '"'; out += kTexts[token.index % 7]; out += '"'; break;
        }
    });
}

void TextOutput_MixedTokens(benchmark::State& state) {
    const std::vector<Token>& list = tokens();
    // The list was fetched above, so only writing the text and freeing it are timed.
    for (auto _ : state) {
        std::string text = writeOurs(list);
        benchmark::DoNotOptimize(text.data());
    }
}

void Snprintf_MixedTokens(benchmark::State& state) {
    const std::vector<Token>& list = tokens();
    for (auto _ : state) {
        std::string text = writePeer(list);
        benchmark::DoNotOptimize(text.data());
    }
}

void Appending_MixedTokens(benchmark::State& state) {
    const std::vector<Token>& list = tokens();
    for (auto _ : state) {
        std::string text = writeAppending(list);
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

BENCHMARK(TextOutput_MixedTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(Snprintf_MixedTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(Appending_MixedTokens)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // This call builds the token list, so no benchmark pays for it.
    const std::string ours = writeOurs(tokens());
    if (ours != writePeer(tokens()) || ours != writeAppending(tokens())) {
        std::fprintf(stderr, "TextOutput and the peer wrote different texts\n");
        return 1;
    }
    return bench::runWithRatios(argc, argv,
                                {{"TextOutput_MixedTokens", "Snprintf_MixedTokens", "<= 1.5"},
                                 {"TextOutput_MixedTokens", "Appending_MixedTokens", "(floor)"}});
}
