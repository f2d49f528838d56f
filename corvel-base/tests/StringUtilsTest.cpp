/*
 * Pins down the edge behaviour of the CVB text, UTF-8, floating-point, bit and random-number
 * helpers. Many of the tests walk a table of inputs and expected results, while long splits are
 * compared with a plain loop. Arrays are converted to and from vectors so that tables and
 * comparisons can use the standard type. The random tests share a queue of scripted draws: a test
 * fills it, the replaced rand() hands the values out in order, and the fixture checks at the end
 * that none are left. With the queue empty, draws come from the C library, seeded before each of
 * those tests.
 */
#include "CVB/stringutils.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

using CVB::Array;

namespace {

// The random helpers are defined over rand(), and their edge rules only show for particular
// draws (the generator's maximum, two draws at the centre), so this binary supplies its own
// rand: it serves scripted values first and otherwise defers to the C library.
std::deque<int> scriptedRand;

// A vector brings element-wise == and readable printing in googletest, so a mismatch shows the
// pieces themselves.
std::vector<std::string> toVector(const Array<std::string>& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

Array<std::string> toArray(const std::vector<std::string>& pieces) {
    Array<std::string> array;
    for (const std::string& piece : pieces) {
        array.append(piece);
    }
    return array;
}

}  // namespace

// C linkage gives this the symbol name of the library function, so calls to rand() that are
// resolved at load time reach it too. Scripted values leave the queue in the order they were
// pushed, one per call.
extern "C" int rand() noexcept {
    if (!scriptedRand.empty()) {
        const int value = scriptedRand.front();
        scriptedRand.pop_front();
        return value;
    }
    // RTLD_NEXT looks for the symbol after this binary in the search order and so finds the C
    // library's version; calling rand by name here would recurse. The static keeps the lookup to
    // the first unscripted draw.
    static const auto systemRand = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
    return systemRand();
}

TEST(StringUtils, NewlineIsLineFeed) {
    EXPECT_EQ(std::string(CVB::NEWLINE), "\n");
}

TEST(StringUtils, BeginsWithAndEndsWith) {
    struct Case {
        std::string text, affix;
        bool begins, ends;
    };
    // An empty affix matches any text, even an empty one, and an affix longer than the text
    // matches at neither end. The last case passes explicit lengths because a plain literal would
    // stop at the zero byte: the text is a, zero, b, so it begins with a, zero but does not end
    // with it.
    const std::vector<Case> cases = {
        {"abc", "", true, true},    {"", "", true, true},       {"abc", "ab", true, false},
        {"abc", "bc", false, true}, {"abc", "abc", true, true}, {"ab", "abc", false, false},
        {"", "a", false, false},    {"aXa", "a", true, true},
        {std::string("a\0b", 3), std::string("a\0", 2), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::beginsWith(c.text, c.affix), c.begins) << c.text << " / " << c.affix;
        EXPECT_EQ(CVB::endsWith(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

TEST(StringUtils, Replace) {
    struct Case {
        std::string text, pattern, replacement, result;
    };
    // Matches are taken from the left and do not overlap: in "aaa" the first two letters become b
    // and the single a that remains is copied, giving "ba". An empty pattern leaves the text as it
    // is. In "xab" the replacement contains the pattern, so scanning the output again would keep
    // finding it.
    const std::vector<Case> cases = {
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},
        {"abcabc", "bc", "", "aa"},
        {"a.b.c", ".", "..", "a..b..c"},  // replaced text is not scanned again
        {"ab", "abc", "x", "ab"},
        {"xab", "ab", "ab!", "xab!"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::replace(c.text, c.pattern, c.replacement), c.result) << c.text;
    }
}

TEST(StringUtils, StringSplit) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> pieces;
    };
    // Each delimiter ends one piece and starts another, so n delimiters give n + 1 pieces: "a,b,"
    // has two commas and three pieces, the last one empty. Empty text therefore still gives one
    // empty piece. With a zero byte as the delimiter the end-of-text rule wins, and "ab", zero,
    // "cd" yields just "ab".
    const std::vector<Case> cases = {
        {"a,b,", ',', {"a", "b", ""}},
        {",", ',', {"", ""}},
        {"", ',', {""}},
        {",a", ',', {"", "a"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"no delimiter", ',', {"no delimiter"}},
        {"/usr/lib", '/', {"", "usr", "lib"}},
        {std::string("a,b\0,c", 6), ',', {"a", "b"}},  // a zero byte ends the text
        {std::string("ab\0cd", 5), '\0', {"ab"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toVector(CVB::stringSplit(c.text, c.delimiter)), c.pieces) << c.text;
    }
}

// Long texts are counted in eight-byte words; bytes that differ from the delimiter only in
// the high bit, and delimiters at every offset within a word, must not change the pieces.
TEST(StringUtils, StringSplitOfLongTextsMatchesAPlainScan) {
    // The fixed seed produces the same texts on each run, so a failure can be repeated.
    std::mt19937 generator(7);
    // Four of the twelve characters are commas, so about a third of each text is delimiters and
    // runs of them are common. 0xAC is the comma's 0x2C with the high bit set, and 0x2D and 0x2B
    // are its direct neighbours, the bytes a word-wise comparison could most easily mistake for
    // it. There is no zero byte, which would end the text early.
    const std::string alphabet = ",,,,ab\xAC\x2D\x2B\xFF\x01 ";
    // The lengths sit just below, on and just above multiples of eight, so that both full words
    // and leftover tails of one to seven bytes occur.
    for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[generator() % alphabet.size()];
        }
        // Starting with one empty piece gives the n + 1 rule: a comma opens a new piece, and other
        // bytes extend the last one.
        std::vector<std::string> expected(1);
        for (char c : text) {
            if (c == ',') {
                expected.emplace_back();
            } else {
                expected.back() += c;
            }
        }
        EXPECT_EQ(toVector(CVB::stringSplit(text, ',')), expected) << text;
    }
}

TEST(StringUtils, StringJoin) {
    struct Case {
        std::vector<std::string> pieces;
        std::string withSlash, withArrow;
    };
    // Separators go between pieces and not after the last, so an empty list gives "" and two empty
    // pieces give exactly one separator. Each row is checked with the single-character overload
    // and with the string overload.
    const std::vector<Case> cases = {
        {{}, "", ""},
        {{"a"}, "a", "a"},
        {{"a", "b", "c"}, "a/b/c", "a->b->c"},
        {{"", ""}, "/", "->"},
        {{"x", "", "y"}, "x//y", "x->->y"},
    };
    for (const Case& c : cases) {
        const Array<std::string> array = toArray(c.pieces);
        EXPECT_EQ(CVB::stringJoin(array, '/'), c.withSlash);
        EXPECT_EQ(CVB::stringJoin(array, std::string("->")), c.withArrow);
    }
}

TEST(StringUtils, TrimWhitespace) {
    struct Case {
        std::string text, trimmed;
    };
    // The bytes 0xA0 must survive although Latin-1 uses that value for a no-break space. In the
    // last case the outer spaces go while the zero byte inside stays, so the length has to come
    // from the string and not from a terminator.
    const std::vector<Case> cases = {
        {"   ", ""},
        {"", ""},
        {"\t\n\r x y \r\n\t", "x y"},
        {"\v x \f", "\v x \f"},  // only tab, line feed, carriage return and space count
        {"x", "x"},
        {" \xA0x\xA0 ", "\xA0x\xA0"},
        {std::string(" a\0b ", 5), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::trimWhitespace(c.text), c.trimmed);
    }
}

TEST(StringUtils, CaseMappingLeavesBytesAboveAsciiAlone) {
    // 0xC3 0xA9 is a small e with acute accent in UTF-8 and its capital is 0xC3 0x89. Neither
    // direction may turn one into the other, since the mapping works on single ASCII bytes.
    EXPECT_EQ(CVB::toUpper("abc XYZ 09_\xC3\xA9\xFF"), "ABC XYZ 09_\xC3\xA9\xFF");
    EXPECT_EQ(CVB::toLower("ABC xyz 09_\xC3\x89\xFF"), "abc xyz 09_\xC3\x89\xFF");
    EXPECT_EQ(CVB::toUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(StringUtils, StringCompare) {
    struct Case {
        std::string a, b;
        std::int32_t order;
    };
    // The result is exactly -1, 0 or 1, not just a sign. The first differing byte decides before
    // length does, so "b" sorts after "abc"; when one text is a prefix of the other, the shorter
    // comes first. Byte 0x80 is 128 unsigned and follows 'a' at 97, whereas as a signed char it
    // would be -128 and come first.
    const std::vector<Case> cases = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},   {"ab", "abc", -1},
        {"abc", "ab", 1},  {"", "", 0},        {"", "a", -1},       {"b", "abc", 1},
        {"\x80", "a", 1},  // bytes compare unsigned
        {std::string("a\0", 2), "a", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::stringCompare(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // The variant that takes pointers to strings has to give the same order as the one that
        // takes the strings.
        EXPECT_EQ(CVB::stringPtrCompare(&c.a, &c.b), c.order) << c.a << " vs " << c.b;
    }
}

TEST(StringUtils, IsValidIdentifier) {
    for (const char* text : {"a", "_", "_a1", "abc_DEF_123", "Z9"}) {
        EXPECT_TRUE(CVB::isValidIdentifier(text)) << text;
    }
    // A digit may follow but not lead, the empty text is refused, and bytes above ASCII are
    // refused in any position, so accented letters do not count as letters.
    for (const char* text : {"", "1a", "a-b", "a b", " a", "a.", "\xC3\xA9", "a\xC3\xA9"}) {
        EXPECT_FALSE(CVB::isValidIdentifier(text)) << text;
    }
}

TEST(StringUtils, ParseCommaSeparated) {
    struct Case {
        std::string text;
        bool stripQuotes;
        std::vector<std::string> pieces;
    };
    // Commas inside quotes do not split, and stripping happens per piece, when both ends carry a
    // quote. In "a""b,c",d the doubled quote leaves the quoted state on, so the comma after b is
    // kept, and stripping removes one quote from each end. A lone quote stays because one
    // character cannot be both the opening and the closing one. Three quotes in a row lose one at
    // each end and leave the middle one.
    const std::vector<Case> cases = {
        {"", true, {}},
        {"a,\"b,c\",d", true, {"a", "b,c", "d"}},
        {"a,\"b,c\",d", false, {"a", "\"b,c\"", "d"}},
        {",a", false, {"", "a"}},  // a leading comma gives an empty piece...
        {"a,", false, {"a"}},      // ...a trailing one does not
        {",", false, {""}},
        {"a,,b", false, {"a", "", "b"}},
        {"\"\"\"x,y\"\"\",z", true, {"x,y", "z"}},              // a triple quote toggles once
        {"\"\"\"x,y\"\"\",z", false, {"\"\"\"x,y\"\"\"", "z"}},
        {"\"a\"\"b,c\",d", true, {"a\"\"b,c", "d"}},            // a doubled quote leaves the state
        {"a,\"b,c", true, {"a", "\"b,c"}},                      // an unclosed quote runs to the end
        {"x,\"\"", true, {"x", ""}},
        {"a,\"\"\"", true, {"a", "\""}},                        // too short for three on each side
        {"\"\"a\"\"", true, {"\"a\""}},
        {"\"\"\"a\"\"\"", true, {"a"}},
        {"\"", true, {"\""}},
    };
    for (const Case& c : cases) {
        Array<std::string> out;
        // The leftover entry shows that old contents of the output are dropped, even when the text
        // is empty and yields no pieces.
        out.append("stale");
        CVB::parseCommaSeparated(c.text, out, c.stripQuotes);
        EXPECT_EQ(toVector(out), c.pieces) << c.text << " stripQuotes=" << c.stripQuotes;
    }
}

TEST(StringUtils, ParseCommaSeparatedReadsATextThatIsAnElementOfItsOutput) {
    Array<std::string> out;
    out.append("x");
    out.append("a,\"b,c\",d");
    // The text is a reference into the array being filled. Clearing or overwriting the output
    // before the parse has finished with the text would destroy the input, so the three pieces
    // come out right only if that is avoided.
    CVB::parseCommaSeparated(out[1], out, true);
    EXPECT_EQ(toVector(out), (std::vector<std::string>{"a", "b,c", "d"}));
}

TEST(StringUtils, ParseCommaSeparatedKeepsTheArrayCapacity) {
    Array<std::string> out;
    out.resize(100, false);
    const std::uint64_t capacity = out.getCapacity();
    CVB::parseCommaSeparated("", out, false);
    // An empty text leaves no pieces, yet the storage stays, so an array reused for many calls
    // need not allocate again.
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(out.getCapacity(), capacity);
}

TEST(StringUtils, WordWrap) {
    struct Case {
        std::string text;
        int columns;
        std::string wrapped;
    };
    // The wrap looks back from the column for a space and replaces it with a line feed. In "ab
    // cdefghijk" at 8 columns the space at index 2 lies within the first quarter (8 / 4 = 2), so
    // the line is cut after eight characters. In "aa    bb" at 3 the space at index 3 is the
    // break, which keeps the one before it. A line feed in the text counts as an ordinary
    // character: "a\nb c" at 3 breaks at index 3, although "b c" alone would fit.
    const std::vector<Case> cases = {
        {"aaaa bbbb cccc", 6, "aaaa\nbbbb\ncccc"},
        {"", 5, ""},
        {"short", 10, "short"},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef\ng"},          // no space: the line is cut
        {"abcdef ghi", 6, "abcdef\nghi"},     // a space right at the column
        {"ab cdefghijk", 8, "ab cdefg\nhijk"},  // a space within the first quarter is not used
        {"aa    bb", 3, "aa \nbb"},          // the spaces after a break are skipped
        {"abc def   ", 4, "abc\ndef "},      // no break after trailing spaces
        {"  ab", 10, "  ab"},
        {"a\nb c", 3, "a\nb\nc"},
        {"ab c", 1, "a\nb\nc"},
        {"ab c", 0, "a\nb\nc"},  // below one column counts as one
        {"ab c", -5, "a\nb\nc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::wordWrap(c.text, c.columns), c.wrapped) << c.text << " / " << c.columns;
    }
}

TEST(StringUtils, Utf8CharSize) {
    struct Case {
        std::string text;
        std::int64_t index;
        std::int32_t size;
    };
    // The lead byte announces the length, and the bytes after it must exist and be continuation
    // bytes; otherwise the answer is -1, as it is for an index outside the text. 0xF7 is the
    // highest four-byte lead and is accepted, while 0xF8 is not a lead. The literals "\xC3" "A"
    // are split because A is a hex digit and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"a", 0, 1},
        {std::string("\0", 1), 0, 1},
        {"\xC3\xA9", 0, 2},
        {"\xC3\xA9", 1, -1},  // a continuation byte
        {"\xC3", 0, -1},      // cut short
        {"\xC3" "A", 0, -1},  // followed by a non-continuation byte
        {"x\xE2\x82\xAC", 1, 3},
        {"\xE2\x82", 0, -1},
        {"\xE2\x82" "A", 0, -1},
        {"\xF0\x9F\x98\x80", 0, 4},
        {"\xF7\xBF\xBF\xBF", 0, 4},
        {"\xF0\x9F\x98", 0, -1},
        {"\xF8\x80\x80\x80\x80", 0, -1},
        {"\xFF", 0, -1},
        {"a", 1, -1},
        {"a", -1, -1},
        {"", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::utf8CharSize(c.text, c.index), c.size) << "index " << c.index << " of " << c.text;
    }
}

TEST(StringUtils, Utf8PrevCharSize) {
    struct Case {
        std::string text;
        std::int64_t index;
        std::int32_t start;
    };
    // Despite the name, the result is the index where the character before the given position
    // starts. For a, 0xC3, 0xA9 and index 3, the search steps back over 0xA9 to the lead byte at
    // 1. It does not check that the sequence is complete: "a\xA9" gives 0 and a lone 0xC3 is
    // accepted. It gives -1 when nothing precedes the index, or when stepping back meets no byte
    // that can start a character.
    const std::vector<Case> cases = {
        {"a\xC3\xA9", 3, 1},
        {"a\xC3\xA9", 1, 0},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9", 100, 1},  // an index past the end counts from the end
        {"a\xC3\xA9", 0, -1},
        {"a\xC3\xA9", -2, -1},
        {"", 1, -1},
        {"x\xE2\x82\xAC", 4, 1},
        {"\xF0\x9F\x98\x80z", 4, 0},
        {"\xA9", 1, -1},  // a continuation byte at the start
        {"\xA9\xA9", 2, -1},
        {"a\xA9", 2, 0},
        {"\xFF\x80", 2, -1},
        {"\xC3", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::utf8PrevCharSize(c.text, c.index), c.start) << "index " << c.index << " of " << c.text;
    }
}

TEST(StringUtils, InfinityAndNaNBits) {
    // Bit patterns are compared because a NaN is unequal to itself, and because the sign and the
    // quiet bit are part of the expected value.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CVB::inf()), UINT64_C(0x7FF0000000000000));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(CVB::finf()), UINT32_C(0x7F800000));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CVB::nan()), UINT64_C(0x7FF8000000000000));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(CVB::fnan()), UINT32_C(0x7FC00000));
}

TEST(StringUtils, IsNaN) {
    struct FloatCase {
        std::uint32_t bits;
        bool nan;
    };
    // A NaN has all exponent bits set and a mantissa other than zero, with either sign. 0x7F800001
    // has the smallest such mantissa, 0x7F800000 is infinity with a zero one, and 0x7F7FFFFF is
    // the largest finite float.
    const std::vector<FloatCase> floats = {
        {0x7FC00000, true},  {0xFFC00000, true},  {0x7F800001, true},  {0xFF800001, true},  {0x7FFFFFFF, true},
        {0x7F800000, false}, {0xFF800000, false}, {0x00000000, false}, {0x80000000, false}, {0x7F7FFFFF, false},
    };
    for (const FloatCase& c : floats) {
        EXPECT_EQ(CVB::isNaN(std::bit_cast<float>(c.bits)), c.nan) << std::hex << c.bits;
    }
    struct DoubleCase {
        std::uint64_t bits;
        bool nan;
    };
    // 0x7FF0000000000001 has its only mantissa bit in the low 32 bits, so a test of the upper half
    // alone would take it for infinity.
    const std::vector<DoubleCase> doubles = {
        {0x7FF8000000000000, true},  {0xFFF8000000000000, true},  {0x7FF0000000000001, true},
        {0xFFF0000000000001, true},  {0x7FF0000000000000, false}, {0xFFF0000000000000, false},
        {0x0000000000000000, false}, {0x7FEFFFFFFFFFFFFF, false}, {0x0000000000000001, false},
    };
    for (const DoubleCase& c : doubles) {
        EXPECT_EQ(CVB::isNaN(std::bit_cast<double>(c.bits)), c.nan) << std::hex << c.bits;
    }
    EXPECT_TRUE(CVB::isNaN(CVB::fnan()));
    EXPECT_FALSE(CVB::isNaN(CVB::finf()));
    EXPECT_TRUE(CVB::isNaN(CVB::nan()));
    EXPECT_FALSE(CVB::isNaN(CVB::inf()));
}

TEST(StringUtils, HighestBit) {
    // Zero has no set bit and gives -1, which agrees with std::bit_width(0) - 1 in the loop below.
    EXPECT_EQ(CVB::highestBit(0), -1);
    EXPECT_EQ(CVB::highestBit(1), 0);
    EXPECT_EQ(CVB::highestBit(0x80000000u), 31);
    // Every power of two, its predecessor and its successor cross each step of the search.
    for (int bit = 0; bit < 32; ++bit) {
        // For bit 4 the values are 15, 16, 17 and 21, with highest bits 3, 4, 4 and 4. The lower
        // bits set by the last two must not affect the answer.
        for (std::uint32_t x : {(1u << bit) - 1u, 1u << bit, (1u << bit) + 1u, (1u << bit) | 0x5u}) {
            EXPECT_EQ(CVB::highestBit(x), std::bit_width(x) - 1) << std::hex << x;
        }
    }
}

// Scripted draws of rand(); the list is empty again at the end of every test.
class RandomHelpers : public ::testing::Test {
protected:
    // Unscripted draws fall through to the C library's generator, so seeding it makes the
    // statistical tests repeatable.
    void SetUp() override { std::srand(12345); }
    void TearDown() override {
        EXPECT_TRUE(scriptedRand.empty()) << "not every scripted draw was used";
        // After a failure the remaining draws are discarded, or the next test would receive them.
        scriptedRand.clear();
    }
};

TEST_F(RandomHelpers, IRandomMapsDrawsOntoTheRange) {
    struct Case {
        int draw, low, high, result;
    };
    // A draw is scaled as a fraction of RAND_MAX over high - low + 1 values and rounded down. For
    // 0..9, RAND_MAX / 2 lies just under one half and gives 4.99..., hence 4; one more passes one
    // half and gives 5. Rounding the draw to a float would merge these two neighbours.
    const std::vector<Case> cases = {
        {0, 3, 7, 3},
        {RAND_MAX, 3, 7, 7},  // lands on high + 1 before the clamp
        {RAND_MAX / 2, 0, 9, 4},
        {RAND_MAX / 2 + 1, 0, 9, 5},
        {RAND_MAX - 1, 0, 9, 9},
        {0, -5, -5, -5},
        {RAND_MAX, -5, -5, -5},
        {RAND_MAX, INT_MIN, INT_MAX, INT_MAX},  // high + 1 does not fit an int
        {0, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        scriptedRand.push_back(c.draw);
        EXPECT_EQ(CVB::iRandom(c.low, c.high), c.result) << c.draw << " in " << c.low << ".." << c.high;
    }
}

TEST_F(RandomHelpers, IRandomCoversTheRangeEvenly) {
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 20000; ++i) {
        const int value = CVB::iRandom(0, 9);
        // The range is asserted, not just expected, because the value is used as an index right
        // after.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 9);
        ++counts[static_cast<std::size_t>(value)];
    }
    for (int count : counts) {
        // With 20000 draws over ten values, a count has a standard deviation of about 42 (the root
        // of 20000 * 0.1 * 0.9), so 300 leaves about seven of them.
        EXPECT_NEAR(count, 2000, 300);
    }
}

TEST_F(RandomHelpers, GaussRandomRedrawsOutsideTheUnitCircleAndAtItsCentre) {
    const int centre = 1 << 30;  // 2 * 2^30 * 2^-31 - 1 = 0
    // Outside the circle (x1 = x2 = -1), then the centre, then x1 = 0, x2 = 0.5.
    scriptedRand = {0, 0, centre, centre, centre, 3 * (1 << 29)};
    // The accepted pair gives w = 0 * 0 + 0.5 * 0.5. The earlier pairs give w = 2, outside the
    // circle, and w = 0, where log(w) / w has no finite value.
    const float w = 0.25f;
    // The leading 0.5 is x2, so the second coordinate makes the result, and the spread of 3 is
    // multiplied in twice. The value is about 0.5 * 9 * 3.33 + 1 = 15.99.
    const float expected = 0.5f * 3.0f * 3.0f * std::sqrt(-2.0f * std::log(w) / w) + 1.0f;
    const float value = CVB::gaussRandom(1.0f, 3.0f);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(value, expected);
}

TEST_F(RandomHelpers, GaussRandomHasTheMeanAndTheSquaredSpread) {
    const int samples = 40000;
    double sum = 0;
    double sumOfSquares = 0;
    for (int i = 0; i < samples; ++i) {
        const double value = CVB::gaussRandom(5.0f, 2.0f);
        sum += value;
        sumOfSquares += value * value;
    }
    const double mean = sum / samples;
    const double deviation = std::sqrt(sumOfSquares / samples - mean * mean);
    // The mean of 40000 samples with deviation 4 has a standard error of 4 / 200 = 0.02, so the
    // tolerance is five of those.
    EXPECT_NEAR(mean, 5.0, 0.1);
    EXPECT_NEAR(deviation, 4.0, 0.1);  // spread 2 enters squared
}
