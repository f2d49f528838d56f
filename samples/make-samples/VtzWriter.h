// Writes Pigmora documents for the samples, the tests, the fuzz seeds and the benchmarks:
// the 1024-byte header block, the JPEG preview behind it and an opaque body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vtz {

using Bytes = std::vector<std::uint8_t>;

struct Header {
    std::string magic = "VTN";
    std::uint16_t version = 3;
    std::string title = "Pigmora document";
    // Stored as the preview length when set; otherwise the real preview size is stored.
    std::optional<std::uint32_t> previewLength;
};

// A test picture of width x height packed RGB pixels: red grows to the right, blue
// downwards, and the top-left eighth is white, so orientation errors are visible.
Bytes testPicture(int width, int height);

// Baseline JPEG of packed RGB pixels; throws std::runtime_error on failure.
Bytes encodeJpeg(const Bytes& rgb, int width, int height, int quality = 85);

// The header block padded to 1024 bytes (or longer when the fields do not fit), then the
// preview, then bodyBytes of opaque document data.
Bytes document(const Header& header, const Bytes& preview, std::size_t bodyBytes = 64);

// The header fields alone, unpadded.
Bytes headerFields(const Header& header, std::uint32_t previewLength);

void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace vtz
