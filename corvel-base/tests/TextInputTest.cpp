#include "CVB/TextInput.h"

#include "CVB/FileNotFound.h"
#include "TestSupport/CommaLocale.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"
#include "TestSupport/FailureHook.h"
#include "TestSupport/FileTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using CVB::TextInput;
using CVB::Token;

namespace {

using Settings = TextInput::Settings;

const char* kindLabel(Token::ExtendedType kind) {
    switch (kind) {
        case Token::DOUBLE_QUOTED_STRING: return "STRING.DQ";
        case Token::SINGLE_QUOTED_STRING: return "STRING.SQ";
        case Token::PLAIN_SYMBOL: return "SYMBOL";
        case Token::REAL_NUMBER: return "REAL";
        case Token::WHOLE_NUMBER: return "WHOLE";
        case Token::BOOLEAN_VALUE: return "BOOLEAN";
        case Token::LINE_COMMENT: return "COMMENT.LINE";
        case Token::BLOCK_COMMENT: return "COMMENT.BLOCK";
        case Token::LINE_BREAK: return "NEWLINE";
        case Token::INPUT_END: return "END";
    }
    return "??";
}

// The family each extended kind belongs to; a token whose type disagrees is described as such.
Token::Type familyOf(Token::ExtendedType kind) {
    switch (kind) {
        case Token::DOUBLE_QUOTED_STRING:
        case Token::SINGLE_QUOTED_STRING: return Token::STRING;
        case Token::PLAIN_SYMBOL: return Token::SYMBOL;
        case Token::REAL_NUMBER:
        case Token::WHOLE_NUMBER: return Token::NUMBER;
        case Token::BOOLEAN_VALUE: return Token::BOOLEAN;
        case Token::LINE_COMMENT:
        case Token::BLOCK_COMMENT: return Token::COMMENT;
        case Token::LINE_BREAK: return Token::NEWLINE;
        case Token::INPUT_END: return Token::END;
    }
    return Token::END;
}

std::string visible(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 32 || byte >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string shortest(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "KIND 'text' =value line:column@offset"; the value only for numbers and booleans.
std::string describe(const Token& token) {
    std::string out = kindLabel(token.extendedType);
    if (token.type != familyOf(token.extendedType)) {
        out += "(type " + std::to_string(token.type) + ")";
    }
    out += " '" + visible(token.text) + "'";
    if (token.type == Token::NUMBER) {
        out += " =" + shortest(token.number());
    } else if (token.type == Token::BOOLEAN) {
        out += token.boolValue ? " =true" : " =false";
    }
    return out + " " + std::to_string(token.line) + ":" + std::to_string(token.character) + "@" +
           std::to_string(token.bytePosition);
}

// Every token up to and including the first END; a tokenizer error ends the list with its text.
std::vector<std::string> scan(const std::string& text, const Settings& settings = Settings()) {
    TextInput input(TextInput::FROM_TEXT, text, settings);
    std::vector<std::string> tokens;
    for (int i = 0; i < 1000; ++i) {
        try {
            const Token token = input.read();
            tokens.push_back(describe(token));
            if (token.type == Token::END) {
                break;
            }
        } catch (const TextInput::TokenException& error) {
            tokens.push_back("error: " + error.message);
            break;
        } catch (const std::string& error) {
            tokens.push_back("error: " + error);
            break;
        }
    }
    return tokens;
}

struct StreamCase {
    std::string input;
    std::vector<std::string> tokens;
};

void expectStreams(const std::vector<StreamCase>& cases, const Settings& settings = Settings()) {
    for (const StreamCase& c : cases) {
        EXPECT_EQ(scan(c.input, settings), c.tokens) << "input: " << visible(c.input);
    }
}

}  // namespace

// Token streams under the default settings

TEST(TextInputStream, SignsJoinNumbersOnlyWhenDirectlyBeforeThem) {
    expectStreams({
        {"x+1", {"SYMBOL 'x' 1:1@0", "WHOLE '1' =1 1:2@1", "END '' 1:4@3"}},
        {"x - 1", {"SYMBOL 'x' 1:1@0", "SYMBOL '-' 1:3@2", "WHOLE '1' =1 1:5@4", "END '' 1:6@5"}},
        {"x-1", {"SYMBOL 'x' 1:1@0", "WHOLE '-1' =-1 1:2@1", "END '' 1:4@3"}},
        {"-.5 +.25", {"REAL '-.5' =-0.5 1:1@0", "REAL '.25' =0.25 1:5@4", "END '' 1:9@8"}},
        {"--1 -=2 ->3", {"SYMBOL '--' 1:1@0", "WHOLE '1' =1 1:3@2", "SYMBOL '-=' 1:5@4", "WHOLE '2' =2 1:7@6",
                         "SYMBOL '->' 1:9@8", "WHOLE '3' =3 1:11@10", "END '' 1:12@11"}},
        {"++ += + -", {"SYMBOL '++' 1:1@0", "SYMBOL '+=' 1:4@3", "SYMBOL '+' 1:7@6", "SYMBOL '-' 1:9@8",
                       "END '' 1:10@9"}},
    });
}

TEST(TextInputStream, NumberForms) {
    expectStreams({
        {"1.5f 2f", {"REAL '1.5f' =1.5 1:1@0", "WHOLE '2' =2 1:6@5", "SYMBOL 'f' 1:7@6", "END '' 1:8@7"}},
        {"0x1F 0X1F", {"WHOLE '0x1F' =31 1:1@0", "WHOLE '0' =0 1:6@5", "SYMBOL 'X1F' 1:7@6", "END '' 1:10@9"}},
        {"0x 0xg", {"WHOLE '0x' =0 1:1@0", "WHOLE '0x' =0 1:4@3", "SYMBOL 'g' 1:6@5", "END '' 1:7@6"}},
        {"0xFFFFFFFFF", {"WHOLE '0xFFFFFFFFF' =4294967295 1:1@0", "END '' 1:12@11"}},
        {"-0x10", {"WHOLE '-0x10' =-16 1:1@0", "END '' 1:6@5"}},
        {"1e3 2.5E-2 7e+1f 3.", {"REAL '1e3' =1000 1:1@0", "REAL '2.5E-2' =0.025 1:5@4", "REAL '7e+1f' =70 1:12@11",
                                 "REAL '3.' =3 1:18@17", "END '' 1:20@19"}},
        {"1.2.3", {"REAL '1.2' =1.2 1:1@0", "REAL '.3' =0.3 1:4@3", "END '' 1:6@5"}},
        {"1e999 -1e999 1e-999", {"REAL '1e999' =inf 1:1@0", "REAL '-1e999' =-inf 1:7@6", "REAL '1e-999' =0 1:14@13",
                                 "END '' 1:20@19"}},
        {"007", {"WHOLE '007' =7 1:1@0", "END '' 1:4@3"}},
    });
}

TEST(TextInputStream, FloatSpecials) {
    expectStreams({
        {"1.#INF00,", {"REAL '1.#INF00' =inf 1:1@0", "SYMBOL ',' 1:9@8", "END '' 1:10@9"}},
        {"-1.#IND00", {"REAL '-1.#IND00' =nan 1:1@0", "END '' 1:10@9"}},
        {"1.#QNAN -1.#QNAN", {"REAL 'nan' =nan 1:1@0", "REAL 'nan' =nan 1:9@8", "END '' 1:17@16"}},
        {"1.#INF0000 -1.#INF 1.#IND", {"REAL '1.#INF0000' =inf 1:1@0", "REAL '-1.#INF' =-inf 1:12@11",
                                       "REAL '1.#IND' =nan 1:20@19", "END '' 1:26@25"}},
        {"1.#INF000000", {"REAL '1.#INF0000' =inf 1:1@0", "WHOLE '00' =0 1:11@10", "END '' 1:13@12"}},
        {"inf nan -inf +inf", {"REAL 'inf' =inf 1:1@0", "REAL 'nan' =nan 1:5@4", "REAL '-inf' =-inf 1:9@8",
                               "REAL '+inf' =inf 1:14@13", "END '' 1:18@17"}},
        // Only the exact words: a longer identifier is a symbol, a digit may follow a signed form.
        {"infinity -inf_ -inf9 NAN", {"SYMBOL 'infinity' 1:1@0", "SYMBOL '-' 1:10@9", "SYMBOL 'inf_' 1:11@10",
                                      "REAL '-inf' =-inf 1:16@15", "WHOLE '9' =9 1:20@19", "SYMBOL 'NAN' 1:22@21",
                                      "END '' 1:25@24"}},
    });
}

TEST(TextInputStream, MalformedFloatSpecialsRaiseAtTheCurrentColumn) {
    struct Case {
        std::string input;
        std::string message;
        int character;
        std::string next;
    };
    const std::vector<Case> cases = {
        {"1.#X", "\"1.#X\"(1) : Incorrect floating-point special (inf) format.", 4, "SYMBOL 'X' 1:4@3"},
        {"1.#IX", "\"1.#IX\"(1) : Incorrect floating-point special (inf) format.", 5, "SYMBOL 'X' 1:5@4"},
        {"1.#INX", "\"1.#INX\"(1) : Incorrect floating-point special (inf) format.", 6, "SYMBOL 'X' 1:6@5"},
        {"1.#QX", "\"1.#QX\"(1) : Incorrect floating-point special (nan) format.", 5, "SYMBOL 'X' 1:5@4"},
        {"1.#INF0", "\"1.#INF0\"(1) : Incorrect floating-point special (inf or nan) format.", 7,
         "WHOLE '0' =0 1:7@6"},
        {"1.#", "\"1.#\"(1) : Incorrect floating-point special (inf) format.", 4, "END '' 1:4@3"},
        {"1.#inf", "\"1.#inf\"(1) : Incorrect floating-point special (inf) format.", 4, "REAL 'inf' =inf 1:4@3"},
    };
    for (const Case& c : cases) {
        TextInput input(TextInput::FROM_TEXT, c.input);
        const auto error = testsupport::thrown<TextInput::BadMSVCSpecial>([&] { input.read(); }).value();
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.file, "\"" + c.input + "\"");
        EXPECT_EQ(error.inputName, error.file);
        EXPECT_EQ(error.line, 1);
        EXPECT_EQ(error.character, c.character) << c.input;
        EXPECT_EQ(error.offset, -1);
        // The malformed token is lost; reading goes on after what it consumed.
        EXPECT_EQ(describe(input.read()), c.next) << c.input;
    }
}

TEST(TextInputStream, Symbols) {
    expectStreams({
        {"()[]{},;#$%?@", {"SYMBOL '(' 1:1@0", "SYMBOL ')' 1:2@1", "SYMBOL '[' 1:3@2", "SYMBOL ']' 1:4@3",
                           "SYMBOL '{' 1:5@4", "SYMBOL '}' 1:6@5", "SYMBOL ',' 1:7@6", "SYMBOL ';' 1:8@7",
                           "SYMBOL '#' 1:9@8", "SYMBOL '$' 1:10@9", "SYMBOL '%' 1:11@10", "SYMBOL '?' 1:12@11",
                           "SYMBOL '@' 1:13@12", "END '' 1:14@13"}},
        {"! != * *= / /= ^ ^= ~ ~= !!", {"SYMBOL '!' 1:1@0", "SYMBOL '!=' 1:3@2", "SYMBOL '*' 1:6@5",
                                         "SYMBOL '*=' 1:8@7", "SYMBOL '/' 1:11@10", "SYMBOL '/=' 1:13@12",
                                         "SYMBOL '^' 1:16@15", "SYMBOL '^=' 1:18@17", "SYMBOL '~' 1:21@20",
                                         "SYMBOL '~=' 1:23@22", "SYMBOL '!' 1:26@25", "SYMBOL '!' 1:27@26",
                                         "END '' 1:28@27"}},
        {"&&& <<= >> |= |", {"SYMBOL '&&' 1:1@0", "SYMBOL '&' 1:3@2", "SYMBOL '<<' 1:5@4", "SYMBOL '=' 1:7@6",
                             "SYMBOL '>>' 1:9@8", "SYMBOL '|=' 1:12@11", "SYMBOL '|' 1:15@14", "END '' 1:16@15"}},
        {"=== :::", {"SYMBOL '==' 1:1@0", "SYMBOL '=' 1:3@2", "SYMBOL '::' 1:5@4", "SYMBOL ':' 1:7@6",
                     "END '' 1:8@7"}},
        {"a.b .... ..", {"SYMBOL 'a' 1:1@0", "SYMBOL '.' 1:2@1", "SYMBOL 'b' 1:3@2", "SYMBOL '...' 1:5@4",
                         "SYMBOL '.' 1:8@7", "SYMBOL '..' 1:10@9", "END '' 1:12@11"}},
        // Without proof operators these split up.
        {"=> := <- |- <::", {"SYMBOL '=' 1:1@0", "SYMBOL '>' 1:2@1", "SYMBOL ':' 1:4@3", "SYMBOL '=' 1:5@4",
                             "SYMBOL '<' 1:7@6", "SYMBOL '-' 1:8@7", "SYMBOL '|' 1:10@9", "SYMBOL '-' 1:11@10",
                             "SYMBOL '<' 1:13@12", "SYMBOL '::' 1:14@13", "END '' 1:16@15"}},
        {"_a1 b_2c \\ \\x", {"SYMBOL '_a1' 1:1@0", "SYMBOL 'b_2c' 1:5@4", "SYMBOL '\\' 1:10@9",
                             "SYMBOL '\\' 1:12@11", "SYMBOL 'x' 1:13@12", "END '' 1:14@13"}},
    });
}

TEST(TextInputStream, ProofOperators) {
    Settings settings;
    settings.proofOperators = true;
    expectStreams({{"=> := :> ::= ::> <- |- <: <:: :: <= ||",
                    {"SYMBOL '=>' 1:1@0", "SYMBOL ':=' 1:4@3", "SYMBOL ':>' 1:7@6", "SYMBOL '::=' 1:10@9",
                     "SYMBOL '::>' 1:14@13", "SYMBOL '<-' 1:18@17", "SYMBOL '|-' 1:21@20", "SYMBOL '<:' 1:24@23",
                     "SYMBOL '<::' 1:27@26", "SYMBOL '::' 1:31@30", "SYMBOL '<=' 1:34@33",
                     "SYMBOL '||' 1:37@36", "END '' 1:39@38"}}},
                  settings);
}

TEST(TextInputStream, BooleanWords) {
    expectStreams({{"true false TRUE", {"BOOLEAN 'true' =true 1:1@0", "BOOLEAN 'false' =false 1:6@5",
                                        "SYMBOL 'TRUE' 1:12@11", "END '' 1:16@15"}}});

    Settings anyCase;
    anyCase.caseSensitiveSymbols = false;
    expectStreams({{"TRUE False nan 1.#inf -1.#Ind", {"BOOLEAN 'TRUE' =true 1:1@0", "BOOLEAN 'False' =false 1:6@5",
                                                      "REAL 'nan' =nan 1:12@11", "REAL '1.#INf' =inf 1:16@15",
                                                      "REAL '-1.#INd' =nan 1:23@22", "END '' 1:30@29"}}},
                  anyCase);

    Settings words;
    words.trueWords.clear();
    words.trueWords.insert("yes");
    words.trueWords.insert("on");
    words.falseWords.clear();
    words.falseWords.insert("no");
    expectStreams({{"yes on no true", {"BOOLEAN 'yes' =true 1:1@0", "BOOLEAN 'on' =true 1:5@4",
                                       "BOOLEAN 'no' =false 1:8@7", "SYMBOL 'true' 1:11@10", "END '' 1:15@14"}}},
                  words);
    words.caseSensitiveSymbols = false;
    expectStreams({{"YES No", {"BOOLEAN 'YES' =true 1:1@0", "BOOLEAN 'No' =false 1:5@4", "END '' 1:7@6"}}}, words);

    Settings none;
    none.trueWords.clear();
    none.falseWords.clear();
    expectStreams({{"true false", {"SYMBOL 'true' 1:1@0", "SYMBOL 'false' 1:6@5", "END '' 1:11@10"}}}, none);
}

TEST(TextInputStream, Strings) {
    expectStreams({
        {"\"a b\" 'c'", {"STRING.DQ 'a b' 1:1@0", "STRING.SQ 'c' 1:7@6", "END '' 1:10@9"}},
        {R"("q\"q" '\'' "\n\r\t\\\0\q\'" "x\
y")",
         {"STRING.DQ 'q\"q' 1:1@0", "STRING.SQ ''' 1:8@7", "STRING.DQ '\\n\\r\\t\\\\x00'' 1:13@12",
          "STRING.DQ 'xy' 1:30@29", "END '' 2:3@35"}},
        {"\"it's\" 'say \"hi\"'", {"STRING.DQ 'it's' 1:1@0", "STRING.SQ 'say \"hi\"' 1:8@7", "END '' 1:18@17"}},
        // Line breaks inside strings count; "\r\n" arrives as one line feed, a lone "\r" as itself.
        {"\"a\r\nb\rc\nd\" x", {"STRING.DQ 'a\\nb\\rc\\nd' 1:1@0", "SYMBOL 'x' 4:4@11", "END '' 4:5@12"}},
        {"\"open", {"STRING.DQ 'open' 1:1@0", "END '' 1:6@5"}},
        {"\"ends in \\", {"STRING.DQ 'ends in ' 1:1@0", "END '' 1:11@10"}},
        {"\"\\\r\nx\"", {"STRING.DQ 'x' 1:1@0", "END '' 2:3@6"}},
        {"\"\xC3\xA9\xFF\"", {"STRING.DQ '\\xC3\\xA9\\xFF' 1:1@0", "END '' 1:6@5"}},
        {std::string("\"a\0b\"", 5), {"STRING.DQ 'a\\x00b' 1:1@0", "END '' 1:6@5"}},
    });

    Settings raw;
    raw.escapesInStrings = false;
    expectStreams({{R"("a\" "\n")", {"STRING.DQ 'a\\' 1:1@0", "STRING.DQ '\\n' 1:6@5", "END '' 1:10@9"}}},
                  raw);

    Settings noSingle;
    noSingle.singleQuoteStrings = false;
    expectStreams({{"'a' \"\\'\"", {"SYMBOL ''' 1:1@0", "SYMBOL 'a' 1:2@1", "SYMBOL ''' 1:3@2",
                                    "STRING.DQ ''' 1:5@4", "END '' 1:9@8"}}},
                  noSingle);

    Settings backtick;
    backtick.singleQuoteChar = '`';
    expectStreams({{"`a'b\\`` '", {"STRING.SQ 'a'b`' 1:1@0", "error: Unrecognized token type beginning with "
                                                             "character ''' (ASCII 39)"}}},
                  backtick);
}

TEST(TextInputStream, JsonEscapes) {
    const std::string text = R"("\/\b\f|\u00e9\u20AC\ud83d\ude00|\ud800x\udc00|\u12" "\u0000")";
    // Without the setting a backslash drops the character after it.
    expectStreams({{text, {"STRING.DQ '|00e920ACd83dde00|d800xdc00|12' 1:1@0",
                           "STRING.DQ '0000' 1:54@53", "END '' 1:62@61"}}});

    Settings json;
    json.jsonEscapes = true;
    // Lone halves of a surrogate pair give U+FFFD; a short escape is dropped as before.
    expectStreams({{text, {"STRING.DQ '/\\x08\\x0C|\\xC3\\xA9\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80|"
                           "\\xEF\\xBF\\xBDx\\xEF\\xBF\\xBD|12' 1:1@0",
                           "STRING.DQ '\\x00' 1:54@53", "END '' 1:62@61"}}},
                  json);
}

TEST(TextInputStream, Comments) {
    expectStreams({
        {"a // c\nb /* d\n e */ c", {"SYMBOL 'a' 1:1@0", "SYMBOL 'b' 2:1@7", "SYMBOL 'c' 3:7@20", "END '' 3:8@21"}},
        {"/* x", {"END '' 1:5@4"}},
        {"/**/1//", {"WHOLE '1' =1 1:5@4", "END '' 1:8@7"}},
        {"# not a comment", {"SYMBOL '#' 1:1@0", "SYMBOL 'not' 1:3@2", "SYMBOL 'a' 1:7@6",
                             "SYMBOL 'comment' 1:9@8", "END '' 1:16@15"}},
    });

    Settings tokens;
    tokens.commentTokens = true;
    expectStreams({{"a // c\r\nb/* d\r\n e */c/* open", {"SYMBOL 'a' 1:1@0", "COMMENT.LINE ' c' 1:3@2",
                                                           "SYMBOL 'b' 2:1@8", "COMMENT.BLOCK ' d\\n e ' 2:2@9",
                                                           "SYMBOL 'c' 3:6@20", "COMMENT.BLOCK ' open' 3:7@21",
                                                           "END '' 3:14@28"}}},
                  tokens);

    Settings off;
    off.lineComments = false;
    off.blockComments = false;
    expectStreams({{"//x /*", {"SYMBOL '/' 1:1@0", "SYMBOL '/' 1:2@1", "SYMBOL 'x' 1:3@2", "SYMBOL '/' 1:5@4",
                               "SYMBOL '*' 1:6@5", "END '' 1:7@6"}}},
                  off);

    Settings hash = tokens;
    hash.lineCommentChar = '#';
    hash.lineCommentChar2 = ';';
    expectStreams({{"a # b\n; c\n\\# \\; \"\\#\\;\"", {"SYMBOL 'a' 1:1@0", "COMMENT.LINE ' b' 1:3@2",
                                                    "COMMENT.LINE ' c' 2:1@6", "SYMBOL '#' 3:1@10",
                                                    "SYMBOL ';' 3:4@13", "STRING.DQ '#;' 3:7@16",
                                                    "END '' 3:13@22"}}},
                  hash);

    // The second comment character alone starts nothing; escaped, it still stands for itself.
    Settings second;
    second.lineCommentChar2 = ';';
    expectStreams({{"; \\;", {"SYMBOL ';' 1:1@0", "SYMBOL ';' 1:3@2", "END '' 1:5@4"}}}, second);
}

TEST(TextInputStream, LineBreaks) {
    expectStreams({{"a\r\nb\rc\nd\n\n", {"SYMBOL 'a' 1:1@0", "SYMBOL 'b' 2:1@3", "SYMBOL 'c' 3:1@5",
                                          "SYMBOL 'd' 4:1@7", "END '' 6:1@10"}}});

    Settings tokens;
    tokens.newlineTokens = true;
    expectStreams({{"a\r\nb\rc\n\n d", {"SYMBOL 'a' 1:1@0", "NEWLINE '\\r\\n' 1:2@1", "SYMBOL 'b' 2:1@3",
                                         "NEWLINE '\\r' 2:2@4", "SYMBOL 'c' 3:1@5", "NEWLINE '\\n' 3:2@6",
                                         "NEWLINE '\\n' 4:1@7", "SYMBOL 'd' 5:2@9", "END '' 5:3@10"}},
                   {"// c\n", {"NEWLINE '\\n' 1:5@4", "END '' 2:1@5"}}},
                  tokens);

    Settings offset;
    offset.firstLineOffset = 10;
    expectStreams({{"a\nb", {"SYMBOL 'a' 11:1@0", "SYMBOL 'b' 12:1@2", "END '' 12:2@3"}}}, offset);
}

TEST(TextInputStream, SignedLiteralsOff) {
    Settings settings;
    settings.signedNumberLiterals = false;
    expectStreams({{"x-1 +2 -inf -.5", {"SYMBOL 'x' 1:1@0", "SYMBOL '-' 1:2@1", "WHOLE '1' =1 1:3@2",
                                        "SYMBOL '+' 1:5@4", "WHOLE '2' =2 1:6@5", "SYMBOL '-' 1:8@7",
                                        "REAL 'inf' =inf 1:9@8", "SYMBOL '-' 1:13@12", "REAL '.5' =0.5 1:14@13",
                                        "END '' 1:16@15"}}},
                  settings);
}

TEST(TextInputStream, SpecialFormsOff) {
    Settings settings;
    settings.msvcFloatForms = false;
    settings.plainFloatSpecials = false;
    expectStreams({{"1.#INF inf -inf", {"REAL '1.' =1 1:1@0", "SYMBOL '#' 1:3@2", "SYMBOL 'INF' 1:4@3",
                                        "SYMBOL 'inf' 1:8@7", "SYMBOL '-' 1:12@11", "SYMBOL 'inf' 1:13@12",
                                        "END '' 1:16@15"}}},
                  settings);
}

TEST(TextInputStream, BytesOutsideAscii) {
    expectStreams({
        {"\xC3\xA9x", {"SYMBOL '\\xC3' 1:1@0", "SYMBOL '\\xA9' 1:2@1", "SYMBOL 'x' 1:3@2", "END '' 1:4@3"}},
        {"\x01", {"error: Unrecognized token type beginning with character '\x01' (ASCII 1)"}},
        {"`", {"error: Unrecognized token type beginning with character '`' (ASCII 96)"}},
        {"\xFF", {"error: Unrecognized token type beginning with character '\xFF' (ASCII 255)"}},
        {std::string("a\0b", 3), {"SYMBOL 'a' 1:1@0", "END '' 1:2@1"}},
    });
}

// A 0xFF byte is an ordinary byte: it does not end the input, and the error consumes it.
TEST(TextInputStream, ByteFFIsNotTheEnd) {
    TextInput input(TextInput::FROM_TEXT, "a \xFF b // \xFF\n\"\xFF\" c");
    EXPECT_EQ(input.readSymbol(), "a");
    EXPECT_THROW(input.read(), std::string);
    EXPECT_EQ(input.readSymbol(), "b");
    EXPECT_EQ(input.readString(), "\xFF");
    EXPECT_EQ(input.readSymbol(), "c");
    EXPECT_FALSE(input.hasMore());

    TextInput raw(TextInput::FROM_TEXT, "\xFF\r\n");
    EXPECT_EQ(raw.peekInputChar(0), 255);
    EXPECT_EQ(raw.eatInputChar(), 255);
    EXPECT_EQ(raw.eatInputChar(), '\n');
    EXPECT_EQ(raw.eatInputChar(), -1);
    EXPECT_EQ(raw.peekInputChar(0), -1);
}

TEST(TextInputStream, ZeroByteEndsTheInputForGood) {
    TextInput input(TextInput::FROM_TEXT, std::string("a\0b", 3));
    EXPECT_EQ(input.readSymbol(), "a");
    for (int i = 0; i < 3; ++i) {
        const Token end = input.read();
        EXPECT_EQ(end.type, Token::END);
        EXPECT_EQ(end.bytePosition, 1);
    }
    EXPECT_FALSE(input.hasMore());
    EXPECT_EQ(input.peekInputChar(0), 0);
}

// Queue, typed reads and their errors

TEST(TextInputQueue, PeekPushAndReadOrder) {
    TextInput input(TextInput::FROM_TEXT, "a\n  b c");
    EXPECT_EQ(input.peekLineNumber(), 1);
    EXPECT_EQ(input.peek().text, "a");
    EXPECT_EQ(input.read().text, "a");
    EXPECT_EQ(input.peekLineNumber(), 2);
    EXPECT_EQ(input.peekCharacterNumber(), 3);
    const Token b = input.read();
    const Token c = input.read();
    input.push(c);
    input.push(b);
    EXPECT_EQ(input.read().text, "b");
    EXPECT_EQ(input.peek().text, "c");
    EXPECT_TRUE(input.hasMore());
    EXPECT_EQ(input.read().text, "c");
    EXPECT_FALSE(input.hasMore());
    EXPECT_EQ(input.read().type, Token::END);
    EXPECT_EQ(input.read().type, Token::END);
}

TEST(TextInputQueue, ReadSignificantSkipsCommentsAndLineBreaks) {
    Settings settings;
    settings.commentTokens = true;
    settings.newlineTokens = true;
    TextInput input(TextInput::FROM_TEXT, "// x\n/* y */\n\nz", settings);
    EXPECT_EQ(describe(input.readSignificant()), "SYMBOL 'z' 4:1@14");
}

TEST(TextInputQueue, MismatchesNameBothSidesAndPushTheTokenBack) {
    struct Case {
        std::string input;
        std::function<void(TextInput&)> read;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"\n ]", [](TextInput& in) { in.readSymbol("}"); },
         "\"\\n ]\"(2) : Expected symbol '}', found symbol ']'."},
        {"\n 5", [](TextInput& in) { in.readBoolean(); },
         "\"\\n 5\"(2) : Expected token of type ?, found type Token::NUMBER."},
        {"\n x", [](TextInput& in) { in.readNumber(); },
         "\"\\n x\"(2) : Expected token of type Token::NUMBER, found type Token::SYMBOL."},
        {"\n 1.5", [](TextInput& in) { in.readInteger(); },
         "\"\\n 1.5\"(2) : Expected token of type Token::NUMBER, found type Token::NUMBER."},
        {"\n 'a'", [](TextInput& in) { in.readString("b"); },
         "\"\\n 'a'\"(2) : Expected string 'b', found string 'a'."},
        {"\n x", [](TextInput& in) { in.readString(); },
         "\"\\n x\"(2) : Expected token of type Token::STRING, found type Token::SYMBOL."},
        {"\n 'a'", [](TextInput& in) { in.readSymbol(); },
         "\"\\n 'a'\"(2) : Expected token of type Token::SYMBOL, found type Token::STRING."},
        {"\n 1", [](TextInput& in) { in.readComment(); },
         "\"\\n 1\"(2) : Expected token of type ?, found type Token::NUMBER."},
        {"\n x", [](TextInput& in) { in.readNewline(); },
         "\"\\n x\"(2) : Expected token of type Token::NEWLINE, found type Token::SYMBOL."},
        {"\n ", [](TextInput& in) { in.readSymbol(); },
         "\"\\n \"(2) : Expected token of type Token::SYMBOL, found type Token::END."},
    };
    for (const Case& c : cases) {
        TextInput input(TextInput::FROM_TEXT, c.input);
        const Token before = input.peek();
        const auto error = testsupport::thrown<TextInput::TokenException>([&] { c.read(input); }).value();
        EXPECT_EQ(visible(error.message), visible(c.message));
        EXPECT_EQ(error.file, "\"" + c.input + "\"");
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.character, 2);
        EXPECT_EQ(error.offset, -1);
        EXPECT_EQ(describe(input.read()), describe(before)) << "the token is read again";
    }
}

TEST(TextInputQueue, MismatchErrorsKeepWhatWasExpected) {
    Settings settings;
    settings.commentTokens = true;
    settings.newlineTokens = true;
    TextInput input(TextInput::FROM_TEXT, "/*c*/\r\n]", settings);
    const auto wrongComment = testsupport::thrown<TextInput::WrongString>([&] { input.readComment("d"); }).value();
    EXPECT_EQ(wrongComment.expectedText, "d");
    EXPECT_EQ(wrongComment.actualText, "c");
    EXPECT_EQ(input.readComment(), "c");
    const auto wrongNewline = testsupport::thrown<TextInput::WrongString>([&] { input.readNewline("\n"); }).value();
    EXPECT_EQ(wrongNewline.actualText, "\r\n");
    input.readNewline("\r\n");
    const auto wrongSymbol = testsupport::thrown<TextInput::WrongSymbol>([&] { input.readSymbol("}"); }).value();
    EXPECT_EQ(wrongSymbol.expectedText, "}");
    EXPECT_EQ(wrongSymbol.actualText, "]");
    const auto wrongType = testsupport::thrown<TextInput::WrongTokenType>([&] { input.readBoolean(); }).value();
    EXPECT_EQ(wrongType.expectedType, Token::BOOLEAN);
    EXPECT_EQ(wrongType.actualType, Token::SYMBOL);
    input.readSymbol("]");
}

TEST(TextInputQueue, TypedReadsReturnTheirValues) {
    Settings settings;
    settings.commentTokens = true;
    settings.newlineTokens = true;
    TextInput input(TextInput::FROM_TEXT, "sym 'str' true -2.5 -0x7 //c\n", settings);
    EXPECT_EQ(input.readSymbolToken().text, "sym");
    EXPECT_EQ(input.readStringToken().extendedType, Token::SINGLE_QUOTED_STRING);
    EXPECT_TRUE(input.readBoolean());
    EXPECT_EQ(input.readNumber(), -2.5);
    EXPECT_EQ(input.readInteger(), -7);
    EXPECT_EQ(input.readCommentToken().text, "c");
    EXPECT_EQ(input.readNewlineToken().text, "\n");
}

TEST(TextInputQueue, SignedReadsWithoutSignedLiterals) {
    Settings settings;
    settings.signedNumberLiterals = false;
    TextInput input(TextInput::FROM_TEXT, "-5 +2.5 -0x10 -inf - 5", settings);
    EXPECT_EQ(input.readInteger(), -5);
    EXPECT_EQ(input.readNumber(), 2.5);
    EXPECT_EQ(input.readInteger(), -16);
    EXPECT_EQ(input.readNumber(), -std::numeric_limits<double>::infinity());
    // A gap between sign and number: both tokens go back, the sign first.
    const auto error = testsupport::thrown<TextInput::WrongTokenType>([&] { input.readNumber(); }).value();
    EXPECT_EQ(error.expectedType, Token::NUMBER);
    EXPECT_EQ(error.actualType, Token::SYMBOL);
    EXPECT_EQ(error.character, 20);
    EXPECT_EQ(input.read().text, "-");
    EXPECT_EQ(input.readInteger(), 5);

    // A number on the next line is not directly after the sign, even one column further right.
    TextInput below(TextInput::FROM_TEXT, "-\n 5", settings);
    EXPECT_THROW(below.readNumber(), TextInput::WrongTokenType);

    TextInput real(TextInput::FROM_TEXT, "-1.5", settings);
    EXPECT_THROW(real.readInteger(), TextInput::WrongTokenType);
    EXPECT_EQ(real.read().text, "-");
    EXPECT_EQ(real.read().text, "1.5");
}

TEST(TextInputQueue, IntegersOutsideTheIntRange) {
    struct Case {
        std::string text;
        int value;
    };
    for (const Case& c : std::vector<Case>{{"2147483647", 2147483647},
                                           {"-2147483648", INT32_MIN},
                                           {"0xFFFFFFFF", -1},
                                           {"0x80000000", INT32_MIN},
                                           {"0x7FFFFFFF", 2147483647}}) {
        TextInput input(TextInput::FROM_TEXT, c.text);
        EXPECT_EQ(input.readInteger(), c.value) << c.text;
    }
    for (const std::string text : {"2147483648", "-2147483649", "99999999999999999999", "-0xFFFFFFFF"}) {
        Settings named;
        named.sourceName = "n";
        TextInput input(TextInput::FROM_TEXT, "\n " + text, named);
        const auto error = testsupport::thrown<TextInput::TokenException>([&] { input.readInteger(); }).value();
        EXPECT_EQ(error.message, "n(2) : Number " + text + " is out of range for an int.");
        EXPECT_EQ(error.line, 2);
        EXPECT_EQ(error.character, 2);
    }
}

// Raw character access

TEST(TextInputRaw, EatAndPeekCountLineBreaksOnce) {
    TextInput input(TextInput::FROM_TEXT, "a\r\nb\rc\nd");
    EXPECT_EQ(input.peekInputChar(1), '\r');
    EXPECT_EQ(input.peekInputChar(7), 'd');
    EXPECT_EQ(input.peekInputChar(8), -1);
    EXPECT_EQ(input.peekInputChar(-1), -1);
    std::string eaten;
    for (int c = input.eatInputChar(); c != -1; c = input.eatInputChar()) {
        eaten += static_cast<char>(c);
    }
    EXPECT_EQ(visible(eaten), "a\\nb\\rc\\nd");
    EXPECT_EQ(describe(input.read()), "END '' 4:2@8");
}

TEST(TextInputRaw, ReadUntilDelimiter) {
    TextInput input(TextInput::FROM_TEXT, "key = some value; next\r\nlast");
    EXPECT_EQ(input.readSymbol(), "key");
    input.readSymbol("=");
    // The peeked "some" is given back to the raw read.
    EXPECT_EQ(input.peek().text, "some");
    EXPECT_EQ(input.readUntilDelimiterAsString(';'), "some value");
    input.readSymbol(";");
    EXPECT_EQ(input.readUntilNewlineAsString(), " next");
    EXPECT_EQ(describe(input.read()), "SYMBOL 'last' 2:1@24");
}

TEST(TextInputRaw, ReadUntilDelimiterRewindsToTheEarliestPendingToken) {
    TextInput input(TextInput::FROM_TEXT, "a b c|d");
    const Token a = input.read();
    const Token b = input.read();
    const Token c = input.read();
    // Pushed in an order that puts the earliest token in the middle of the queue.
    input.push(b);
    input.push(a);
    input.push(c);
    EXPECT_EQ(input.readUntilDelimiterAsString('|'), "a b c");
    EXPECT_EQ(describe(input.read()), "SYMBOL '|' 1:6@5");
    EXPECT_EQ(describe(input.read()), "SYMBOL 'd' 1:7@6");

    // A made-up token with a position beyond what was read does not skip input.
    TextInput made(TextInput::FROM_TEXT, "x y");
    made.push(Token(Token::SYMBOL, Token::PLAIN_SYMBOL, "z", 1, 50, 49));
    EXPECT_EQ(made.readUntilDelimiterAsString(' '), "x");

    // Nor does a made-up column make the counting overflow: no column lies beyond its offset + 1.
    TextInput odd(TextInput::FROM_TEXT, "ab cd");
    odd.read();
    odd.read();
    odd.push(Token(Token::SYMBOL, Token::PLAIN_SYMBOL, "q", 1, INT32_MAX, 3));
    EXPECT_EQ(odd.readUntilDelimiterAsString(' '), "cd");
    EXPECT_EQ(describe(odd.read()), "END '' 1:6@5");
}

TEST(TextInputRaw, ReadUntilDelimiterCountsTheLinesItPasses) {
    TextInput input(TextInput::FROM_TEXT, "one\r\ntwo\rthree\n;x");
    EXPECT_EQ(input.readUntilDelimiterAsString(';'), "one\r\ntwo\rthree\n");
    input.readSymbol(";");
    EXPECT_EQ(describe(input.read()), "SYMBOL 'x' 4:2@16");

    TextInput split(TextInput::FROM_TEXT, "a\r\nb");
    EXPECT_EQ(split.readUntilDelimiterAsString('\n'), "a\r");
    EXPECT_EQ(describe(split.read()), "SYMBOL 'b' 2:1@3");
}

// Number and word conversions

TEST(TextInputParse, ParseNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double value;
    };
    const std::vector<Case> cases = {
        {"1.#INF", inf},          {"1.#INF00", inf},      {"1.#INF0000", inf},     {"+1.#INF", inf},
        {"-1.#INF", -inf},        {"-1.#INF0000", -inf},  {"1.#inf00", inf},       {"inf", inf},
        {"+inf", inf},            {"-inf", -inf},         {"INF", inf},            {"0x1F", 31},
        {"0xffffffff", 4294967295.0}, {"0x100000001", 1}, {"0x", 0},               {"-0x1A", -26},
        {"1e400", inf},           {"-1e400", -inf},       {"1e-400", 0},           {"4.9e-324", 4.9e-324},
        {"+5", 5},                {" 7", 7},              {"1.5f", 1.5},           {".5", 0.5},
        {"-.5", -0.5},            {"0.1", 0.1},           {"1.7976931348623157e308", 1.7976931348623157e308},
        {"abc", 0},               {"", 0},                {"-", 0},                {"12abc", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextInput::parseNumber(c.text), c.value) << c.text;
    }
    for (const std::string text : {"nan", "-1.#IND00", "-1.#IND", "1.#IND00", "1.#QNAN", "-1.#QNAN", "NaN"}) {
        EXPECT_TRUE(std::isnan(TextInput::parseNumber(text))) << text;
    }
    EXPECT_TRUE(std::signbit(TextInput::parseNumber("-0")));
}

TEST(TextInputParse, ParseBooleanAndLetters) {
    EXPECT_TRUE(TextInput::parseBoolean("true"));
    EXPECT_TRUE(TextInput::parseBoolean("TRUE"));
    EXPECT_TRUE(TextInput::parseBoolean("tRuE"));
    EXPECT_FALSE(TextInput::parseBoolean("yes"));
    EXPECT_FALSE(TextInput::parseBoolean("true "));
    EXPECT_FALSE(TextInput::parseBoolean(""));

    for (int c = 0; c < 256; ++c) {
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        EXPECT_EQ(CVB::isLetter(static_cast<char>(c)), ascii) << c;
    }
}

TEST(TextInputParse, TokenNumberAndTypeNames) {
    EXPECT_EQ(Token(Token::NUMBER, Token::WHOLE_NUMBER, "0x10", 1, 1, 0).number(), 16);
    EXPECT_EQ(Token(Token::SYMBOL, Token::PLAIN_SYMBOL, "12", 1, 1, 0).number(), 0);
    EXPECT_EQ(Token(Token::STRING, Token::DOUBLE_QUOTED_STRING, "12", 1, 1, 0).number(), 0);

    const std::vector<std::string> names = {"Token::STRING", "?", "Token::SYMBOL", "Token::NUMBER", "?",
                                            "?", "?", "?", "Token::NEWLINE", "Token::END", "?"};
    for (int type = 0; type <= 10; ++type) {
        EXPECT_EQ(Token::typeName(type), names[static_cast<std::size_t>(type)]) << type;
    }
    EXPECT_STREQ(Token::typeName(-1), "?");

    const Token fresh;
    EXPECT_EQ(describe(fresh), "END '' 0:0@0");
    EXPECT_FALSE(fresh.boolValue);
}

// Numbers read the same under a locale whose decimal separator is a comma.
class TextInputUnderCommaLocale : public testsupport::CommaLocaleTest {};

TEST_F(TextInputUnderCommaLocale, NumbersIgnoreTheProcessLocale) {
    const std::string printed = printedUnderLocale([] {
        std::setlocale(LC_ALL, testsupport::kCommaLocale);
        std::vector<double> values;
        TextInput input(TextInput::FROM_TEXT, "1.5 -2.25e1 0.1 1.5f 1e400 -0x1A +3.5");
        while (input.hasMore()) {
            values.push_back(input.readNumber());
        }
        // The forms decimal conversion does not know go through the C library's conversion.
        for (const char* text : {"7.75", "+2.5", "-0x1.8p1"}) {
            values.push_back(TextInput::parseNumber(text));
        }
        std::printf("%s|", std::string(localeconv()->decimal_point).c_str());
        for (const double value : values) {
            std::printf("%s ", shortest(value).c_str());
        }
    });
    if (m_skipped) {
        GTEST_SKIP() << "no locale with a decimal comma could be built here";
    }
    EXPECT_EQ(printed, ",|1.5 -22.5 0.1 1.5 inf -26 3.5 7.75 2.5 -3 ");
}

// Free readers

TEST(TextInputDeserialize, Booleans) {
    TextInput input(TextInput::FROM_TEXT, "true false TRUE yes 1");
    bool value = false;
    CVB::deserialize(value, input);
    EXPECT_TRUE(value);
    CVB::deserialize(value, input);
    EXPECT_FALSE(value);
    value = true;
    CVB::deserialize(value, input);
    EXPECT_FALSE(value) << "only the exact word is true";
    CVB::deserialize(value, input);
    EXPECT_FALSE(value);
    EXPECT_THROW(CVB::deserialize(value, input), TextInput::WrongTokenType);
    EXPECT_EQ(input.read().text, "1");
}

TEST(TextInputDeserialize, IntegersRoundToEven) {
    TextInput input(TextInput::FROM_TEXT, "2.5 3.5 -2.5 -3.7 7 0xFFFFFFFF 1e10 nan");
    std::vector<int> values;
    for (int i = 0; i < 6; ++i) {
        int value = 0;
        CVB::deserialize(value, input);
        values.push_back(value);
    }
    EXPECT_EQ(values, (std::vector<int>{2, 4, -2, -4, 7, -1}));
    int value = 0;
    const auto tooLarge = testsupport::thrown<TextInput::TokenException>([&] { CVB::deserialize(value, input); }).value();
    EXPECT_EQ(tooLarge.message, "\"2.5 3.5 -2...\"(1) : Number 1e10 is out of range for an int.");
    EXPECT_EQ(tooLarge.character, 32);
    EXPECT_THROW(CVB::deserialize(value, input), TextInput::TokenException);
}

TEST(TextInputDeserialize, BytesKeepTheLowEightBits) {
    TextInput input(TextInput::FROM_TEXT, "0 255 256 300 -1 254.5 1e20 -inf");
    std::vector<int> values;
    for (int i = 0; i < 7; ++i) {
        std::uint8_t value = 0;
        CVB::deserialize(value, input);
        values.push_back(value);
    }
    // 1e20 is 2^20 * 5^20, a multiple of 256.
    EXPECT_EQ(values, (std::vector<int>{0, 255, 0, 44, 255, 254, 0}));
    std::uint8_t value = 0;
    EXPECT_THROW(CVB::deserialize(value, input), TextInput::TokenException);
}

TEST(TextInputDeserialize, Floats) {
    TextInput input(TextInput::FROM_TEXT, "0.1 0.1 x");
    double d = 0;
    float f = 0;
    CVB::deserialize(d, input);
    CVB::deserialize(f, input);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(f, 0.1f);
    EXPECT_THROW(CVB::deserialize(d, input), TextInput::WrongTokenType);
}

// Construction

TEST(TextInputConstruction, SettingsDefaults) {
    const Settings s;
    EXPECT_TRUE(s.blockComments);
    EXPECT_TRUE(s.lineComments);
    EXPECT_TRUE(s.extraLineComments);
    EXPECT_TRUE(s.escapesInStrings);
    EXPECT_FALSE(s.jsonEscapes);
    EXPECT_EQ(s.lineCommentChar, '\0');
    EXPECT_EQ(s.lineCommentChar2, '\0');
    EXPECT_FALSE(s.commentTokens);
    EXPECT_FALSE(s.newlineTokens);
    EXPECT_TRUE(s.signedNumberLiterals);
    EXPECT_TRUE(s.singleQuoteStrings);
    EXPECT_EQ(s.singleQuoteChar, '\'');
    EXPECT_EQ(s.sourceName, "");
    EXPECT_EQ(s.firstLineOffset, 0);
    EXPECT_TRUE(s.msvcFloatForms);
    EXPECT_TRUE(s.plainFloatSpecials);
    EXPECT_FALSE(s.proofOperators);
    EXPECT_TRUE(s.caseSensitiveSymbols);
    EXPECT_EQ(s.trueWords.size(), 1u);
    EXPECT_TRUE(s.trueWords.contains("true"));
    EXPECT_EQ(s.falseWords.size(), 1u);
    EXPECT_TRUE(s.falseWords.contains("false"));
}

TEST(TextInputConstruction, NamesOfTextInputs) {
    struct Case {
        std::string text;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"", "\"\""},
                                           {"thirteen char", "\"thirteen char\""},
                                           {"fourteen chars", "\"fourteen c...\""}}) {
        EXPECT_EQ(TextInput(TextInput::FROM_TEXT, c.text).filename(), c.name);
    }
    Settings named;
    named.sourceName = "config";
    TextInput input(TextInput::FROM_TEXT, "]", named);
    EXPECT_EQ(input.filename(), "config");
    EXPECT_EQ(testsupport::thrown<TextInput::WrongSymbol>([&] { input.readSymbol(")"); }).value().message,
              "config(1) : Expected symbol ')', found symbol ']'.");

    const char text[] = "abc";
    TextInput counted(TextInput::FROM_TEXT, text, 2);
    EXPECT_EQ(counted.filename(), "\"ab\"");
    EXPECT_EQ(counted.readSymbol(), "ab");
    EXPECT_FALSE(counted.hasMore());
}

// A borrowed string is read in place up to its terminating zero and no further: texts that
// end where the scanner looks ahead (operators, signs, numbers, strings, comments cut short),
// in strings with no room behind that zero, read as they do from a copy.
TEST(TextInputConstruction, BorrowedTextReadsLikeACopy) {
    Settings all;
    all.proofOperators = true;
    all.msvcFloatForms = true;
    all.newlineTokens = true;
    all.commentTokens = true;
    all.lineCommentChar = '#';
    const char* endings[] = {"a:",  "a::", "<",  "<:",  "|",   "-",  "-i",    "-in",  "-inf", ".",   "..",
                             "1.",  "1.#", "0x", "1e",  "1e+", "\"", "\"ab\\", "/*",   "/* *", "//",  "\\",
                             "x=",  "\r",  "#",  "'q",  "1.#I", "1.#QNA", "\\u"};
    for (const char* ending : endings) {
        for (const Settings& settings : {Settings(), all}) {
            // Long enough to live on the heap, where reading past it would be caught.
            const std::string text = std::string(24, ' ') + ending;
            const std::string exact(text.data(), text.size());
            TextInput copied(TextInput::FROM_TEXT, text, settings);
            TextInput inPlace(TextInput::BORROW_TEXT, exact, settings);
            const auto next = [](TextInput& input) {
                try {
                    const Token t = input.read();
                    return std::string(kindLabel(t.extendedType)) + " " + t.text + " @" + std::to_string(t.bytePosition);
                } catch (const TextInput::TokenException& error) {
                    return error.message;
                } catch (const std::string& error) {
                    return error;
                }
            };
            for (int step = 0; step < 8; ++step) {
                EXPECT_EQ(next(copied), next(inPlace)) << ending;
            }
        }
    }
    const std::string text = "name = [1, \"two\"]; // done";
    TextInput input(TextInput::BORROW_TEXT, text);
    EXPECT_EQ(input.filename(), "\"name = [1,...\"");
    std::vector<std::string> tokens;
    while (input.hasMore()) {
        tokens.push_back(input.read().text);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"name", "=", "[", "1", ",", "two", "]", ";"}));
}

TEST(TextInputConstruction, RefusesTextsOf2GiB) {
    // Never touched: the length is refused before anything is copied.
    constexpr std::size_t size = std::size_t{1} << 31;
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    EXPECT_EQ(testsupport::thrownText([&] { TextInput(TextInput::FROM_TEXT, static_cast<const char*>(pages), size); }),
              "A text this long cannot be tokenized (the limit is 2 GiB).");
    munmap(pages, size);
}

class TextInputFile : public cvbtest::ScratchTest {};

TEST_F(TextInputFile, ReadsFilesAndNamesThem) {
    testsupport::writeFile(at("data.txt"), "a\n\"b\xFF\" 3");
    TextInput input(at("data.txt"));
    EXPECT_EQ(input.filename(), at("data.txt"));
    EXPECT_EQ(input.readSymbol(), "a");
    EXPECT_EQ(input.readString(), "b\xFF");
    const auto error = testsupport::thrown<TextInput::WrongTokenType>([&] { input.readSymbol(); }).value();
    EXPECT_EQ(error.message, at("data.txt") + "(2) : Expected token of type Token::SYMBOL, found type Token::NUMBER.");
    EXPECT_EQ(error.file, at("data.txt"));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.character, 6);

    Settings named;
    named.sourceName = "shown";
    named.firstLineOffset = 99;
    TextInput renamed(at("data.txt"), named);
    EXPECT_EQ(renamed.filename(), "shown");
    EXPECT_EQ(renamed.read().line, 100);

    testsupport::writeFile(at("empty.txt"), "");
    EXPECT_FALSE(TextInput(at("empty.txt")).hasMore());
}

TEST_F(TextInputFile, ReadsArchiveMembers) {
    cvbtest::makeZip(at("pack.zip"), {cvbtest::file("dir/values.txt", "x = 1.5, y")});
    TextInput input(at("pack.zip/dir/values.txt"));
    EXPECT_EQ(input.filename(), at("pack.zip/dir/values.txt"));
    EXPECT_EQ(input.readSymbol(), "x");
    input.readSymbol("=");
    EXPECT_EQ(input.readNumber(), 1.5);
    input.readSymbol(",");
    EXPECT_EQ(describe(input.read()), "SYMBOL 'y' 1:10@9");
}

TEST_F(TextInputFile, MissingFileIsReportedThenThrown) {
    for (const std::string& name : {at("missing.txt"), at("pack.zip/missing.txt")}) {
        const testsupport::FailureRecorder recorder;
        if (name.find("pack.zip") != std::string::npos) {
            cvbtest::makeZip(at("pack.zip"), {cvbtest::file("present.txt", "1")});
        }
        const auto error = testsupport::thrown<CVB::FileNotFound>([&] { TextInput input(name); }).value();
        EXPECT_EQ(error.filename, name);
        EXPECT_EQ(error.message, "File does not exist: " + name);
        const auto reports = recorder.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].expression, "n != uint64(-1)");
        EXPECT_EQ(reports[0].message, "File does not exist: " + name);
        EXPECT_EQ(reports[0].file, "CVB/source/TextInput");
    }
}

TEST_F(TextInputFile, UnreadableAndHugeFilesAreRefused) {
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
    EXPECT_EQ(testsupport::thrownText([&] { TextInput input(at("folder")); }), at("folder") + " could not be read");

    // A sparse file: 2 GiB of size without 2 GiB of disk.
    const int fd = ::open(at("huge.txt").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(1) << 31), 0);
    ::close(fd);
    EXPECT_EQ(testsupport::thrownText([&] { TextInput input(at("huge.txt")); }),
              at("huge.txt") + " is too large to read (the limit is 2 GiB)");

    if (::geteuid() != 0) {
        testsupport::writeFile(at("locked.txt"), "x");
        ASSERT_EQ(::chmod(at("locked.txt").c_str(), 0), 0);
        EXPECT_EQ(testsupport::thrownText([&] { TextInput input(at("locked.txt")); }),
                  at("locked.txt") + " could not be opened");
    }
}
