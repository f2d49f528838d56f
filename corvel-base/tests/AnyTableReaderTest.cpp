/*
 * Checks how an Any table is read through AnyTableReader, and how Any is written to and read from
 * bytes. The reader tests build a reader from a table, get fields by key and then let verifyDone
 * complain about a key that was left. The binary tests pin the layout that serialize writes, then
 * give deserialize good bytes, another version and malformed text. Errors are caught by the thrown
 * helpers, so a test can inspect one and carry on with the same objects.
 */
#include "CVB/AnyTableReader.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"

#include "TestSupport/FailureHook.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using CVB::Any;
using CVB::AnyTableReader;
using CVB::BinaryInput;
using CVB::BinaryOutput;
using CVB::ParseError;
using testsupport::thrown;
using testsupport::thrownText;

namespace {

// A type that reads itself from a table, as the library's types do.
struct Setting {
    float weight = 0;
    std::string label;
    explicit Setting(const Any& a) {
        // A table with a different name is refused here, before a field is read. verifyDone has to
        // come last, because it raises on a key that no get has asked for yet.
        AnyTableReader r("Setting", a);
        r.get("weight", weight);
        r.get("label", label);
        r.verifyDone();
    }
    Setting& operator=(const Setting&) = default;
};

std::vector<std::uint8_t> bytesOf(BinaryOutput& out) {
    const auto* data = out.getCArray();
    return std::vector<std::uint8_t>(data, data + out.length());
}

}  // namespace

TEST(AnyTableReader, ReadsFieldsAndReportsTheFirstUnreadKey) {
    const Any foo = Any::parse("Foo { a = 1; b = 2 }");
    AnyTableReader r(foo);
    float a = 0;
    r.get("a", a);
    EXPECT_EQ(a, 1.0f);
    EXPECT_FALSE(r.containsUnread("a"));
    EXPECT_TRUE(r.containsUnread("b"));
    const auto unread = thrown<ParseError>([&] { r.verifyDone(); });
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->message, "Parse error: Unread Any table key \"b\"");
    EXPECT_EQ(unread->line, 1);
    // The position is that of the unread value, not of its key: in the text above b is character
    // 14 and the 2 is character 18.
    EXPECT_EQ(unread->character, 18);

    double b = 0;
    r.get("b", b);
    EXPECT_NO_THROW(r.verifyDone());
    EXPECT_NO_THROW(AnyTableReader(Any::parse("{}")).verifyDone());
}

TEST(AnyTableReader, ChecksTypeAndNameAndReportsMissingKeys) {
    const auto wrongName = thrown<ParseError>([] { AnyTableReader("Bar", Any::parse("Foo { }")); });
    ASSERT_TRUE(wrongName);
    EXPECT_EQ(wrongName->message, "Parse error while reading the contents of Foo: Name must be Bar");
    const auto notTable = thrown<ParseError>([] { AnyTableReader(Any::parse("(1)")); });
    ASSERT_TRUE(notTable);
    EXPECT_EQ(notTable->message, "Parse error: Must have type TABLE");

    const Any t = Any::parse("{ a = 1 }");
    AnyTableReader r(t);
    float x = 0;
    const auto missing = thrown<Any::KeyNotFound>([&] { r.get("absent", x); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "Key \"absent\" not found in operator[] lookup.");
    // The placeholder lives in the reader's copy only, and is no unread key.
    EXPECT_EQ(t.size(), 1);
    EXPECT_FALSE(r.containsUnread("absent"));
    r.get("a", x);
    EXPECT_NO_THROW(r.verifyDone());
}

TEST(AnyTableReader, TypesReadThemselvesThroughIt) {
    const Setting s(Any::parse("Setting { weight = 0.5; label = \"w\" }"));
    EXPECT_EQ(s.weight, 0.5f);
    EXPECT_EQ(s.label, "w");
    // The first failure comes from verifyDone, which finds extra unread; the one below comes
    // earlier, when get cannot turn a string into a float.
    EXPECT_TRUE(thrown<ParseError>([] { Setting(Any::parse("Setting { weight = 1; label = x; extra = 2 }")); }));
    EXPECT_TRUE(thrown<ParseError>([] { Setting(Any::parse("Setting { weight = \"heavy\"; label = x }")); }));

    const Any t = Any::parse("{ list = (1, 2.5, 3); n = 4.5; s = (1) }");
    AnyTableReader r(t);
    CVB::Array<float> list;
    r.get("list", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], 2.5f);
    int n = 0;
    r.get("n", n);
    // Conversion to int rounds a tie to the even neighbour, so 4.5 gives 4.
    EXPECT_EQ(n, 4);
    CVB::Array<float> notArray;
    EXPECT_TRUE(thrown<ParseError>([&] { r.get("n", notArray); }));
}

TEST(AnyBinary, LayoutByteForByte) {
    BinaryOutput out("<memory>", CVB::ENDIAN_LITTLE);
    Any(5).serialize(out);
    // Four bytes of version 1, four of length 3, then the digit, a space and the closing NUL,
    // which the length counts.
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{1, 0, 0, 0, 3, 0, 0, 0, '5', ' ', 0}));

    BinaryOutput big("<memory>", CVB::ENDIAN_BIG);
    Any::parse("V(1, \"a b\")").serialize(big);
    const std::string text = "V(1, \"a b\") ";
    // The text has 12 characters, so the length with its NUL is 13. That fits one byte, which
    // big-endian order puts last.
    std::vector<std::uint8_t> expected{0, 0, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(text.size() + 1)};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(bytesOf(big), expected);
}

TEST(AnyBinary, RoundTripsInBothByteOrders) {
    const Any value = Any::parse(
        "// top\nScene { list = (1, 2.5, -3e-5); name = \"x \\\"y\\\"\"; sub = { deep = [true, nil, ()] }; "
        "\"odd key\" = inf }");
    for (const CVB::CVBEndian order : {CVB::ENDIAN_LITTLE, CVB::ENDIAN_BIG}) {
        BinaryOutput out("<memory>", order);
        value.serialize(out);
        // A marker behind the value: if deserialize took one byte too many or too few, the
        // readUInt8 below would not return it.
        out.writeUInt8(0xAB);
        const std::vector<std::uint8_t> bytes = bytesOf(out);
        BinaryInput in(bytes.data(), static_cast<std::int64_t>(bytes.size()), order);
        Any back;
        back.deserialize(in);
        EXPECT_EQ(back, value);
        EXPECT_EQ(back.comment(), "top");
        EXPECT_EQ(in.readUInt8(), 0xAB) << "the reader stops right after the value";
    }
}

TEST(AnyBinary, WrongVersionIsReportedAndNotReadOn) {
    // Apart from the leading 2 these are the bytes that Any(5) gives, so the version alone causes
    // the refusal.
    const std::vector<std::uint8_t> bytes{2, 0, 0, 0, 3, 0, 0, 0, '5', ' ', 0};
    BinaryInput in(bytes.data(), static_cast<std::int64_t>(bytes.size()), CVB::ENDIAN_LITTLE);
    testsupport::FailureRecorder recorder;
    Any value(7);
    EXPECT_EQ(thrownText([&] { value.deserialize(in); }), "Wrong Any serialization version");
    // The refusal leaves the target as it was, so the earlier 7 survives.
    EXPECT_EQ(value.number(), 7);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.reports()[0].expression, "version == 1");
    EXPECT_EQ(recorder.reports()[0].message, "Wrong Any serialization version");
}

TEST(AnyBinary, MalformedTextRaisesParseErrors) {
    BinaryOutput out("<memory>", CVB::ENDIAN_LITTLE);
    // Builds by hand the layout serialize uses, a version and then a length-prefixed string.
    out.writeUInt32(1);
    out.writeString32("(1 2)");
    const std::vector<std::uint8_t> bytes = bytesOf(out);
    BinaryInput in(bytes.data(), static_cast<std::int64_t>(bytes.size()), CVB::ENDIAN_LITTLE);
    Any value;
    const auto error = thrown<ParseError>([&] { value.deserialize(in); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Expected a comma or close paren");
    EXPECT_EQ(error->file, "\"(1 2)\"");
}
