#include "PngWriter.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace corvel::graphics {

namespace {

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Length, type, data and the CRC-32 of type and data.
void putChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t size) {
    putBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data, data + size);
    putBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, 4 + size));
}

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A whole PNG file in one block.
struct EncodedPng {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// A thumbnail is written once and read a few times: the fastest deflate level, on rows with
// the Sub filter (which suits photographs), and three bytes a pixel when nothing is
// transparent, which is every preview and tile. The chunk layout is the format's simplest:
// IHDR, one IDAT, IEND. Empty when the surface has no pixels or the compressor cannot be had.
EncodedPng encodePng(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto row = [&](std::size_t y) {
        return reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(stride) * y);
    };
    bool opaque = true;
    for (std::size_t y = 0; y < h && opaque; ++y) {
        const std::uint32_t* in = row(y);
        for (std::size_t x = 0; x < w; ++x) {
            opaque &= (in[x] >> 24) == 0xFF;
        }
    }
    const std::size_t channels = opaque ? 3 : 4;

    // Premultiplied native-endian ARGB to straight RGB(A) bytes, each row behind its filter byte.
    // This buffer and the file's below are written before they are read: left uninitialised,
    // their pages are touched once instead of twice.
    const std::size_t rowBytes = 1 + w * channels;
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rowBytes * h]);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* in = row(y);
        std::uint8_t* out = raw.get() + y * rowBytes;
        *out++ = 1;  // Sub
        std::uint8_t previous[4] = {0, 0, 0, 0};
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t p = in[x];
            const unsigned alpha = p >> 24;
            unsigned straight[4] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, alpha};
            if (alpha != 255 && alpha != 0) {
                for (int c = 0; c < 3; ++c) {
                    straight[c] = (straight[c] * 255 + alpha / 2) / alpha;
                }
            }
            for (std::size_t c = 0; c < channels; ++c) {
                const auto value = static_cast<std::uint8_t>(straight[c]);
                *out++ = static_cast<std::uint8_t>(value - previous[c]);
                previous[c] = value;
            }
        }
    }

    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) {
        return {};
    }
    const std::size_t rawSize = rowBytes * h;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
    // The signature, IHDR and the IDAT chunk's length and type lie in front of the compressed
    // data in the same block, its CRC and IEND behind it: the file is written in one piece.
    std::vector<std::uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // 8 bits, RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
    putChunk(head, "IHDR", header.data(), header.size());
    constexpr std::size_t kTail = 4 + 12;  // IDAT's CRC, then IEND
    const std::size_t front = head.size() + 8;
    std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[front + bound + kTail]);
    std::copy(head.begin(), head.end(), file.get());
    std::uint8_t* const data = file.get() + front;
    const std::size_t compressedSize = libdeflate_zlib_compress(compressor.get(), raw.get(), rawSize, data, bound);
    if (compressedSize == 0) {
        return {};
    }
    std::vector<std::uint8_t> around;
    putBigEndian(around, static_cast<std::uint32_t>(compressedSize));
    around.insert(around.end(), {'I', 'D', 'A', 'T'});
    std::copy(around.begin(), around.end(), data - 8);
    around.clear();
    putBigEndian(around, libdeflate_crc32(0, data - 4, 4 + compressedSize));
    putChunk(around, "IEND", nullptr, 0);
    std::copy(around.begin(), around.end(), data + compressedSize);
    return {std::move(file), front + compressedSize + kTail};
}

// Writes the whole file to fd: a regular file is emptied and written from its start; a pipe or
// terminal takes the bytes in order.
bool writeEncoded(const EncodedPng& png, int fd) {
    struct stat status{};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && ftruncate(fd, 0) != 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < png.size) {
        const ssize_t n = regular ? pwrite(fd, png.bytes.get() + done, png.size - done, static_cast<off_t>(done))
                                  : write(fd, png.bytes.get() + done, png.size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writePng(cairo_surface_t* surface, const char* path) {
    const EncodedPng png = encodePng(surface);
    if (png.size == 0) {
        return false;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = writeEncoded(png, fd);
    const bool closed = ::close(fd) == 0;
    if (!(written && closed)) {
        std::remove(path);
        return false;
    }
    return true;
}

bool writePng(cairo_surface_t* surface, int fd) {
    const EncodedPng png = encodePng(surface);
    return png.size != 0 && writeEncoded(png, fd);
}

}  // namespace corvel::graphics
