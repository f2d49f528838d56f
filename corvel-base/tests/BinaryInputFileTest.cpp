// The reader's file sources (plain files whole or through a window, archive members,
// compressed files with and without a header line) and its container reads.
#include "CVB/BinaryInput.h"

#include "CVB/Array.h"
#include "CVB/BinaryOutput.h"
#include "CVB/FileSystem.h"
#include "BinaryInputWindow.h"
#include "ArchiveCache.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using CVB::BinaryInput;
using CVB::ENDIAN_BIG;
using CVB::ENDIAN_LITTLE;
using cvbtest::makeZip;
using testsupport::readFile;
using testsupport::thrownText;
using testsupport::writeFile;

namespace {

// Encodes by shifting, so the result does not depend on the machine's own byte order. 0x01020304
// becomes 04 03 02 01 in little-endian and 01 02 03 04 in big-endian.
std::string u32(std::uint32_t v, CVB::CVBEndian endian) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        const int shift = endian == ENDIAN_LITTLE ? 8 * i : 8 * (3 - i);
        bytes[i] = static_cast<char>((v >> shift) & 0xFF);
    }
    return bytes;
}

std::string zlibStream(const std::string& data) {
    // compressBound gives the worst-case size to reserve; compress2 then overwrites size with the
    // length actually used, and the string is cut to it.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        data.size(), 6),
              Z_OK);
    out.resize(size);
    return out;
}

// The layout the writer's compress produces: header and its zero byte when a header is
// given, the uncompressed size, then the stream.
std::string compressedFile(const std::string& data, const std::string& header, CVB::CVBEndian endian) {
    // Without a header the zero byte is left out as well, so such a file starts directly with the
    // 4-byte size.
    std::string file = header.empty() ? std::string() : header + std::string(1, '\0');
    return file + u32(static_cast<std::uint32_t>(data.size()), endian) + zlibStream(data);
}

// Sizes the buffer by the total length, not by what remains, so the reader must stand at position
// 0.
std::string readAll(BinaryInput& in) {
    std::string bytes(static_cast<std::size_t>(in.getLength()), '\0');
    in.readBytes(bytes.data(), in.getLength());
    return bytes;
}

// Restores the window limit whatever a test does with it.
class BinaryInputFileTest : public cvbtest::ScratchTest {
protected:
    // The limit is global state, so a test that left it at 16 bytes would change how later tests
    // read their files.
    void TearDown() override {
        CVB::_internal::setMaxWindowLength(CVB::_internal::DEFAULT_MAX_WINDOW);
        ScratchTest::TearDown();
    }
};

TEST_F(BinaryInputFileTest, PlainFileIsReadWhole) {
    writeFile(at("three.bin"), std::string("\x01\x02\x03", 3));
    BinaryInput in(at("three.bin"), ENDIAN_BIG);
    EXPECT_EQ(in.getFilename(), at("three.bin"));
    EXPECT_EQ(in.getLength(), 3);
    EXPECT_TRUE(in.isIntact());
    // Uses two of the three bytes, in big-endian order. After the single byte that follows,
    // nothing is left, and a further read throws a C string instead of returning a value.
    EXPECT_EQ(in.readUInt16(), 0x0102);
    EXPECT_EQ(in.readUInt8(), 3);
    EXPECT_FALSE(in.hasMore());
    EXPECT_THROW(in.readUInt8(), const char*);

    writeFile(at("empty.bin"), "");
    // An empty file is a valid source: construction succeeds and only the read fails.
    BinaryInput empty(at("empty.bin"), ENDIAN_LITTLE);
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_THROW(empty.readUInt8(), const char*);
}

TEST_F(BinaryInputFileTest, UnreadableSourcesRaiseTheirErrors) {
    // The baseline for the check at the end: neither the failed opens nor the archive may leave a
    // descriptor behind once cleanup has run.
    const int descriptors = cvbtest::openDescriptors();
    EXPECT_EQ(thrownText([&] { BinaryInput in(at("missing.bin"), ENDIAN_LITTLE); }),
              "File not found: \"" + at("missing.bin") + "\"");
    // A folder opens but reads nothing: a short read is an error, never a reader of garbage.
    std::filesystem::create_directory(at("folder"));
    EXPECT_EQ(thrownText([&] { BinaryInput in(at("folder"), ENDIAN_LITTLE); }),
              "File could not be read: \"" + at("folder") + "\"");

    makeZip(at("pack.zip"), {cvbtest::file("Dir/File.bin", "xyz")});
    // The archive exists but the member does not, so the message names the two separately, with
    // the member spelled as it was requested.
    EXPECT_EQ(thrownText([&] { BinaryInput in(at("pack.zip/dir/none.bin"), ENDIAN_LITTLE); }),
              "\"dir/none.bin\" inside \"" + at("pack.zip") + "\" could not be opened.");
    // The archive stays open for the next member until the file layer is cleaned up.
    EXPECT_LE(cvbtest::openDescriptors(), descriptors + CVB::ArchiveCache::CAPACITY);
    CVB::FileSystem::cleanup();
    EXPECT_EQ(cvbtest::openDescriptors(), descriptors);
}

TEST_F(BinaryInputFileTest, ArchiveMembersMatchIgnoringCase) {
    makeZip(at("archive.zip"), {cvbtest::file("Dir/File.bin", "\x04\x03\x02\x01"),
                                cvbtest::file("packed.bin", compressedFile("inside", "", ENDIAN_LITTLE))});
    // The path treats the archive as a folder, and the member is found although its stored name is
    // spelled Dir/File.bin.
    BinaryInput in(at("archive.zip/dir/file.bin"), ENDIAN_LITTLE);
    EXPECT_EQ(in.getLength(), 4);
    EXPECT_EQ(in.readUInt32(), 0x01020304u);
    // Reading a member records two entries: the member path as requested and the archive that
    // holds it.
    const auto used = CVB::FileSystem::usedFiles();
    EXPECT_TRUE(used.contains(at("archive.zip/dir/file.bin")));
    EXPECT_TRUE(used.contains(at("archive.zip")));

    // The third argument asks for decompression, here applied to bytes that themselves come out of
    // an archive.
    BinaryInput packed(at("archive.zip/packed.bin"), ENDIAN_LITTLE, true);
    EXPECT_TRUE(packed.isIntact());
    EXPECT_EQ(readAll(packed), "inside");
}

// A compressed file that fails its checks does not make the constructor throw. The reader reports
// isIntact() as false, has length 0 and refuses reads, so callers have to ask. The header must
// match up to its zero byte: "HDR" is refused for a file starting with "HDR\n", because a line
// feed stands where the zero is expected.
TEST_F(BinaryInputFileTest, CompressedLayoutsAndTheirRefusals) {
    const std::string data = "The quick brown fox jumps over the lazy dog, again and again and again.";
    const std::string block = compressedFile(data, "", ENDIAN_LITTLE);
    std::string implausible = block;
    // Overwrites only the stored size, leaving the stream valid, so the refusal can come only from
    // the claimed length.
    implausible.replace(0, 4, u32(static_cast<std::uint32_t>(500 * block.size()), ENDIAN_LITTLE));
    std::string corrupt = block;
    // Flips bits in the middle of the block, well past the 4 size bytes, so the damage falls in
    // the zlib stream.
    corrupt[corrupt.size() / 2] ^= 0x55;
    struct Case {
        const char* label;
        std::string file;
        std::string header;
        CVB::CVBEndian endian;
        bool intact;
    };
    const Case cases[] = {
        {"plain block", block, "", ENDIAN_LITTLE, true},
        {"plain block, big-endian size", compressedFile(data, "", ENDIAN_BIG), "", ENDIAN_BIG, true},
        {"block read with a header", block, "HDR\n", ENDIAN_LITTLE, false},
        {"header line matches", compressedFile(data, "HDR\n", ENDIAN_LITTLE), "HDR\n", ENDIAN_LITTLE, true},
        {"header without its line feed", compressedFile(data, "HDR\n", ENDIAN_LITTLE), "HDR", ENDIAN_LITTLE, false},
        {"different header", compressedFile(data, "HDR\n", ENDIAN_LITTLE), "HDX\n", ENDIAN_LITTLE, false},
        {"header but no size after it", std::string("HDR\n", 4) + std::string(1, '\0') + "ab", "HDR\n",
         ENDIAN_LITTLE, false},
        {"size of 500 times the file", implausible, "", ENDIAN_LITTLE, false},
        {"corrupt stream", corrupt, "", ENDIAN_LITTLE, false},
        {"shorter than a size", "ab", "", ENDIAN_LITTLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(at("packed.bin"), c.file);
        BinaryInput in(at("packed.bin"), c.endian, true, c.header);
        EXPECT_EQ(in.isIntact(), c.intact);
        if (c.intact) {
            EXPECT_EQ(readAll(in), data);
        } else {
            EXPECT_EQ(in.getLength(), 0);
            EXPECT_THROW(in.readUInt8(), const char*);
        }
    }

    // An empty stream of stored size 0 is an empty, intact reader.
    writeFile(at("nothing.bin"), compressedFile("", "", ENDIAN_LITTLE));
    BinaryInput nothing(at("nothing.bin"), ENDIAN_LITTLE, true);
    EXPECT_TRUE(nothing.isIntact());
    EXPECT_EQ(nothing.getLength(), 0);
}

// Reads a 132-byte file through a 16-byte window and checks that moving the window cannot be
// noticed in the values. It covers a value across the window's edge, going backwards, a string and
// a block larger than the window, and the short last window.
TEST_F(BinaryInputFileTest, WindowMovesToTheValueBeingRead) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    bytes += std::string("a string longer than the window") + '\0';
    writeFile(at("big.bin"), bytes);
    // Set before the reader is constructed, so that the file is opened through a window and not
    // read whole.
    CVB::_internal::setMaxWindowLength(16);
    BinaryInput in(at("big.bin"), ENDIAN_BIG);
    EXPECT_EQ(in.getLength(), static_cast<std::int64_t>(bytes.size()));

    in.setPosition(14);
    // Bytes 14..17 straddle the end of the first window.
    EXPECT_EQ(in.readUInt32(), 0x0E0F1011u);
    EXPECT_EQ(in.getPosition(), 18);
    // The window was moved to start at the value being read, so its first byte is file byte 14 and
    // not a multiple of 16.
    EXPECT_EQ(in.getCArray()[0], 14);

    // Goes back from 18 to 0, which lies before the current window and forces it to be loaded
    // again.
    in.skip(-18);
    EXPECT_EQ(in.readUInt8(), 0);
    in.setPosition(90);
    std::uint8_t tail[10];
    in.readUInt8(tail, 10);
    EXPECT_EQ(tail[9], 99);
    // A string longer than the window grows it.
    EXPECT_EQ(in.readString(), "a string longer than the window");
    EXPECT_FALSE(in.hasMore());
    EXPECT_THROW(in.readUInt8(), const char*);

    // The last window is short: bytes past the file's end are never taken for data.
    in.setPosition(static_cast<std::int64_t>(bytes.size()) - 2);
    EXPECT_EQ(in.readUInt8(), static_cast<std::uint8_t>('w'));
    EXPECT_THROW(in.readUInt16(), const char*);

    // One read of the whole file grows the window to hold it.
    in.setPosition(0);
    EXPECT_EQ(readAll(in), bytes);
}

// The reader took its length from the 64-byte file, so position 32 is still accepted after the
// file was cut to 20 bytes. The fault appears when the window is loaded. It is raised as a
// std::string naming the file, unlike the C string thrown for reading past the end, and a second
// read must fail the same way.
TEST_F(BinaryInputFileTest, WindowOfAFileThatShrankIsAnError) {
    writeFile(at("big.bin"), std::string(64, 'x'));
    CVB::_internal::setMaxWindowLength(16);
    BinaryInput in(at("big.bin"), ENDIAN_LITTLE);
    writeFile(at("big.bin"), std::string(20, 'y'));
    in.setPosition(32);
    EXPECT_EQ(thrownText([&] { in.readUInt8(); }), "File could not be read: \"" + at("big.bin") + "\"");
    // Nothing of the failed window is served afterwards.
    EXPECT_THROW(in.readUInt8(), std::string);
}

// Every kind of value the writer puts into a file, in both byte orders, read back from the
// file, from a compressed file with a header line and from an archive member.
void writeEverything(CVB::BinaryOutput& out) {
    // The values are stored one after another, so readEverything has to repeat these calls in
    // exactly this order. A reader that consumed a different number of bytes for one value would
    // get the following ones wrong.
    out.writeUInt8(0xF1);
    out.writeInt8(-2);
    out.writeBool8(true);
    out.writeUInt16(0xBEEF);
    out.writeInt16(-12345);
    out.writeUInt32(0xDEADBEEFu);
    out.writeInt32(-123456789);
    out.writeUInt64(0x0123456789ABCDEFull);
    out.writeInt64(-1234567890123456789LL);
    out.writeFloat32(1.5f);
    out.writeFloat64(-2.25e300);
    out.writeString("zero-terminated");
    // Two characters and a terminator make an odd number of bytes, so the counted string after it
    // reads back correctly only if writer and reader agree on the padding.
    out.writeStringEven("ab");
    out.writeString32("counted");
    const std::vector<std::uint16_t> words{1, 0x0203, 0xFFFF};
    out.writeUInt16(words, 3);
    const std::vector<double> doubles{0.5, -1e-300};
    out.writeFloat64(doubles, 2);
    // 3 + 5 + 1 bits make 9, so the last bit spills into a second byte. The values fit their
    // widths: 5 is 101 and 22 is 10110.
    out.beginBits();
    out.writeBits(5, 3);
    out.writeBits(22, 5);
    out.writeBits(1, 1);
    out.endBits();
}

void readEverything(BinaryInput& in) {
    EXPECT_EQ(in.readUInt8(), 0xF1);
    EXPECT_EQ(in.readInt8(), -2);
    EXPECT_TRUE(in.readBool8());
    EXPECT_EQ(in.readUInt16(), 0xBEEF);
    EXPECT_EQ(in.readInt16(), -12345);
    EXPECT_EQ(in.readUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.readInt32(), -123456789);
    EXPECT_EQ(in.readUInt64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(in.readInt64(), -1234567890123456789LL);
    // Exact comparison is right here, since the same bits are stored and read back with no
    // arithmetic in between.
    EXPECT_EQ(in.readFloat32(), 1.5f);
    EXPECT_EQ(in.readFloat64(), -2.25e300);
    EXPECT_EQ(in.readString(), "zero-terminated");
    EXPECT_EQ(in.readStringEven(), "ab");
    EXPECT_EQ(in.readString32(), "counted");
    CVB::Array<std::uint16_t> words;
    in.readUInt16(words, 3);
    // Stops this helper before the elements are indexed if the array has the wrong size.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1], 0x0203);
    EXPECT_EQ(words[2], 0xFFFF);
    std::vector<double> doubles;
    in.readFloat64(doubles, 2);
    EXPECT_EQ(doubles, (std::vector<double>{0.5, -1e-300}));
    in.beginBits();
    EXPECT_EQ(in.readBits(3), 5u);
    EXPECT_EQ(in.readBits(5), 22u);
    EXPECT_EQ(in.readBits(1), 1u);
    in.endBits();
    // Also shows that endBits consumed the partly used last byte, and that nothing extra was
    // written.
    EXPECT_FALSE(in.hasMore());
}

TEST_F(BinaryInputFileTest, WriterFilesReadBackInBothByteOrders) {
    for (const auto endian : {ENDIAN_LITTLE, ENDIAN_BIG}) {
        SCOPED_TRACE(endian == ENDIAN_LITTLE ? "little" : "big");
        {
            // The inner block destroys the writer before the file is opened for reading.
            CVB::BinaryOutput out(at("values.bin"), endian);
            writeEverything(out);
            out.commit();
            ASSERT_TRUE(out.ok());
        }
        BinaryInput plain(at("values.bin"), endian);
        readEverything(plain);

        {
            CVB::BinaryOutput out(at("packed.bin"), endian);
            writeEverything(out);
            // Compression has to come after the values are written and before commit, since it
            // works on what the writer has gathered so far.
            out.compress("HDR\n", 9);
            out.commit();
            ASSERT_TRUE(out.ok());
        }
        BinaryInput packed(at("packed.bin"), endian, true, "HDR\n");
        ASSERT_TRUE(packed.isIntact());
        readEverything(packed);

        // The second pass writes a new archive to the same path. Its big-endian values read back
        // correctly only if the reader uses the new file and not what was opened in the first
        // pass.
        makeZip(at("pack.zip"), {cvbtest::file("Data/Values.bin", readFile(at("values.bin"))),
                                 cvbtest::file("data/packed.bin", readFile(at("packed.bin")))});
        BinaryInput member(at("pack.zip/data/values.bin"), endian);
        readEverything(member);
        BinaryInput packedMember(at("pack.zip/data/packed.bin"), endian, true, "HDR\n");
        ASSERT_TRUE(packedMember.isIntact());
        readEverything(packedMember);
    }
}

// Container reads set the size to the count requested, dropping longer old contents: five words
// become two and seven halves become one. The bytes 00 02 give 0x0200 in little-endian and 0x0002
// in big-endian.
TEST(BinaryInputContainerTest, ContainersAreResizedThenFilled) {
    const std::uint8_t bytes[] = {0x00, 0x02, 0x01, 0x00, 0x00, 0x03};
    for (const auto endian : {ENDIAN_LITTLE, ENDIAN_BIG}) {
        SCOPED_TRACE(endian == ENDIAN_LITTLE ? "little" : "big");
        BinaryInput in(bytes, sizeof bytes, endian);
        CVB::Array<std::uint16_t> words;
        for (int i = 0; i < 5; ++i) {
            words.append(0xFFFF);
        }
        in.readUInt16(words, 2);
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(words[0], endian == ENDIAN_LITTLE ? 0x0200 : 0x0002);
        EXPECT_EQ(words[1], endian == ENDIAN_LITTLE ? 0x0001 : 0x0100);

        std::vector<std::int16_t> halves(7, -1);
        in.readInt16(halves, 1);
        ASSERT_EQ(halves.size(), 1u);
        EXPECT_EQ(halves[0], endian == ENDIAN_LITTLE ? 0x0300 : 0x0003);
    }

    BinaryInput in(bytes, sizeof bytes, ENDIAN_LITTLE);
    std::vector<bool> flags{true, true, true};
    // The bytes 0 and 2 become false and true: any nonzero byte counts as true in a vector of
    // bool, which cannot keep the 2 itself.
    in.readBool8(flags, 2);
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    // Into an engine array the raw byte stays: a stored 2 stays 2.
    in.setPosition(0);
    CVB::Array<std::int8_t> raw;
    in.readBool8(raw, 2);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[1], 2);

    std::vector<double> values(3, 1.0);
    // A negative count is refused before the container is touched, so it keeps its three values.
    EXPECT_THROW(in.readFloat64(values, -1), const char*);
    EXPECT_EQ(values.size(), 3u);
    // Only 4 of the 6 bytes are left at position 2, too few for one 8-byte double.
    EXPECT_THROW(in.readFloat64(values, 1), const char*);
}

}  // namespace
