/*
 * Reads the block's fields strictly in stored order, because the two strings vary in length and
 * shift everything behind them.
 */
#include "VtzHeader.h"

#include "CVB/BinaryInput.h"

#include <string>

namespace vtz {

std::optional<HeaderBlock> readHeaderBlock(const unsigned char* block) {
    CVB::BinaryInput in(block, kHeaderBlockSize, CVB::ENDIAN_LITTLE, false, false);
    HeaderBlock header;
    try {
        const std::string magic = in.readString();
        if (magic.size() < 3 || magic.compare(0, 3, "VTN") != 0) {
            return std::nullopt;
        }
        header.version = in.readUInt16();
        in.readString();
        in.readUInt16();
        in.readUInt16();
        header.previewLength = in.readUInt32();
        // Read only to advance the position: "VTN", version 3 and a 16-character title give 4 + 2
        // + 17 + 2 + 2 + 4 + 12 = 43 bytes.
        if (header.version >= 2) {
            in.readUInt32();
        }
        in.readUInt32();
        if (header.version >= 3) {
            in.readUInt32();
        }
    } catch (const char*) {
        // A field that runs past the block: the header is as unreadable as a bad magic.
        return std::nullopt;
    }
    header.fieldsLength = static_cast<std::size_t>(in.getPosition());
    return header;
}

}  // namespace vtz
