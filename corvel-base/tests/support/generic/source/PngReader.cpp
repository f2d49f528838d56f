/*
 * Decodes a PNG file through libpng's simplified interface into 0xAARRGGBB pixels, row after row;
 * a file that cannot be read or decoded gives an empty image.
 */
#include "TestSupport/PngReader.h"

#include <png.h>

#include <cstring>

namespace testsupport {

ArgbImage readPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_BGRA;
    // B, G, R, A in memory is 0xAARRGGBB as a little-endian word.
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the division by 4 relies on.
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    ArgbImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        const std::uint8_t* p = &bytes[i * 4];
        // Bytes 10 20 30 FF (hex) become 0xFF302010.
        result.pixels[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    return result;
}

}  // namespace testsupport
