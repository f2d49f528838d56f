// The fixed header block at the start of every Pigmora document (.vtz), as the readers of
// the preview see it: a magic starting with "VTN", the format version, the preview's length
// and opaque fields to read past, all little-endian and unpadded. The JPEG preview follows
// at byte 1024, whatever the length of the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vtz {

// The size of the header block, and so the offset of the preview in the file.
inline constexpr std::size_t kHeaderBlockSize = 1024;

// What a valid header block tells.
struct HeaderBlock {
    std::uint16_t version = 0;
    std::uint32_t previewLength = 0;
    // Bytes the fields take from the start of the block; the rest is not interpreted.
    std::size_t fieldsLength = 0;
};

// The fields of a block of kHeaderBlockSize bytes, read through the base library's reader
// without copying the block; nothing when the magic does not start with "VTN" or a field
// runs past the block. Versions 0 and 1 read alike; version 2 adds a field, version 3 on
// one more.
std::optional<HeaderBlock> readHeaderBlock(const unsigned char* block);

}  // namespace vtz
