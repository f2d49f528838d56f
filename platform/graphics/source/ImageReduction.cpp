/*
 * Shrinks images into premultiplied 32-bit pixels along two separate paths. On the first,
 * reduceImage fills a Reduction with box edges or sample positions, and reduce hands it to average
 * or sample. On the second, areaAxis or identityAxis describes each axis, and resampleArea weighs
 * pixels by how much of them each cell covers. Both turn the run-time format into a compile-time
 * Layout, so the inner loops do not branch on it, and pick the narrowest sums that cannot
 * overflow. Averaging adds rows downwards first, then adds the column sums across. No state
 * outlives a call.
 */
#include "ImageReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvel::graphics {

namespace {

// Decides how the output alpha is made: Opaque writes 255 or the edge coverage, Premultiplied
// carries colours as they are and caps them at alpha, Straight multiplies each colour by its alpha
// before any summing.
enum class Alpha : std::uint8_t { Opaque, Premultiplied, Straight };

// Byte positions of the components in memory; A is the skipped byte of opaque 32-bit
// forms and -1 for packed RGB.
template <int BPP, int R, int G, int B, int A, Alpha M>
struct Layout {
    static constexpr int bpp = BPP;
    static constexpr int r = R;
    static constexpr int g = G;
    static constexpr int b = B;
    // Must not be used as an index for opaque layouts, where it can be -1. The code that reads it
    // sits behind a compile-time test of alpha.
    static constexpr int a = A;
    static constexpr Alpha alpha = M;
};

// One reduction: where the image lies, which of its pixels make each reduced pixel, and
// where the reduced pixels go.
struct Reduction {
    // Borrowed, like out: the job owns only its vectors, so both buffers must outlive the call
    // that uses it.
    const std::uint8_t* pixels;
    std::size_t bytesPerRow;
    // Image columns and rows covered by each reduced pixel: reduced column c spans
    // [columnEdges[c], columnEdges[c + 1]).
    std::vector<std::size_t> columnEdges;
    // Holds one more entry than there are reduced rows, as columnEdges does for columns; average
    // takes its cell counts from that.
    std::vector<std::size_t> rowEdges;
    // For sampling, the byte offset of each reduced column's pixel and each row's index.
    std::vector<std::size_t> sampleColumnOffsets;
    // Row indices, not byte offsets: sample multiplies them by bytesPerRow, while the column
    // entries are already multiplied by the pixel size.
    std::vector<std::size_t> sampleRows;
    std::uint8_t* out;
    // In bytes, so rows are stepped on the byte pointer before the cast to 32-bit pixels. Each row
    // start must be suitably aligned for a std::uint32_t.
    std::size_t outStride;
};

// Divides value x alpha by 255, rounded to nearest, without a division; both arguments must be at
// most 255. For 128 x 128, t is 16512, t >> 8 is 64, and 16576 >> 8 gives 64, as 16384 / 255 is
// about 64.25. With value 255 the result is exactly alpha, so a product cannot exceed its alpha.
inline std::uint32_t multiply255(std::uint32_t value, std::uint32_t alpha) {
    const std::uint32_t t = value * alpha + 128;
    return (t + (t >> 8)) >> 8;
}

// Builds one output pixel by shifts, which makes the result native-endian whatever the byte order
// of the source.
template <class L>
inline std::uint32_t packPixel(const std::uint8_t* p) {
    if constexpr (L::alpha == Alpha::Opaque) {
        return 0xFF000000u | (std::uint32_t{p[L::r]} << 16) | (std::uint32_t{p[L::g]} << 8) | p[L::b];
    } else if constexpr (L::alpha == Alpha::Premultiplied) {
        const std::uint32_t a = p[L::a];
        // A premultiplied colour above its alpha is not a valid pixel, and the image data may hold
        // one, so each component is cut to alpha.
        return (a << 24) | (std::min<std::uint32_t>(p[L::r], a) << 16) | (std::min<std::uint32_t>(p[L::g], a) << 8) |
               std::min<std::uint32_t>(p[L::b], a);
    } else {
        const std::uint32_t a = p[L::a];
        return (a << 24) | (multiply255(p[L::r], a) << 16) | (multiply255(p[L::g], a) << 8) | multiply255(p[L::b], a);
    }
}

// Takes one source pixel per cell with no blending. Both position lists were already limited to
// the image by reduceImage, so nothing is checked here.
template <class L>
void sample(const Reduction& job) {
    const std::size_t columns = job.sampleColumnOffsets.size();
    for (std::size_t row = 0; row < job.sampleRows.size(); ++row) {
        const std::uint8_t* source = job.pixels + job.sampleRows[row] * job.bytesPerRow;
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + row * job.outStride);
        const std::size_t* offsets = job.sampleColumnOffsets.data();
        for (std::size_t column = 0; column < columns; ++column) {
            out[column] = packPixel<L>(source + offsets[column]);
        }
    }
}

// Adds one row of bytes into 16-bit sums. Nothing here detects overflow: callers must stop at 257
// rows, since 257 x 255 is 65535.
inline void addRow(std::uint16_t* sums, const std::uint8_t* source, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Sixteen bytes are widened against zero into two groups of eight 16-bit values. Loads are
    // unaligned because a span may begin at any pixel; the plain loop below takes the remaining
    // bytes, or all of them without SSE2.
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        auto* target = reinterpret_cast<__m128i*>(sums + i);
        _mm_storeu_si128(target, _mm_add_epi16(_mm_loadu_si128(target), _mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(target + 1, _mm_add_epi16(_mm_loadu_si128(target + 1), _mm_unpackhi_epi8(bytes, zero)));
    }
#endif
    for (; i < count; ++i) {
        sums[i] += source[i];
    }
}

// Overload for boxes too tall for 16-bit sums; average picks it through its Sum type.
inline void addRow(std::uint32_t* sums, const std::uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += source[i];
    }
}

// sums += weight x source, for a weight below 256 (so that each product fits 16 bits).
inline void addWeightedRow(std::uint32_t* sums, const std::uint8_t* source, std::uint32_t weight, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // The low half of the product is the whole product, as 255 x 255 is 65025. It is then
        // widened as unsigned, so values above 32767 stay positive.
        const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w);
        const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w);
        auto* target = reinterpret_cast<__m128i*>(sums + i);
        _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), _mm_unpacklo_epi16(low, zero)));
        _mm_storeu_si128(target + 1, _mm_add_epi32(_mm_loadu_si128(target + 1), _mm_unpackhi_epi16(low, zero)));
        _mm_storeu_si128(target + 2, _mm_add_epi32(_mm_loadu_si128(target + 2), _mm_unpacklo_epi16(high, zero)));
        _mm_storeu_si128(target + 3, _mm_add_epi32(_mm_loadu_si128(target + 3), _mm_unpackhi_epi16(high, zero)));
    }
#endif
    for (; i < count; ++i) {
        sums[i] += weight * source[i];
    }
}

// Multiplies in 64 bits, for cells whose row weights could overflow a 32-bit sum.
inline void addWeightedRow(std::uint64_t* sums, const std::uint8_t* source, std::uint32_t weight, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += std::uint64_t{weight} * source[i];
    }
}

// sums += 256 x wholeSums.
inline void addWholeSums(std::uint32_t* sums, const std::uint16_t* wholeSums, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i whole = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wholeSums + i));
        auto* target = reinterpret_cast<__m128i*>(sums + i);
        // Widening comes before the shift: a full 16-bit sum of 65535 becomes 16776960, which
        // needs 24 bits.
        _mm_storeu_si128(target,
                         _mm_add_epi32(_mm_loadu_si128(target), _mm_slli_epi32(_mm_unpacklo_epi16(whole, zero), 8)));
        _mm_storeu_si128(target + 1, _mm_add_epi32(_mm_loadu_si128(target + 1),
                                                   _mm_slli_epi32(_mm_unpackhi_epi16(whole, zero), 8)));
    }
#endif
    for (; i < count; ++i) {
        sums[i] += std::uint32_t{wholeSums[i]} << 8;
    }
}

inline void addWholeSums(std::uint64_t* sums, const std::uint16_t* wholeSums, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += std::uint64_t{wholeSums[i]} << 8;
    }
}

// Sums stays narrow (16 bits while a box is at most 257 rows high) so that the pass over
// the image, which is where the time goes, adds whole rows of bytes at once.
template <class L, class Sum>
void average(const Reduction& job) {
    // Sums each byte column over the rows of a box first, then joins neighbouring columns into
    // boxes. Needs at least one entry in each edge list and at least one pixel in each box,
    // because the box area is a divisor.
    constexpr int bpp = L::bpp;
    const std::size_t columns = job.columnEdges.size() - 1;
    const std::size_t firstColumn = job.columnEdges.front();
    // Only the columns between the first and last edge are read and summed, so a partly visible
    // image costs only its wanted part.
    const std::size_t spanBytes = (job.columnEdges.back() - firstColumn) * bpp;
    std::vector<Sum> sums(spanBytes);

    for (std::size_t row = 0; row + 1 < job.rowEdges.size(); ++row) {
        std::fill(sums.begin(), sums.end(), Sum{0});
        const std::size_t top = job.rowEdges[row];
        const std::size_t bottom = job.rowEdges[row + 1];
        for (std::size_t y = top; y < bottom; ++y) {
            const std::uint8_t* source = job.pixels + y * job.bytesPerRow + firstColumn * bpp;
            // Colours are multiplied by alpha pixel by pixel before summing. Otherwise a fully
            // transparent pixel would still tint the average with its hidden colour.
            if constexpr (L::alpha == Alpha::Straight) {
                Sum* s = sums.data();
                for (std::size_t i = 0; i < spanBytes; i += bpp) {
                    const std::uint32_t a = source[i + L::a];
                    s[i + L::a] += a;
                    s[i + L::r] += multiply255(source[i + L::r], a);
                    s[i + L::g] += multiply255(source[i + L::g], a);
                    s[i + L::b] += multiply255(source[i + L::b], a);
                }
            } else {
                // Adds every byte of the pixel, including the skipped one of opaque 32-bit forms;
                // that sum is simply not read later.
                addRow(sums.data(), source, spanBytes);
            }
        }

        const std::uint64_t boxRows = bottom - top;
        const Sum* s = sums.data();
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + row * job.outStride);
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t boxColumns = job.columnEdges[column + 1] - job.columnEdges[column];
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            // s is not reset between columns: the boxes touch, so it ends each box at the first
            // pixel of the next. The totals are 64-bit because a box's width adds to its height
            // here.
            for (std::size_t x = 0; x < boxColumns; ++x, s += bpp) {
                r += s[L::r];
                g += s[L::g];
                b += s[L::b];
                if constexpr (L::alpha != Alpha::Opaque) {
                    a += s[L::a];
                }
            }
            const std::uint64_t n = boxColumns * boxRows;
            // Adding half the divisor rounds to nearest: for a box of 4 pixels summing to 10, (10
            // + 2) / 4 gives 3, where plain division gives 2.
            const std::uint64_t half = n / 2;
            r = (r + half) / n;
            g = (g + half) / n;
            b = (b + half) / n;
            if constexpr (L::alpha == Alpha::Opaque) {
                a = 255;
            } else {
                a = (a + half) / n;
                // Keeps the pixel validly premultiplied even if the source held colours above
                // their alpha.
                r = std::min(r, a);
                g = std::min(g, a);
                b = std::min(b, a);
            }
            out[column] = static_cast<std::uint32_t>((a << 24) | (r << 16) | (g << 8) | b);
        }
    }
}

// Picks the sum width from the tallest box. The limit is 257 rows: one more could reach 258 x 255
// = 65790, past what 16 bits hold.
template <class L>
void reduce(const Reduction& job, bool sampling) {
    if (sampling) {
        sample<L>(job);
        return;
    }
    std::size_t tallestBox = 0;
    for (std::size_t i = 0; i + 1 < job.rowEdges.size(); ++i) {
        tallestBox = std::max(tallestBox, job.rowEdges[i + 1] - job.rowEdges[i]);
    }
    if (tallestBox <= 65535 / 255) {
        average<L, std::uint16_t>(job);
    } else {
        average<L, std::uint32_t>(job);
    }
}

// Maps each format to its Layout, given as pixel size and then the byte positions of red, green,
// blue and alpha. A new PixelFormat needs a case both here and in the switch of resampleArea.
void reduce(PixelFormat format, const Reduction& job, bool sampling) {
    using O = Alpha;
    switch (format) {
    case PixelFormat::RGB: return reduce<Layout<3, 0, 1, 2, -1, O::Opaque>>(job, sampling);
    case PixelFormat::RGBX: return reduce<Layout<4, 0, 1, 2, 3, O::Opaque>>(job, sampling);
    case PixelFormat::XRGB: return reduce<Layout<4, 1, 2, 3, 0, O::Opaque>>(job, sampling);
    case PixelFormat::BGRX: return reduce<Layout<4, 2, 1, 0, 3, O::Opaque>>(job, sampling);
    case PixelFormat::XBGR: return reduce<Layout<4, 3, 2, 1, 0, O::Opaque>>(job, sampling);
    case PixelFormat::RGBAPremultiplied: return reduce<Layout<4, 0, 1, 2, 3, O::Premultiplied>>(job, sampling);
    case PixelFormat::ARGBPremultiplied: return reduce<Layout<4, 1, 2, 3, 0, O::Premultiplied>>(job, sampling);
    case PixelFormat::BGRAPremultiplied: return reduce<Layout<4, 2, 1, 0, 3, O::Premultiplied>>(job, sampling);
    case PixelFormat::ABGRPremultiplied: return reduce<Layout<4, 3, 2, 1, 0, O::Premultiplied>>(job, sampling);
    case PixelFormat::RGBA: return reduce<Layout<4, 0, 1, 2, 3, O::Straight>>(job, sampling);
    case PixelFormat::ARGB: return reduce<Layout<4, 1, 2, 3, 0, O::Straight>>(job, sampling);
    case PixelFormat::BGRA: return reduce<Layout<4, 2, 1, 0, 3, O::Straight>>(job, sampling);
    case PixelFormat::ABGR: return reduce<Layout<4, 3, 2, 1, 0, O::Straight>>(job, sampling);
    }
}

// Places edge c at c x side / cells, rounded down. For 10 pixels in 4 cells the edges are 0, 2, 5,
// 7, 10, so boxes differ by at most one pixel and leave no gap. Edges depend on the whole grid,
// not on first, so a partial range yields the same boxes. cells must not be 0, and must not exceed
// side or some boxes would be empty.
void fillEdges(std::vector<std::size_t>& edges, std::size_t first, std::size_t last, std::size_t side,
               std::size_t cells) {
    edges.resize(last - first + 1);
    for (std::size_t c = first; c <= last; ++c) {
        // The product is taken in 128 bits so that it cannot overflow before the division.
        edges[c - first] = static_cast<std::size_t>(static_cast<unsigned __int128>(c) * side / cells);
    }
}

}  // namespace

std::size_t bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::RGB ? 3 : 4;
}

std::size_t reductionFactor(double devicePerPixel, std::size_t imageSide) {
    // Written as a negated test so that NaN also returns 1, along with scales that do not shrink.
    if (!(devicePerPixel < 1)) {
        return 1;
    }
    // Rounding down leaves the reduced image still to be shrunk, not enlarged: at 0.4 the factor
    // is 2, leaving a scale of 0.8. The comparison below is done in double, so a huge or infinite
    // factor becomes imageSide before any integer conversion.
    const double factor = std::floor(1 / devicePerPixel);
    return factor >= static_cast<double>(imageSide) ? imageSide : std::max<std::size_t>(1, static_cast<std::size_t>(factor));
}

void visibleCells(double low, double high, std::size_t side, std::size_t cells, std::size_t& first,
                  std::size_t& last) {
    constexpr double kFilterMargin = 3;
    const double perPixel = static_cast<double>(cells) / static_cast<double>(side);
    // Widens the span outwards to whole cells, then by the margin. With 1000 pixels in 250 cells,
    // the span 400 to 600 maps to cells 100 to 150 and yields 97 to 153.
    const double from = std::floor(low * perPixel) - kFilterMargin;
    const double to = std::ceil(high * perPixel) + kFilterMargin;
    // Compared before converting, because a negative double has no defined conversion to an
    // unsigned type.
    first = from <= 0 ? 0 : static_cast<std::size_t>(from);
    last = to >= static_cast<double>(cells) ? cells : static_cast<std::size_t>(to);
}

void reduceImage(const ImagePixels& image, const CellGrid& grid, bool sampling, std::uint8_t* out,
                 std::size_t outStride) {
    const double w = static_cast<double>(image.width);
    const double h = static_cast<double>(image.height);
    Reduction job;
    job.pixels = image.data;
    job.bytesPerRow = image.bytesPerRow;
    job.out = out;
    job.outStride = outStride;
    // Only the lists for the chosen mode are filled, so the same flag must reach reduce below.
    if (sampling) {
        const std::size_t bpp = bytesPerPixel(image.format);
        for (std::size_t cx = grid.firstColumn; cx < grid.lastColumn; ++cx) {
            // With 10 pixels in 4 columns, cell 0 has its centre at 1.25 and takes pixel 1, and
            // cell 3 at 8.75 takes pixel 8. The cap at width - 1 guards against rounding up to the
            // edge, and requires a non-empty image.
            const double centre = (static_cast<double>(cx) + 0.5) * w / static_cast<double>(grid.columns);
            job.sampleColumnOffsets.push_back(std::min(static_cast<std::size_t>(centre), image.width - 1) * bpp);
        }
        for (std::size_t cy = grid.firstRow; cy < grid.lastRow; ++cy) {
            const double centre = (static_cast<double>(cy) + 0.5) * h / static_cast<double>(grid.rows);
            job.sampleRows.push_back(std::min(static_cast<std::size_t>(centre), image.height - 1));
        }
    } else {
        fillEdges(job.columnEdges, grid.firstColumn, grid.lastColumn, image.width, grid.columns);
        fillEdges(job.rowEdges, grid.firstRow, grid.lastRow, image.height, grid.rows);
    }
    reduce(image.format, job, sampling);
}

namespace {

// Premultiplies a row of straight-alpha pixels in place of a copy, keeping the layout, so
// that averaging it weighs each colour by its coverage.
template <class L>
const std::uint8_t* premultipliedRow(const std::uint8_t* source, std::size_t bytes, std::vector<std::uint8_t>& scratch) {
    // Other layouts need no change, so the image's own row is returned without copying. For
    // straight alpha the result points into scratch and holds only until the next call.
    if constexpr (L::alpha != Alpha::Straight) {
        return source;
    } else {
        scratch.resize(bytes);
        for (std::size_t i = 0; i < bytes; i += L::bpp) {
            const std::uint32_t a = source[i + L::a];
            scratch[i + L::a] = static_cast<std::uint8_t>(a);
            scratch[i + L::r] = static_cast<std::uint8_t>(multiply255(source[i + L::r], a));
            scratch[i + L::g] = static_cast<std::uint8_t>(multiply255(source[i + L::g], a));
            scratch[i + L::b] = static_cast<std::uint8_t>(multiply255(source[i + L::b], a));
        }
        return scratch.data();
    }
}

// The image rows of one output row are summed byte by byte over the columns in reach: whole
// rows into 16-bit sums (cheap, and where nearly all the time goes), cut rows with their
// weight straight into Acc. The columns are then weighed once per output row.
template <class L, class Acc>
void resampleRows(const ImagePixels& image, const AreaAxis& columns, const AreaAxis& rows, std::uint8_t* out,
                  std::size_t outStride) {
    constexpr std::size_t bpp = L::bpp;
    std::size_t spanFirst = std::numeric_limits<std::size_t>::max();
    std::size_t spanLast = 0;
    // The span is the union over all cells, found by minimum and maximum because a flipped axis
    // lists its cells from right to left.
    for (std::size_t c = 0; c < columns.cells(); ++c) {
        spanFirst = std::min(spanFirst, columns.first[c]);
        spanLast = std::max(spanLast, columns.first[c] + columns.count[c]);
    }
    const std::size_t spanBytes = (spanLast - spanFirst) * bpp;
    std::vector<Acc> sums(spanBytes);
    // All zero at the start of each output row: it is created so, and flush clears it after moving
    // its contents into sums.
    std::vector<std::uint16_t> wholeSums(spanBytes);
    std::vector<std::uint8_t> scratch;
    // 257 x 255 is the most a 16-bit sum holds.
    constexpr unsigned kWholeRowsPerFlush = 257;

    for (std::size_t r = 0; r < rows.cells(); ++r) {
        std::fill(sums.begin(), sums.end(), Acc{0});
        unsigned pending = 0;
        const auto flush = [&] {
            static_assert(kWholePixel == 256, "addWholeSums multiplies by 256");
            addWholeSums(sums.data(), wholeSums.data(), spanBytes);
            std::fill(wholeSums.begin(), wholeSums.end(), std::uint16_t{0});
            pending = 0;
        };
        const std::uint16_t* rowWeights = rows.weights.data() + rows.offset[r];
        for (std::size_t k = 0; k < rows.count[r]; ++k) {
            const std::uint32_t weight = rowWeights[k];
            // A row of no weight is skipped before its pixels are read or premultiplied.
            if (weight == 0) {
                continue;
            }
            const std::uint8_t* source = premultipliedRow<L>(
                image.data + (rows.first[r] + k) * image.bytesPerRow + spanFirst * bpp, spanBytes, scratch);
            if (weight == kWholePixel) {
                addRow(wholeSums.data(), source, spanBytes);
                // Empties the 16-bit sums just before they could overflow: 300 whole rows are
                // moved as 257 and then 43.
                if (++pending == kWholeRowsPerFlush) {
                    flush();
                }
            } else {
                addWeightedRow(sums.data(), source, weight, spanBytes);
            }
        }
        // Rows still held in the 16-bit sums must be moved before the columns are weighed, which
        // reads only sums.
        if (pending != 0) {
            flush();
        }

        auto* target = reinterpret_cast<std::uint32_t*>(out + r * outStride);
        for (std::size_t c = 0; c < columns.cells(); ++c) {
            const Acc* s = sums.data() + (columns.first[c] - spanFirst) * bpp;
            const std::uint16_t* columnWeights = columns.weights.data() + columns.offset[c];
            std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
            for (std::size_t k = 0; k < columns.count[c]; ++k, s += bpp) {
                const std::uint64_t w = columnWeights[k];
                red += w * s[L::r];
                green += w * s[L::g];
                blue += w * s[L::b];
                if constexpr (L::alpha != Alpha::Opaque) {
                    alpha += w * s[L::a];
                }
            }
            // The average of the covered part, faded by how much of the cell is covered.
            const double coverage = columns.coverage[c] * rows.coverage[r];
            // Each sum carries row weight times column weight, so dividing by both totals gives
            // the average. Multiplying by coverage here fades colour and alpha alike, as
            // premultiplied pixels need.
            const double perUnit = coverage / (static_cast<double>(columns.total[c]) * static_cast<double>(rows.total[r]));
            const auto level = [perUnit](std::uint64_t sum) {
                return static_cast<std::uint32_t>(std::min(255.0, static_cast<double>(sum) * perUnit + 0.5));
            };
            // An opaque image still gets a partial alpha where its edge cuts a cell: coverage 0.25
            // gives 64. Colours are rounded separately from alpha, hence the cap on the next line.
            const std::uint32_t a =
                L::alpha == Alpha::Opaque ? static_cast<std::uint32_t>(std::min(255.0, 255 * coverage + 0.5)) : level(alpha);
            target[c] = (a << 24) | (std::min(level(red), a) << 16) | (std::min(level(green), a) << 8) |
                        std::min(level(blue), a);
        }
    }
}

// A sum over one cell's rows is at most 255 times its total weight, so that bound decides the
// type. 32 bits suffice up to 65793 whole rows per cell; beyond that the slower 64-bit sums are
// used.
template <class L>
void resampleArea(const ImagePixels& image, const AreaAxis& columns, const AreaAxis& rows, std::uint8_t* out,
                  std::size_t outStride) {
    std::uint64_t heaviestRow = 0;
    for (std::size_t r = 0; r < rows.cells(); ++r) {
        heaviestRow = std::max(heaviestRow, rows.total[r]);
    }
    if (heaviestRow * 255 <= std::numeric_limits<std::uint32_t>::max()) {
        resampleRows<L, std::uint32_t>(image, columns, rows, out, outStride);
    } else {
        resampleRows<L, std::uint64_t>(image, columns, rows, out, outStride);
    }
}

// Image coordinate u in kWholePixel units, rounded, so that neighbouring pixels and
// neighbouring cells split each boundary exactly.
std::int64_t units(double u) {
    // A boundary at 2.6 becomes 666 units, giving 154 of pixel 2 to one cell and 102 to the next,
    // together exactly 256.
    return static_cast<std::int64_t>(std::llround(u * kWholePixel));
}

}  // namespace

// Maps each cell back onto the image and records the pixels under it. At scale 0.4 and offset 0,
// cell 0 spans 0 to 2.5 and gets weights 256, 256, 128; cell 1 starts at pixel 2 with 128, 256,
// 256. Each cell gets at least one weight, and imageSide must not be 0.
AreaAxis areaAxis(double scale, double offset, std::size_t imageSide, long long firstCell, long long lastCell) {
    AreaAxis axis;
    const double side = static_cast<double>(imageSide);
    const double footprint = 1 / std::fabs(scale);
    for (long long cell = firstCell; cell < lastCell; ++cell) {
        double low = (static_cast<double>(cell) - offset) / scale;
        double high = (static_cast<double>(cell) + 1 - offset) / scale;
        // A negative scale reverses the ends of the cell.
        if (low > high) {
            std::swap(low, high);
        }
        // A cell wholly outside the image shrinks to an empty span here. It still gets one pixel
        // below, but its coverage of 0 makes it transparent.
        low = std::clamp(low, 0.0, side);
        high = std::clamp(high, 0.0, side);
        const std::int64_t lowUnits = units(low);
        const std::int64_t highUnits = units(high);
        // A span starting at the far edge would name the pixel after the last one, so it is held
        // to the last.
        std::size_t first = std::min(static_cast<std::size_t>(lowUnits / kWholePixel), imageSide - 1);
        const std::size_t offsetHere = axis.weights.size();
        std::uint64_t total = 0;
        if (highUnits > lowUnits) {
            // Rounds up so that a partly covered last pixel is included: 640 units end at pixel
            // index 3, exclusive.
            const std::size_t last = static_cast<std::size_t>((highUnits + kWholePixel - 1) / kWholePixel);
            for (std::size_t k = first; k < last; ++k) {
                const std::int64_t from = std::max<std::int64_t>(lowUnits, static_cast<std::int64_t>(k) * kWholePixel);
                const std::int64_t to = std::min<std::int64_t>(highUnits, static_cast<std::int64_t>(k + 1) * kWholePixel);
                axis.weights.push_back(static_cast<std::uint16_t>(to - from));
                total += static_cast<std::uint64_t>(to - from);
            }
        } else {
            // A sliver of the image too thin to weigh: its nearest pixel stands for it.
            axis.weights.push_back(1);
            total = 1;
        }
        axis.first.push_back(first);
        axis.count.push_back(axis.weights.size() - offsetHere);
        axis.offset.push_back(offsetHere);
        axis.total.push_back(total);
        // Uses the unrounded span against the full cell. At scale 0.4 and offset 0.5, cell 0
        // begins before the image and keeps 1.25 of its 2.5 pixels, so its coverage is 0.5.
        axis.coverage.push_back(std::min(1.0, (high - low) / footprint));
    }
    return axis;
}

// Lets resampleArea leave one axis unscaled while averaging the other. The caller must keep last
// within the image, as no size is known here.
AreaAxis identityAxis(std::size_t first, std::size_t last) {
    AreaAxis axis;
    for (std::size_t k = first; k < last; ++k) {
        axis.first.push_back(k);
        axis.count.push_back(1);
        // Recorded before the weight is pushed, so that it is the index of that weight.
        axis.offset.push_back(axis.weights.size());
        axis.weights.push_back(kWholePixel);
        axis.total.push_back(kWholePixel);
        axis.coverage.push_back(1);
    }
    return axis;
}

// Chooses the Layout and passes on to the template of the same name. Both axes must stay within
// the image, since their pixel ranges are used unchecked.
void resampleArea(const ImagePixels& image, const AreaAxis& columns, const AreaAxis& rows, std::uint8_t* out,
                  std::size_t outStride) {
    // With no columns, the span in resampleRows would keep its starting values and describe no
    // real range.
    if (columns.cells() == 0 || rows.cells() == 0) {
        return;
    }
    using O = Alpha;
    switch (image.format) {
    case PixelFormat::RGB: return resampleArea<Layout<3, 0, 1, 2, -1, O::Opaque>>(image, columns, rows, out, outStride);
    case PixelFormat::RGBX: return resampleArea<Layout<4, 0, 1, 2, 3, O::Opaque>>(image, columns, rows, out, outStride);
    case PixelFormat::XRGB: return resampleArea<Layout<4, 1, 2, 3, 0, O::Opaque>>(image, columns, rows, out, outStride);
    case PixelFormat::BGRX: return resampleArea<Layout<4, 2, 1, 0, 3, O::Opaque>>(image, columns, rows, out, outStride);
    case PixelFormat::XBGR: return resampleArea<Layout<4, 3, 2, 1, 0, O::Opaque>>(image, columns, rows, out, outStride);
    case PixelFormat::RGBAPremultiplied:
        return resampleArea<Layout<4, 0, 1, 2, 3, O::Premultiplied>>(image, columns, rows, out, outStride);
    case PixelFormat::ARGBPremultiplied:
        return resampleArea<Layout<4, 1, 2, 3, 0, O::Premultiplied>>(image, columns, rows, out, outStride);
    case PixelFormat::BGRAPremultiplied:
        return resampleArea<Layout<4, 2, 1, 0, 3, O::Premultiplied>>(image, columns, rows, out, outStride);
    case PixelFormat::ABGRPremultiplied:
        return resampleArea<Layout<4, 3, 2, 1, 0, O::Premultiplied>>(image, columns, rows, out, outStride);
    case PixelFormat::RGBA: return resampleArea<Layout<4, 0, 1, 2, 3, O::Straight>>(image, columns, rows, out, outStride);
    case PixelFormat::ARGB: return resampleArea<Layout<4, 1, 2, 3, 0, O::Straight>>(image, columns, rows, out, outStride);
    case PixelFormat::BGRA: return resampleArea<Layout<4, 2, 1, 0, 3, O::Straight>>(image, columns, rows, out, outStride);
    case PixelFormat::ABGR: return resampleArea<Layout<4, 3, 2, 1, 0, O::Straight>>(image, columns, rows, out, outStride);
    }
}

}  // namespace corvel::graphics
