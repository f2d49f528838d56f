// Drawing a large image small. When the image lands on the device axis-aligned, every
// device pixel along a shrinking axis is the exact area average of the image pixels under
// it, in one pass over the image (resampleArea). Otherwise the image is first reduced by
// whole factors (a box average, or one sample per box when no interpolation is asked for)
// into a 32-bit surface at most about twice the destination size, and cairo scales the
// rest. Only the part of the image that can reach the visible area is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The weight of a whole image pixel in an AreaAxis.
constexpr std::uint32_t kWholePixel = 256;

// One axis of an area resampling. Output cell i averages the image pixels
// [first[i], first[i] + count[i]), pixel first[i] + j weighted by weights[offset[i] + j]: the
// part of it inside the cell's footprint, in units of kWholePixel (so that inner pixels all
// weigh exactly kWholePixel). total[i] is the sum of the cell's weights; coverage[i] is the
// part of the cell the image covers, 1 except where the image's edge cuts the cell.
struct AreaAxis {
    std::vector<std::size_t> first;
    std::vector<std::size_t> count;
    std::vector<std::size_t> offset;
    std::vector<std::uint64_t> total;
    std::vector<double> coverage;
    std::vector<std::uint16_t> weights;

    std::size_t cells() const { return first.size(); }
};

// Cells [firstCell, lastCell) of a grid on which image coordinate u (0 to imageSide) lands at
// scale * u + offset; scale may be negative (a flipped axis) but not 0.
AreaAxis areaAxis(double scale, double offset, std::size_t imageSide, long long firstCell, long long lastCell);

// Cells that are the image's own pixels [first, last), each taken whole.
AreaAxis identityAxis(std::size_t first, std::size_t last);

// Writes columns.cells() x rows.cells() premultiplied native-endian ARGB pixels, one row of
// cells per row of out (outStride bytes apart). Each reads every image pixel it needs once.
void resampleArea(const ImagePixels& image, const AreaAxis& columns, const AreaAxis& rows, std::uint8_t* out,
                  std::size_t outStride);

}  // namespace corvel::graphics
