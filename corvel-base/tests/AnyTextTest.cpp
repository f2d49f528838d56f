#include "CVB/Any.h"

#include "CVB/FileNotFound.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"

#include "TestSupport/AnyReadings.h"
#include "TestSupport/CommaLocale.h"
#include "TestSupport/FailureHook.h"
#include "TestSupport/JsonDocument.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

using CVB::Any;
using CVB::ParseError;
using CVB::TextOutput;
using testsupport::thrown;
using testsupport::thrownText;

namespace {

// Calls use(name, text) for each of the three documents of the common JSON yardstick that the
// shared data folder holds; returns how many it holds.
template <class Use>
int forEachYardstickDocument(Use use) {
    int found = 0;
    for (const char* name : {"canada", "citm_catalog", "twitter"}) {
        // Binary mode passes line endings through unchanged, so positions refer to the bytes in
        // the file.
        std::ifstream in(std::string(CORVEL_SHARED_DATA_DIR) + "/json/" + name + ".json", std::ios::binary);
        if (!in) {
            // A missing document is passed over and not counted. Callers skip their test at a
            // count of zero; with one or two present it still runs on those.
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        use(name, text.str());
        ++found;
    }
    return found;
}

TextOutput::Settings noWrap() {
    TextOutput::Settings s;
    s.wrapMode = TextOutput::Settings::NO_WRAP;
    return s;
}

// Keys are set in the order name, pos, list, but the expected text lists them alphabetically, so
// the writer's order does not depend on insertion.
Any scene() {
    Any s(Any::TABLE, "Scene");
    s.set("name", "x");
    Any pos(Any::ARRAY, "Vector3");
    pos.append(1, 2, 3);
    s.set("pos", pos);
    Any list(Any::ARRAY);
    list.append(1, 2);
    s.set("list", list);
    return s;
}

}  // namespace

// Writing

TEST(AnyText, TheSceneExample) {
    const std::string expected =
        "Scene { \n"
        "    list = ( 1, 2 ); \n"
        "    name = \"x\"; \n"
        "    pos = Vector3(1, 2, 3 ); \n"
        "} ";
    EXPECT_EQ(scene().unparse(), expected);

    testsupport::ScratchFolder folder("cvb-any-save");
    // The folder deep does not exist yet; save has to create it.
    scene().save(folder.at("deep/scene.any"));
    EXPECT_EQ(testsupport::readFile(folder.at("deep/scene.any")), expected);
    EXPECT_EQ(Any::fromFile(folder.at("deep/scene.any")), scene());
}

TEST(AnyText, WrittenForms) {
    struct Case {
        const char* text;
        const char* written;
    };
    // The rows show what a parsed value remembers of its text. Brackets survive, so ( a = 1 )
    // stays in parentheses though it is a table. Mixed separators become uniform: { a = 1; b : 2,
    // } comes out with commas, and the colon as an equals sign. Numbers are cut to six significant
    // digits, so 3.14159265 gives 3.14159. Successive comments are merged into one.
    const Case cases[] = {
        {"Vector3(1, 2, 3)", "Vector3(1, 2, 3 ) "},
        {"foo", "\"foo\""},
        {"nil", "NIL "},
        {"TRUE", "true "},
        {"( a = 1 )", "( \n    a = 1; \n) "},
        {"{ a = 1; b : 2, }", "{ \n    a = 1, \n    b = 2, \n} "},
        {"[ ]", "[ ] "},
        {"Empty{}", "Empty{} "},
        {"((1), (2))", "( \n    ( 1 ), \n    ( 2 ) ) "},
        {"{ t = { a = 1 } }", "{ \n    t = { \n        a = 1; \n    }; \n    \n} "},
        {"CFrame :: fromXYZ(1)", "CFrame::fromXYZ(1 ) "},
        {"3.14159265", "3.14159 "},
        {"-inf", "-inf "},
        {"1e-7", "1e-07 "},
        {"\"tab\\tquote\\\"\"", "\"tab\\tquote\\\"\""},
        {"// first\n// second\n5", "\n/* first\nsecond */\n5 "},
        {"{ k = /* c */ 1 }", "{ \n    k = \n    /* c */\n    1; \n    \n} "},
    };
    for (const Case& c : cases) {
        std::string written = Any::parse(c.text).unparse();
        // Only the final space tells the writer's tokens apart; compare whole lines.
        EXPECT_EQ(written, c.written) << c.text;
    }
}

TEST(AnyText, NaNIsWrittenWithoutASign) {
    Any a(Any::ARRAY);
    // The first NaN has its sign bit flipped by the minus, and C formatting may print such a value
    // as -nan.
    a.append(-std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a.unparse(), "( nan, nan ) ");
    const Any back = Any::parse(a.unparse());
    EXPECT_TRUE(std::isnan(back[0].number()));
}

TEST(AnyText, KeysThatAreNoPlainSymbolsAreQuoted) {
    Any t(Any::TABLE);
    // The list mixes words that the reader takes for values, keys that are not symbols at all, and
    // near misses such as none and nils that need no quotes.
    const char* keys[] = {"true", "FALSE", "inf", "nan", "NaN", "nil", "None", "a b", "", "1x", "plain", "x-y", "ü",
                          "none", "falsey", "nils"};
    for (const char* k : keys) {
        t.set(k, 1);
    }
    const std::string text = t.unparse();
    // Only None itself is the word; other cases and longer words are plain symbols.
    for (const char* plain : {"plain", "none", "falsey", "nils"}) {
        // The search text starts at the line's indentation, so a quoted key would not match. A
        // plain key is followed by a space before the equals sign.
        EXPECT_NE(text.find("\n    " + std::string(plain) + " = 1; \n"), std::string::npos) << plain << text;
    }
    EXPECT_NE(text.find("\n    \"NaN\"= 1; \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"None\"= 1; \n"), std::string::npos) << text;
    // A quoted key is followed directly by the "=".
    EXPECT_NE(text.find("\n    \"true\"= 1; \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"a b\"= 1; \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"\"= 1; \n"), std::string::npos) << text;
    // Reading the text back is the real purpose of the quotes: an unquoted true or an empty key
    // would not return as the same key.
    const Any back = Any::parse(text);
    EXPECT_EQ(back, t) << text;
    for (const char* k : keys) {
        EXPECT_TRUE(back.containsKey(k)) << k;
    }
}

TEST(AnyText, NamedTablesNeedingQuotes) {
    Any t(Any::TABLE, "Has space");
    t.set("a", 1);
    // A quoted name touches the brace, while the plain name below is followed by a space. Dots,
    // arrows and double colons are allowed in a plain name.
    EXPECT_EQ(t.unparse(noWrap()), "\"Has space\"{ \n    a = 1; \n} ");
    Any ok(Any::TABLE, "A.b->c::d_2");
    EXPECT_EQ(ok.unparse(noWrap()), "A.b->c::d_2 { \n} ");
}

// Reading

TEST(AnyText, ParsedStructure) {
    const Any v = Any::parse("Vector3(1, 2, 3)");
    EXPECT_EQ(v.type(), Any::ARRAY);
    EXPECT_EQ(v.name(), "Vector3");
    EXPECT_EQ(v.size(), 3);

    const Any t = Any::parse("{ a = 1; b : 2, }");
    EXPECT_EQ(t.type(), Any::TABLE);
    // The comma after the last entry ends it and does not start a third.
    EXPECT_EQ(t.size(), 2);
    EXPECT_EQ(t["b"].number(), 2);

    // Empty brackets say nothing about the kind of container, while a single key, as in the next
    // line, makes even parentheses a table.
    EXPECT_EQ(Any::parse("()").type(), Any::UNDECIDED_EMPTY);
    EXPECT_EQ(Any::parse("( a = 1 )").type(), Any::TABLE);
    EXPECT_EQ(Any::parse("Nil").type(), Any::NIL);
    EXPECT_EQ(Any::parse("None").type(), Any::NIL);
    // None is recognised in exactly that spelling, and null is no keyword, so both of these become
    // strings.
    EXPECT_EQ(Any::parse("none").string(), "none");
    EXPECT_EQ(Any::parse("null").string(), "null");
    EXPECT_TRUE(Any::parse("fAlSe").type() == Any::BOOLEAN);
    // The single quote is an ordinary symbol, so no string.
    EXPECT_TRUE(thrown<ParseError>([] { Any::parse("'a'"); }));
    EXPECT_EQ(Any::parse("CFrame::fromXYZYPRDegrees(0, 1)").name(), "CFrame::fromXYZYPRDegrees");
    // A repeated key is accepted and the later value replaces the earlier one.
    EXPECT_EQ(Any::parse("{ a = 1; a = 2 }")["a"].number(), 2);
    // parse stops after the first complete value, so what follows is not examined, not even the
    // unclosed parentheses.
    EXPECT_EQ(Any::parse("5 trailing junk ((").number(), 5);
    EXPECT_EQ(Any::parse("0x10").number(), 16);

    const Any json = Any::parse(R"({"a": [1, 2], "b": true})");
    EXPECT_EQ(json["a"].type(), Any::ARRAY);
    EXPECT_EQ(json["a"].unparse(), "[ 1, 2 ] ");
    // The quotes of the key are not remembered: a is a plain symbol and is written without them.
    EXPECT_EQ(Any::parse(R"({"a": [1, 2]})").unparse(noWrap()), "{ \n    a = [ 1, 2 ]; \n} ");
    EXPECT_TRUE(json["b"].boolean());
}

TEST(AnyText, CommentsAttachToValues) {
    const Any five = Any::parse("// first\n// second\n5");
    EXPECT_EQ(five.comment(), "first\nsecond");
    // A comment before the key and one before the value both belong to the value and are joined by
    // a newline. One that follows the finished entry, with no value after it, is lost.
    const Any t = Any::parse("{ /* before key */ k = // own\n 1; /* dropped */ }");
    EXPECT_EQ(t["k"].comment(), "before key\nown");
    const Any a = Any::parse("( // one\n 1, /* two */ 2 )");
    EXPECT_EQ(a[0].comment(), "one");
    EXPECT_EQ(a[1].comment(), "two");
    const Any named = Any::parse("/* c */ V(1)");
    EXPECT_EQ(named.comment(), "c");
    EXPECT_EQ(named.name(), "V");
}

TEST(AnyText, ErrorsNameTheTokenWhereTheyHappen) {
    struct Case {
        const char* text;
        const char* message;
        int line;
        int character;
    };
    // Positions are those of the offending token: in (1 2) that is the second number, character 4.
    // When the text ends too early it is one past the last character, so (1, gives 4. A symbol
    // that cannot begin a value has already been consumed, so a lone equals sign is reported at 2.
    const Case cases[] = {
        {"(1 2)", "Expected a comma or close paren", 1, 4},
        {"{ 1 = 2 }", "Expected a name", 1, 3},
        {"{ a = 1;\n b 2 }", "Expected = or :", 2, 4},
        {"", "File ended without a properly formed Any", 1, 1},
        {"(1,", "File ended without a properly formed Any", 1, 4},
        {"# foo", "Expected 'include' pragma after '#'", 1, 3},
        {"Name ::", "Expected symbol while parsing Any", 1, 8},
        {"Name :: \"x\"", "Expected symbol while parsing Any", 1, 9},
        {"=", "Expected symbol while parsing Any", 1, 2},
        {"{ a = }", "Expected symbol while parsing Any", 1, 8},
        {"( a, b", "Expected a comma or close paren", 1, 7},
    };
    for (const Case& c : cases) {
        const auto error = thrown<ParseError>([&] { Any::parse(c.text); });
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->message, c.message) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->character, c.character) << c.text;
        // The expected name comes from a TextInput over the same text, so the test does not repeat
        // the rule for shortening it.
        EXPECT_EQ(error->file, CVB::TextInput(CVB::TextInput::FROM_TEXT, c.text).filename()) << c.text;
    }
    // Tokenizer errors pass through unchanged.
    EXPECT_TRUE(thrown<CVB::TextInput::WrongSymbol>([] { Any::parse("#include[\"x\"]"); }));
    EXPECT_TRUE(thrown<CVB::TextInput::WrongTokenType>([] { Any::parse("#include(x)"); }));
}

TEST(AnyText, DeepNestingIsRefusedBeforeTheStackRunsOut) {
    // Builds depth brackets around a single number, so 1000 is the deepest text accepted and 1001
    // the first refused.
    const auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    EXPECT_EQ(Any::parse(nested(1000)).type(), Any::ARRAY);
    const auto error = thrown<ParseError>([&] { Any::parse(nested(1001)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Any values nested more than 1000 deep");
    // These brackets are never closed. The refusal has to come on the way in, since descending
    // through all 200000 levels could exhaust the stack before the end of the text is seen.
    EXPECT_TRUE(thrown<ParseError>([] { Any::parse(std::string(200000, '[')); }));
    EXPECT_TRUE(thrown<ParseError>([] { Any::parse(std::string(200000, '{') ); }));
}

TEST(AnyText, ReadingFromACallersTokenizer) {
    CVB::TextInput::Settings settings;
    settings.commentTokens = true;
    CVB::TextInput input(CVB::TextInput::FROM_TEXT, "V(1, 2) next 3 { a = 1 } after", settings);
    // Reading from a shared tokenizer takes exactly one value, so the caller can go on with the
    // next symbol. Constructor and deserialize behave alike in this.
    const Any first(input);
    EXPECT_EQ(first.name(), "V");
    EXPECT_EQ(input.readSymbol(), "next");
    Any second;
    second.deserialize(input);
    EXPECT_EQ(second.number(), 3);
    Any third(input);
    EXPECT_EQ(third["a"].number(), 1);
    EXPECT_EQ(input.readSymbol(), "after");
}

// Any::parse reads plain containers straight from the text; everything it reads must come out
// as reading through the tokenizer gives it, down to positions, and where it leaves a form to
// the tokenizer, the value or the error must still be the same.
TEST(AnyText, ParseReadsAsTheTokenizerDoes) {
    // The list holds valid and malformed texts alike; for the latter both readings must raise the
    // same error. The one with an embedded NUL is given its length, 8, because a plain literal
    // would end at the NUL.
    const std::vector<std::string> documents = {
        // The forms read directly.
        R"({"a": 1, "b": [true, false, null, -2.5e-3, 1E+2, 0, 07, 1.], "c": {}, "d": [], "e": ()})",
        "{ a = 1; b = \"two\"; c = [ 3, 4 ]; nil = None; x = NIL; TRUE_ = tRuE; f = FALSE }",
        "[1,2,3,]",
        "(\"x\"; 'y'; z)",
        "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\0\\'\", \"\\u00e9\\u20AC\\ud83d\\ude00\", \"\\ud83d\", \"\\ude00x\"]",
        "{\r\n  \"crlf\" : [1,\r2,\n3] ,\t\"tab\":\v\f4\r\n}",
        "   \n\n   [ \"indented\" ,\n                              \"far\" ]",
        "[\"a\" \"b\"]",
        "[1 = 2]",
        "{ \"a\" = 1, [2] }",
        // Forms left to the tokenizer, inside and around plain containers.
        "// head\n{ a = 1 /* inner */, b = [1, 2] // tail\n, c = 3 }",
        "{ a = [1, 2], b = Name(1, 2), c = Ns::Type{ x = 1 }, d = AABox::inf }",
        "[0x1F, -0x10, 1.#INF, -1.#IND, 1.5f, .5, +3, -inf, +inf, inf, nan, 1e999, 1e-400]",
        "[\"line\nbreak\", \"crlf\r\nbreak\", \"\\q\\x\", \"\\u12\", \"\\u12G4\"]",
        "[a /* c */ (1)]",
        "[abc\xC3\xA9, 1]",
        "{ true = 1 }",
        "{ inf = 1 }",
        "{ 1 = 2 }",
        "{ a : : 1 }",
        "{ a :: b }",
        "[ a :: b ]",
        "{ \"k\" == 1 }",
        "[1, 2}",
        "[1 2]",
        "[1, , 2]",
        "{ a = 1 b = 2 }",
        "[\"unterminated",
        "[1, 2",
        "{ a = ",
        "[1abc]",
        "[1.2.3]",
        std::string("[1, \0 2]", 8),
        "[#include(\"missing.any\")]",
        "[-, 1]",
        "[ [ = ] ]",
        "{ a = [ b = 1 ] }",
        "{ \"a\" = 1, \"a\" = 2 }",
    };
    for (const std::string& text : documents) {
        std::string where;
        // where receives the place of the first difference, which is what makes a failure in a
        // long document traceable.
        EXPECT_TRUE(testsupport::sameAnyReadings(text, where)) << text << "\n  differ at " << where;
    }
    // Nesting at the limit and one past it, with scalars innermost too.
    for (const int depth : {999, 1000, 1001}) {
        for (const char* inner : {"1", "[]", "\"s\"", "x"}) {
            const std::string text = std::string(depth, '[') + inner + std::string(depth, ']');
            std::string where;
            EXPECT_TRUE(testsupport::sameAnyReadings(text, where)) << depth << " " << inner << ": " << where;
        }
    }
}

// The yardstick documents, as JSON and in Any's own syntax.
TEST(AnyText, ParseReadsTheYardstickDocumentsAsTheTokenizerDoes) {
    const int found = forEachYardstickDocument([](const char* name, const std::string& text) {
        std::string where;
        EXPECT_TRUE(testsupport::sameAnyReadings(text, where)) << name << " differs at " << where;
        // The second pass reads the same data as Any writes it, with unquoted keys and equals
        // signs, which exercises other branches than the JSON text does.
        EXPECT_TRUE(testsupport::sameAnyReadings(Any::parse(text).unparse(), where))
            << name << " in Any syntax differs at " << where;
    });
    if (found == 0) {
        // Without documents nothing was compared, so the test counts as skipped and not as passed.
        GTEST_SKIP() << "no JSON documents under " << CORVEL_SHARED_DATA_DIR;
    }
}

TEST(AnyText, RoundTripsThroughBothSyntaxes) {
    // The numbers here need no more than six significant digits; a longer one would be shortened
    // by the writer and fail the comparison.
    const char* documents[] = {
        "nil",
        "true",
        "-12.5",
        "1e+20",
        "inf",
        "-inf",
        "\"\"",
        "\"line\\nbreak\\ttab \\\"q\\\" back\\\\slash\"",
        "\"ünïcødé ✓ 😀\"",
        "(1, 2, 3)",
        "[1; 2; 3;]",
        "{}",
        "Name[]",
        "V{ x = 1 }",
        "{ a = { b = { c = (1, \"two\", [3]) } }; z = nil }",
        "Scene { list = (1, 2); name = \"x\"; pos = Vector3(1, 2, 3) }",
        "CFrame::fromXYZYPRDegrees(1, 2, 3, 4, 5, 6)",
        "// note\n{ /* a */ a = 1; // b\n b = (true, false) }",
        "( (1, 2), (3, 4), () )",
        "[ { a = 1 }, { b = 2 } ]",
        "( a = ( b = (1) ) )",
        "{ \"key with space\" = 1; \"\" = 2; \"true\" = 3 }",
        "(0.000123, 123456, -0.5, 1.5e-300)",
    };
    for (const char* text : documents) {
        const Any value = Any::parse(text);
        for (const TextOutput::Settings& settings : {TextOutput::Settings(), noWrap()}) {
            const std::string written = value.unparse(settings);
            const Any back = Any::parse(written);
            EXPECT_EQ(back, value) << text << " -> " << written;
            // Writing the value read back must give the identical text. This catches lost
            // brackets, separators and inner comments, which equality ignores.
            EXPECT_EQ(back.unparse(settings), written) << text;
            // Compared separately because == does not look at comments.
            EXPECT_EQ(back.comment(), value.comment()) << text;
        }
        // What JSON cannot hold is dropped, and nil comes back as the string "null"; after
        // that the JSON text is stable.
        const TextOutput::Settings settings;
        // The first conversion may lose names and comments, so its result is read and written once
        // more to get a text that should no longer change.
        const std::string json = Any::parse(value.unparseJSON(settings, true)).unparseJSON(settings, true);
        EXPECT_EQ(Any::parse(json).unparseJSON(settings, true), json) << text;
    }
}

TEST(AnyJson, RoundTripsOfJsonValues) {
    // No row uses names, comments or a bare null, so the strict writer accepts each one and the
    // value returns equal.
    const char* documents[] = {
        "true",
        "-12.5",
        "\"\"",
        "\"line\\nbreak\\ttab \\\"q\\\" back\\\\slash \\u0001\"",
        "\"\u00fcn\u00efc\u00f8d\u00e9 \\ud83d\\ude00\"",
        "[1, 2, 3]",
        "{\"a\": {\"b\": {\"c\": [1, \"two\", [3]]}}, \"z\": \"null\"}",
        "[[1, 2], [3, 4], {\"k\": [true, false]}]",
        "{\"key with space\": 1, \"\": 2, \"true\": 3}",
        "[1e10000, -1e10000, 0.000123, 123456, -0.5, 1.5e-300]",
    };
    for (const char* text : documents) {
        const Any value = Any::parse(text);
        const std::string json = value.unparseJSON();
        EXPECT_EQ(Any::parse(json), value) << text << " -> " << json;
        EXPECT_EQ(Any::parse(value.unparse()), value) << text;
    }
}

// JSON

TEST(AnyJson, StrictRefusalsAndCoercion) {
    struct Case {
        const char* text;
        const char* strictError;
        const char* coerced;
    };
    // Of the empty containers only the one in parentheses is ambiguous; [] and {} keep their
    // brackets and are written strictly in the round trips below.
    const Case cases[] = {
        {"V(1)", "Could not coerce to JSON", "[ 1 ] "},
        {"T{ a = 1 }", "Could not coerce to JSON", "{ \n    \"a\": 1 \n} "},
        {"// c\n1", "Could not coerce to JSON", "1 "},
        {"nan", "There is no way to represent NaN in JSON", "null "},
        {"()", "Cannot strictly convert the ambiguous Any empty container to JSON", "[ ] "},
    };
    for (const Case& c : cases) {
        const Any value = Any::parse(c.text);
        EXPECT_EQ(thrownText([&] { value.unparseJSON(); }), c.strictError) << c.text;
        EXPECT_EQ(value.unparseJSON(TextOutput::Settings(), true), c.coerced) << c.text;
    }
    // JSON has no infinity, so a number far beyond the range of a double stands for it; reading
    // 1e10000 overflows back to infinity.
    EXPECT_EQ(Any::parse("(inf, -inf, nil)").unparseJSON(), "[ 1e10000, -1e10000, null ] ");
    // Parentheses alone need no coercion: the writer picks braces for the table and square
    // brackets for the array.
    EXPECT_EQ(Any::parse("( a = 1; b = (true) )").unparseJSON(), "{ \n    \"a\": 1, \n    \"b\": [ true ] \n} ");
    const Any back = Any::parse("[ 1e10000, -1e10000 ]");
    EXPECT_EQ(back[0].number(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(back[1].number(), -std::numeric_limits<double>::infinity());
}

TEST(AnyJson, StringsEscapeControlCharacters) {
    // The length 13 covers the NUL and the z after it. Control characters with a short escape use
    // it, the rest take the four-digit form, and the slash stays as it is.
    const Any s(std::string("a\x01\x1f\b\f\n\r\t\"\\/\0z", 13));
    EXPECT_EQ(s.unparseJSON(), "\"a\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\/\\u0000z\"");
    EXPECT_EQ(Any::parse(s.unparseJSON()), s);
    EXPECT_EQ(Any::parse(s.unparse()), s);
}

// Every valid JSON text reads as the value it describes ("null" as the string "null").
TEST(AnyJson, Conformance) {
    // Builds the expected value without the parser, so an error in parse cannot appear on both
    // sides of the comparison.
    const auto array = [](std::initializer_list<Any> items) {
        Any a(Any::ARRAY);
        for (const Any& item : items) {
            a.append(item);
        }
        return a;
    };
    const auto object = [](std::initializer_list<std::pair<const char*, Any>> entries) {
        Any t(Any::TABLE);
        for (const auto& [k, v] : entries) {
            // A later entry with the same key overwrites the earlier one, as the parser does with
            // repeated keys.
            t.set(k, v);
        }
        return t;
    };
    struct Case {
        std::string json;
        Any expected;
    };
    // The number rows reach both ends of the double range: 4.9e-324 is the smallest positive
    // value, 1e-400 underflows to zero and 1e400 overflows to infinity.
    const std::vector<Case> cases = {
        {"0", Any(0)},
        {"-0", Any(-0.0)},
        {"123", Any(123)},
        {"-1.5e3", Any(-1500)},
        {"1E2", Any(100)},
        {"1e+2", Any(100)},
        {"2.5E-3", Any(0.0025)},
        {"1.7976931348623157e308", Any(1.7976931348623157e308)},
        {"4.9e-324", Any(4.9e-324)},
        {"1e400", Any(std::numeric_limits<double>::infinity())},
        {"-1e400", Any(-std::numeric_limits<double>::infinity())},
        {"1e-400", Any(0.0)},
        {"12345678901234567890", Any(12345678901234567890.0)},
        {"true", Any(true)},
        {"false", Any(false)},
        {"null", Any("null")},
        {"\"\"", Any("")},
        {R"("\"\\\/\b\f\n\r\t")", Any("\"\\/\b\f\n\r\t")},
        {R"("\u0041\u00e9\u20ac\uD834\uDD1E")", Any("A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E")},
        {R"("\u0000")", Any(std::string(1, '\0'))},
        {"\"raw \xC3\xA9 \xF0\x9F\x98\x80\"", Any("raw \xC3\xA9 \xF0\x9F\x98\x80")},
        {"\"// not a comment /* */\"", Any("// not a comment /* */")},
        {"[]", Any(Any::UNDECIDED_EMPTY)},
        {"{}", Any(Any::UNDECIDED_EMPTY)},
        {"[[]]", array({Any(Any::UNDECIDED_EMPTY)})},
        {"[1,2,3]", array({1, 2, 3})},
        {" \t\r\n[ 1 , \"a\" ,true,null ]\n", array({1, "a", true, "null"})},
        {R"({"a":1,"b":[{"c":null}]})", object({{"a", 1}, {"b", array({object({{"c", Any("null")}})})}})},
        {R"({"":0, "=":1, ":":2, "]":3, "}":4})", object({{"", 0}, {"=", 1}, {":", 2}, {"]", 3}, {"}", 4}})},
        {R"(["=", ":", "]"])", array({"=", ":", "]"})},
        {R"({"a":1,"a":2})", object({{"a", 2}})},
        {R"({"true":1,"null":2,"nan":3,"1":4})", object({{"true", 1}, {"null", 2}, {"nan", 3}, {"1", 4}})},
        {R"({"k":"v"})", object({{"k", "v"}})},
        {"[-1,-0.0,1e1]", array({-1, -0.0, 10})},
    };
    for (const Case& c : cases) {
        const Any got = Any::parse(c.json);
        EXPECT_EQ(got, c.expected) << c.json;
        // Zero and negative zero compare equal, so the sign needs its own check. It covers a
        // number standing alone, not those inside an array.
        if (got.type() == Any::NUMBER && got.number() == 0) {
            EXPECT_EQ(std::signbit(got.number()), std::signbit(c.expected.number())) << c.json;
        }
    }

    // Deep nesting within the limit, and arrays of every size the tokenizer meets.
    std::string deep;
    // Each round opens an object and an array, so 500 rounds make 1000 levels, exactly the limit
    // that parse accepts.
    for (int i = 0; i < 500; ++i) {
        deep += "{\"a\":[";
    }
    deep += "1";
    for (int i = 0; i < 500; ++i) {
        deep += "]}";
    }
    Any node = Any::parse(deep);
    for (int i = 0; i < 500; ++i) {
        // Goes down two levels at a time and replaces node by a part of itself, so 500 steps reach
        // the number.
        node = node["a"][0];
    }
    EXPECT_EQ(node.number(), 1);
}

// JSON in, JSON out: the text written for a parsed JSON document reads, in an independent
// JSON reader, as the document itself. Numbers keep the writer's six significant digits, and
// null comes back as the string "null" (the value it reads as).
namespace jsontrip {

// Both writing modes, with and without wrapping, give back the document.
void expectRoundTrip(const std::string& text, const std::string& label) {
    // The independent reader gives the reference from the original text, so a mistake Any makes
    // both in reading and in writing is still noticed.
    const nlohmann::json reference = nlohmann::json::parse(text);
    const Any value = Any::parse(text);
    TextOutput::Settings noWrap;
    noWrap.wrapMode = TextOutput::Settings::NO_WRAP;
    for (const TextOutput::Settings& settings : {TextOutput::Settings(), noWrap}) {
        // Valid JSON must need no coercion, so the strict mode has to succeed as well as the
        // tolerant one.
        for (const bool coerce : {false, true}) {
            std::string json;
            // A failed ASSERT leaves the function at once, which the framework permits only where
            // the return type is void; the remaining modes are then not tried.
            ASSERT_NO_THROW(json = value.unparseJSON(settings, coerce)) << label;
            nlohmann::json back;
            ASSERT_NO_THROW(back = nlohmann::json::parse(json)) << label << " wrote " << json;
            std::string where;
            EXPECT_TRUE(testsupport::sameJsonDocument(reference, back, where)) << label << " differs at " << where;
        }
    }
}

}  // namespace jsontrip

TEST(AnyJson, DocumentsRoundTripThroughJson) {
    const char* documents[] = {
        "[]",
        "{}",
        "[[]]",
        "[{}]",
        "{\"a\":[]}",
        "{\"a\":{}}",
        "[[], {}, [[]], [{}], {\"x\": []}, {\"y\": {}}]",
        "{\"a\": {\"b\": {\"c\": {\"d\": [[[{}]]]}}}}",
        "[{\"e\": [], \"f\": {}, \"g\": [[], {}]}]",
        "null",
        "[null, true, false, 0, -0, 1.5, -2e-7, 12345678, 1e300, \"\"]",
        "{\"null\": null, \"t\": true, \"f\": false, \"n\": -17.25}",
        R"(["\"\\\/\b\f\n\r\t", "\u0000\u001f", "\u00e9\u20ac\ud834\udd1e", "raw é €"])",
        R"({"": 1, "key with space": 2, "true": 3, "nil": 4, "1": 5, "a=b": 6, "}": 7})",
        "[[1, 2], [3, [4, [5, []]]], {\"k\": [true, {\"m\": {}}]}]",
        "\"just a string\"",
        "-0.000001",
    };
    for (const char* text : documents) {
        // The document serves as its own label; the large ones below are identified by name
        // instead.
        jsontrip::expectRoundTrip(text, text);
    }
}

// The three documents of the common JSON yardstick.
TEST(AnyJson, YardstickDocumentsRoundTripThroughJson) {
    const int found = forEachYardstickDocument(
        [](const char* name, const std::string& text) { jsontrip::expectRoundTrip(text, name); });
    if (found == 0) {
        GTEST_SKIP() << "no JSON documents under " << CORVEL_SHARED_DATA_DIR;
    }
}

// Includes

class AnyInclude : public ::testing::Test {
protected:
    // The framework makes a new fixture object for each test, so files written by one are not left
    // for the next.
    testsupport::ScratchFolder folder{"cvb-any-include"};
    void write(const std::string& name, const std::string& text) {
        // Creates sub and similar folders first, so tests may write nested names in any order.
        std::filesystem::create_directories(std::filesystem::path(folder.at(name)).parent_path());
        testsupport::writeFile(folder.at(name), text);
    }
};

TEST_F(AnyInclude, NestedIncludesResolveBesideEachFile) {
    write("main.any", "{ part = #include(\"sub/part.any\"); other = // c\n #include(\"sub/part.any\") }");
    // leaf.any is named without a folder, yet it lies in sub: the name is resolved beside part.any
    // and not beside main.any.
    write("sub/part.any", "Part { leaf = #include(\"leaf.any\") }");
    write("sub/leaf.any", "(1, 2)");
    const Any main = Any::fromFile(folder.at("main.any"));
    EXPECT_EQ(main["part"].name(), "Part");
    EXPECT_EQ(main["part"]["leaf"], Any::parse("(1, 2)"));
    // The source records the whole way in. Position 1(11) is the word include, just after the hash
    // at character 10.
    EXPECT_EQ(main["part"].source().filename,
              folder.at("sub/part.any") + " [included from " + folder.at("main.any") + ":1(11)]");
    EXPECT_EQ(main["part"].sourceDirectory(), folder.at("sub/"));
    EXPECT_EQ(main["other"].comment(), "c");

    // Written back, the pragmas stand in for the contents.
    const std::string text = main.unparse();
    EXPECT_NE(text.find("part = #include(\"sub/part.any\");"), std::string::npos) << text;
    EXPECT_NE(text.find("other = \n    /* c */\n    #include(\"sub/part.any\");"), std::string::npos) << text;
    main.save(folder.at("copy.any"));
    EXPECT_EQ(Any::fromFile(folder.at("copy.any")), main);
    // Names and comments have no place in strict JSON, and this value has both; with coercion the
    // contents of the includes are written without them.
    EXPECT_EQ(thrownText([&] { main.unparseJSON(); }), "Could not coerce to JSON");
    EXPECT_NO_THROW(main.unparseJSON(TextOutput::Settings(), true));
}

TEST_F(AnyInclude, RecursionAndDepthAreRefused) {
    write("a.any", "{ b = #include(\"b.any\") }");
    write("b.any", "{ a = #include(\"./a.any\") }");
    const auto loop = thrown<ParseError>([&] { Any::fromFile(folder.at("a.any")); });
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->message, "Any file includes itself: \"./a.any\"");
    EXPECT_EQ(loop->file, folder.at("b.any"));

    write("self.any", "#include(\"self.any\")");
    EXPECT_TRUE(thrown<ParseError>([&] { Any::fromFile(folder.at("self.any")); }));

    // Files 0 to 69 each include the next, and file 70 holds the number. Starting at chain0 takes
    // 70 includes, above the limit of 64; starting at chain20 takes 50 and succeeds.
    for (int i = 0; i < 70; ++i) {
        write("chain" + std::to_string(i) + ".any", "#include(\"chain" + std::to_string(i + 1) + ".any\")");
    }
    write("chain70.any", "1");
    const auto deep = thrown<ParseError>([&] { Any::fromFile(folder.at("chain0.any")); });
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->message, "Any includes nested more than 64 deep");
    EXPECT_EQ(Any::fromFile(folder.at("chain20.any")).number(), 1);
}

TEST_F(AnyInclude, MissingIncludesAndFiles) {
    write("main.any", "(#include(\"nowhere-to-be-found.any\"))");
    // An include that cannot be found is an error of the whole load, whereas loadIfExists below
    // leaves the value alone when its own file is absent.
    EXPECT_TRUE(thrown<CVB::FileNotFound>([&] { Any::fromFile(folder.at("main.any")); }));

    Any untouched(5);
    untouched.loadIfExists(folder.at("absent.any"));
    EXPECT_EQ(untouched.number(), 5);
    write("present.any", "6");
    untouched.loadIfExists(folder.at("present.any"));
    EXPECT_EQ(untouched.number(), 6);
}

// Numbers do not follow the process locale.
class AnyLocale : public testsupport::CommaLocaleTest {};

TEST_F(AnyLocale, NumbersAreWrittenAndReadInTheCLocale) {
    const std::string out = printedUnderLocale([] {
        std::setlocale(LC_ALL, testsupport::kCommaLocale);
        const Any a = Any::parse("(1.5, -2.25e-3)");
        // The third field is printed by C itself and is the control: its decimal comma proves that
        // the locale was in force while Any wrote points.
        std::printf("%s|%s|%g", a.unparse().c_str(), a.unparseJSON().c_str(), a[1].number());
    });
    // Checked before the comparison, since without the locale there is no meaningful output to
    // compare.
    if (m_skipped) {
        GTEST_SKIP() << "the comma locale could not be built";
    }
    EXPECT_EQ(out, "( 1.5, -0.00225 ) |[ 1.5, -0.00225 ] |-0,00225");
}
