// The header block reader against the sample writer: what one writes, the other reads back,
// and blocks the writer cannot make valid are refused.
#include "VtzHeader.h"
#include "VtzWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The writer's fields in a block of exactly kHeaderBlockSize bytes: padded with zeros, or cut
// where they do not fit.
vtz::Bytes block(const vtz::Header& header, std::uint32_t previewLength) {
    vtz::Bytes bytes = vtz::headerFields(header, previewLength);
    bytes.resize(vtz::kHeaderBlockSize, 0);
    return bytes;
}

vtz::Header header(const std::string& magic, std::uint16_t version, const std::string& title) {
    vtz::Header h;
    h.magic = magic;
    h.version = version;
    h.title = title;
    return h;
}

// The layout by hand: magic and title with their NULs, the version and two more 16-bit
// fields, the preview length, then the 32-bit fields the version brings.
std::size_t expectedFieldsLength(const vtz::Header& h, int trailingFields) {
    return h.magic.size() + 1 + 2 + h.title.size() + 1 + 2 + 2 + 4 + 4 * static_cast<std::size_t>(trailingFields);
}

TEST(VtzHeader, ReadsBackWhatTheWriterWrites) {
    struct Case {
        std::string magic;
        std::uint16_t version;
        std::string title;
        std::uint32_t previewLength;
        int trailingFields;
    };
    const Case cases[] = {
        {"VTN", 0, "Pigmora document", 4096, 1},
        {"VTN", 1, "Pigmora document", 1, 1},
        {"VTN", 2, "Pigmora document", 123456, 2},
        {"VTN", 3, "Pigmora document", 0xFFFFFFFFu, 3},
        {"VTN", 4, "", 77, 3},
        {"VTN", 0xFFFF, "x", 0x01020304u, 3},
        // Only the first three characters of the magic count.
        {"VTNX", 3, "Pigmora document", 10, 3},
        {"VTN document format", 2, "t", 10, 2},
        // A zero length is a valid header; refusing it is the callers' business.
        {"VTN", 3, "Pigmora document", 0, 3},
        {"VTN", 1, std::string(600, 'a'), 42, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic + " version " + std::to_string(c.version));
        const vtz::Header h = header(c.magic, c.version, c.title);
        const vtz::Bytes bytes = block(h, c.previewLength);
        const auto read = vtz::readHeaderBlock(bytes.data());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->version, c.version);
        EXPECT_EQ(read->previewLength, c.previewLength);
        EXPECT_EQ(read->fieldsLength, vtz::headerFields(h, c.previewLength).size());
        EXPECT_EQ(read->fieldsLength, expectedFieldsLength(h, c.trailingFields));
    }
}

TEST(VtzHeader, WriterPutsThePreviewWhereReadersLookForIt) {
    const vtz::Bytes preview = {0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9};
    for (const std::uint16_t version : {1, 2, 3}) {
        const vtz::Bytes document = vtz::document(header("VTN", version, "short"), preview);
        const auto read = vtz::readHeaderBlock(document.data());
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->previewLength, preview.size());
        const vtz::Bytes stored(document.begin() + vtz::kHeaderBlockSize,
                                document.begin() + vtz::kHeaderBlockSize + read->previewLength);
        EXPECT_EQ(stored, preview);
    }
}

TEST(VtzHeader, RefusesMalformedBlocks) {
    // Title lengths that make the fields end exactly at the block's end (valid), or one byte
    // past it (cut inside the last field).
    const auto titleEndingAt = [](std::uint16_t version, std::size_t end) {
        const vtz::Header probe = header("VTN", version, "");
        return std::string(end - vtz::headerFields(probe, 1).size(), 't');
    };
    struct Case {
        const char* name;
        vtz::Bytes bytes;
        bool valid;
    };
    const Case cases[] = {
        {"lower-case magic", block(header("vtn", 3, "t"), 10), false},
        {"two-character magic", block(header("VT", 3, "t"), 10), false},
        {"empty magic", vtz::Bytes(vtz::kHeaderBlockSize, 0), false},
        {"no NUL at all", vtz::Bytes(vtz::kHeaderBlockSize, 'V'), false},
        {"magic with no NUL in the block", block(header("VTN" + std::string(1021, 'N'), 3, "t"), 10), false},
        {"title running past the block", block(header("VTN", 3, std::string(2000, 't')), 10), false},
        {"version 1 ending at the block's end", block(header("VTN", 1, titleEndingAt(1, 1024)), 10), true},
        {"version 1 one byte too long", block(header("VTN", 1, titleEndingAt(1, 1025)), 10), false},
        {"version 3 ending at the block's end", block(header("VTN", 3, titleEndingAt(3, 1024)), 10), true},
        {"version 3 one byte too long", block(header("VTN", 3, titleEndingAt(3, 1025)), 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), vtz::kHeaderBlockSize);
        const auto read = vtz::readHeaderBlock(c.bytes.data());
        EXPECT_EQ(read.has_value(), c.valid);
        if (read) {
            EXPECT_EQ(read->fieldsLength, vtz::kHeaderBlockSize);
            EXPECT_EQ(read->previewLength, 10u);
        }
    }
}

}  // namespace
