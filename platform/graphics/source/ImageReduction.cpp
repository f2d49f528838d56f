#include "ImageReduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvel::graphics {

namespace {

enum class Alpha : std::uint8_t { Opaque, Premultiplied, Straight };

// Byte positions of the components in memory; A is the skipped byte of opaque 32-bit
// forms and -1 for packed RGB.
template <int BPP, int R, int G, int B, int A, Alpha M>
struct Layout {
    static constexpr int bpp = BPP;
    static constexpr int r = R;
    static constexpr int g = G;
    static constexpr int b = B;
    static constexpr int a = A;
    static constexpr Alpha alpha = M;
};

// One reduction: where the image lies, which of its pixels make each reduced pixel, and
// where the reduced pixels go.
struct Reduction {
    const std::uint8_t* pixels;
    std::size_t bytesPerRow;
    // Image columns and rows covered by each reduced pixel: reduced column c spans
    // [columnEdges[c], columnEdges[c + 1]).
    std::vector<std::size_t> columnEdges;
    std::vector<std::size_t> rowEdges;
    // For sampling, the byte offset of each reduced column's pixel and each row's index.
    std::vector<std::size_t> sampleColumnOffsets;
    std::vector<std::size_t> sampleRows;
    std::uint8_t* out;
    std::size_t outStride;
};

inline std::uint32_t multiply255(std::uint32_t value, std::uint32_t alpha) {
    const std::uint32_t t = value * alpha + 128;
    return (t + (t >> 8)) >> 8;
}

template <class L>
inline std::uint32_t packPixel(const std::uint8_t* p) {
    if constexpr (L::alpha == Alpha::Opaque) {
        return 0xFF000000u | (std::uint32_t{p[L::r]} << 16) | (std::uint32_t{p[L::g]} << 8) | p[L::b];
    } else if constexpr (L::alpha == Alpha::Premultiplied) {
        const std::uint32_t a = p[L::a];
        return (a << 24) | (std::min<std::uint32_t>(p[L::r], a) << 16) | (std::min<std::uint32_t>(p[L::g], a) << 8) |
               std::min<std::uint32_t>(p[L::b], a);
    } else {
        const std::uint32_t a = p[L::a];
        return (a << 24) | (multiply255(p[L::r], a) << 16) | (multiply255(p[L::g], a) << 8) | multiply255(p[L::b], a);
    }
}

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

inline void addRow(std::uint16_t* sums, const std::uint8_t* source, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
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

inline void addRow(std::uint32_t* sums, const std::uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += source[i];
    }
}

// Sums stays narrow (16 bits while a box is at most 257 rows high) so that the pass over
// the image, which is where the time goes, adds whole rows of bytes at once.
template <class L, class Sum>
void average(const Reduction& job) {
    constexpr int bpp = L::bpp;
    const std::size_t columns = job.columnEdges.size() - 1;
    const std::size_t firstColumn = job.columnEdges.front();
    const std::size_t spanBytes = (job.columnEdges.back() - firstColumn) * bpp;
    std::vector<Sum> sums(spanBytes);

    for (std::size_t row = 0; row + 1 < job.rowEdges.size(); ++row) {
        std::fill(sums.begin(), sums.end(), Sum{0});
        const std::size_t top = job.rowEdges[row];
        const std::size_t bottom = job.rowEdges[row + 1];
        for (std::size_t y = top; y < bottom; ++y) {
            const std::uint8_t* source = job.pixels + y * job.bytesPerRow + firstColumn * bpp;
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
                addRow(sums.data(), source, spanBytes);
            }
        }

        const std::uint64_t boxRows = bottom - top;
        const Sum* s = sums.data();
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + row * job.outStride);
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t boxColumns = job.columnEdges[column + 1] - job.columnEdges[column];
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            for (std::size_t x = 0; x < boxColumns; ++x, s += bpp) {
                r += s[L::r];
                g += s[L::g];
                b += s[L::b];
                if constexpr (L::alpha != Alpha::Opaque) {
                    a += s[L::a];
                }
            }
            const std::uint64_t n = boxColumns * boxRows;
            const std::uint64_t half = n / 2;
            r = (r + half) / n;
            g = (g + half) / n;
            b = (b + half) / n;
            if constexpr (L::alpha == Alpha::Opaque) {
                a = 255;
            } else {
                a = (a + half) / n;
                r = std::min(r, a);
                g = std::min(g, a);
                b = std::min(b, a);
            }
            out[column] = static_cast<std::uint32_t>((a << 24) | (r << 16) | (g << 8) | b);
        }
    }
}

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

void fillEdges(std::vector<std::size_t>& edges, std::size_t first, std::size_t last, std::size_t side,
               std::size_t cells) {
    edges.resize(last - first + 1);
    for (std::size_t c = first; c <= last; ++c) {
        edges[c - first] = static_cast<std::size_t>(static_cast<unsigned __int128>(c) * side / cells);
    }
}

}  // namespace

std::size_t bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::RGB ? 3 : 4;
}

std::size_t reductionFactor(double devicePerPixel, std::size_t imageSide) {
    if (!(devicePerPixel < 1)) {
        return 1;
    }
    const double factor = std::floor(1 / devicePerPixel);
    return factor >= static_cast<double>(imageSide) ? imageSide : std::max<std::size_t>(1, static_cast<std::size_t>(factor));
}

void visibleCells(double low, double high, std::size_t side, std::size_t cells, std::size_t& first,
                  std::size_t& last) {
    constexpr double kFilterMargin = 3;
    const double perPixel = static_cast<double>(cells) / static_cast<double>(side);
    const double from = std::floor(low * perPixel) - kFilterMargin;
    const double to = std::ceil(high * perPixel) + kFilterMargin;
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
    if (sampling) {
        const std::size_t bpp = bytesPerPixel(image.format);
        for (std::size_t cx = grid.firstColumn; cx < grid.lastColumn; ++cx) {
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

}  // namespace corvel::graphics
