/*
 * Exercises the CVB::BinaryOutput writer and checks its output by comparing bytes, by reading it
 * back through CVB::BinaryInput, or both. Writers over memory are inspected through the bytes
 * helper, and ReadBack puts a copy of the same bytes behind a reader. Writers with a file name run
 * in the scratch fixture, and SmallBufferOutput lowers the buffer limit so that flushes happen
 * early. Where a refusal is reported, a FailureRecorder declared beforehand collects the report.
 * Several memory tests expect multi-byte values low byte first without setting an order, so they
 * assume a little-endian machine.
 */
#include "CVB/BinaryOutput.h"

#include "CVB/BinaryInput.h"
#include "TestSupport/ContainerTestSupport.h"
#include "TestSupport/FailureHook.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;
using CVB::BinaryInput;
using CVB::BinaryOutput;
using CVB::CVBEndian;
using CVB::ENDIAN_BIG;
using CVB::ENDIAN_LITTLE;
using testsupport::FailureRecorder;
using testsupport::FailureReport;
using testsupport::readFile;
using testsupport::thrown;
using testsupport::writeFile;

namespace {

// Messages are compared in full. This one belongs to writers over memory; a writer with a file
// gives kNoLargeBuffer for a request it cannot hold and kCannotWrite when a flush fails.
constexpr std::string_view kNoRam = "Out of memory while writing to memory in BinaryOutput (no RAM left).";
constexpr std::string_view kNoLargeBuffer =
    "Out of memory while writing to disk in BinaryOutput (could not create a large enough buffer).";
constexpr std::string_view kCannotWrite = "Could not write to disk in BinaryOutput (the disk may be full).";
constexpr std::string_view kCompressAfterFlush =
    "Cannot compress huge files (part of this file has already been written to disk).";

constexpr CVBEndian kBothOrders[] = {ENDIAN_BIG, ENDIAN_LITTLE};

const char* orderName(CVBEndian endian) {
    return endian == ENDIAN_BIG ? "big-endian" : "little-endian";
}

// Takes bufferLength and not length, because getCArray covers the part still in memory. For a file
// writer that has flushed, the earlier bytes are missing from the result.
std::string bytes(const BinaryOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.getCArray()), static_cast<std::size_t>(out.bufferLength()));
}

std::string wholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::string data(static_cast<std::size_t>(std::filesystem::file_size(name)), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    return data;
}

// A reader over a copy of the writer's bytes, so that the writer can go on changing.
struct ReadBack {
    ReadBack(const BinaryOutput& out, CVBEndian endian, bool compressed = false)
        : data(bytes(out)),
          in(reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::int64_t>(data.size()), endian,
             compressed, true) {}
    // Has to stay declared before in, which is constructed from this string's pointer and size.
    std::string data;
    BinaryInput in;
};

// Every scalar writer, with the bytes it produces in big-endian order.
struct ScalarCase {
    const char* name;
    std::function<void(BinaryOutput&)> write;
    // A test on the value instead of a stored expectation, because NaN differs from itself and -0
    // equals +0 under ==.
    std::function<bool(BinaryInput&)> readsBack;
    std::string bigEndianBytes;
};

// The s suffix keeps zero bytes in the expected strings; a plain literal would be cut at the first
// one. The value -2.5 is C0 04 followed by six zero bytes.
std::vector<ScalarCase> scalarCases() {
    return {
        {"uint8", [](BinaryOutput& o) { o.writeUInt8(0xAB); }, [](BinaryInput& i) { return i.readUInt8() == 0xAB; },
         "\xAB"s},
        {"int8", [](BinaryOutput& o) { o.writeInt8(-2); }, [](BinaryInput& i) { return i.readInt8() == -2; },
         "\xFE"s},
        {"bool true", [](BinaryOutput& o) { o.writeBool8(true); }, [](BinaryInput& i) { return i.readBool8(); },
         "\x01"s},
        {"bool false", [](BinaryOutput& o) { o.writeBool8(false); }, [](BinaryInput& i) { return !i.readBool8(); },
         "\x00"s},
        {"uint16", [](BinaryOutput& o) { o.writeUInt16(0x0102); },
         [](BinaryInput& i) { return i.readUInt16() == 0x0102; }, "\x01\x02"s},
        {"int16", [](BinaryOutput& o) { o.writeInt16(-32768); },
         [](BinaryInput& i) { return i.readInt16() == -32768; }, "\x80\x00"s},
        {"uint32", [](BinaryOutput& o) { o.writeUInt32(0x01020304); },
         [](BinaryInput& i) { return i.readUInt32() == 0x01020304; }, "\x01\x02\x03\x04"s},
        {"int32", [](BinaryOutput& o) { o.writeInt32(-2); }, [](BinaryInput& i) { return i.readInt32() == -2; },
         "\xFF\xFF\xFF\xFE"s},
        {"uint64", [](BinaryOutput& o) { o.writeUInt64(0x0102030405060708ULL); },
         [](BinaryInput& i) { return i.readUInt64() == 0x0102030405060708ULL; }, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
        {"int64", [](BinaryOutput& o) { o.writeInt64(std::numeric_limits<std::int64_t>::min()); },
         [](BinaryInput& i) { return i.readInt64() == std::numeric_limits<std::int64_t>::min(); },
         "\x80\x00\x00\x00\x00\x00\x00\x00"s},
        {"float32", [](BinaryOutput& o) { o.writeFloat32(1.0f); },
         [](BinaryInput& i) { return i.readFloat32() == 1.0f; }, "\x3F\x80\x00\x00"s},
        {"float32 -0", [](BinaryOutput& o) { o.writeFloat32(-0.0f); },
         [](BinaryInput& i) { return std::signbit(i.readFloat32()); }, "\x80\x00\x00\x00"s},
        {"float64", [](BinaryOutput& o) { o.writeFloat64(-2.5); },
         [](BinaryInput& i) { return i.readFloat64() == -2.5; }, "\xC0\x04\x00\x00\x00\x00\x00\x00"s},
        {"float64 NaN", [](BinaryOutput& o) { o.writeFloat64(std::numeric_limits<double>::quiet_NaN()); },
         [](BinaryInput& i) { return std::isnan(i.readFloat64()); }, "\x7F\xF8\x00\x00\x00\x00\x00\x00"s},
    };
}

TEST(BinaryOutputEncoding, EveryScalarInBothByteOrders) {
    for (const CVBEndian endian : kBothOrders) {
        for (const ScalarCase& c : scalarCases()) {
            SCOPED_TRACE(std::string(c.name) + ", " + orderName(endian));
            BinaryOutput out;
            out.setEndian(endian);
            // A neighbour on each side shows the value lands exactly at the position.
            out.writeUInt8(0x55);
            c.write(out);
            out.writeUInt8(0x66);

            // A row writes a single value, so reversing the whole string gives its little-endian
            // form: 01 02 becomes 02 01.
            std::string expected = c.bigEndianBytes;
            if (endian == ENDIAN_LITTLE) {
                std::reverse(expected.begin(), expected.end());
            }
            EXPECT_EQ(bytes(out), "\x55"s + expected + "\x66"s);
            EXPECT_EQ(out.length(), static_cast<std::int64_t>(expected.size()) + 2);
            EXPECT_EQ(out.position(), out.length());

            ReadBack back(out, endian);
            EXPECT_EQ(back.in.readUInt8(), 0x55);
            EXPECT_TRUE(c.readsBack(back.in));
            EXPECT_EQ(back.in.readUInt8(), 0x66);
        }
    }
}

TEST(BinaryOutputEncoding, MemoryWriterUsesMachineOrderUntilToldOtherwise) {
    BinaryOutput out;
    EXPECT_EQ(out.getFilename(), "<memory>");
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.length(), 0);
    EXPECT_EQ(out.endian(), BinaryInput::machineEndian());
    out.writeUInt16(0x0102);
    out.setEndian(ENDIAN_BIG);
    out.writeUInt16(0x0102);
    out.setEndian(ENDIAN_LITTLE);
    out.writeUInt16(0x0102);
    // 0x0102 is written three times. The first pair follows the machine's own order and is 02 01
    // on a little-endian one; the other two follow setEndian, which leaves earlier bytes as they
    // were.
    EXPECT_EQ(bytes(out), "\x02\x01\x01\x02\x02\x01"s);
}

TEST(BinaryOutputEncoding, WriteBytesCopiesRawBytesWhateverTheOrder) {
    BinaryOutput out;
    out.setEndian(ENDIAN_BIG);
    out.writeBytes("\x01\x02\x03", 3);
    // Counts of zero and below are accepted and add nothing.
    out.writeBytes("ignored", 0);
    out.writeBytes("ignored", -4);
    EXPECT_EQ(bytes(out), "\x01\x02\x03"s);
}

// The array writers of one element type: each form must give exactly the bytes of writing
// the first count elements one at a time, and read back through BinaryInput's array read.
template <typename T>
void checkArrayForms(void (BinaryOutput::*writeOne)(T), void (BinaryOutput::*writePtr)(const T*, std::int32_t),
                     void (BinaryOutput::*writeArray)(const CVB::Array<T>&, std::int32_t),
                     void (BinaryOutput::*writeVector)(const std::vector<T>&, std::int32_t),
                     void (BinaryInput::*readInto)(T*, std::int64_t)) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    std::vector<T> values(37);
    for (T& v : values) {
        const std::uint64_t r = random();
        std::memcpy(&v, &r, sizeof(T));
        // Random bits could form a NaN, so floating-point values are rebuilt from a whole number
        // between -1000000 and 1000000. Dividing by 7 generally leaves a fraction, which fills the
        // low bits too.
        if constexpr (std::is_floating_point_v<T>) {
            v = static_cast<T>(static_cast<std::int64_t>(r % 2000001) - 1000000) / T(7);
        }
    }
    CVB::Array<T> array;
    for (const T& v : values) {
        array.append(v);
    }
    const std::int32_t count = 29;  // fewer than held: only the first count are written

    for (const CVBEndian endian : kBothOrders) {
        SCOPED_TRACE(orderName(endian));
        BinaryOutput oneByOne;
        oneByOne.setEndian(endian);
        for (std::int32_t i = 0; i < count; ++i) {
            (oneByOne.*writeOne)(values[i]);
        }
        const std::string expected = bytes(oneByOne);
        ASSERT_EQ(expected.size(), count * sizeof(T));

        BinaryOutput fromPointer;
        fromPointer.setEndian(endian);
        (fromPointer.*writePtr)(values.data(), count);
        EXPECT_EQ(bytes(fromPointer), expected);

        BinaryOutput fromArray;
        fromArray.setEndian(endian);
        (fromArray.*writeArray)(array, count);
        EXPECT_EQ(bytes(fromArray), expected);

        // Two more calls with counts 0 and -3 follow the real one; if either wrote something, the
        // comparison would fail.
        BinaryOutput fromVector;
        fromVector.setEndian(endian);
        (fromVector.*writeVector)(values, count);
        (fromVector.*writeVector)(values, 0);
        (fromVector.*writeVector)(values, -3);
        EXPECT_EQ(bytes(fromVector), expected);

        ReadBack back(fromPointer, endian);
        std::vector<T> read(count);
        (back.in.*readInto)(read.data(), count);
        // Comparing memory demands a round trip that is exact to the bit. hasMore then shows that
        // nothing was written beyond count elements.
        EXPECT_EQ(0, std::memcmp(read.data(), values.data(), count * sizeof(T)));
        EXPECT_FALSE(back.in.hasMore());
    }
}

TEST(BinaryOutputArrays, EveryFormMatchesElementByElementWritesAndReadsBack) {
    using O = BinaryOutput;
    using I = BinaryInput;
    {
        SCOPED_TRACE("uint8");
        // &O::writeUInt8 names four overloads; the explicit element type fixes the parameter types
        // of checkArrayForms, and these pick one overload per argument.
        checkArrayForms<std::uint8_t>(&O::writeUInt8, &O::writeUInt8, &O::writeUInt8, &O::writeUInt8, &I::readUInt8);
    }
    {
        SCOPED_TRACE("int8");
        checkArrayForms<std::int8_t>(&O::writeInt8, &O::writeInt8, &O::writeInt8, &O::writeInt8, &I::readInt8);
    }
    {
        SCOPED_TRACE("uint16");
        checkArrayForms<std::uint16_t>(&O::writeUInt16, &O::writeUInt16, &O::writeUInt16, &O::writeUInt16,
                                       &I::readUInt16);
    }
    {
        SCOPED_TRACE("int16");
        checkArrayForms<std::int16_t>(&O::writeInt16, &O::writeInt16, &O::writeInt16, &O::writeInt16, &I::readInt16);
    }
    {
        SCOPED_TRACE("uint32");
        checkArrayForms<std::uint32_t>(&O::writeUInt32, &O::writeUInt32, &O::writeUInt32, &O::writeUInt32,
                                       &I::readUInt32);
    }
    {
        SCOPED_TRACE("int32");
        checkArrayForms<std::int32_t>(&O::writeInt32, &O::writeInt32, &O::writeInt32, &O::writeInt32, &I::readInt32);
    }
    {
        SCOPED_TRACE("uint64");
        checkArrayForms<std::uint64_t>(&O::writeUInt64, &O::writeUInt64, &O::writeUInt64, &O::writeUInt64,
                                       &I::readUInt64);
    }
    {
        SCOPED_TRACE("int64");
        checkArrayForms<std::int64_t>(&O::writeInt64, &O::writeInt64, &O::writeInt64, &O::writeInt64, &I::readInt64);
    }
    {
        SCOPED_TRACE("float32");
        checkArrayForms<float>(&O::writeFloat32, &O::writeFloat32, &O::writeFloat32, &O::writeFloat32,
                               &I::readFloat32);
    }
    {
        SCOPED_TRACE("float64");
        checkArrayForms<double>(&O::writeFloat64, &O::writeFloat64, &O::writeFloat64, &O::writeFloat64,
                                &I::readFloat64);
    }
}

// std::vector<bool> packs its elements and has no array of bool behind it, so its form cannot
// simply copy memory. The four writes give 4, 3, 4 and 0 bytes, 11 in total.
TEST(BinaryOutputArrays, BooleansBecomeOneByteEach) {
    const bool raw[] = {true, false, true, true};
    CVB::Array<bool> array;
    for (const bool b : raw) {
        array.append(b);
    }
    const std::vector<bool> packed = {true, false, true, true};

    BinaryOutput out;
    out.writeBool8(raw, 4);
    out.writeBool8(array, 3);
    out.writeBool8(packed, 4);
    out.writeBool8(packed, 0);
    EXPECT_EQ(bytes(out), "\x01\x00\x01\x01\x01\x00\x01\x01\x00\x01\x01"s);
}

// A count may be smaller than the container but not larger. vector holds 2 and is asked for 3;
// array and packed hold 1 and are asked for 2. Each call is refused whole: a report is recorded,
// nothing is thrown, and not even the elements that exist are written.
TEST(BinaryOutputArrays, CountBeyondTheContainerIsRefusedWithoutReadingPastIt) {
    FailureRecorder recorder;
    const std::vector<std::uint32_t> vector = {1, 2};
    CVB::Array<double> array;
    array.append(1.0);
    const std::vector<bool> packed = {true};

    BinaryOutput out;
    out.writeUInt32(vector, 3);
    out.writeFloat64(array, 2);
    out.writeBool8(packed, 2);
    EXPECT_EQ(out.length(), 0);
    ASSERT_EQ(recorder.count(), 3u);
    for (const auto& report : recorder.reports()) {
        EXPECT_EQ(report.expression, "count <= values.size()");
        EXPECT_EQ(report.file, "CVB/source/BinaryOutput");
    }
}

TEST(BinaryOutputStrings, LayoutsAndReadBack) {
    struct Case {
        const char* label;
        std::function<void(BinaryOutput&)> write;
        std::string expected;
    };
    // string32 stores a length that counts the terminating NUL, so abc is preceded by 4.
    // writeStringEven brings the text plus its NUL to an even size: abc makes 4 bytes as it is, ab
    // makes 3 and gets a pad byte, and the empty string makes 1 and gets one too.
    const std::vector<Case> cases = {
        {"string", [](BinaryOutput& o) { o.writeString("abc"); }, "abc\0"s},
        {"empty string", [](BinaryOutput& o) { o.writeString(""); }, "\0"s},
        {"string cut at its NUL", [](BinaryOutput& o) { o.writeString("ab\0cd"sv); }, "ab\0"s},
        {"even, odd length", [](BinaryOutput& o) { o.writeStringEven("abc"); }, "abc\0"s},
        {"even, even length", [](BinaryOutput& o) { o.writeStringEven("ab"); }, "ab\0\0"s},
        {"even, empty", [](BinaryOutput& o) { o.writeStringEven(""); }, "\0\0"s},
        {"string32", [](BinaryOutput& o) { o.writeString32("abc"); }, "\x04\0\0\0abc\0"s},
        {"string32 of std::string", [](BinaryOutput& o) { o.writeString32(std::string("xy")); }, "\x03\0\0\0xy\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BinaryOutput out;
        c.write(out);
        EXPECT_EQ(bytes(out), c.expected);
    }

    BinaryOutput big;
    big.setEndian(ENDIAN_BIG);
    big.writeString32("abc");
    // The literal is split because a hex escape takes in the hex digits after it, and a, b and c
    // are such digits.
    EXPECT_EQ(bytes(big), "\0\0\0\x04" "abc\0"s);

    // Mixing the string kinds and ending on a uint16 shows that reads stop where the next write
    // began; a misjudged pad or length would spoil 0xBEEF.
    for (const CVBEndian endian : kBothOrders) {
        SCOPED_TRACE(orderName(endian));
        BinaryOutput out;
        out.setEndian(endian);
        out.writeString("first");
        out.writeStringEven("ab");
        out.writeStringEven("odd");
        out.writeString32("thirty-two");
        out.writeString("");
        out.writeUInt16(0xBEEF);
        ReadBack back(out, endian);
        EXPECT_EQ(back.in.readString(), "first");
        EXPECT_EQ(back.in.readStringEven(), "ab");
        EXPECT_EQ(back.in.readStringEven(), "odd");
        EXPECT_EQ(back.in.readString32(), "thirty-two");
        EXPECT_EQ(back.in.readString(), "");
        EXPECT_EQ(back.in.readUInt16(), 0xBEEF);
    }
}

// 5 fills bits 0 to 2, and 22 shifted left by 3 is 176, so the byte is 5 + 176 = 181, or 0xB5.
// BinaryInput's bit test takes the same byte apart.
TEST(BinaryOutputBits, PackLowestBitFirst) {
    BinaryOutput out;
    out.beginBits();
    out.writeBits(5, 3);
    out.writeBits(22, 5);
    out.endBits();
    EXPECT_EQ(bytes(out), "\xB5"s);

    BinaryOutput nothing;
    // No bit is pending after these calls, so endBits must not add an empty byte.
    nothing.beginBits();
    nothing.writeBits(0xFF, 0);
    nothing.writeBits(0xFF, -1);
    nothing.endBits();
    EXPECT_EQ(nothing.length(), 0);

    // A partial byte is completed with zeros; bits past the 32nd of the value are zero.
    BinaryOutput partial;
    partial.beginBits();
    // Twelve one bits give FF and, filled up with zeros, 0F. endBits closes that byte, so the next
    // run starts on a fresh one: 40 bits from a 32-bit value are four FF bytes and a 00. The full
    // width is written, unlike in readBits, which stops at 32.
    partial.writeBits(0xFFF, 12);
    partial.endBits();
    partial.beginBits();
    partial.writeBits(0xFFFFFFFF, 40);
    partial.endBits();
    partial.writeUInt8(0x77);
    EXPECT_EQ(bytes(partial), "\xFF\x0F\xFF\xFF\xFF\xFF\x00\x77"s);
}

TEST(BinaryOutputBits, RandomFieldsReadBack) {
    std::mt19937 random(7);
    std::vector<std::pair<std::uint32_t, int>> fields;
    BinaryOutput out;
    out.beginBits();
    for (int i = 0; i < 500; ++i) {
        const int count = static_cast<int>(random() % 32) + 1;
        // Masks the value to count bits, since readBits cannot return more than was written: for
        // count 3 the mask is 7. 32 is handled apart because shifting a 32-bit 1 by 32 is
        // undefined.
        const std::uint32_t value = count == 32 ? random() : random() & ((1u << count) - 1);
        fields.emplace_back(value, count);
        out.writeBits(value, count);
    }
    out.endBits();
    // A whole byte after the bit run shows that writer and reader agree on where the run ends.
    out.writeUInt8(0xA5);

    ReadBack back(out, ENDIAN_LITTLE);
    back.in.beginBits();
    for (const auto& [value, count] : fields) {
        ASSERT_EQ(back.in.readBits(count), value) << count << " bits";
    }
    back.in.endBits();
    EXPECT_EQ(back.in.readUInt8(), 0xA5);
    EXPECT_FALSE(back.in.hasMore());
}

TEST(BinaryOutputBuffer, GrowsKeepingEverythingWritten) {
    BinaryOutput out;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        // The product wraps modulo 2^32, and an odd multiplier gives different values for
        // different i, so a piece lost or misplaced by a reallocation is seen.
        out.writeUInt32(i * 2654435761u);
    }
    ASSERT_EQ(out.length(), 400000);
    ReadBack back(out, ENDIAN_LITTLE);
    for (std::uint32_t i = 0; i < 100000; ++i) {
        ASSERT_EQ(back.in.readUInt32(), i * 2654435761u) << i;
    }
}

TEST(BinaryOutputBuffer, ResetReusesTheAllocation) {
    BinaryOutput out;
    for (int i = 0; i < 1000; ++i) {
        out.writeUInt64(0xFFFFFFFFFFFFFFFFULL);
    }
    // Three bits are left waiting in an unfinished byte, so reset has bit state to clear.
    out.beginBits();
    out.writeBits(1, 3);
    out.commit(false);
    EXPECT_TRUE(out.committed());
    const std::uint8_t* buffer = out.getCArray();

    out.reset();
    EXPECT_FALSE(out.committed());
    EXPECT_EQ(out.length(), 0);
    EXPECT_EQ(out.position(), 0);
    out.writeUInt16(0x1234);
    // The unchanged address shows that reset kept the memory and that the new write went to its
    // start.
    EXPECT_EQ(out.getCArray(), buffer);
    EXPECT_EQ(bytes(out), "\x34\x12"s);
    // The bit state went with the reset: nothing half-written comes out now.
    out.endBits();
    EXPECT_EQ(out.length(), 2);
}

// Reserves a length field, writes the body, then goes back to fill the field in. The field and
// payload with its NUL take 4 + 8 = 12 bytes. Writing at 0 replaces bytes and moves the position
// to 4 without shortening the output.
TEST(BinaryOutputBuffer, SetPositionPatchesAndPadsWithZeros) {
    BinaryOutput out;
    out.writeUInt32(0);
    out.writeString("payload");
    out.setPosition(0);
    out.writeUInt32(8);
    EXPECT_EQ(out.position(), 4);
    EXPECT_EQ(out.length(), 12);
    EXPECT_EQ(bytes(out), "\x08\0\0\0payload\0"s);

    // Moving beyond the end extends the length at once, before anything is written there. Bytes 12
    // to 15 are zeros, which with the NUL of payload makes five zeros before EE.
    out.setPosition(16);
    EXPECT_EQ(out.length(), 16);
    out.writeUInt8(0xEE);
    EXPECT_EQ(bytes(out), "\x08\0\0\0payload\0\0\0\0\0\xEE"s);
}

TEST(BinaryOutputBuffer, CommitToMemoryCopiesTheBuffer) {
    BinaryOutput out;
    out.setEndian(ENDIAN_BIG);
    out.writeUInt32(0xCAFEF00D);
    // commit is given a destination but no size, so the caller has to provide bufferLength bytes.
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(out.bufferLength()));
    out.commit(destination.data());
    EXPECT_TRUE(out.committed());
    EXPECT_EQ(destination, (std::vector<std::uint8_t>{0xCA, 0xFE, 0xF0, 0x0D}));

    // With nothing to copy, a null destination is accepted and the writer still counts as
    // committed.
    BinaryOutput empty;
    empty.commit(static_cast<std::uint8_t*>(nullptr));
    EXPECT_TRUE(empty.committed());
}

TEST(BinaryOutputBuffer, MemoryWriterOutOfMemoryKeepsWhatItHad) {
    FailureRecorder recorder;
    BinaryOutput out;
    out.writeString("kept");
    // No allocator gives 4.5 GiB in one block, so growth is refused before the (absent)
    // source bytes are read.
    const char source = 0;
    EXPECT_EQ(thrown<const char*>([&] { out.writeBytes(&source, std::int64_t{3} << 30); }), kNoRam);
    // The report is compared in full, so a change to any of its fields needs the same change here.
    EXPECT_EQ(recorder.reports(), (std::vector<FailureReport>{{"m_filename != \"<memory>\"",
                                                                "Realloc failed while writing to memory.",
                                                                "CVB/source/BinaryOutput", 155, true}}));

    // The failed growth must not disturb the old buffer: its content is still there and writing
    // goes on behind it.
    EXPECT_EQ(bytes(out), "kept\0"s);
    out.writeString("more");
    EXPECT_EQ(bytes(out), "kept\0more\0"s);
}

// What compress produced, split into its parts.
struct Compressed {
    std::string header;
    std::string block;  // the length and the zlib stream
};

Compressed split(const BinaryOutput& out, std::size_t headerSize) {
    const std::string all = bytes(out);
    return {all.substr(0, headerSize), all.substr(headerSize)};
}

// Copies the result out because the decoded bytes belong to the reader, which goes away on return.
// An undecodable block gives an empty string just as empty data does, hence the separate intact
// flag.
std::string decompressed(const std::string& block, CVBEndian endian, bool* intact) {
    BinaryInput in(reinterpret_cast<const std::uint8_t*>(block.data()), static_cast<std::int64_t>(block.size()),
                   endian, true);
    *intact = in.isIntact();
    return std::string(reinterpret_cast<const char*>(in.getCArray()), static_cast<std::size_t>(in.getLength()));
}

TEST(BinaryOutputCompress, BlockDecodesWithAndWithoutHeader) {
    std::mt19937 random(3);
    // Random bytes do not compress, so the stream ends up larger than its input and the output
    // needs more room than the data had.
    std::string noise(300000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    struct Case {
        const char* label;
        std::string data;
        std::string header;
        int level;
    };
    // libdeflate levels run from 0, which stores without compressing, to 12. The values -5 and 99
    // lie outside and must still give a block that decodes.
    const std::vector<Case> cases = {
        {"ten bytes", "0123456789", "", 6},
        {"empty", "", "", 6},
        {"header", "0123456789", "XY", 6},
        {"header line", std::string(5000, 'z'), "HDR\n", 9},
        {"stored", "abcabcabcabc", "", 0},
        {"level below range", "abcabcabcabc", "", -5},
        {"level above range", "abcabcabcabc", "", 99},
        {"slowest", std::string(100000, 'q'), "", 12},
        {"incompressible", noise, "", 1},
    };
    for (const CVBEndian endian : kBothOrders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", " + orderName(endian));
            BinaryOutput out;
            out.setEndian(endian);
            out.writeBytes(c.data.data(), static_cast<std::int64_t>(c.data.size()));
            out.compress(c.header, c.level);
            EXPECT_EQ(out.position(), out.length());
            EXPECT_EQ(out.bufferLength(), out.length());

            // An empty header writes nothing, not even a NUL. Otherwise the header takes one byte
            // more than its text: HDR with its newline is 4 characters, so the block starts at
            // offset 5.
            const std::size_t headerSize = c.header.empty() ? 0 : c.header.size() + 1;
            const Compressed parts = split(out, headerSize);
            if (!c.header.empty()) {
                EXPECT_EQ(parts.header, c.header + "\0"s);
            }
            ASSERT_GE(parts.block.size(), 4u + 2u);
            // The length field holds the size before compression in the writer's order, so a plain
            // reader over these four bytes can fetch it.
            BinaryInput lengthField(reinterpret_cast<const std::uint8_t*>(parts.block.data()), 4, endian);
            EXPECT_EQ(lengthField.readUInt32(), c.data.size());
            // A zlib stream opens with CMF 0x78 (deflate, 32 KiB window).
            EXPECT_EQ(static_cast<std::uint8_t>(parts.block[4]), 0x78);

            bool intact = false;
            EXPECT_EQ(decompressed(parts.block, endian, &intact), c.data);
            EXPECT_TRUE(intact);
        }
    }
}

TEST(BinaryOutputCompress, TenBytesGiveLengthThenStream) {
    BinaryOutput out;
    out.setEndian(ENDIAN_BIG);
    out.writeBytes("0123456789", 10);
    out.compress("", 6);
    const std::string all = bytes(out);
    EXPECT_EQ(all.substr(0, 4), "\0\0\0\x0A"s);
    EXPECT_GT(all.size(), 4u);
}

// A file writer whose buffer may not grow past `limit` bytes, so that the flush to disk is
// reached with a few megabytes instead of a gigabyte.
class SmallBufferOutput : public BinaryOutput {
public:
    SmallBufferOutput(const std::string& name, std::int64_t limit, CVBEndian endian = ENDIAN_LITTLE)
        : BinaryOutput(name, endian) {
        // The base constructor has run by now, but nothing has been written yet, so the lower
        // limit holds from the first write on.
        m_fileBufferLimit = limit;
    }
};

using BinaryOutputFile = cvbtest::ScratchTest;

TEST_F(BinaryOutputFile, CreatesTheFileAtOnceAndWritesOnlyOnCommit) {
    const std::string name = at("out.bin");
    writeFile(name, "old contents");
    {
        BinaryOutput out(name, ENDIAN_BIG);
        EXPECT_TRUE(out.ok());
        EXPECT_FALSE(out.committed());
        EXPECT_EQ(out.getFilename(), name);
        EXPECT_TRUE(std::filesystem::exists(name));
        // The old contents are gone as soon as the writer is constructed, before any write or
        // commit.
        EXPECT_EQ(readFile(name), "");
        out.writeUInt16(0x0102);
    }
    EXPECT_EQ(readFile(name), "") << "nothing reaches the file without commit";

    BinaryOutput out(name, ENDIAN_BIG);
    out.writeUInt16(0x0102);
    out.commit();
    EXPECT_TRUE(out.ok());
    EXPECT_TRUE(out.committed());
    EXPECT_EQ(readFile(name), "\x01\x02"s);
    // commit leaves the two bytes in the buffer. With 03 added it holds 01 02 03, and the second
    // commit appends all three to the 01 02 on disk, five bytes in total.
    out.writeUInt8(0x03);
    out.commit(false);
    EXPECT_EQ(readFile(name), "\x01\x02\x01\x02\x03"s) << "the buffer is kept and appended again";
}

TEST_F(BinaryOutputFile, MakesMissingDirectories) {
    const std::string name = at("one/two/three.bin");
    BinaryOutput out(name, ENDIAN_LITTLE);
    EXPECT_TRUE(out.ok());
    // The directories exist before the first write, so it is the constructor that makes them.
    EXPECT_TRUE(std::filesystem::is_directory(at("one/two")));
    out.writeString("x");
    out.commit();
    EXPECT_EQ(readFile(name), "x\0"s);
}

TEST_F(BinaryOutputFile, UnwritablePlacesTurnOkFalseWithoutThrowing) {
    // plain is a file, so no directory can be made beneath it and opening has to fail.
    writeFile(at("plain"), "a file, not a directory");
    BinaryOutput blocked(at("plain/sub/out.bin"), ENDIAN_LITTLE);
    EXPECT_FALSE(blocked.ok());
    blocked.writeUInt32(1);
    blocked.commit();
    EXPECT_FALSE(blocked.ok());
    // committed tells that commit was called, not that it worked; ok carries the outcome.
    EXPECT_TRUE(blocked.committed());

    // A full disk shows only when the buffered bytes are pushed out: that must not pass as success.
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flush" : "no flush");
        // /dev/full is a Linux device that opens normally and fails writes with a no-space error.
        BinaryOutput full("/dev/full", ENDIAN_LITTLE);
        EXPECT_TRUE(full.ok()) << "opening /dev/full succeeds";
        full.writeString("cannot land");
        full.commit(flush);
        EXPECT_FALSE(full.ok());
    }
}

TEST_F(BinaryOutputFile, ResetOnAFileWriterIsRefused) {
    FailureRecorder recorder;
    BinaryOutput out(at("r.bin"), ENDIAN_LITTLE);
    out.writeUInt32(7);
    out.commit();
    out.reset();
    EXPECT_EQ(recorder.reports(), (std::vector<FailureReport>{{"m_filename == \"<memory>\"",
                                                                "Can only reset a BinaryOutput that writes to memory.",
                                                                "CVB/source/BinaryOutput", 273, true}}));
    // Left as it was, so the next commit still appends rather than truncating.
    EXPECT_EQ(out.length(), 8);
    out.commit();
    EXPECT_EQ(readFile(at("r.bin")), "\x07\0\0\0\x07\0\0\0"s);
}

// The limit is 24 MiB and the total 40 MiB, so at some point a write finds no room, sends the
// older part to disk and keeps the newest bytes in memory. That remainder is what setPosition can
// still reach.
TEST_F(BinaryOutputFile, HugeOutputFlushesAllButTheLastTenMegabytes) {
    constexpr std::int64_t kMiB = 1 << 20;
    const std::string name = at("huge.bin");
    SmallBufferOutput out(name, 24 * kMiB, ENDIAN_BIG);
    std::string expected;
    // Every byte depends on its offset in the chunk and every chunk starts with its number,
    // so a lost, doubled or shifted piece shows.
    std::string chunk(static_cast<std::size_t>(kMiB), '\0');
    for (std::size_t j = 0; j < chunk.size(); ++j) {
        chunk[j] = static_cast<char>(j * 7 + j / 251);
    }
    bool sawPartialFlush = false;
    for (int i = 0; i < 40; ++i) {
        std::memcpy(chunk.data(), &i, sizeof i);
        out.writeBytes(chunk.data(), kMiB);
        expected += chunk;
        // length counts everything written and bufferLength what is still in memory, so the
        // difference is the flushed part. The file size has to match it after each write.
        const std::int64_t onDisk = out.length() - out.bufferLength();
        ASSERT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(name)), onDisk);
        ASSERT_LE(out.bufferLength(), 24 * kMiB);
        // A flush that kept at least 10 MiB has to be seen once; otherwise the loop would prove
        // nothing about partial flushing.
        sawPartialFlush = sawPartialFlush || (onDisk > 0 && out.bufferLength() >= 10 * kMiB);
    }
    EXPECT_TRUE(sawPartialFlush);
    EXPECT_EQ(out.length(), 40 * kMiB);
    EXPECT_EQ(out.position(), 40 * kMiB);

    // The flushed part is out of reach; the part still in memory is not.
    EXPECT_EQ(thrown<const char*>([&] { out.setPosition(0); }),
              "Cannot move the position of a BinaryOutput into the part already written to disk.");
    EXPECT_EQ(thrown<const char*>([&] { out.compress(); }), kCompressAfterFlush);
    // The last byte is still buffered, so it can be replaced by AA. That write returns the
    // position to the end, and the integer is appended.
    out.setPosition(out.length() - 1);
    out.writeUInt8(0xAA);
    expected.back() = '\xAA';
    out.writeUInt32(0x01020304);
    expected += "\x01\x02\x03\x04"s;

    out.commit();
    EXPECT_TRUE(out.ok());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 40 MiB.
    EXPECT_TRUE(wholeFile(name) == expected);
}

TEST_F(BinaryOutputFile, SmallFlushesKeepValuesIntact) {
    const std::string name = at("values.bin");
    {
        // A record is 6 bytes, 4 for the number and 2 for the string. 4096 is not a multiple of 6,
        // so the buffer limit does not line up with the records.
        SmallBufferOutput out(name, 4096, ENDIAN_BIG);
        for (std::uint32_t i = 0; i < 20000; ++i) {
            out.writeUInt32(i);
            out.writeString("s");
        }
        // One request larger than the limit while nothing is left to flush: it gets exactly
        // the room it asks for.
        std::string block(10000, 'b');
        out.writeBytes(block.data(), static_cast<std::int64_t>(block.size()));
        out.commit();
        EXPECT_TRUE(out.ok());
    }
    const std::string data = readFile(name);
    // 20000 records of 6 bytes and the block of 10000 make 130000 bytes.
    ASSERT_EQ(data.size(), 20000u * 6u + 10000u);
    BinaryInput in(reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::int64_t>(data.size()),
                   ENDIAN_BIG);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(in.readUInt32(), i);
        ASSERT_EQ(in.readString(), "s");
    }
    EXPECT_EQ(in.readString(10000), std::string(10000, 'b'));
}

TEST_F(BinaryOutputFile, RequestsThatCannotBeBufferedThrow) {
    BinaryOutput out(at("big.bin"), ENDIAN_LITTLE);
    out.writeUInt8(1);
    const char source = 0;
    // More than 1 GiB in one request: refused before the source is read.
    EXPECT_EQ(thrown<const char*>([&] { out.writeBytes(&source, 0x40000001); }), kNoLargeBuffer);
    // The refused request, 1 GiB plus one byte, changes nothing: the byte written earlier is still
    // the whole output and commits normally.
    EXPECT_EQ(out.length(), 1);
    out.commit();
    EXPECT_EQ(readFile(at("big.bin")), "\x01"s);
}

TEST_F(BinaryOutputFile, FlushToAFullDiskThrowsAndTurnsOkFalse) {
    SmallBufferOutput out("/dev/full", 4096);
    std::string chunk(1000, 'c');
    // Five writes would bring the buffer to 5000 bytes, above the limit of 4096, so a flush is due
    // long before the 100 rounds end. A full disk met during a write is thrown, while one met by
    // commit shows in ok without a throw.
    EXPECT_EQ(thrown<const char*>([&] {
                  for (int i = 0; i < 100; ++i) {
                      out.writeBytes(chunk.data(), 1000);
                  }
              }),
              kCannotWrite);
    EXPECT_FALSE(out.ok());
}

}  // namespace
