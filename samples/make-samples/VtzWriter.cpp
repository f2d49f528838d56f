/*
 * Builds documents in memory and stores them on disk. headerFields lays out the version-dependent
 * fields, low byte first; document pads them, then appends the preview and a filler body. A
 * preview normally comes from passing the pixels of testPicture through encodeJpeg. The functions
 * share no state, and encoder or file failures surface as std::runtime_error.
 */
#include "VtzWriter.h"

#include <turbojpeg.h>

#include <cstdio>
#include <stdexcept>

namespace vtz {

namespace {

void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void putString(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

}  // namespace

Bytes testPicture(int width, int height) {
    Bytes rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division sizes the white corner: 200 x 100 gives 25 x 12 pixels, and a side
            // below 8 gives none.
            const bool marker = x < width / 8 && y < height / 8;
            // The last column reaches exactly 255; a width of 1 takes 0 instead of dividing by
            // zero.
            rgb[i++] = marker ? 255 : static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
            rgb[i++] = marker ? 255 : 40;
            rgb[i++] = marker ? 255 : static_cast<std::uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
        }
    }
    return rgb;
}

Bytes encodeJpeg(const Bytes& rgb, int width, int height, int quality) {
    tjhandle handle = tjInitCompress();
    if (handle == nullptr) {
        throw std::runtime_error("tjInitCompress failed");
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // With jpeg still null the library allocates the output itself, hence tjFree below.
    const int status = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &jpegSize,
                                   TJSAMP_420, quality, 0);
    if (status != 0) {
        // Copied before tjDestroy, because the text belongs to the handle.
        const std::string message = tjGetErrorStr2(handle);
        tjDestroy(handle);
        throw std::runtime_error("tjCompress2 failed: " + message);
    }
    Bytes out(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

Bytes headerFields(const Header& header, std::uint32_t previewLength) {
    Bytes out;
    putString(out, header.magic);
    put16(out, header.version);
    putString(out, header.title);
    put16(out, 1);
    put16(out, 0);
    put32(out, previewLength);
    // The version decides where the fields end: with the default magic and title, after 35, 39 or
    // 43 bytes for versions 1, 2 and 3.
    if (header.version >= 2) {
        put32(out, 0x11111111);
    }
    put32(out, 0x22222222);
    if (header.version >= 3) {
        put32(out, 0x33333333);
    }
    return out;
}

Bytes document(const Header& header, const Bytes& preview, std::size_t bodyBytes) {
    Bytes out = headerFields(header, header.previewLength.value_or(static_cast<std::uint32_t>(preview.size())));
    // Without this test, resize would cut off fields that run past 1024 bytes.
    if (out.size() < 1024) {
        out.resize(1024, 0);
    }
    out.insert(out.end(), preview.begin(), preview.end());
    for (std::size_t i = 0; i < bodyBytes; ++i) {
        // The value wraps at 256: byte 37 is 259 - 256 = 3.
        out.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show only here.
    if (std::fclose(file) != 0 || !ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace vtz
