#include "PngWriter.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace corvel::graphics {

// PNG through libpng at the fastest compression: a thumbnail is written once, read a few
// times, and its deflate effort at the default level costs more than drawing it.
bool writePng(cairo_surface_t* surface, const char* path) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            // Premultiplied native-endian ARGB to straight RGBA bytes.
            const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(stride) * y);
            unsigned char* out = row.data();
            for (int x = 0; x < width; ++x, out += 4) {
                const std::uint32_t p = in[x];
                const unsigned alpha = p >> 24;
                unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (alpha != 255 && alpha != 0) {
                    r = (r * 255 + alpha / 2) / alpha;
                    g = (g * 255 + alpha / 2) / alpha;
                    b = (b * 255 + alpha / 2) / alpha;
                }
                out[0] = static_cast<unsigned char>(r);
                out[1] = static_cast<unsigned char>(g);
                out[2] = static_cast<unsigned char>(b);
                out[3] = static_cast<unsigned char>(alpha);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!(written && closed)) {
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace corvel::graphics
