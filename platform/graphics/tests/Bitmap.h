// A bitmap context owned by a test, and its pixels read back as rows from the top.
#pragma once

#include <CoreGraphics/CoreGraphics.h>

#include <cstdint>
#include <cstring>
#include <ostream>

// Components are premultiplied and alpha comes first, so half-transparent white is {128, 128, 128,
// 128}.
struct Pixel {
    int a, r, g, b;
    bool operator==(const Pixel&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison's components
// instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "argb(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
}

class Bitmap {
public:
    // Null data and a zero row length leave the buffer and its stride to the context; at() depends
    // on the pixel format chosen here.
    Bitmap(std::size_t width, std::size_t height)
        : m_context(CGBitmapContextCreate(nullptr, width, height, 8, 0, nullptr,
                                          kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little)) {}
    ~Bitmap() { CGContextRelease(m_context); }
    // A copy would release the same context twice.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    CGContextRef get() const { return m_context; }
    std::size_t width() const { return CGBitmapContextGetWidth(m_context); }
    std::size_t height() const { return CGBitmapContextGetHeight(m_context); }

    // Row `top` counts from the first row in memory, which is the top of the picture.
    Pixel at(std::size_t x, std::size_t top) const {
        // Rows may be padded, so the step is the context's own stride, not width * 4. Nothing
        // checks x or top against the size.
        const auto* row = static_cast<const std::uint8_t*>(CGBitmapContextGetData(m_context)) +
                          top * CGBitmapContextGetBytesPerRow(m_context);
        std::uint32_t v;
        // On a little-endian machine the bytes B, G, R, A load as 0xAARRGGBB: 0x80000080 becomes
        // {128, 0, 0, 128}.
        std::memcpy(&v, row + x * 4, 4);
        return Pixel{int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
    }

    // Here y runs upwards, unlike in at(): with 6 rows, a rect at y 0 of height 2 fills rows 4 and
    // 5. The colour stays set for later fills.
    void fill(double r, double g, double b, double a, CGRect rect) const {
        CGContextSetRGBFillColor(m_context, r, g, b, a);
        CGContextFillRect(m_context, rect);
    }

private:
    CGContextRef m_context;
};

constexpr Pixel kTransparent{0, 0, 0, 0};
constexpr Pixel kRed{255, 255, 0, 0};
constexpr Pixel kGreen{255, 0, 255, 0};
constexpr Pixel kBlue{255, 0, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kBlack{255, 0, 0, 0};
