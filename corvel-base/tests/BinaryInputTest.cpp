/*
 * Exercises the CVB::BinaryInput reader on small byte blocks held in memory. A test lays out bytes
 * in a Block, gets a BinaryInput over them from Block::reader, calls the reads under test, and
 * compares values, positions and the text of what is thrown. The reader usually borrows the
 * Block's memory, so the Block has to be declared first and outlive it. Compressed input is built
 * by compressedBlock from the bytes of pattern, then damaged or given a different size where a
 * failure is wanted. Table-driven tests put the row's label in SCOPED_TRACE, which is how a
 * failing row is found.
 */
#include "CVB/BinaryInput.h"

#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::literals;
using CVB::BinaryInput;
using CVB::CVBEndian;
using CVB::ENDIAN_BIG;
using CVB::ENDIAN_LITTLE;
using testsupport::thrown;

namespace {

// The reads throw a const char*, and its full text is compared with this constant, so a reworded
// message in the reader has to be repeated here.
constexpr std::string_view kPastEnd = "Tried to read past the end of the data.";

// Readers in these tests run over exact-size heap blocks, so that under AddressSanitizer a
// read of even one byte past the data is reported as a heap overflow.
class Block {
public:
    // No terminator or padding is added: a view of 3 bytes gives an allocation of 3.
    explicit Block(std::string_view bytes) : m_size(bytes.size()), m_data(new std::uint8_t[m_size]) {
        std::memcpy(m_data.get(), bytes.data(), m_size);
    }
    explicit Block(const std::vector<std::uint8_t>& bytes)
        : Block(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) {}

    std::uint8_t* data() const { return m_data.get(); }
    std::int64_t size() const { return static_cast<std::int64_t>(m_size); }
    // With copy false the reader points into this Block and is valid just as long as the Block
    // lives. With compressed true the same bytes are taken as a size prefix followed by a zlib
    // stream.
    BinaryInput reader(CVBEndian endian = ENDIAN_LITTLE, bool compressed = false, bool copy = false) const {
        return BinaryInput(m_data.get(), size(), endian, compressed, copy);
    }

private:
    // Has to stay declared ahead of m_data: members are initialised in declaration order, and the
    // allocation takes its length from this one.
    std::size_t m_size;
    std::unique_ptr<std::uint8_t[]> m_data;
};

// A compressed block: the stored size in the given order, then a zlib stream of data.
std::vector<std::uint8_t> compressedBlock(const std::vector<std::uint8_t>& data, CVBEndian endian,
                                          std::uint32_t storedSize) {
    // storedSize is independent of data.size(), which lets a test claim 1000 or 99 bytes for a
    // stream that holds 100.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
    std::vector<std::uint8_t> block(4 + bound);
    // An empty vector may return a null data(), so a real address is passed with length 0 instead.
    const std::uint8_t none = 0;
    const std::size_t streamSize = libdeflate_zlib_compress(
        compressor, data.empty() ? &none : data.data(), data.size(), block.data() + 4, bound);
    libdeflate_free_compressor(compressor);
    // libdeflate returns 0 when the stream does not fit its output space. The bound rules that
    // out, so a 0 here points at this helper and not at the reader.
    EXPECT_GT(streamSize, 0u);
    block.resize(4 + streamSize);
    for (int i = 0; i < 4; ++i) {
        // The shift picks the byte of the size that goes to block[i]. For 300, which is 0x12C,
        // little-endian stores 2C 01 00 00 with shifts 0, 8, 16, 24, and big-endian stores 00 00
        // 01 2C with shifts 24, 16, 8, 0.
        const int shift = endian == ENDIAN_LITTLE ? 8 * i : 8 * (3 - i);
        block[i] = static_cast<std::uint8_t>(storedSize >> shift);
    }
    return block;
}

// Multiplying by 7 alone would repeat after 256 bytes, so i / 251 adds a slow drift: byte 0 is 0,
// while byte 256 is 1792 + 1, which is 1 after the cut to eight bits.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return data;
}

TEST(BinaryInputByteOrder, SameBytesDecodeByTheChosenOrderAndSetEndianAppliesToTheNextRead) {
    const Block block("\x01\x02\x01\x02\x01\x02"sv);
    BinaryInput little = block.reader(ENDIAN_LITTLE);
    EXPECT_EQ(little.readUInt16(), 0x0201);
    little.setEndian(ENDIAN_BIG);
    EXPECT_EQ(little.endian(), ENDIAN_BIG);
    EXPECT_EQ(little.readUInt16(), 0x0102);
    little.setEndian(ENDIAN_LITTLE);
    EXPECT_EQ(little.readUInt16(), 0x0201);

    BinaryInput big = block.reader(ENDIAN_BIG);
    EXPECT_EQ(big.readUInt16(), 0x0102);
}

// Results are widened to 64 bits so that one expected field serves integers, booleans and
// floating-point values, the last compared by bit pattern.
struct ScalarCase {
    const char* name;
    std::string_view littleBytes;
    std::function<std::uint64_t(BinaryInput&)> read;
    std::uint64_t expected;
};

// Every scalar read decodes its little-endian bytes with ENDIAN_LITTLE, and the same bytes
// reversed with ENDIAN_BIG, to the same value, consuming exactly its size.
TEST(BinaryInputByteOrder, EveryScalarWidthInBothOrders) {
    // Signed results are sign-extended: a stored FE read as int8 is -2 and becomes
    // 0xFFFFFFFFFFFFFFFE. In the int64 row FE is the last byte, which little-endian makes the
    // highest. The bool8 row with 02 expects 1, so a scalar boolean is normalised. The sv suffix
    // keeps zero bytes in the length.
    const std::vector<ScalarCase> cases = {
        {"uint8", "\xF0"sv, [](BinaryInput& in) { return in.readUInt8(); }, 0xF0},
        {"int8", "\xFE"sv, [](BinaryInput& in) { return std::uint64_t(std::int64_t{in.readInt8()}); },
         std::uint64_t(-2)},
        {"bool8 non-zero", "\x02"sv, [](BinaryInput& in) { return std::uint64_t{in.readBool8()}; }, 1},
        {"bool8 zero", "\x00"sv, [](BinaryInput& in) { return std::uint64_t{in.readBool8()}; }, 0},
        {"uint16", "\x34\x12"sv, [](BinaryInput& in) { return in.readUInt16(); }, 0x1234},
        {"int16", "\xFE\xFF"sv, [](BinaryInput& in) { return std::uint64_t(std::int64_t{in.readInt16()}); },
         std::uint64_t(-2)},
        {"uint32", "\x78\x56\x34\x12"sv, [](BinaryInput& in) { return in.readUInt32(); }, 0x12345678},
        {"int32", "\x00\x00\x00\x80"sv,
         [](BinaryInput& in) { return std::uint64_t(std::int64_t{in.readInt32()}); },
         std::uint64_t(std::int64_t{std::numeric_limits<std::int32_t>::min()})},
        {"uint64", "\x08\x07\x06\x05\x04\x03\x02\x01"sv, [](BinaryInput& in) { return in.readUInt64(); },
         0x0102030405060708},
        {"int64", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"sv,
         [](BinaryInput& in) { return std::uint64_t(in.readInt64()); }, 0xFEFFFFFFFFFFFFFF},
        {"float32", "\x00\x00\xC0\x3F"sv,
         [](BinaryInput& in) { return std::uint64_t{std::bit_cast<std::uint32_t>(in.readFloat32())}; },
         std::bit_cast<std::uint32_t>(1.5f)},
        {"float64", "\x00\x00\x00\x00\x00\x00\x04\xC0"sv,
         [](BinaryInput& in) { return std::bit_cast<std::uint64_t>(in.readFloat64()); },
         std::bit_cast<std::uint64_t>(-2.5)},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t size = static_cast<std::int64_t>(c.littleBytes.size());

        const Block little(c.littleBytes);
        BinaryInput littleIn = little.reader(ENDIAN_LITTLE);
        EXPECT_EQ(c.read(littleIn), c.expected);
        EXPECT_EQ(littleIn.getPosition(), size);

        // 34 12 becomes 12 34 here. The one-byte rows stay as they are, which shows that the order
        // has no effect on them.
        std::string reversed(c.littleBytes.rbegin(), c.littleBytes.rend());
        const Block big(reversed);
        BinaryInput bigIn = big.reader(ENDIAN_BIG);
        EXPECT_EQ(c.read(bigIn), c.expected);
        EXPECT_EQ(bigIn.getPosition(), size);
    }
}

TEST(BinaryInputSource, BorrowedBlockIsReadInPlace) {
    const Block block("\x01\x02\x03"sv);
    BinaryInput in = block.reader(ENDIAN_BIG);
    EXPECT_EQ(in.getFilename(), "<memory>");
    EXPECT_EQ(in.getLength(), 3);
    EXPECT_EQ(in.size(), 3);
    EXPECT_EQ(in.getPosition(), 0);
    EXPECT_TRUE(in.isIntact());
    EXPECT_EQ(in.getCArray(), block.data());
    // No copy was taken: a change by the owner shows through.
    block.data()[0] = 0x7F;
    EXPECT_EQ(in.readUInt8(), 0x7F);
}

TEST(BinaryInputSource, CopiedBlockOutlivesTheCallersBlock) {
    auto block = std::make_unique<Block>("\x11\x22\x33\x44"sv);
    BinaryInput in = block->reader(ENDIAN_LITTLE, false, true);
    EXPECT_NE(in.getCArray(), block->data());
    // The old bytes are cleared and freed before the read, so a reader that kept the caller's
    // pointer would lose the value or be reported by AddressSanitizer.
    std::memset(block->data(), 0, 4);
    block.reset();
    EXPECT_EQ(in.getLength(), 4);
    EXPECT_TRUE(in.isIntact());
    EXPECT_EQ(in.readUInt32(), 0x44332211u);
}

// Zero length is valid input: the reader is intact and throws at the first read, whether it
// borrows or copies.
TEST(BinaryInputSource, EmptyBlocksHaveNoData) {
    const Block empty(""sv);
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "borrowed");
        BinaryInput in = empty.reader(ENDIAN_LITTLE, false, copy);
        EXPECT_EQ(in.getLength(), 0);
        EXPECT_FALSE(in.hasMore());
        EXPECT_TRUE(in.isIntact());
        EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
    }
    const Block block("abc"sv);
    // The pointer leads to three real bytes, but a negative size is taken as length 0, so none of
    // them may be returned.
    BinaryInput negative(block.data(), -5, ENDIAN_LITTLE);
    EXPECT_EQ(negative.getLength(), 0);
    EXPECT_EQ(thrown<const char*>([&] { negative.readUInt8(); }), kPastEnd);
}

// The size prefix has to be in the order the reader is given, or 5000 would be read as a different
// size. The zlib stream is the same in both rounds.
TEST(BinaryInputCompressed, DecodesInBothByteOrders) {
    const std::vector<std::uint8_t> data = pattern(5000);
    for (const CVBEndian endian : {ENDIAN_LITTLE, ENDIAN_BIG}) {
        SCOPED_TRACE(endian == ENDIAN_LITTLE ? "little" : "big");
        const Block block(compressedBlock(data, endian, 5000));
        BinaryInput in = block.reader(endian, true);
        ASSERT_TRUE(in.isIntact());
        ASSERT_EQ(in.getLength(), 5000);
        // Decoded data lives in separate memory even though copy is false.
        EXPECT_NE(in.getCArray(), block.data() + 4);
        std::vector<std::uint8_t> out(5000);
        in.readBytes(out.data(), 5000);
        EXPECT_EQ(out, data);
        EXPECT_FALSE(in.hasMore());
        // Values in the decoded data follow the reader's byte order.
        in.setPosition(0);
        EXPECT_EQ(in.readUInt16(), endian == ENDIAN_LITTLE ? 0x0700 : 0x0007);
    }
}

// The stored size is an upper limit for decoding, not the resulting length. A stream of 100 bytes
// under a limit of 1000 gives length 100; under 99 it does not fit and is rejected whole, with no
// partial data left to read.
TEST(BinaryInputCompressed, LengthIsWhatTheStreamProducedWithinTheStoredSize) {
    const std::vector<std::uint8_t> data = pattern(100);

    const Block roomy(compressedBlock(data, ENDIAN_LITTLE, 1000));
    BinaryInput roomyIn = roomy.reader(ENDIAN_LITTLE, true);
    EXPECT_TRUE(roomyIn.isIntact());
    EXPECT_EQ(roomyIn.getLength(), 100);

    const Block tight(compressedBlock(data, ENDIAN_LITTLE, 99));
    BinaryInput tightIn = tight.reader(ENDIAN_LITTLE, true);
    EXPECT_FALSE(tightIn.isIntact());
    EXPECT_EQ(tightIn.getLength(), 0);
}

// Length 0 has two meanings that isIntact separates: here the stream really encodes nothing, while
// the damaged blocks in the next test are empty because decoding failed.
TEST(BinaryInputCompressed, StoredSizeZeroIsAnEmptyIntactReader) {
    const Block block(compressedBlock({}, ENDIAN_BIG, 0));
    BinaryInput in = block.reader(ENDIAN_BIG, true);
    EXPECT_TRUE(in.isIntact());
    EXPECT_EQ(in.getLength(), 0);
    EXPECT_FALSE(in.hasMore());
    EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
}

TEST(BinaryInputCompressed, UndecodableBlocksGiveAnEmptyReaderThatIsNotIntact) {
    const std::vector<std::uint8_t> good = compressedBlock(pattern(300), ENDIAN_LITTLE, 300);
    std::vector<std::uint8_t> badChecksum = good;
    // A zlib stream ends with a four-byte Adler-32 checksum. XOR with a non-zero value is sure to
    // change the byte, so the data stays good and the checksum alone disagrees.
    badChecksum.back() ^= 0x55;
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 6);
    std::vector<std::uint8_t> badHeader = good;
    // Index 4 is the first byte after the size prefix, where zlib keeps the compression method in
    // the low four bits. Zero there is not 8, the method for deflate.
    badHeader[4] = 0x00;

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"corrupt checksum", badChecksum},
        {"truncated stream", truncated},
        {"not a zlib header", badHeader},
        {"shorter than the size prefix", {0x2C, 0x01, 0x00}},
        {"size prefix only", {0x2C, 0x01, 0x00, 0x00}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const Block block(bytes);
        // Construction does not throw on a bad block; the failure shows in isIntact and later as
        // an ordinary read past the end.
        BinaryInput in = block.reader(ENDIAN_LITTLE, true);
        EXPECT_FALSE(in.isIntact());
        EXPECT_EQ(in.getLength(), 0);
        EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
    }
}

// Positions are checked when something is read, not when they are set, so places before the start
// and beyond the end can be visited and left again. The exception is a skip that would overflow.
TEST(BinaryInputPosition, SkipAndSetPositionMoveFreelyButOnlyReadInsideTheData) {
    const Block block("\x00\x01\x02\x03\x04\x05"sv);
    BinaryInput in = block.reader();
    in.skip(4);
    EXPECT_EQ(in.readUInt8(), 4);
    in.skip(-3);
    EXPECT_EQ(in.getPosition(), 2);
    EXPECT_EQ(in.readUInt8(), 2);

    in.setPosition(6);
    EXPECT_FALSE(in.hasMore());
    std::uint8_t unused = 0;
    in.readBytes(&unused, 0);

    in.skip(10);
    EXPECT_EQ(in.getPosition(), 16);
    EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
    in.setPosition(-1);
    EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
    EXPECT_EQ(thrown<const char*>([&] { in.readString(); }), kPastEnd);
    // Both failed reads left the position at -1, so skipping 6 lands on offset 5, whose byte is 5.
    in.skip(6);
    EXPECT_EQ(in.readUInt8(), 5);

    // Adding 1 to the largest position would overflow a signed 64-bit value, so skip has to
    // refuse. A bounds test written as position + size > length would overflow in the same way.
    in.setPosition(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(thrown<const char*>([&] { in.skip(1); }), kPastEnd);
    EXPECT_EQ(thrown<const char*>([&] { in.readUInt8(); }), kPastEnd);
}

// Each case positions a reader over an exact-size block so that the read needs at least one
// byte more than remains; the read must throw without touching memory past the block.
struct PastEndCase {
    const char* name;
    std::string_view bytes;
    std::function<void(BinaryInput&)> read;
};

TEST(BinaryInputPosition, EveryReadKindStopsAtTheEndOfTheData) {
    // Counts this large catch bounds tests that add the count to the position. kHuge / 4 + 1 is
    // 2^61, and 8 times that is 2^64, which wraps to 0 in 64 bits and would pass as a read of
    // nothing.
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
    // The rows are read big-endian, so the string32 prefix 00 00 00 04 asks for 4 bytes where 3
    // remain. 80 00 00 00 and FF FF FF FF turn negative if held in a signed 32-bit length, which
    // must not let them through. A string that merely lacks its NUL is accepted; the rows for a
    // string and a line at the end fail because their second call starts there. beginBits fails on
    // an empty block because it needs a byte to start from.
    std::vector<PastEndCase> cases = {
        {"uint8", ""sv, [](BinaryInput& in) { in.readUInt8(); }},
        {"int8", ""sv, [](BinaryInput& in) { in.readInt8(); }},
        {"bool8", ""sv, [](BinaryInput& in) { in.readBool8(); }},
        {"uint16", "\x01"sv, [](BinaryInput& in) { in.readUInt16(); }},
        {"int16", "\x01"sv, [](BinaryInput& in) { in.readInt16(); }},
        {"uint32", "\x01\x02\x03"sv, [](BinaryInput& in) { in.readUInt32(); }},
        {"int32", "\x01\x02\x03"sv, [](BinaryInput& in) { in.readInt32(); }},
        {"uint64", "1234567"sv, [](BinaryInput& in) { in.readUInt64(); }},
        {"int64", "1234567"sv, [](BinaryInput& in) { in.readInt64(); }},
        {"float32", "123"sv, [](BinaryInput& in) { in.readFloat32(); }},
        {"float64", "1234567"sv, [](BinaryInput& in) { in.readFloat64(); }},
        {"uint32 after skip", "12345"sv, [](BinaryInput& in) { in.skip(2); in.readUInt32(); }},
        {"bytes", "12"sv, [](BinaryInput& in) { std::uint8_t out[3]; in.readBytes(out, 3); }},
        {"bytes, negative count", "12"sv, [](BinaryInput& in) { std::uint8_t out[1]; in.readBytes(out, -1); }},
        {"bytes, huge count", "12"sv, [](BinaryInput& in) { std::uint8_t out[1]; in.readBytes(out, kHuge); }},
        {"uint8 array", "12"sv, [](BinaryInput& in) { std::uint8_t out[3]; in.readUInt8(out, 3); }},
        {"int8 array", "12"sv, [](BinaryInput& in) { std::int8_t out[3]; in.readInt8(out, 3); }},
        {"bool8 array", "12"sv, [](BinaryInput& in) { std::int8_t out[3]; in.readBool8(out, 3); }},
        {"uint16 array", "123"sv, [](BinaryInput& in) { std::uint16_t out[2]; in.readUInt16(out, 2); }},
        {"int16 array", "123"sv, [](BinaryInput& in) { std::int16_t out[2]; in.readInt16(out, 2); }},
        {"uint32 array", "1234567"sv, [](BinaryInput& in) { std::uint32_t out[2]; in.readUInt32(out, 2); }},
        {"int32 array", "1234567"sv, [](BinaryInput& in) { std::int32_t out[2]; in.readInt32(out, 2); }},
        {"uint64 array", "123456789"sv, [](BinaryInput& in) { std::uint64_t out[2]; in.readUInt64(out, 2); }},
        {"int64 array", "123456789"sv, [](BinaryInput& in) { std::int64_t out[2]; in.readInt64(out, 2); }},
        {"float32 array", "1234567"sv, [](BinaryInput& in) { float out[2]; in.readFloat32(out, 2); }},
        {"float64 array", "123456789"sv, [](BinaryInput& in) { double out[2]; in.readFloat64(out, 2); }},
        {"array, negative count", "1234"sv, [](BinaryInput& in) { std::uint16_t out[1]; in.readUInt16(out, -1); }},
        // count x 8 overflows to a small byte count if the product is not guarded.
        {"array, count whose byte size overflows", "12345678"sv,
         [](BinaryInput& in) { std::uint64_t out[1]; in.readUInt64(out, (kHuge / 4) + 1); }},
        {"string at the end", "ab\0"sv, [](BinaryInput& in) { in.readString(); in.readString(); }},
        {"string field", "abc"sv, [](BinaryInput& in) { in.readString(4); }},
        {"string field, negative length", "abc"sv, [](BinaryInput& in) { in.readString(-1); }},
        {"string field, huge length", "abc"sv, [](BinaryInput& in) { in.readString(kHuge); }},
        {"string32 length prefix", "\x03\x00\x00"sv, [](BinaryInput& in) { in.readString32(); }},
        {"string32 field", "\x00\x00\x00\x04" "abc"sv, [](BinaryInput& in) { in.readString32(); }},
        {"string32 length of 2^32 - 1", "\xFF\xFF\xFF\xFF" "abc"sv, [](BinaryInput& in) { in.readString32(); }},
        {"string32 length of 2^31", "\x80\x00\x00\x00" "abc"sv, [](BinaryInput& in) { in.readString32(); }},
        {"even string at the end", ""sv, [](BinaryInput& in) { in.readStringEven(); }},
        {"line at the end", "ab"sv, [](BinaryInput& in) { in.readStringNewline(); in.readStringNewline(); }},
        {"fixed-length string", "abcd"sv, [](BinaryInput& in) { in.readFixedLengthString(5); }},
        {"fixed-length string, negative length", "abcd"sv, [](BinaryInput& in) { in.readFixedLengthString(-2); }},
        {"beginBits", ""sv, [](BinaryInput& in) { in.beginBits(); }},
        {"bits across the end", "\xFF"sv, [](BinaryInput& in) { in.beginBits(); in.readBits(9); }},
        {"endBits before the start", ""sv, [](BinaryInput& in) { in.endBits(); in.readUInt8(); }},
    };
    for (const PastEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Block block(c.bytes);
        BinaryInput in = block.reader(ENDIAN_BIG);
        EXPECT_EQ(thrown<const char*>([&] { c.read(in); }), kPastEnd);
    }
}

// The array form must give what one scalar read per element gives, in either byte order.
template <typename T>
void expectArrayMatchesScalars(T (BinaryInput::*scalar)(), void (BinaryInput::*array)(T*, std::int64_t)) {
    // Five elements plus one leading byte. The skip of 1 below puts the elements at odd addresses,
    // so for T wider than a byte both forms have to cope with unaligned data.
    const std::vector<std::uint8_t> bytes = pattern(5 * sizeof(T) + 1);
    const Block block(bytes);
    for (const CVBEndian endian : {ENDIAN_LITTLE, ENDIAN_BIG}) {
        SCOPED_TRACE(endian == ENDIAN_LITTLE ? "little" : "big");
        BinaryInput scalars = block.reader(endian);
        BinaryInput arrays = block.reader(endian);
        scalars.skip(1);
        arrays.skip(1);
        std::vector<T> expected;
        for (int i = 0; i < 5; ++i) {
            expected.push_back((scalars.*scalar)());
        }
        std::vector<T> actual(5);
        (arrays.*array)(actual.data(), 5);
        // Compared as raw memory because arbitrary bytes read as float or double may be NaN, which
        // is unequal to itself under ==.
        EXPECT_EQ(std::memcmp(actual.data(), expected.data(), 5 * sizeof(T)), 0);
        EXPECT_EQ(arrays.getPosition(), 1 + 5 * std::int64_t{sizeof(T)});
    }
}

TEST(BinaryInputArrays, MatchScalarReadsWithAndWithoutByteSwap) {
    using B = BinaryInput;
    // &B::readUInt8 names both the scalar and the array overload; the explicit T fixes the
    // parameter types, and these select one for each argument. bool8 is absent because its forms
    // differ: the scalar turns 02 into 1, the array keeps 02.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"uint8", [] { expectArrayMatchesScalars<std::uint8_t>(&B::readUInt8, &B::readUInt8); }},
        {"int8", [] { expectArrayMatchesScalars<std::int8_t>(&B::readInt8, &B::readInt8); }},
        {"uint16", [] { expectArrayMatchesScalars<std::uint16_t>(&B::readUInt16, &B::readUInt16); }},
        {"int16", [] { expectArrayMatchesScalars<std::int16_t>(&B::readInt16, &B::readInt16); }},
        {"uint32", [] { expectArrayMatchesScalars<std::uint32_t>(&B::readUInt32, &B::readUInt32); }},
        {"int32", [] { expectArrayMatchesScalars<std::int32_t>(&B::readInt32, &B::readInt32); }},
        {"uint64", [] { expectArrayMatchesScalars<std::uint64_t>(&B::readUInt64, &B::readUInt64); }},
        {"int64", [] { expectArrayMatchesScalars<std::int64_t>(&B::readInt64, &B::readInt64); }},
        {"float32", [] { expectArrayMatchesScalars<float>(&B::readFloat32, &B::readFloat32); }},
        {"float64", [] { expectArrayMatchesScalars<double>(&B::readFloat64, &B::readFloat64); }},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        check();
    }
}

// Matching the scalar reads would not reveal an error shared by both forms, so the values are
// spelled out here.
TEST(BinaryInputArrays, DecodeKnownValuesInBothOrders) {
    const Block block("\x12\x34\xAB\xCD"sv);
    std::uint16_t out[2] = {};
    BinaryInput little = block.reader(ENDIAN_LITTLE);
    little.readUInt16(out, 2);
    EXPECT_EQ(out[0], 0x3412);
    EXPECT_EQ(out[1], 0xCDAB);
    BinaryInput big = block.reader(ENDIAN_BIG);
    big.readUInt16(out, 2);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], 0xABCD);
}

// The destination is int8_t, not bool, so stored values other than 0 and 1 survive; FF comes out
// as -1.
TEST(BinaryInputArrays, Bool8KeepsTheStoredBytes) {
    const Block block("\x00\x01\x02\xFF"sv);
    BinaryInput in = block.reader(ENDIAN_BIG);
    std::int8_t out[4] = {};
    in.readBool8(out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], -1);
}

// The reader stands at the end, where reading one double would throw, yet a count of zero has to
// succeed.
TEST(BinaryInputArrays, ZeroCountReadsNothing) {
    const Block block("\x01\x02"sv);
    BinaryInput in = block.reader(ENDIAN_BIG);
    in.skip(2);
    double out = 7.0;
    in.readFloat64(&out, 0);
    EXPECT_EQ(out, 7.0);
    EXPECT_EQ(in.getPosition(), 2);
}

// The NUL is consumed but not returned: ab takes bytes 0 to 2 and leaves position 3. When the data
// ends first, the rest is the string and the position stops at the end.
TEST(BinaryInputStrings, NulTerminatedStringsStopAtNulOrAtTheEnd) {
    const Block twoStrings("ab\0cd"sv);
    BinaryInput in = twoStrings.reader();
    EXPECT_EQ(in.readString(), "ab");
    EXPECT_EQ(in.getPosition(), 3);
    EXPECT_EQ(in.readString(), "cd");
    EXPECT_EQ(in.getPosition(), 5);

    const Block unterminated("abc"sv);
    BinaryInput whole = unterminated.reader();
    EXPECT_EQ(whole.readString(), "abc");
    EXPECT_EQ(whole.getPosition(), 3);

    const Block empty("\0x"sv);
    BinaryInput first = empty.reader();
    EXPECT_EQ(first.readString(), "");
    EXPECT_EQ(first.getPosition(), 1);
    EXPECT_EQ(first.readString(), "x");
}

// The text is cut at the first NUL but the whole field is consumed. A field of 4 covers ab, the
// NUL and x; it returns ab, and the next field starts at y.
TEST(BinaryInputStrings, FixedFieldsAlwaysAdvanceByTheirSize) {
    const Block block("ab\0xyzabc"sv);
    BinaryInput in = block.reader();
    EXPECT_EQ(in.readString(4), "ab");
    EXPECT_EQ(in.getPosition(), 4);
    EXPECT_EQ(in.readString(2), "yz");
    EXPECT_EQ(in.readString(0), "");
    EXPECT_EQ(in.getPosition(), 6);
    EXPECT_EQ(in.readFixedLengthString(3), "abc");
    EXPECT_EQ(in.getPosition(), 9);

    const Block nulFirst("\0bc"sv);
    BinaryInput fixed = nulFirst.reader();
    EXPECT_EQ(fixed.readFixedLengthString(3), "");
    EXPECT_EQ(fixed.getPosition(), 3);
}

TEST(BinaryInputStrings, String32ReadsItsLengthInTheReadersByteOrder) {
    // The prefix counts the bytes that follow, including a stored NUL: length 2 covers d and its
    // NUL, and the result is d. The literals are split because a hex escape takes in the hex
    // digits after it, and a to d are such digits.
    const Block little("\x03\x00\x00\x00" "abc" "\x02\x00\x00\x00" "d\0"sv);
    BinaryInput in = little.reader(ENDIAN_LITTLE);
    EXPECT_EQ(in.readString32(), "abc");
    EXPECT_EQ(in.readString32(), "d");
    EXPECT_FALSE(in.hasMore());

    const Block big("\x00\x00\x00\x02" "hi"sv);
    BinaryInput bigIn = big.reader(ENDIAN_BIG);
    EXPECT_EQ(bigIn.readString32(), "hi");
}

TEST(BinaryInputStrings, EvenStringsArePaddedToAnEvenSizeWhileDataRemains) {
    struct Case {
        std::string_view bytes;
        std::string expected;
        std::int64_t consumed;
    };
    // The size that must be even includes the NUL. abc with its NUL is 4 and needs no pad; ab with
    // its NUL is 3, so P is skipped too and reading goes on at z.
    const std::vector<Case> cases = {
        {"abc\0"sv, "abc", 4},
        {"ab\0Pz"sv, "ab", 4},
        {"\0Pz"sv, "", 2},
        {"ab\0"sv, "ab", 3},   // no pad byte left to skip
        {"abcd"sv, "abcd", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        const Block block(c.bytes);
        BinaryInput in = block.reader();
        EXPECT_EQ(in.readStringEven(), c.expected);
        EXPECT_EQ(in.getPosition(), c.consumed);
    }
}

TEST(BinaryInputStrings, NewlineTerminators) {
    struct Line {
        std::string text;
        std::int64_t positionAfter;
    };
    struct Case {
        const char* name;
        std::string_view bytes;
        std::vector<Line> lines;
    };
    // CR, LF and NUL end a line. CR or LF also takes a directly following partner of the other
    // kind, provided at least one more byte comes after it. So in a CR LF b the pair is taken and
    // the position is 3, but in a CR LF the LF is the last byte: it stays, the position is 2, and
    // the next call returns an empty line. The last row has both: LF CR go together, then LF and
    // CR separately.
    const std::vector<Case> cases = {
        {"CR LF, LF, last line without terminator", "one\r\ntwo\nx"sv, {{"one", 5}, {"two", 9}, {"x", 10}}},
        {"LF CR is one terminator", "a\n\rb"sv, {{"a", 3}, {"b", 4}}},
        {"CR CR is two", "a\r\rbc"sv, {{"a", 2}, {"", 3}, {"bc", 5}}},
        {"LF LF is two", "a\n\nbc"sv, {{"a", 2}, {"", 3}, {"bc", 5}}},
        {"lone CR", "a\rbc"sv, {{"a", 2}, {"bc", 4}}},
        {"NUL takes no partner", "a\0\nbc"sv, {{"a", 2}, {"", 3}, {"bc", 5}}},
        {"pair whose terminator is second-to-last", "a\r\n"sv, {{"a", 2}, {"", 3}}},
        {"pair before the last byte", "a\r\nb"sv, {{"a", 3}, {"b", 4}}},
        {"terminator is the last byte", "ab\r"sv, {{"ab", 3}}},
        {"only terminators", "\n\r\n\r"sv, {{"", 2}, {"", 3}, {"", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Block block(c.bytes);
        BinaryInput in = block.reader();
        for (const Line& line : c.lines) {
            EXPECT_EQ(in.readStringNewline(), line.text);
            EXPECT_EQ(in.getPosition(), line.positionAfter);
        }
        EXPECT_FALSE(in.hasMore());
    }
}

// 0xB5 is 10110101 in binary: the low three bits, 101, give 5, and the remaining 10110 give 22.
TEST(BinaryInputBits, BitsComeLowestFirstAndSpanBytes) {
    const Block block("\xB5\x0F\xAA"sv);
    BinaryInput in = block.reader();
    in.beginBits();
    // Counts of zero or less return 0 and use no bits, so the next read still starts at the lowest
    // bit.
    EXPECT_EQ(in.readBits(0), 0u);
    EXPECT_EQ(in.readBits(-3), 0u);
    EXPECT_EQ(in.readBits(3), 5u);
    EXPECT_EQ(in.readBits(5), 22u);
    in.endBits();
    EXPECT_EQ(in.getPosition(), 1);

    in.setPosition(0);
    in.beginBits();
    EXPECT_EQ(in.readBits(3), 5u);
    // The five bits left of 0xB5 (10110), then the low four of 0x0F.
    EXPECT_EQ(in.readBits(9), 22u | (0xFu << 5));
    // Twelve bits reach into the second byte, so the position is already 2. endBits drops the four
    // unused high bits of 0x0F, and the next whole byte is 0xAA.
    EXPECT_EQ(in.getPosition(), 2);
    in.endBits();
    EXPECT_EQ(in.getPosition(), 2);
    EXPECT_EQ(in.readUInt8(), 0xAA);
}

// beginBits needs a byte before any bit is read. If none of its bits were used, endBits steps back
// to it, so an empty begin and end pair leaves the position at 0.
TEST(BinaryInputBits, EndBitsGivesBackAnUnusedByte) {
    const Block block("\xB5\x01"sv);
    BinaryInput in = block.reader();
    in.beginBits();
    in.endBits();
    EXPECT_EQ(in.getPosition(), 0);
    in.beginBits();
    EXPECT_EQ(in.readBits(8), 0xB5u);
    in.endBits();
    EXPECT_EQ(in.getPosition(), 1);
    EXPECT_EQ(in.readUInt8(), 0x01);
}

// A request for 40 bits is cut to 32, and the other 8 are not skipped: the position is 4 and the
// next readBits(8) returns 0x05. A 40-bit field from BinaryOutput::writeBits therefore has to be
// read in two parts.
TEST(BinaryInputBits, CountsAboveThirtyTwoReadThirtyTwo) {
    const Block block("\x01\x02\x03\x04\x05\x06"sv);
    BinaryInput wide = block.reader();
    wide.beginBits();
    EXPECT_EQ(wide.readBits(40), 0x04030201u);
    EXPECT_EQ(wide.getPosition(), 4);
    EXPECT_EQ(wide.readBits(8), 0x05u);
    wide.endBits();
    EXPECT_EQ(wide.readUInt8(), 0x06);
}

}  // namespace
