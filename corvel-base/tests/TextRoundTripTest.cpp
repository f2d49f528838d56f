// What the text writer writes, the tokenizer reads back: every token kind the writer produces,
// under every wrap mode and newline style, and whatever locale the host has set.
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"

#include "TestSupport/CommaLocale.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using CVB::TextInput;
using CVB::TextOutput;
using CVB::Token;

// A type of its own, so that the variant can tell a bare symbol from a std::string, which is
// written in quotes.
struct Symbol {
    std::string text;
};
// Carries no data; being this alternative of the variant is the whole message.
struct Newline {};
using Item = std::variant<Symbol, double, int, bool, std::string, Newline>;

// Symbols and operators the tokenizer reads as one token each, numbers of every size "%g" and
// "%d" keep exactly, and strings that need every escape.
const std::vector<Item>& items() {
    // Built once and shared by the writing and the reading side, so both walk the same items in
    // the same order.
    static const std::vector<Item> list = {
        Symbol{"name"}, Symbol{"="}, 1.0, Symbol{"("}, -2.5, Symbol{","}, 0.125, Symbol{")"}, Newline{},
        Symbol{"value_2"}, Symbol{"::"}, 123456.0, 1.5e-7, -3e+20, 65536.0, Newline{},
        0, -1, 2147483647, std::numeric_limits<int>::min(), true, false, Newline{},
        std::string("plain"), std::string(""), std::string("tab\there"), std::string("two\nlines"),
        std::string("cr\rlf"), std::string("back\\slash"), std::string("say \"hi\""),
        std::string("it's"), std::string("long words that would cross the edge of a narrow line"),
        Symbol{"{"}, Symbol{"}"}, Symbol{"->"}, Symbol{"<="}, Symbol{"..."}, Newline{},
    };
    return list;
}

// Picks the writer call by the type an item holds. The last branch takes whatever is left, which
// is Newline now; a new alternative needs its own branch here and in expectReadBack, or it would
// be written as a line break.
void writeAll(TextOutput& out) {
    for (const Item& item : items()) {
        if (const auto* symbol = std::get_if<Symbol>(&item)) {
            out.writeSymbol(symbol->text);
        } else if (const auto* real = std::get_if<double>(&item)) {
            out.writeNumber(*real);
        } else if (const auto* whole = std::get_if<int>(&item)) {
            out.writeNumber(*whole);
        } else if (const auto* flag = std::get_if<bool>(&item)) {
            out.writeBoolean(*flag);
        } else if (const auto* text = std::get_if<std::string>(&item)) {
            out.writeString(*text);
        } else {
            out.writeNewline();
        }
    }
}

// Reads the items back in order; a mismatch fails the test with the item's index.
void expectReadBack(const std::string& text, bool newlineTokens) {
    TextInput::Settings settings;
    // Decides whether line breaks come back as tokens. It may be true just when the text has no
    // breaks besides the written ones.
    settings.newlineTokens = newlineTokens;
    TextInput in(TextInput::FROM_TEXT, text, settings);
    std::size_t index = 0;
    for (const Item& item : items()) {
        // The trace lasts for one pass of the loop. The index counts line breaks too, so it
        // matches the position in items() even when they are skipped.
        SCOPED_TRACE("item " + std::to_string(index++));
        if (const auto* symbol = std::get_if<Symbol>(&item)) {
            EXPECT_EQ(in.readSymbol(), symbol->text);
        } else if (const auto* real = std::get_if<double>(&item)) {
            // "%g" keeps six significant digits.
            char printed[32];
            // Takes the expected value through the same six digits as the writer. A third would be
            // expected as 0.333333, not as the full double, and the comparison can then be exact.
            const auto end = std::to_chars(printed, printed + sizeof printed, *real, std::chars_format::general, 6).ptr;
            double expected = 0;
            std::from_chars(printed, end, expected);
            EXPECT_EQ(in.readNumber(), expected);
        } else if (const auto* whole = std::get_if<int>(&item)) {
            EXPECT_EQ(in.readInteger(), *whole);
        } else if (const auto* flag = std::get_if<bool>(&item)) {
            EXPECT_EQ(in.readBoolean(), *flag);
        } else if (const auto* string = std::get_if<std::string>(&item)) {
            EXPECT_EQ(in.readString(), *string);
        } else if (newlineTokens) {
            // Without newline tokens a Newline item reads nothing, and the next item must follow
            // at once.
            EXPECT_EQ(in.read().type, Token::NEWLINE);
        }
    }
    // Nothing may be left over. A string or symbol torn apart by the wrap would leave extra tokens
    // here, if it had not failed earlier.
    EXPECT_EQ(in.read().type, Token::END) << text;
}

struct Layout {
    const char* name;
    TextOutput::Settings::WordWrapMode wrap;
    int columns;
    TextOutput::Settings::NewlineStyle newline;
    int indentLevel;
};

TEST(TextRoundTrip, EveryTokenKindReadsBackUnderEveryLayout) {
    // With four spaces per level, the third layout leaves 4 of its 12 columns for text. The last
    // asks for 16 spaces on 3 columns and is cut to 2, so nearly each token needs its own line.
    const Layout layouts[] = {
        {"defaults", TextOutput::Settings::WRAP_AT_SPACES, 80, TextOutput::Settings::LF_NEWLINES, 0},
        {"no wrap, CRLF", TextOutput::Settings::NO_WRAP, 80, TextOutput::Settings::CRLF_NEWLINES, 1},
        {"narrow, indented", TextOutput::Settings::WRAP_AT_SPACES, 12, TextOutput::Settings::LF_NEWLINES, 2},
        {"narrower than the indent", TextOutput::Settings::WRAP_AT_SPACES, 3, TextOutput::Settings::CRLF_NEWLINES,
         4},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TextOutput::Settings settings;
        settings.wrapMode = layout.wrap;
        settings.columns = layout.columns;
        settings.newlineStyle = layout.newline;
        TextOutput out(settings);
        out.setIndentLevel(layout.indentLevel);
        writeAll(out);
        const std::string text = out.commitString();
        // Wrapping puts in line breaks that items() knows nothing of, so they cannot be matched as
        // tokens there.
        if (layout.wrap != TextOutput::Settings::NO_WRAP) {
            expectReadBack(text, false);
        } else {
            // Without wrapping, the line breaks are exactly the ones written.
            expectReadBack(text, true);
        }
    }
}

TEST(TextRoundTrip, ThroughAFile) {
    const testsupport::ScratchFolder scratch("cvb-text-round-trip");
    const std::string path = scratch.at("nested/data.txt");
    TextOutput out(path);
    writeAll(out);
    // Has to come before the reading, since nothing is on disk until then.
    out.commit();
    expectReadBack(testsupport::readFile(path), false);

    // Opens the file by its path this time, instead of being given text that was read beforehand.
    TextInput in(path);
    EXPECT_EQ(in.filename(), path);
    EXPECT_EQ(in.readSymbol(), "name");
}

class TextRoundTripUnderCommaLocale : public testsupport::CommaLocaleTest {};

TEST_F(TextRoundTripUnderCommaLocale, WrittenAndReadTheSame) {
    const std::string printed = printedUnderLocale([] {
        // Written before the locale changes, so it can serve as the reference for the second text.
        TextOutput plain;
        writeAll(plain);
        std::setlocale(LC_ALL, testsupport::kCommaLocale);
        TextOutput comma;
        writeAll(comma);
        const std::string text = comma.commitString();
        // On a difference the whole text is printed instead of "same", so the failure in the
        // parent shows what was written.
        std::printf("%s|", text == plain.commitString() ? "same" : text.c_str());
        // The child's expectations do not reach the parent: it reports what it found.
        expectReadBack(text, false);
        std::printf("%s", ::testing::Test::HasFailure() ? "read back wrong" : "read back");
    });
    if (m_skipped) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    EXPECT_EQ(printed, "same|read back");
}

}  // namespace
