/*
 * Runs the text writer through short scripts of calls and compares the text it then holds,
 * character for character. The tables of cases go through runCases, which gives each case a new
 * writer with its own settings, applies the calls and compares commitString(). Number formatting
 * and escaping are instead checked in bulk against a second way of producing the same text. In the
 * file tests the order matters: text reaches the disk at commit(), not when it is written or when
 * the writer is destroyed. The closing tests compare the system report with a text assembled from
 * the same System queries.
 */
#include "CVB/TextOutput.h"

#include "CVB/System.h"

#include "NumberText.h"

#include "TestSupport/CommaLocale.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/Environment.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using CVB::TextOutput;
using Settings = CVB::TextOutput::Settings;

namespace {

// One writer, what is done to it, and the text it must hold afterwards.
struct WriteCase {
    const char* name;
    Settings settings;
    // Takes the writer by reference, so the calls of one case build on each other: column,
    // indentation and quote state carry from one call to the next.
    std::function<void(TextOutput&)> write;
    std::string expected;
};

// Starts from default settings and applies the change, so a case names just what differs from the
// defaults. A default that changes therefore shows up in these tests.
Settings with(const std::function<void(Settings&)>& change) {
    Settings settings;
    change(settings);
    return settings;
}

Settings columns(int n, Settings::WordWrapMode mode = Settings::WRAP_AT_SPACES) {
    // Capturing by reference is enough because with() calls the lambda before it returns, while n
    // and mode still exist.
    return with([&](Settings& s) {
        s.columns = n;
        s.wrapMode = mode;
    });
}

void runCases(const std::vector<WriteCase>& cases) {
    for (const WriteCase& c : cases) {
        // A new writer per case keeps text, indentation and quote state from leaking into the next
        // one.
        TextOutput t(c.settings);
        c.write(t);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name
        // tells which row failed.
        EXPECT_EQ(t.commitString(), c.expected) << c.name;
    }
}

}  // namespace

// Symbols, numbers and booleans each leave one space behind them, which is why the expected texts
// end in a space. printf adds none: "%s=%d;" with "x" and 3 gives exactly "x=3;".
TEST(TextOutput, TokenWriters) {
    // Both words differ from "true" and "false", so the two boolean cases can tell writeBoolean,
    // which follows the settings, from serialize, which does not.
    const Settings words = with([](Settings& s) {
        s.trueText = "yes";
        s.falseText = "no";
    });
    runCases({
        {"symbols and a whole double", {}, [](TextOutput& t) { t.writeSymbols("a", "="); t.writeNumber(1.0); }, "a = 1 "},
        {"six significant digits", {}, [](TextOutput& t) { t.writeNumber(3.14159265); }, "3.14159 "},
        {"large and small doubles", {}, [](TextOutput& t) { t.writeNumber(1e20); t.writeNumber(-0.0001); },
         "1e+20 -0.0001 "},
        {"a NaN is nan whatever its sign, infinities keep theirs", {},
         [](TextOutput& t) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             t.writeNumber(nan);
             t.writeNumber(-nan);
             // copysign sets the sign bit outright, so a NaN with a negative sign is tested
             // whatever the negation above made of it.
             t.writeNumber(std::copysign(nan, -1.0));
             serialize(-std::numeric_limits<float>::quiet_NaN(), t);
             t.writeNumber(-std::numeric_limits<double>::infinity());
         },
         "nan nan nan nan -inf "},
        {"ints", {}, [](TextOutput& t) { t.writeNumber(-42); t.writeNumber(2147483647); t.writeNumber(-2147483647 - 1); },
         "-42 2147483647 -2147483648 "},
        {"a char symbol", {}, [](TextOutput& t) { t.writeSymbol('{'); }, "{ "},
        {"empty symbols write nothing", {}, [](TextOutput& t) { t.writeSymbol(""); t.writeSymbol('\0'); }, ""},
        {"a symbol ends at a NUL", {}, [](TextOutput& t) { t.writeSymbol(std::string("ab\0cd", 5)); }, "ab "},
        {"six symbols, empty ones skipped", {},
         [](TextOutput& t) { t.writeSymbols("a", "", "c", "d", "", "f"); }, "a c d f "},
        {"booleans use the settings' words", words,
         [](TextOutput& t) { t.writeBoolean(true); t.writeBoolean(false); }, "yes no "},
        {"serialize uses the literal words", words,
         [](TextOutput& t) { serialize(true, t); serialize(false, t); }, "true false "},
        {"serialize numbers", {},
         [](TextOutput& t) {
             // 0.1f is really about 0.100000001. Rounded to six significant digits that is 0.1, so
             // the error of the float does not show.
             serialize(0.1f, t);
             serialize(2.5, t);
             serialize(-7, t);
             serialize(static_cast<std::uint8_t>(255), t);
         },
         "0.1 2.5 -7 255 "},
        {"printf with a string format", {},
         [](TextOutput& t) { t.printf(std::string("%s=%d;"), "x", 3); t.printf("%05.1f", 2.25); }, "x=3;002.2"},
        {"newlines", {}, [](TextOutput& t) { t.writeSymbol("a"); t.writeNewlines(3); t.writeSymbol("b"); },
         "a \n\n\nb "},
    });
}

// Numbers are put down as "%.6g" would, by a quicker way for most of them; every kind of
// double must come out as the C library's conversion writes it.
TEST(TextOutput, NumbersAreWrittenAsTheGeneralFormatWithSixDigits) {
    // Picked around the places where the form changes. 1e-4 prints as 0.0001 but 1e-5 as 1e-05;
    // 999999.4 prints as 999999, while 999999.5 rounds up to a seventh digit and becomes 1e+06.
    // The ties follow the even digit: 1234565 gives 1.23456e+06 and 1234575 gives 1.23458e+06.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-5, 1e-4, 9.99999e-5, 9.999995e-5, 0.0001,
                                  123456.0, 999999.0, 999999.5, 999999.4, 9999995.0, 1e6, 1e15, 1e16, 1e17,
                                  1e22, 1e23, 1e27, 1e28, 1e-17, 1e-18, 1234565.0, 1234575.0, 0.5, 2.5e-7,
                                  5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 138586341.0, -65.613616999999977,
                                  // Whole numbers: exact ties go to the even neighbour.
                                  9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 1e15 + 5,
                                  1000005.0, 1000015.0, 9999985.0, 99999950.0, 123456500.0, -1234565.0,
                                  4294967295.0, 4294967296.0, 75000.0, 100000.0};
    // Both sides of every power of ten and of the ties at six digits near it.
    for (int e = -30; e <= 30; ++e) {
        // Three of the factors lie close to a tie at six digits: 9.999995 between 9.99999 and 10,
        // 1.000005 between 1 and 1.00001, and 1.234565 between 1.23456 and 1.23457.
        for (const double m : {1.0, 9.999995, 9.99999, 1.000005, 1.234565}) {
            const double v = m * std::pow(10.0, e);
            values.push_back(v);
            // The neighbouring doubles on either side of v. Near a tie they must round in
            // different directions, which a conversion with a small error in its scaling would get
            // wrong.
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 2 * v));
        }
    }
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 300000; ++i) {
        // Any bit pattern; decimal fractions such as the text of a document holds; halves.
        std::uint64_t bits = random();
        double v;
        // Copying the bytes turns the bit pattern into a double without breaking the aliasing
        // rules, as a pointer cast would.
        std::memcpy(&v, &bits, sizeof v);
        // Drops NaN and infinite patterns. The infinities are in the list above, and the reference
        // conversion may print a sign for a NaN, which the writer does not.
        if (std::isfinite(v)) {
            values.push_back(v);
        }
        // A whole number from -1000000000 to 999999999 divided by a power of ten from 0 to 19. The
        // cast to a signed type must come before the subtraction, or small values would wrap
        // around.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000000000) - 1000000000) /
                         std::pow(10.0, static_cast<int>(random() % 20)));
        // A half scaled by 10^-15 to 10^14. Unscaled and with six digits before the point it is an
        // exact tie: 123456.5 must print as 123456, the even neighbour.
        values.push_back((static_cast<double>(random() % 2000000) + 0.5) * std::pow(10.0, static_cast<int>(random() % 30) - 15));
    }
    for (const double v : values) {
        // Far more than needed: the longest results look like -1.79769e+308, which is 13
        // characters.
        char ours[32];
        char theirs[32];
        // The length returned marks the end of the text, so the comparison does not count on a
        // closing NUL.
        const std::size_t n = CVB::formatGeneral6(v, ours);
        // to_chars with general format and precision 6 is defined to match "%.6g" in the C locale,
        // and it ignores the locale the process has set.
        const char* end = std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::general, 6).ptr;
        // ASSERT stops at the first mismatch, since one mistake could otherwise report a great
        // many of the roughly 900000 values. The hexfloat form shows the exact double, which six
        // digits would not.
        ASSERT_EQ(std::string(ours, n), std::string(static_cast<const char*>(theirs), end)) << std::hexfloat << v;
    }
}

TEST(TextOutput, StringsAreQuotedAndEscaped) {
    TextOutput t;
    // The length of 28 is given because the text holds a NUL; built from the literal alone, the
    // string would end there and " end" would be lost.
    t.writeString(std::string("tab\t lf\n cr\r bs\\ q\" nul\0 end", 28));
    t.writeString("");
    // Strings get no space after them, so the closing quote of the first touches the empty
    // string's pair and three quotes stand in a row.
    EXPECT_EQ(t.commitString(), "\"tab\\t lf\\n cr\\r bs\\\\ q\\\" nul\\0 end\"\"\"");
}

// Every byte value at every place of strings from 1 to 20 bytes (the lengths where the scan for
// bytes to escape changes step), in both forms, against the escapes spelled out byte by byte.
TEST(TextOutput, EveryByteIsEscapedWhereverItStands) {
    // The expected escape for one byte. Both forms share the five escapes of the switch; they
    // differ in the control bytes, which the plain form leaves as they are, except for NUL, while
    // JSON escapes each one below 0x20.
    const auto escaped = [](unsigned char c, bool json) -> std::string {
        switch (c) {
            case '\t': return "\\t";
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\\': return "\\\\";
            case '"': return "\\\"";
            default: break;
        }
        if (!json) {
            return c == 0 ? "\\0" : std::string(1, static_cast<char>(c));
        }
        if (c == '\b') {
            return "\\b";
        }
        if (c == '\f') {
            return "\\f";
        }
        // Depends on the parameter being unsigned. With a signed char the bytes from 0x80 up would
        // be negative, land in this branch and be expected as escapes instead of unchanged.
        if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            return u;
        }
        return std::string(1, static_cast<char>(c));
    };
    TextOutput::Settings settings;
    // Without wrapping, escaping is the one thing that can change the text, whatever the length of
    // the string.
    settings.wrapMode = TextOutput::Settings::NO_WRAP;
    for (const bool json : {false, true}) {
        for (std::size_t length = 1; length <= 20; ++length) {
            // Lengths 1 to 20 have 210 places together, so with 256 byte values and two forms this
            // makes 107520 small writers.
            for (std::size_t at = 0; at < length; ++at) {
                for (int byte = 0; byte < 256; ++byte) {
                    // The filler needs no escape in either form, so a wrong result points at the
                    // one byte that was replaced.
                    std::string s(length, 'k');
                    s[at] = static_cast<char>(byte);
                    std::string expected = "\"";
                    for (const char c : s) {
                        expected += escaped(static_cast<unsigned char>(c), json);
                    }
                    expected += "\"";
                    TextOutput t(settings);
                    if (json) {
                        t.writeJSONString(s);
                    } else {
                        t.writeString(s);
                    }
                    std::string text;
                    t.commitString(text);
                    // The text ends at a NUL, which the escapes never leave behind.
                    ASSERT_EQ(text, expected) << "json " << json << " length " << length << " at " << at
                                              << " byte " << byte;
                }
            }
        }
    }
}

// Indentation is the level times the width, 4 by default, put in front of a line when its first
// character arrives. The cases show when a change of level or width takes effect and how the
// result is limited.
TEST(TextOutput, Indentation) {
    const Settings narrow = columns(6);
    runCases({
        {"every new line gets the level's spaces", {},
         [](TextOutput& t) {
             // Set before any text, so it already holds for the first line: level 2 times width 4
             // gives eight spaces.
             t.setIndentLevel(2);
             t.writeSymbol("a");
             t.writeNewline();
             t.writeSymbol("b");
         },
         "        a \n        b "},
        {"an empty line holds the indentation", {},
         [](TextOutput& t) {
             t.pushIndent();
             t.writeSymbol("a");
             // The second line feed is itself the first character of a new line, so the
             // indentation is written before it and the blank line holds four spaces.
             t.writeNewlines(2);
             t.writeSymbol("b");
         },
         "    a \n    \n    b "},
        {"a change applies from the next line start", {},
         [](TextOutput& t) {
             t.writeSymbol("a");
             // The line already has text, so "b" follows "a" directly and "c" is the first to be
             // moved in. popIndent below works the same way: "d" stays on its line and "e" starts
             // at the margin.
             t.pushIndent();
             t.writeSymbol("b");
             t.writeNewline();
             t.writeSymbol("c");
             t.popIndent();
             t.writeSymbol("d");
             t.writeNewline();
             t.writeSymbol("e");
         },
         "a b \n    c d \ne "},
        {"clamped to one less than the columns", narrow,
         [](TextOutput& t) {
             // Level 2 asks for eight spaces on a line of six columns. The limit of five leaves
             // one column for text.
             t.setIndentLevel(2);
             t.printf("x");
         },
         "     x"},
        {"a negative level indents nothing", {},
         [](TextOutput& t) {
             t.setIndentLevel(-3);
             t.writeSymbol("a");
         },
         "a "},
        {"newlines inside formatted text indent the next line", {},
         [](TextOutput& t) {
             t.pushIndent();
             // Ends in a line feed, yet the spaces of the next line are not written until the next
             // call brings the "c".
             t.printf("a\nb\n");
             t.printf("c");
         },
         "    a\n    b\n    c"},
        {"a new width applies from the next line start", {},
         [](TextOutput& t) {
             t.pushIndent();
             t.writeSymbol("a");
             // Replaces the whole settings in the middle of a line. The level stays at 1, so the
             // line of "c" gets two spaces instead of four.
             t.setOptions(with([](Settings& s) { s.indentWidth = 2; }));
             t.writeSymbol("b");
             t.writeNewline();
             t.writeSymbol("c");
         },
         "    a b \n  c "},
    });
}

// A line may hold one character less than the columns. When a character would reach the limit, the
// writer breaks at an earlier space and drops the run of spaces there. Quoted stretches count as
// one word unless wrapInsideQuotes is set, so the writer has to follow the quotes through its
// text.
TEST(TextOutput, WordWrap) {
    // One word without a space. Wrapping at spaces finds no place to break it, while WRAP_ANYWHERE
    // at 80 columns cuts it into 79 and 21 characters.
    const std::string hundred(100, 'x');
    const Settings insideQuotes = with([](Settings& s) {
        s.columns = 8;
        s.wrapInsideQuotes = true;
    });
    // With an indentation level of 2 the limit of columns minus one gives five spaces, so one
    // character fits on each line.
    const Settings tinyIndented = columns(6, Settings::WRAP_ANYWHERE);
    // At 8 columns seven characters fit. "aaaaaaa   b" breaks after the seven and skips the
    // spaces, but "aaaaaaa   " keeps its last space on the new line, because the final character
    // of a text is not dropped.
    runCases({
        {"a word longer than the line stays whole", {}, [&](TextOutput& t) { t.printf("%s", hundred.c_str()); },
         hundred},
        {"WRAP_ANYWHERE breaks before the character reaching the last column",
         columns(80, Settings::WRAP_ANYWHERE), [&](TextOutput& t) { t.printf("%s", hundred.c_str()); },
         std::string(79, 'x') + "\n" + std::string(21, 'x')},
        {"NO_WRAP", columns(8, Settings::NO_WRAP), [](TextOutput& t) { t.printf("aaaa bbbb cccc"); },
         "aaaa bbbb cccc"},
        {"the word crossing the limit moves down, the space goes", columns(8),
         [](TextOutput& t) { t.printf("aaaa bbbb"); }, "aaaa\nbbbb"},
        {"a break at a space drops the run of spaces", columns(8),
         [](TextOutput& t) { t.printf("aaa    bbbb"); }, "aaa\nbbbb"},
        {"spaces after a break at the line's end are skipped", columns(8),
         [](TextOutput& t) { t.printf("aaaaaaa   b"); }, "aaaaaaa\nb"},
        {"but never the text's last character", columns(8),
         [](TextOutput& t) { t.printf("aaaaaaa   "); }, "aaaaaaa\n "},
        {"a too long word moves down and stays whole", columns(10),
         [](TextOutput& t) {
             t.writeSymbol("ab");
             // Fourteen characters cannot fit into ten columns on any line. The word still moves
             // below "ab", and the space after it becomes the break before "q".
             t.writeSymbol("cdefghijklmnop");
             t.writeSymbol("q");
         },
         "ab\ncdefghijklmnop\nq "},
        {"wrapped lines are indented", columns(12),
         [](TextOutput& t) {
             t.pushIndent();
             // "    aa bb" is 9 characters and " cc" would bring it to 12, which reaches the
             // limit. The break replaces the space, and the new line starts with the indentation
             // again.
             t.writeSymbols("aa", "bb", "cc", "dd", "ee");
         },
         "    aa bb\n    cc dd\n    ee "},
        {"text fitting the line from its start is not wrapped", columns(8),
         [](TextOutput& t) {
             t.printf("aaaa");
             // No space separates the two calls, so they form one word and the column count has to
             // carry over.
             t.printf("b");
         },
         "aaaab"},
        {"no break inside quotes", columns(8), [](TextOutput& t) { t.printf("\"aaaa bbbb\" c"); },
         "\"aaaa bbbb\"\nc"},
        {"breaks inside quotes with wrapInsideQuotes", insideQuotes,
         [](TextOutput& t) { t.printf("\"aaaa bbbb\""); }, "\"aaaa\nbbbb\""},
        {"a space before a quote is still a break", columns(8),
         [](TextOutput& t) { t.printf("x \"aaaaaaaaaa\""); }, "x\n\"aaaaaaaaaa\""},
        {"writeString is never wrapped by default", columns(8),
         [](TextOutput& t) {
             t.writeSymbol("k");
             // The string runs past the limit and still stays beside "k", with no break in or
             // before it. The formatted text that follows wraps again at its first space.
             t.writeString("aaaa bbbb cccc");
             t.printf(" dd ee");
         },
         "k \"aaaa bbbb cccc\"\ndd ee"},
        {"an escaped quote does not end the string for the wrap", columns(12),
         [](TextOutput& t) {
             // Written as a quote, a, an escaped quote, b and a quote. Were the escaped one
             // counted, five quotes would have passed by the time " gg" arrives, and its space
             // would seem to be inside a string, where no break is allowed.
             t.writeString("a\"b");
             t.writeSymbol(",");
             t.writeString("cc dd ee ff");
             t.printf(" gg");
         },
         "\"a\\\"b\", \"cc dd ee ff\"\ngg"},
        {"nor do escaped quotes in JSON strings", columns(10),
         [](TextOutput& t) {
             // Three quote characters reach the text here. Counted as three, they would swap
             // inside and outside for the next call, and the break would fall within "x y" instead
             // of before it.
             t.writeJSONString("\"");
             t.printf(" \"x y\" z");
         },
         "\"\\\"\"\n\"x y\" z"},
        {"verbatim text is not wrapped and its quotes need not pair", columns(8),
         [](TextOutput& t) {
             t.pushIndent();
             // The lone quote must not change the quote state, or the breaks around "e f" below
             // would move. The indentation still applies to both lines of the verbatim text.
             t.writeVerbatim("/* \"a b c d */\nx");
             t.printf(" \"e f\" g");
         },
         "    /* \"a b c d */\n    x\n    \"e f\"\n    g"},
        {"writeString wraps with wrapInsideQuotes", insideQuotes,
         [](TextOutput& t) { t.writeString("aaaa bbbb"); }, "\"aaaa\nbbbb\""},
        {"a quote moved by WRAP_ANYWHERE keeps the quote state", columns(8, Settings::WRAP_ANYWHERE),
         [](TextOutput& t) {
             // The quote is the eighth character and moves to the next line. It must count once
             // though it was met at the break; counted twice, the later spaces would seem to be
             // inside quotes.
             t.printf("aaaaaaa\"b\"");
             t.printf(" cccc dddd");
         },
         "aaaaaaa\n\"b\"\ncccc\ndddd"},
        {"columns below the indentation: one character per line", tinyIndented,
         [](TextOutput& t) {
             t.setIndentLevel(2);
             t.printf("x");
             // The space takes the place of a break and is dropped, then "b" finds its line full
             // at once. Each letter ends up behind five spaces.
             t.printf(" ab");
         },
         "     x\n     a\n     b"},
    });
}

TEST(TextOutput, NewlineStyles) {
    const Settings crlf = with([](Settings& s) { s.newlineStyle = Settings::CRLF_NEWLINES; });
    // Normalising concerns line ends inside given text. writeNewline still writes the pair, so the
    // raw case mixes a bare line feed with a CRLF.
    const Settings crlfRaw = with([](Settings& s) {
        s.newlineStyle = Settings::CRLF_NEWLINES;
        s.normalizeNewlines = false;
    });
    const Settings crlfNarrow = with([](Settings& s) {
        s.newlineStyle = Settings::CRLF_NEWLINES;
        s.columns = 8;
    });
    runCases({
        {"CRLF: line feeds and pairs become the pair, a lone CR stays", crlf,
         [](TextOutput& t) {
             // The pair already in the text must not grow a second carriage return, and the lone
             // one before "d" is not a line end and stays.
             t.printf("a\nb\r\nc\rd");
             t.writeNewline();
         },
         "a\r\nb\r\nc\rd\r\n"},
        {"LF: pairs become a line feed", {}, [](TextOutput& t) { t.printf("a\r\nb\rc\n"); }, "a\nb\rc\n"},
        {"no normalisation", crlfRaw,
         [](TextOutput& t) {
             t.printf("a\nb");
             t.writeNewline();
         },
         "a\nb\r\n"},
        {"CRLF at a line start is indented", crlf,
         [](TextOutput& t) {
             t.pushIndent();
             t.writeNewline();
             // No indentation follows the final pair, since no further character starts that line.
             t.printf("x\n");
         },
         "    \r\n    x\r\n"},
        {"CRLF through the wrap", crlfNarrow, [](TextOutput& t) { t.printf("aaaa bbbb\ncc"); },
         "aaaa\r\nbbbb\r\ncc"},
    });
}

TEST(TextOutput, LineCountCountsLineFeeds) {
    // The narrow width lets the last step cause a wrap.
    TextOutput t(columns(8));
    // Adds one line: the pair holds a single line feed and the lone carriage return holds none.
    // The writeNewline below makes it two.
    t.printf("a\r\nb\rc");
    t.writeNewline();
    EXPECT_EQ(t.lineCount(), 2);
    // The break put in by the wrap counts like a written one, so the count follows the text as it
    // stands.
    t.printf("aaaa bbbb");
    EXPECT_EQ(t.lineCount(), 3);
}

// deleteSpace takes away one space at the end of the current line and says whether it did. This
// lets punctuation sit directly after a symbol, as in "x, " instead of "x , ".
TEST(TextOutput, DeleteSpace) {
    TextOutput t;
    EXPECT_FALSE(t.deleteSpace());
    t.writeSymbol("x");
    EXPECT_TRUE(t.deleteSpace());
    // The text now ends in "x", so there is nothing left to take.
    EXPECT_FALSE(t.deleteSpace());
    t.writeSymbol(",");
    EXPECT_EQ(t.commitString(), "x, ");

    // At column 0 the space before the line feed is not on this line.
    t.writeNewline();
    EXPECT_FALSE(t.deleteSpace());
    t.pushIndent();
    t.writeSymbol("y");
    EXPECT_TRUE(t.deleteSpace());
    // The space after the comma is still there: it belongs to the earlier line and the second
    // deletion took the one after "y".
    EXPECT_EQ(t.commitString(), "x, \n    y");
}

TEST(TextOutput, TextEndsAtANul) {
    TextOutput t;
    // Formatting a NUL ends its text there; the writer goes on after it.
    t.printf("ab%ccd", 0);
    // The "cd" behind the NUL is gone for good and the NUL is not kept; otherwise the "x" written
    // next would be hidden behind it.
    EXPECT_EQ(t.commitString(), "ab");
    t.writeSymbol("x");
    // Filled beforehand to show that commitString replaces the content instead of adding to it.
    std::string out = "old";
    t.commitString(out);
    EXPECT_EQ(out, "abx ");
    EXPECT_EQ(t.commitString(), "abx ") << "committing keeps the text";
}

class TextOutputUnderCommaLocale : public testsupport::CommaLocaleTest {};

TEST_F(TextOutputUnderCommaLocale, NumbersIgnoreTheHostLocale) {
    const std::string printed = printedUnderLocale([] {
        std::setlocale(LC_ALL, testsupport::kCommaLocale);
        // A check on the test itself: the C library must print "1,5" here. If the locale were not
        // in force, the dots below would prove nothing.
        std::printf("%g|", 1.5);
        TextOutput t;
        t.writeNumber(1.5);
        // An integer, so it is written in full. As a double it would come out as 1.23457e+06.
        t.writeNumber(1234567);
        t.printf("%.2f ", 3.25);
        serialize(2.25f, t);
        serialize(0.5, t);
        std::printf("%s\n", t.commitString().c_str());
    });
    if (m_skipped) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    EXPECT_EQ(printed, "1,5|1.5 1234567 3.25 2.25 0.5 \n");
}

class TextOutputCommit : public cvbtest::ScratchTest {};

TEST_F(TextOutputCommit, WritesTheWholeTextAndReplacesOldContent) {
    const std::string path = at("out.txt");
    // Longer than the new text, so a commit that overwrote the file without shortening it would
    // leave a visible tail.
    testsupport::writeFile(path, "old content that is longer than the new one");
    TextOutput t(path);
    t.writeSymbols("a", "=");
    t.writeString("b");
    t.commit();
    EXPECT_EQ(testsupport::readFile(path), "a = \"b\"");

    t.writeNewline();
    // A second commit writes the whole text again, not just the new line feed, and the file holds
    // it once.
    t.commit(false);
    EXPECT_EQ(testsupport::readFile(path), "a = \"b\"\n");
}

TEST_F(TextOutputCommit, CreatesMissingFolders) {
    // Two folder levels are missing, so creating just the last one would not be enough.
    const std::string path = at("new/deeper/out.txt");
    TextOutput t(path);
    t.writeSymbol("x");
    t.commit();
    EXPECT_EQ(testsupport::readFile(path), "x ");
}

TEST_F(TextOutputCommit, NothingIsSavedWithoutCommit) {
    const std::string path = at("never.txt");
    {
        TextOutput t(path);
        t.writeSymbol("x");
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // A writer without a file keeps its text to itself.
    TextOutput memory;
    memory.writeSymbol("y");
    // Without a path there is nowhere to write: the call must not throw and must leave the text in
    // place.
    memory.commit();
    EXPECT_EQ(memory.commitString(), "y ");
}

// Each step of a commit can fail by itself: making the folder, opening the file and writing it.
// The message must name the step and the path.
TEST_F(TextOutputCommit, FailuresAreThrown) {
    // A plain file where the path needs a folder, so "sub" cannot be created below it.
    testsupport::writeFile(at("plain"), "a file, not a folder");
    std::filesystem::create_directory(at("folder"));
    struct Failure {
        std::string path;
        // Handed to commit(). /dev/full can be opened but refuses data, and buffered output may
        // notice that as late as the flush or close, so both values have to report it.
        bool flush;
        std::string message;
    };
    const std::vector<Failure> failures = {
        {at("plain/sub/out.txt"), true,
         "Could not create the directory \"" + at("plain/sub/") + "\" while writing to disk in TextOutput."},
        {at("folder"), true, "Could not open \"" + at("folder") + "\" while writing to disk in TextOutput."},
        {"/dev/full", true, "Could not write all of \"/dev/full\" while writing to disk in TextOutput."},
        {"/dev/full", false, "Could not write all of \"/dev/full\" while writing to disk in TextOutput."},
    };
    for (const Failure& failure : failures) {
        TextOutput t(failure.path);
        t.writeSymbol("x");
        EXPECT_EQ(testsupport::thrownText([&] { t.commit(failure.flush); }), failure.message) << failure.path;
    }
    // The failed attempt to use the file as a folder must not have changed its content.
    EXPECT_EQ(testsupport::readFile(at("plain")), "a file, not a folder");
}

namespace {

// The words a writer with default settings uses for booleans, with the space that follows each
// one.
std::string yesNo(bool b) {
    return b ? "Yes " : "No ";
}

}  // namespace

TEST(DescribeSystem, SectionsAndFieldsInOrder) {
    using CVB::System;
    struct Case {
        // nullopt stands for a variable that is not set at all, as distinct from one set to an
        // empty text.
        std::optional<std::string> corvdata;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "\"\""},
        {"", "\"\""},
        {"/data/a \"b\"", "\"/data/a \\\"b\\\"\""},
    };
    for (const Case& c : cases) {
        const testsupport::ScopedEnv env("CORVDATA", c.corvdata);
        // Values that depend on the machine come from the same System calls the report uses, so
        // the test holds on any host. Order, indentation, quoting and the fixed fields are spelled
        // out. Strings have no space before the line feed; symbols, numbers and booleans do.
        const std::string expected =
            "App { \n"
            "    Name = \"" + System::currentProgramFilename() + "\"\n"
            "    cwd = \"" + std::filesystem::current_path().string() + "\"\n"
            "} \n"
            "\n"
            "OS { \n"
            "    Name = \"Uninitialized\"\n"
            "} \n"
            "\n"
            "CPU { \n"
            "    Vendor = \"" + System::cpuVendor() + "\"\n"
            "    Architecture = \"" + System::cpuArchitecture() + "\"\n"
            "    hasCPUID = " + yesNo(System::hasCPUID()) + "\n"
            "    hasMMX = " + yesNo(System::hasMMX()) + "\n"
            "    hasSSE = " + yesNo(System::hasSSE()) + "\n"
            "    hasSSE2 = " + yesNo(System::hasSSE2()) + "\n"
            "    hasSSE3 = " + yesNo(System::hasSSE3()) + "\n"
            "    has3DNow = " + yesNo(System::has3DNow()) + "\n"
            "    hasRDTSC = " + yesNo(System::hasRDTSC()) + "\n"
            "    numCores = " + std::to_string(System::numCores()) + " \n"
            "} \n"
            "\n"
            "CVB { \n"
            "    Link version = 90000 \n"
            "    Compile version = \"Duskbolt Engine / CVB 9.00, 64-bit\"\n"
            "    CORVDATA = " + c.printed + "\n"
            "} \n"
            "\n";
        std::string report;
        System::describeSystem(report);
        EXPECT_EQ(report, expected) << c.printed;
    }
}

// The overload taking a writer must continue its text, and the one filling a string must give the
// same report.
TEST(DescribeSystem, AppendsToTheWritersText) {
    TextOutput t;
    t.writeSymbol("before");
    t.writeNewline();
    CVB::System::describeSystem(t);
    std::string report;
    CVB::System::describeSystem(report);
    EXPECT_EQ(t.commitString(), "before \n" + report);
}
