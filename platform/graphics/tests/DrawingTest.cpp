#include "Bitmap.h"
#include "TestSupport/PngReader.h"
#include "TestSupport/ScratchFolder.h"

#include <CoreGraphics/CoreGraphics.h>

#include <gtest/gtest.h>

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

// A huge photo in a thumbnail: 6000x4000, red over blue, into 256x170.
TEST(DrawImage, HugeImageShrinksToItsAverageColours) {
    const Image photo =
        rgbImage(6000, 4000, [](std::size_t, std::size_t y) { return y < 2000 ? RGB{255, 0, 0} : RGB{0, 0, 255}; });
    Bitmap bitmap(256, 170);
    CGContextSetInterpolationQuality(bitmap.get(), kCGInterpolationMedium);
    CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 256, 170), photo.get());
    for (const std::size_t x : {0u, 128u, 255u}) {
        for (std::size_t y = 0; y < 83; ++y) {
            ASSERT_EQ(bitmap.at(x, y), kRed) << x << "," << y;
        }
        for (std::size_t y = 87; y < 170; ++y) {
            ASSERT_EQ(bitmap.at(x, y), kBlue) << x << "," << y;
        }
        const Pixel middle = bitmap.at(x, 85);
        EXPECT_EQ(middle.a, 255);
        EXPECT_GT(middle.r, 0);
        EXPECT_GT(middle.b, 0);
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
