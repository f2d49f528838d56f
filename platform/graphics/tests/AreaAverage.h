// The exact area average of a packed RGB image in double precision, and the two measures by
// which a resampled picture is held against it: the mean error and how much fine detail is
// left. Shared by the drawing tests and the thumbnail service's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace areaaverage {

// Planar double-precision RGB.
struct Planes {
    std::size_t width = 0, height = 0;
    std::vector<double> channel[3];

    Planes(std::size_t w, std::size_t h) : width(w), height(h) {
        for (auto& c : channel) {
            c.assign(w * h, 0);
        }
    }
    double at(int c, std::size_t x, std::size_t y) const { return channel[c][y * width + x]; }
    void set(std::size_t x, std::size_t y, double r, double g, double b) {
        channel[0][y * width + x] = r;
        channel[1][y * width + x] = g;
        channel[2][y * width + x] = b;
    }
};

// The image (width x height pixels of three bytes, rows 3 x width bytes apart) stretched over
// an outWidth x outHeight grid, worked out directly: each output pixel is the mean of the
// image over its footprint, every image pixel weighted by the part of it the footprint covers.
inline Planes exactAreaAverage(const std::uint8_t* rgb, std::size_t width, std::size_t height, std::size_t outWidth,
                               std::size_t outHeight) {
    struct Tap {
        std::size_t index;
        double weight;
    };
    const auto taps = [](std::size_t side, std::size_t cells) {
        std::vector<std::vector<Tap>> result(cells);
        const double footprint = static_cast<double>(side) / static_cast<double>(cells);
        for (std::size_t i = 0; i < cells; ++i) {
            const double low = static_cast<double>(i) * footprint;
            const double high = low + footprint;
            for (auto k = static_cast<std::size_t>(low); k < side && static_cast<double>(k) < high; ++k) {
                const double overlap = std::min(high, k + 1.0) - std::max(low, static_cast<double>(k));
                if (overlap > 0) {
                    result[i].push_back({k, overlap / footprint});
                }
            }
        }
        return result;
    };
    const auto columns = taps(width, outWidth);
    const auto rows = taps(height, outHeight);
    Planes out(outWidth, outHeight);
    std::vector<double> across(outWidth * 3);
    for (std::size_t y = 0; y < outHeight; ++y) {
        for (const Tap& row : rows[y]) {
            std::fill(across.begin(), across.end(), 0);
            for (std::size_t x = 0; x < outWidth; ++x) {
                for (const Tap& column : columns[x]) {
                    const std::uint8_t* p = rgb + (row.index * width + column.index) * 3;
                    for (int c = 0; c < 3; ++c) {
                        across[x * 3 + c] += column.weight * p[c];
                    }
                }
            }
            for (std::size_t x = 0; x < outWidth; ++x) {
                for (int c = 0; c < 3; ++c) {
                    out.channel[c][y * outWidth + x] += row.weight * across[x * 3 + c];
                }
            }
        }
    }
    return out;
}

// Mean absolute difference per channel value.
inline double meanAbsoluteError(const Planes& a, const Planes& b) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < a.channel[c].size(); ++i) {
            sum += std::fabs(a.channel[c][i] - b.channel[c][i]);
        }
    }
    return sum / (3.0 * static_cast<double>(a.width * a.height));
}

// Mean absolute Laplacian over the inner pixels: how much fine detail is left.
inline double edgeEnergy(const Planes& p) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        for (std::size_t y = 1; y + 1 < p.height; ++y) {
            for (std::size_t x = 1; x + 1 < p.width; ++x) {
                sum += std::fabs(4 * p.at(c, x, y) - p.at(c, x - 1, y) - p.at(c, x + 1, y) - p.at(c, x, y - 1) -
                                 p.at(c, x, y + 1));
            }
        }
    }
    return sum / (3.0 * static_cast<double>((p.width - 2) * (p.height - 2)));
}

}  // namespace areaaverage
