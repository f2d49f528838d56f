/*
 * Checks that fonts are found by name with the right widths and that lines of text are measured
 * and drawn correctly. The helpers font and line build the objects, and the caller releases what
 * they return. Measuring tests compare typographic bounds with known metrics, while drawing tests
 * render into a Bitmap and inspect its pixels. For white text on red, whiteInk reduces the picture
 * to a pixel count and a bounding box. The last test compares whole pictures drawn by several
 * threads from one shared line.
 */
#include "Bitmap.h"

#include <CoreText/CoreText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The name is needed only during the lookup, so it is released at once. The result may be null,
// which callers check before use.
CTFontRef font(const char* name, CGFloat size) {
    CFStringRef n = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    CTFontRef f = CTFontCreateWithName(n, size, nullptr);
    CFRelease(n);
    return f;
}

// A line of text with the given font and colour attributes (either may be null).
CTLineRef line(const char* text, CTFontRef f, CGColorRef colour) {
    const void* keys[2];
    const void* values[2];
    // Counts the slots actually filled; only those are passed on, so the unset ones are not read.
    // With both arguments null the dictionary is empty, which is how the default font and colour
    // get tested.
    CFIndex count = 0;
    if (f != nullptr) {
        keys[count] = kCTFontAttributeName;
        values[count++] = f;
    }
    if (colour != nullptr) {
        keys[count] = kCTForegroundColorAttributeName;
        values[count++] = colour;
    }
    CFDictionaryRef attributes = CFDictionaryCreate(kCFAllocatorDefault, keys, values, count,
                                                    &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    CFAttributedStringRef attributed = CFAttributedStringCreate(kCFAllocatorDefault, string, attributes);
    CTLineRef l = CTLineCreateWithAttributedString(attributed);
    // The line has to keep whatever it needs by itself, since its inputs are released here and
    // callers may release the font before drawing.
    CFRelease(attributed);
    CFRelease(string);
    CFRelease(attributes);
    return l;
}

// Advances fixed by the classic PostScript faces' metrics, which the metric-compatible
// faces the font configuration maps them to share. A style part that is ignored, or a
// name that falls back to some other face, shows up as a different width.
struct Advance {
    // The width is the expected advance of the whole text at the given size, not of one character.
    const char* font;
    const char* text;
    double size;
    double width;
};

class FontAdvance : public testing::TestWithParam<Advance> {};

TEST_P(FontAdvance, MatchesTheNamedFace) {
    const Advance& a = GetParam();
    CTFontRef f = font(a.font, a.size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CTFontGetSize(f), a.size);
    CTLineRef l = line(a.text, f, nullptr);
    // Half a unit absorbs rounding but still separates the faces: "mmmm" at 100 is 333.2 in
    // Helvetica and 355.6 in Helvetica-Bold.
    EXPECT_NEAR(CTLineGetTypographicBounds(l, nullptr, nullptr, nullptr), a.width, 0.5);
    CFRelease(l);
    CFRelease(f);
}

// Widths are characters times advance times size. For Helvetica "m" that is 4 * 0.833 * 100 =
// 333.2, and for Courier, where all characters are 0.6 wide, 4 * 0.6 * 10 = 24.
INSTANTIATE_TEST_SUITE_P(CTFont, FontAdvance,
                         testing::Values(Advance{"Helvetica", "mmmm", 100, 333.2},
                                         Advance{"Helvetica-Bold", "mmmm", 100, 355.6},
                                         Advance{"Helvetica-Bold", "rr", 50, 38.9},
                                         Advance{"Times-Roman", "mm", 100, 155.6},
                                         Advance{"Times-Bold", "mm", 100, 166.6},
                                         Advance{"Courier", "iiii", 10, 24.0},
                                         Advance{"Courier-BoldOblique", "W.", 10, 12.0}));

TEST(CTFont, ReportsPositiveAscentAndDescentInLineBounds) {
    CTFontRef f = font("Helvetica-Bold", 40);
    ASSERT_NE(f, nullptr);
    const CGFloat ascent = CTFontGetAscent(f);
    const CGFloat descent = CTFontGetDescent(f);
    // At size 40 the ascent must lie between 24 and 48 and the descent between 4 and 20. Descent
    // is a positive distance below the baseline, not a negative coordinate.
    EXPECT_GT(ascent, 0.6 * 40);
    EXPECT_LT(ascent, 1.2 * 40);
    EXPECT_GT(descent, 0.1 * 40);
    EXPECT_LT(descent, 0.5 * 40);

    CTLineRef l = line("Hi", f, nullptr);
    // Leading starts at -1 so that the check for zero or more fails if the call leaves it
    // unwritten.
    CGFloat lineAscent = 0, lineDescent = 0, leading = -1;
    CTLineGetTypographicBounds(l, &lineAscent, &lineDescent, &leading);
    EXPECT_EQ(lineAscent, ascent);
    EXPECT_EQ(lineDescent, descent);
    EXPECT_GE(leading, 0);
    CFRelease(l);
    CFRelease(f);
}

TEST(CTFont, RefusesWhatItCannotName) {
    EXPECT_EQ(CTFontCreateWithName(nullptr, 12, nullptr), nullptr);
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "Helvetica", kCFStringEncodingUTF8);
    // This is the identity matrix, so even a transform that changes nothing is refused.
    const double matrix[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(CTFontCreateWithName(name, 12, matrix), nullptr);
    CFRelease(name);
}

TEST(CTLine, WithoutAttributesUsesADefaultFontAndBlack) {
    CTLineRef l = line("HH", nullptr, nullptr);
    const double width = CTLineGetTypographicBounds(l, nullptr, nullptr, nullptr);
    // Two capitals of 0.722 em at size 12 come to about 17.3.
    EXPECT_NEAR(width, 2 * 0.722 * 12, 0.5) << "Helvetica 12";

    Bitmap bitmap(40, 20);
    // The white background ensures that black pixels can come only from the text. Smoothed edges
    // are grey and do not match, so the test asks for just a few fully black ones.
    bitmap.fill(1, 1, 1, 1, CGRectMake(0, 0, 40, 20));
    CGContextSetTextPosition(bitmap.get(), 2, 5);
    CTLineDraw(l, bitmap.get());
    CFRelease(l);
    int black = 0;
    for (std::size_t y = 0; y < 20; ++y) {
        for (std::size_t x = 0; x < 40; ++x) {
            black += bitmap.at(x, y) == kBlack;
        }
    }
    EXPECT_GT(black, 10);
}

// The box the white text covers on red, in rows from the top.
struct Ink {
    int pixels = 0;
    // The minimums start at the largest value and the maximums at 0, so the first pixel found sets
    // all four edges. Right and bottom are inclusive.
    std::size_t left = SIZE_MAX, right = 0, top = SIZE_MAX, bottom = 0;
};

Ink whiteInk(const Bitmap& bitmap) {
    Ink ink;
    for (std::size_t y = 0; y < bitmap.height(); ++y) {
        for (std::size_t x = 0; x < bitmap.width(); ++x) {
            const Pixel p = bitmap.at(x, y);
            // The red background has no green or blue, so high values in both mean mostly white.
            // Fainter edge pixels are left out, which can make the box slightly smaller than the
            // glyphs.
            if (p.g > 200 && p.b > 200) {
                ++ink.pixels;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// "HH" has no descender: upright text stands on its baseline, text upside down would hang
// below it.
TEST(CTLine, DrawsUprightOnTheBaselineAtTheTextPosition) {
    CTFontRef f = font("Helvetica-Bold", 40);
    ASSERT_NE(f, nullptr);
    CTLineRef l = line("HH", f, CGColorGetConstantColor(kCGColorWhite));
    const double advance = CTLineGetTypographicBounds(l, nullptr, nullptr, nullptr);

    Bitmap bitmap(200, 80);
    bitmap.fill(1, 0, 0, 1, CGRectMake(0, 0, 200, 80));
    CGContextSetTextPosition(bitmap.get(), 30, 20);
    CTLineDraw(l, bitmap.get());
    const CGPoint after = CGContextGetTextPosition(bitmap.get());
    // Drawing must leave the horizontal text position where it was set, not advance it past the
    // text.
    EXPECT_EQ(after.x, 30);
    CFRelease(l);
    CFRelease(f);

    const Ink ink = whiteInk(bitmap);
    ASSERT_GT(ink.pixels, 200);
    // The text position counts from the bottom and bitmap rows from the top, so y = 20 in a height
    // of 80 is row 60, and the lowest ink belongs in row 59. Capitals are 0.718 * 40 = 28.7 high,
    // which puts the top near row 31.
    const std::size_t baselineRow = 80 - 20;
    const double capHeight = 0.718 * 40;
    EXPECT_NEAR(static_cast<double>(ink.bottom), baselineRow - 1, 1.5);
    EXPECT_NEAR(static_cast<double>(ink.top), baselineRow - capHeight, 2);
    EXPECT_GE(ink.left, 30u);
    EXPECT_LE(ink.left, 36u);
    EXPECT_LE(static_cast<double>(ink.right), 30 + advance);
    EXPECT_GE(static_cast<double>(ink.right), 30 + advance - 8);
}

TEST(CTLine, DrawsTheSameOnManyThreadsSharingOneFont) {
    CTFontRef f = font("Helvetica-Bold", 24);
    ASSERT_NE(f, nullptr);
    CTLineRef l = line("fread", f, CGColorGetConstantColor(kCGColorWhite));
    CFRelease(f);

    // Each call draws into a fresh bitmap, so the line and its font are all that the threads
    // share.
    const auto render = [l] {
        auto bitmap = std::make_unique<Bitmap>(120, 40);
        bitmap->fill(1, 0, 0, 1, CGRectMake(0, 0, 120, 40));
        CGContextSetTextPosition(bitmap->get(), 4, 10);
        CTLineDraw(l, bitmap->get());
        return bitmap;
    };
    const auto reference = render();
    const Ink expected = whiteInk(*reference);
    // Guards against a blank reference, which blank pictures from the threads would match.
    ASSERT_GT(expected.pixels, 50);

    // Each thread writes only to its own slot and the vector is not resized, so no lock is needed.
    // The slots are read after the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const auto bitmap = render();
                for (std::size_t y = 0; y < 40; ++y) {
                    for (std::size_t x = 0; x < 120; ++x) {
                        mismatches[t] += !(bitmap->at(x, y) == reference->at(x, y));
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    CFRelease(l);
    for (const int m : mismatches) {
        EXPECT_EQ(m, 0);
    }
}

}  // namespace
