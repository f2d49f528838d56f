#include "AreaAverage.h"
#include "Bitmap.h"
#include "TestSupport/PngReader.h"
#include "TestSupport/ScratchFolder.h"

#include <CoreGraphics/CoreGraphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An image over a buffer the test keeps; released with the test's scope.
class Image {
public:
    Image(std::vector<std::uint8_t> bytes, std::size_t width, std::size_t height, std::size_t bitsPerPixel,
          std::size_t bytesPerRow, CGBitmapInfo info)
        : m_bytes(std::move(bytes)) {
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, m_bytes.data(), m_bytes.size(), nullptr);
        m_image = CGImageCreate(width, height, 8, bitsPerPixel, bytesPerRow, nullptr, info, provider, nullptr, true,
                                kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
    }
    ~Image() { CGImageRelease(m_image); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    CGImageRef get() const { return m_image; }

private:
    std::vector<std::uint8_t> m_bytes;
    CGImageRef m_image = nullptr;
};

struct RGB {
    std::uint8_t r, g, b;
};

// A packed RGB image whose pixel (x, y), y counted from the first row, is colour(x, y).
template <class Colour>
Image rgbImage(std::size_t width, std::size_t height, Colour colour) {
    std::vector<std::uint8_t> bytes(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const RGB c = colour(x, y);
            std::uint8_t* p = &bytes[(y * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return Image(std::move(bytes), width, height, 24, width * 3, kCGImageAlphaNone);
}

TEST(FillRect, YUpPutsTheRectAtTheLastRowsInMemory) {
    Bitmap bitmap(4, 6);
    bitmap.fill(1, 0, 0, 1, CGRectMake(0, 0, 4, 2));
    bitmap.fill(0, 0, 1, 0.5, CGRectMake(3, 5, 1, 1));
    for (std::size_t top = 0; top < 6; ++top) {
        EXPECT_EQ(bitmap.at(1, top), top >= 4 ? kRed : kTransparent) << "row " << top;
    }
    EXPECT_EQ(bitmap.at(3, 0), (Pixel{128, 0, 0, 128})) << "half-transparent blue, premultiplied, top right";
}

TEST(GState, RestoreBringsBackFillInterpolationAndTextPosition) {
    Bitmap bitmap(2, 2);
    CGContextRef c = bitmap.get();
    EXPECT_EQ(CGContextGetInterpolationQuality(c), kCGInterpolationDefault);

    CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    CGContextSetInterpolationQuality(c, kCGInterpolationHigh);
    CGContextSetTextPosition(c, 3, 4);
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextSetInterpolationQuality(c, kCGInterpolationNone);
    CGContextSetTextPosition(c, 7, 8);
    EXPECT_EQ(CGContextGetInterpolationQuality(c), kCGInterpolationNone);
    CGContextRestoreGState(c);

    EXPECT_EQ(CGContextGetInterpolationQuality(c), kCGInterpolationHigh);
    const CGPoint position = CGContextGetTextPosition(c);
    EXPECT_EQ(position.x, 3);
    EXPECT_EQ(position.y, 4);
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(bitmap.at(0, 1), kGreen);

    // A restore with nothing saved must not leave the context unable to draw.
    CGContextRestoreGState(c);
    CGContextFillRect(c, CGRectMake(1, 1, 1, 1));
    EXPECT_EQ(bitmap.at(1, 0), kGreen);
}

// One source layout: its bits per pixel, bitmap info, and the memory order of the
// components (R, G, B, A, or X for a skipped byte).
struct Layout {
    const char* name;
    std::size_t bitsPerPixel;
    CGBitmapInfo info;
    const char* order;
    bool premultiplied;
};

class DrawImageLayout : public testing::TestWithParam<Layout> {};

// A 2x2 image, red top left, green top right, blue bottom left and white bottom right
// (half transparent where the layout has alpha), scaled up into 4x4 without
// interpolation: each quadrant must show its corner, upright, premultiplied.
TEST_P(DrawImageLayout, CornersLandUprightWithTheirColours) {
    const Layout& layout = GetParam();
    const bool hasAlpha = std::strchr(layout.order, 'A') != nullptr;
    struct Straight {
        int r, g, b, a;
    };
    const Straight corners[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, hasAlpha ? 128 : 255}};
    const std::size_t bpp = layout.bitsPerPixel / 8;
    const std::size_t bytesPerRow = 2 * bpp + 5;
    std::vector<std::uint8_t> bytes(bytesPerRow * 2, 0x11);
    for (int i = 0; i < 4; ++i) {
        const Straight& c = corners[i];
        const auto scaled = [&](int v) { return layout.premultiplied ? (v * c.a + 127) / 255 : v; };
        std::uint8_t* p = &bytes[(i / 2) * bytesPerRow + (i % 2) * bpp];
        for (std::size_t k = 0; k < bpp; ++k) {
            switch (layout.order[k]) {
            case 'R': p[k] = static_cast<std::uint8_t>(scaled(c.r)); break;
            case 'G': p[k] = static_cast<std::uint8_t>(scaled(c.g)); break;
            case 'B': p[k] = static_cast<std::uint8_t>(scaled(c.b)); break;
            case 'A': p[k] = static_cast<std::uint8_t>(c.a); break;
            default: break;
            }
        }
    }
    Image image(std::move(bytes), 2, 2, layout.bitsPerPixel, bytesPerRow, layout.info);
    ASSERT_NE(image.get(), nullptr);

    Bitmap bitmap(4, 4);
    CGContextSetInterpolationQuality(bitmap.get(), kCGInterpolationNone);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 4, 4), image.get());
    const Pixel halfWhite = hasAlpha ? Pixel{128, 128, 128, 128} : kWhite;
    EXPECT_EQ(bitmap.at(0, 0), kRed);
    EXPECT_EQ(bitmap.at(3, 1), kGreen);
    EXPECT_EQ(bitmap.at(1, 2), kBlue);
    EXPECT_EQ(bitmap.at(2, 3), halfWhite);
}

INSTANTIATE_TEST_SUITE_P(
    CGContext, DrawImageLayout,
    testing::Values(Layout{"RGB", 24, kCGImageAlphaNone, "RGB", false},
                    Layout{"RGBX", 32, kCGImageAlphaNoneSkipLast, "RGBX", false},
                    Layout{"XRGB", 32, kCGImageAlphaNoneSkipFirst, "XRGB", false},
                    Layout{"BGRX", 32, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, "BGRX", false},
                    Layout{"XBGR", 32, kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Little, "XBGR", false},
                    Layout{"RGBAPremultiplied", 32, kCGImageAlphaPremultipliedLast, "RGBA", true},
                    Layout{"ARGBPremultiplied", 32, kCGImageAlphaPremultipliedFirst, "ARGB", true},
                    Layout{"BGRAPremultiplied", 32, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                           "BGRA", true},
                    Layout{"ABGRPremultiplied", 32, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little,
                           "ABGR", true},
                    Layout{"RGBA", 32, kCGImageAlphaLast, "RGBA", false},
                    Layout{"ARGB", 32, kCGImageAlphaFirst, "ARGB", false},
                    Layout{"BGRA", 32, kCGImageAlphaFirst | kCGBitmapByteOrder32Little, "BGRA", false},
                    Layout{"ABGR", 32, kCGImageAlphaLast | kCGBitmapByteOrder32Little, "ABGR", false}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Every quality that interpolates must average a fine pattern away; without
// interpolation each pixel is one of the pattern's own.
TEST(DrawImage, ShrinkingAveragesUnlessInterpolationIsOff) {
    const Image checkerboard =
        rgbImage(64, 64, [](std::size_t x, std::size_t y) { return (x + y) % 2 ? RGB{255, 255, 255} : RGB{0, 0, 0}; });
    for (const CGInterpolationQuality quality : {kCGInterpolationDefault, kCGInterpolationLow,
                                                 kCGInterpolationMedium, kCGInterpolationHigh, kCGInterpolationNone}) {
        Bitmap bitmap(8, 8);
        CGContextSetInterpolationQuality(bitmap.get(), quality);
        CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 8, 8), checkerboard.get());
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const Pixel p = bitmap.at(x, y);
                ASSERT_EQ(p.a, 255);
                if (quality == kCGInterpolationNone) {
                    ASSERT_TRUE(p == kBlack || p == kWhite) << p << " at " << x << "," << y;
                } else {
                    ASSERT_NEAR(p.r, 128, 2) << "quality " << quality << " at " << x << "," << y;
                }
            }
        }
    }
}

// Averaging must weigh colour by coverage: a transparent pixel contributes nothing
// of its (meaningless) colour.
TEST(DrawImage, AveragesStraightAlphaPremultiplied) {
    Image image({255, 0, 0, 255, 0, 0, 255, 0}, 2, 1, 32, 8, kCGImageAlphaLast);
    Bitmap bitmap(1, 1);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 1, 1), image.get());
    const Pixel p = bitmap.at(0, 0);
    EXPECT_NEAR(p.a, 128, 1);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.b, 0);
}

// A huge photo in a thumbnail: 6000x4000, red over blue, into 256x170. The colours meet on
// the edge between output rows 84 and 85 (2000 / (4000 / 170) = 85): no row mixes them.
TEST(DrawImage, HugeImageShrinksToItsAverageColours) {
    const Image photo =
        rgbImage(6000, 4000, [](std::size_t, std::size_t y) { return y < 2000 ? RGB{255, 0, 0} : RGB{0, 0, 255}; });
    Bitmap bitmap(256, 170);
    CGContextSetInterpolationQuality(bitmap.get(), kCGInterpolationMedium);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 256, 170), photo.get());
    for (const std::size_t x : {0u, 128u, 255u}) {
        for (std::size_t y = 0; y < 170; ++y) {
            ASSERT_EQ(bitmap.at(x, y), y < 85 ? kRed : kBlue) << x << "," << y;
        }
    }
}

// Shrinking one axis and growing the other: the shrunk axis is averaged pixel for pixel, the
// grown one interpolated. The same when the context mirrors the drawing.
TEST(DrawImage, ShrinksOneAxisWhileGrowingTheOther) {
    // 300 x 2, red left of column 150 and blue from it: the edge falls between device pixels 49
    // and 50 of a 100-pixel-wide drawing.
    const Image halves = rgbImage(300, 2, [](std::size_t x, std::size_t) { return x < 150 ? RGB{255, 0, 0} : RGB{0, 0, 255}; });
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "upright");
        Bitmap bitmap(100, 50);
        CGContextSetInterpolationQuality(bitmap.get(), kCGInterpolationMedium);
        if (mirrored) {
            CGContextScaleCTM(bitmap.get(), -1, 1);
        }
        CGContextDrawImage(bitmap.get(), CGRectMake(mirrored ? -100 : 0, 0, 100, 50), halves.get());
        for (std::size_t y = 0; y < 50; ++y) {
            for (std::size_t x = 0; x < 100; ++x) {
                const bool red = (x < 50) != mirrored;
                ASSERT_EQ(bitmap.at(x, y), red ? kRed : kBlue) << x << "," << y;
            }
        }
    }
}

// Partly outside the bitmap, only the visible part is read; it must still land where the
// whole image would put it. 1200x400 quadrants, drawn at a quarter width and half height
// from (-100, -50): the quadrant corners meet at (50, 50) from the top left.
TEST(DrawImage, PartlyVisibleShrunkImageKeepsItsPlace) {
    const Image quadrants = rgbImage(1200, 400, [](std::size_t x, std::size_t y) {
        const bool right = x >= 600;
        const bool bottom = y >= 200;
        return bottom ? (right ? RGB{255, 255, 255} : RGB{0, 255, 0}) : (right ? RGB{0, 0, 255} : RGB{255, 0, 0});
    });
    Bitmap bitmap(100, 100);
    CGContextDrawImage(bitmap.get(), CGRectMake(-100, -50, 300, 200), quadrants.get());
    EXPECT_EQ(bitmap.at(0, 0), kRed);
    EXPECT_EQ(bitmap.at(48, 48), kRed);
    EXPECT_EQ(bitmap.at(52, 48), kBlue);
    EXPECT_EQ(bitmap.at(99, 0), kBlue);
    EXPECT_EQ(bitmap.at(48, 52), kGreen);
    EXPECT_EQ(bitmap.at(0, 99), kGreen);
    EXPECT_EQ(bitmap.at(52, 52), kWhite);
    EXPECT_EQ(bitmap.at(99, 99), kWhite);
}

// At one image pixel per bitmap pixel nothing may be blurred or shifted, whether or not
// interpolation is on.
TEST(DrawImage, UnscaledOffsetImageIsCopiedPixelForPixel) {
    const auto colour = [](std::size_t x, std::size_t y) {
        return RGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x * 7 + y)};
    };
    const Image image = rgbImage(250, 200, colour);
    for (const CGInterpolationQuality quality : {kCGInterpolationNone, kCGInterpolationDefault}) {
        Bitmap bitmap(100, 80);
        CGContextSetInterpolationQuality(bitmap.get(), quality);
        // The image's top row sits 70 rows above the bitmap's top, its left column 150 to the left.
        CGContextDrawImage(bitmap.get(), CGRectMake(-150, -50, 250, 200), image.get());
        for (std::size_t y = 0; y < 80; ++y) {
            for (std::size_t x = 0; x < 100; ++x) {
                const RGB e = colour(x + 150, y + 70);
                ASSERT_EQ(bitmap.at(x, y), (Pixel{255, e.r, e.g, e.b})) << "quality " << quality << " at " << x << "," << y;
            }
        }
    }
}

// Smoothing must not blend the image's border with the transparency outside it.
TEST(DrawImage, SmoothedEnlargementKeepsOpaqueEdges) {
    const Image image = rgbImage(2, 2, [](std::size_t x, std::size_t) { return x ? RGB{0, 0, 255} : RGB{255, 0, 0}; });
    Bitmap bitmap(20, 20);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 20, 20), image.get());
    for (std::size_t i = 0; i < 20; ++i) {
        ASSERT_EQ(bitmap.at(0, i), kRed) << "left edge, row " << i;
        ASSERT_EQ(bitmap.at(19, i), kBlue) << "right edge, row " << i;
        ASSERT_EQ(bitmap.at(i, 0).a, 255) << "top edge, column " << i;
        ASSERT_EQ(bitmap.at(i, 19).a, 255) << "bottom edge, column " << i;
    }
    const Pixel middle = bitmap.at(10, 10);
    EXPECT_GT(middle.r, 0) << "smoothed, not stepped";
    EXPECT_GT(middle.b, 0) << "smoothed, not stepped";
}

TEST(DrawImage, EmptyOrNonFiniteRectsDrawNothing) {
    const Image red = rgbImage(2, 2, [](std::size_t, std::size_t) { return RGB{255, 0, 0}; });
    Bitmap bitmap(4, 4);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 0, 4), red.get());
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, NAN, 4), red.get());
    CGContextDrawImage(bitmap.get(), CGRectMake(10, 10, 4, 4), red.get());
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 4, 4), nullptr);
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            ASSERT_EQ(bitmap.at(x, y), kTransparent);
        }
    }
    // The context is still usable.
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 4, 4), red.get());
    EXPECT_EQ(bitmap.at(2, 2), kRed);
}

TEST(CGBitmapContextCreateImage, SnapshotsPixelsUpright) {
    Bitmap source(3, 4);
    source.fill(1, 0, 0, 1, CGRectMake(0, 0, 3, 1));
    CGImageRef snapshot = CGBitmapContextCreateImage(source.get());
    ASSERT_NE(snapshot, nullptr);
    source.fill(0, 1, 0, 1, CGRectMake(0, 0, 3, 4));

    Bitmap target(3, 4);
    CGContextDrawImage(target.get(), CGRectMake(0, 0, 3, 4), snapshot);
    CGImageRelease(snapshot);
    EXPECT_EQ(target.at(1, 3), kRed) << "bottom row stays at the bottom";
    EXPECT_EQ(target.at(1, 0), kTransparent) << "later drawing into the source is not seen";
}

class PNGTest : public testing::Test {
protected:
    const testsupport::ScratchFolder directory{"graphics-png"};
};

TEST_F(PNGTest, WritesUprightImageReadableBack) {
    Bitmap bitmap(3, 5);
    bitmap.fill(0, 0, 1, 1, CGRectMake(0, 0, 3, 2));
    const std::string path = directory.at("out.png");
    ASSERT_TRUE(CGBitmapContextWritePNG(bitmap.get(), path.c_str()));

    const testsupport::ArgbImage png = testsupport::readPng(path);
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 5);
    EXPECT_EQ(png.at(0, 4), 0xFF0000FFu);
    EXPECT_EQ(png.at(2, 3), 0xFF0000FFu);
    EXPECT_EQ(png.at(1, 0), 0u);
}

TEST_F(PNGTest, ReportsUnwritablePath) {
    Bitmap bitmap(2, 2);
    EXPECT_FALSE(CGBitmapContextWritePNG(bitmap.get(), directory.at("missing/out.png").c_str()));
    EXPECT_FALSE(CGBitmapContextWritePNG(bitmap.get(), nullptr));
}

}  // namespace

namespace {

using areaaverage::Planes;

static_assert(sizeof(RGB) == 3, "the reference reads the pixels as packed bytes");

Planes exactAreaAverage(const std::vector<RGB>& image, std::size_t width, std::size_t height, std::size_t outWidth,
                        std::size_t outHeight) {
    return areaaverage::exactAreaAverage(reinterpret_cast<const std::uint8_t*>(image.data()), width, height, outWidth,
                                         outHeight);
}

Planes planesOf(const Bitmap& bitmap) {
    Planes out(bitmap.width(), bitmap.height());
    for (std::size_t y = 0; y < out.height; ++y) {
        for (std::size_t x = 0; x < out.width; ++x) {
            const Pixel p = bitmap.at(x, y);
            EXPECT_EQ(p.a, 255) << "at " << x << "," << y;
            out.set(x, y, p.r, p.g, p.b);
        }
    }
    return out;
}

using areaaverage::edgeEnergy;
using areaaverage::meanAbsoluteError;

// Draws the image as the thumbnail service does: a fitted size with a fraction, the drawing
// mapped onto the bitmap rounded to whole pixels.
void drawFitted(const Bitmap& bitmap, CGImageRef image, double width, double height) {
    CGContextScaleCTM(bitmap.get(), static_cast<double>(bitmap.width()) / width,
                      static_cast<double>(bitmap.height()) / height);
    CGContextSetInterpolationQuality(bitmap.get(), kCGInterpolationMedium);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, width, height), image);
}

// Something like a photo: soft gradients, hard-edged shapes, fine texture and sensor noise.
std::vector<RGB> photoLike(std::size_t width, std::size_t height) {
    std::vector<RGB> pixels(width * height);
    std::uint32_t noise = 12345;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / static_cast<double>(width);
            const double v = static_cast<double>(y) / static_cast<double>(height);
            double r = 60 + 120 * u + 30 * std::sin(7 * v);
            double g = 90 + 80 * v + 25 * std::sin(11 * u + 3 * v);
            double b = 140 - 70 * u * v;
            const double dx = u - 0.35, dy = v - 0.45;
            if (dx * dx + dy * dy < 0.04) {  // a disc
                r = 230, g = 200, b = 40;
            }
            if (u > 0.62 && u < 0.8 && v > 0.15 && v < 0.7) {  // a striped board
                const bool stripe = static_cast<int>(x / 3) % 2 == 0;
                r = g = b = stripe ? 240 : 20;
            }
            if (v > 0.8) {  // grass-like texture
                g += 40 * std::sin(static_cast<double>(x) * 0.9) * std::sin(static_cast<double>(y) * 1.3);
            }
            noise = noise * 1664525u + 1013904223u;
            const double n = static_cast<double>(noise >> 24) / 255.0 * 12 - 6;
            const auto clamp = [n](double value) { return static_cast<std::uint8_t>(std::clamp(value + n, 0.0, 255.0)); };
            pixels[y * width + x] = RGB{clamp(r), clamp(g), clamp(b)};
        }
    }
    return pixels;
}

Image imageOf(const std::vector<RGB>& pixels, std::size_t width, std::size_t height) {
    return rgbImage(width, height, [&](std::size_t x, std::size_t y) { return pixels[y * width + x]; });
}

}  // namespace

// Photos at the sizes file managers ask for, from reductions of 28x down to 1.2x: as close
// to an exact area average as whole-number pixels allow, and as sharp; every pixel opaque
// although the fitted height has a fraction.
TEST(DrawImageSharpness, ShrinkingIsAnExactAreaAverage) {
    struct Case {
        std::size_t width, height;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {1800, 1200, {64, 128, 199, 256, 299, 400}},
        {480, 360, {256, 299, 400, 479}},
        {301, 203, {151, 200, 250, 300}},
    };
    for (const Case& c : cases) {
        const std::vector<RGB> photo = photoLike(c.width, c.height);
        const Image image = imageOf(photo, c.width, c.height);
        const double aspect = static_cast<double>(c.width) / static_cast<double>(c.height);
        for (const int size : c.sizes) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << size);
            const double width = size;
            const double height = size / aspect;
            const Bitmap bitmap(size, static_cast<std::size_t>(std::lround(height)));
            drawFitted(bitmap, image.get(), width, height);
            const Planes ours = planesOf(bitmap);
            const Planes reference = exactAreaAverage(photo, c.width, c.height, bitmap.width(), bitmap.height());
            EXPECT_LE(meanAbsoluteError(ours, reference), 1.0);
            EXPECT_GE(edgeEnergy(ours), 0.95 * edgeEnergy(reference));
        }
    }
}

// Concentric rings whose frequency grows outwards until it passes what the thumbnail can
// show. Past that point an area average leaves a nearly even grey; a resampler that picks
// or interpolates pixels there draws false rings.
TEST(DrawImageSharpness, ZonePlateShowsNoGhostRings) {
    constexpr std::size_t kSide = 1000, kOut = 199;
    std::vector<RGB> plate(kSide * kSide);
    // Phase pi * r^2 / (2 * kSide): the local frequency is r / (2 * kSide) cycles per pixel.
    for (std::size_t y = 0; y < kSide; ++y) {
        for (std::size_t x = 0; x < kSide; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - kSide / 2.0;
            const double dy = static_cast<double>(y) + 0.5 - kSide / 2.0;
            const double level = 127.5 + 127.5 * std::cos(M_PI * (dx * dx + dy * dy) / (2.0 * kSide));
            const auto v = static_cast<std::uint8_t>(std::lround(level));
            plate[y * kSide + x] = RGB{v, v, v};
        }
    }
    const Image image = imageOf(plate, kSide, kSide);
    const Bitmap bitmap(kOut, kOut);
    drawFitted(bitmap, image.get(), kOut, kOut);
    const Planes ours = planesOf(bitmap);
    const Planes reference = exactAreaAverage(plate, kSide, kSide, kOut, kOut);
    EXPECT_LE(meanAbsoluteError(ours, reference), 1.0);

    // The ring at source radius r has r / (2 * kSide) * (kSide / kOut) cycles per output
    // pixel; from 1.2 on (radius >= 478) it lies past the first null of the average.
    const auto ringDeviation = [&](const Planes& p) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t y = 0; y < kOut; ++y) {
            for (std::size_t x = 0; x < kOut; ++x) {
                const double dx = (static_cast<double>(x) + 0.5) * kSide / kOut - kSide / 2.0;
                const double dy = (static_cast<double>(y) + 0.5) * kSide / kOut - kSide / 2.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r >= 2.4 * kOut && r < kSide / 2.0 * 1.3) {
                    const double d = p.at(0, x, y) - 127.5;
                    sum += d * d;
                    ++n;
                }
            }
        }
        return std::sqrt(sum / static_cast<double>(n));
    };
    EXPECT_LE(ringDeviation(ours), 12.0);
}
