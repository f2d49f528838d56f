// Drawing a large image small: the image is first reduced straight from its own memory by
// whole factors (a box average, or one sample per box when no interpolation is asked for)
// into a 32-bit surface at most about twice the destination size, and cairo scales the
// rest. Only the part of the image that can reach the visible area is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel::graphics {

// The pixel layouts an image can have: packed RGB, then the 32-bit forms, opaque ones first.
enum class PixelFormat : std::uint8_t {
    RGB,
    RGBX, XRGB, BGRX, XBGR,
    RGBAPremultiplied, ARGBPremultiplied, BGRAPremultiplied, ABGRPremultiplied,
    RGBA, ARGB, BGRA, ABGR,
};

// Whether the format has no alpha to honour.
inline bool isOpaque(PixelFormat format) {
    return format <= PixelFormat::XBGR;
}

// 3 for packed RGB, else 4.
std::size_t bytesPerPixel(PixelFormat format);

// The whole factor by which the image can be reduced along one axis before it is drawn
// at devicePerPixel device pixels per image pixel.
std::size_t reductionFactor(double devicePerPixel, std::size_t imageSide);

// Reduced cells [first, last) of a grid of `cells` over `side` image pixels that reach the
// visible span [low, high) in image pixels, with room for the filter's reach.
void visibleCells(double low, double high, std::size_t side, std::size_t cells, std::size_t& first,
                  std::size_t& last);

// An image's pixels where they lie: rows of bytesPerRow bytes, top row first.
struct ImagePixels {
    const std::uint8_t* data;
    std::size_t width;
    std::size_t height;
    std::size_t bytesPerRow;
    PixelFormat format;
};

// Which cells of a grid of columns x rows cells over the image are wanted: columns
// [firstColumn, lastColumn) and rows [firstRow, lastRow).
struct CellGrid {
    std::size_t columns;
    std::size_t rows;
    std::size_t firstColumn;
    std::size_t lastColumn;
    std::size_t firstRow;
    std::size_t lastRow;
};

// Writes the wanted cells as premultiplied native-endian ARGB pixels, one row of cells per
// row of out (outStride bytes apart): each cell the average of the image pixels it covers,
// or, when sampling, the one pixel at its centre.
void reduceImage(const ImagePixels& image, const CellGrid& grid, bool sampling, std::uint8_t* out,
                 std::size_t outStride);

}  // namespace corvel::graphics
