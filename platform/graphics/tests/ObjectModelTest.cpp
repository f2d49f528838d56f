/*
 * Checks the ownership and argument rules of CoreFoundation objects, colours, data providers,
 * images and bitmap contexts. Ownership is observed in two ways: CFGetRetainCount is read around a
 * step that should take or drop a reference, and ReleaseLog records when a data provider gives its
 * bytes back. The refusal tests pass unusable arguments and expect null instead of an object.
 * Exact counts hold because the tests create the objects they count, so an added retain or release
 * shifts the numbers expected after it. The last test repeats the ownership checks while several
 * threads share one image.
 */
#include "Bitmap.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <CoreText/CoreText.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The caller owns the result and must release it. Bytes that are not valid UTF-8 give null, which
// RefusesMalformedUTF8 relies on.
CFStringRef string(const char* text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

// The text takes 1 + 2 + 3 + 4 = 10 bytes in UTF-8 but 1 + 1 + 3 + 2 = 7 units in UTF-16, and
// CFStringGetLength reports the units. A buffer sized from that length would be too small for the
// UTF-8 form.
TEST(CFString, RoundTripsUTF8AndCountsUTF16Units) {
    // "h", e-acute (2 bytes), "llo", and U+1F600 (4 bytes, a surrogate pair in UTF-16).
    const char* text = "h\xC3\xA9llo\xF0\x9F\x98\x80";
    CFStringRef s = string(text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CFStringGetLength(s), 7);

    const std::size_t bytes = std::strlen(text);
    // There are 11 bytes for 10 bytes of text. The first call is told of only 10 and must fail;
    // the second is told of all 11 and has room for the terminator.
    std::vector<char> buffer(bytes + 1, 'x');
    EXPECT_FALSE(CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(bytes), kCFStringEncodingUTF8))
        << "no room for the terminator";
    ASSERT_TRUE(CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(bytes + 1), kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer.data(), text);
    CFRelease(s);
}

TEST(CFString, RefusesMalformedUTF8) {
    // In order: an overlong form of "/", an encoded surrogate (U+D800), a three-byte sequence cut
    // off after two bytes, a value just past U+10FFFF, and a continuation byte with no lead byte.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "a\xE2\x82", "\xF4\x90\x80\x80", "\x80"}) {
        CFStringRef s = string(bad);
        EXPECT_EQ(s, nullptr) << "accepted bytes " << testing::PrintToString(std::string(bad));
        // The string is null when the check above holds. Releasing null does nothing here, as
        // AcceptsNull pins down.
        CFRelease(s);
    }
}

TEST(CFRetainCount, FollowsRetainAndRelease) {
    CFStringRef s = string("counted");
    EXPECT_EQ(CFGetRetainCount(s), 1);
    // The retain hands back the same pointer, not a copy, so either name can be used for the
    // matching release.
    EXPECT_EQ(CFRetain(s), s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFRelease(s);
}

// The releases here have no matching retains. Constants must ignore them: the same pointer is
// still returned afterwards, and the count stays far above anything that real owners would add up
// to.
TEST(CFRetainCount, ConstantsSurviveAnyNumberOfReleases) {
    CGColorRef white = CGColorGetConstantColor(kCGColorWhite);
    ASSERT_NE(white, nullptr);
    for (int i = 0; i < 3; ++i) {
        CFRelease(white);
        CFRelease(kCTFontAttributeName);
    }
    EXPECT_EQ(CGColorGetConstantColor(kCGColorWhite), white);
    EXPECT_GT(CFGetRetainCount(white), 1000);
}

// Gives each test a key and a value that start with a count of 1, held by the fixture. A count of
// 2 in a test therefore means that one container has retained the object, and TearDown drops the
// last reference.
class CFDictionaryTest : public testing::Test {
protected:
    void SetUp() override {
        key = string("font");
        value = string("Helvetica");
    }
    void TearDown() override {
        CFRelease(key);
        CFRelease(value);
    }

    CFStringRef key = nullptr;
    CFStringRef value = nullptr;
};

TEST_F(CFDictionaryTest, FindsStringKeysByContentsAndRetainsEntries) {
    const void* keys[] = {key};
    const void* values[] = {value};
    CFDictionaryRef d = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(CFGetRetainCount(key), 2);
    EXPECT_EQ(CFGetRetainCount(value), 2);

    // This is a different object with equal text, so finding the value shows that the key
    // callbacks compare contents. The longer "fonts" shows that a common prefix is not enough.
    CFStringRef sameText = string("font");
    CFStringRef otherText = string("fonts");
    EXPECT_EQ(CFDictionaryGetValue(d, sameText), value);
    EXPECT_EQ(CFDictionaryGetValue(d, otherText), nullptr);
    CFRelease(sameText);
    CFRelease(otherText);

    // Destroying the dictionary gives back its one reference to each entry, which leaves only the
    // fixture's.
    CFRelease(d);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(value), 1);
}

// With null callbacks the dictionary neither retains nor compares contents: the counts stay at 1,
// and an equal string at another address is not found. The key and value must then outlive the
// dictionary, which they do because TearDown runs after the test body.
TEST_F(CFDictionaryTest, WithoutObjectCallBacksKeysArePlainPointers) {
    const void* keys[] = {key};
    const void* values[] = {value};
    CFDictionaryRef d = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, nullptr, nullptr);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFDictionaryGetValue(d, key), value);
    CFStringRef sameText = string("font");
    EXPECT_EQ(CFDictionaryGetValue(d, sameText), nullptr);
    CFRelease(sameText);
    CFRelease(d);
}

TEST_F(CFDictionaryTest, AttributedStringKeepsStringAndAttributesAlive) {
    const void* keys[] = {key};
    const void* values[] = {value};
    CFDictionaryRef d = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks);
    CFStringRef text = string("label");
    CFAttributedStringRef attributed = CFAttributedStringCreate(kCFAllocatorDefault, text, d);
    // The attributed string shares both objects by retaining them, so each has two owners until it
    // is released.
    EXPECT_EQ(CFGetRetainCount(text), 2);
    EXPECT_EQ(CFGetRetainCount(d), 2);
    CFRelease(attributed);
    EXPECT_EQ(CFGetRetainCount(text), 1);
    EXPECT_EQ(CFGetRetainCount(d), 1);
    CFRelease(text);
    CFRelease(d);
}

// Counts calls of the provider's release callback and checks what it is handed.
struct ReleaseLog {
    std::atomic<int> calls{0};
    const void* data = nullptr;
    std::size_t size = 0;

    // Static, so that it can be passed as a plain C function pointer; the log itself arrives
    // through info. The data and size are stored before the count goes up, so code that sees the
    // new count also sees them.
    static void callback(void* info, const void* data, std::size_t size) {
        auto* log = static_cast<ReleaseLog*>(info);
        log->data = data;
        log->size = size;
        log->calls.fetch_add(1);
    }
};

// The provider is given the address of the vector's bytes and of the log. Both are fixture
// members, so they outlive a provider that is released within the test body.
class DataProviderTest : public testing::Test {
protected:
    CGDataProviderRef makeProvider() {
        return CGDataProviderCreateWithData(&log, pixels.data(), pixels.size(), ReleaseLog::callback);
    }
    // Four pixels of 24 bits make 12 bytes per row, and two rows use exactly the 24 bytes in
    // pixels. The caller owns the returned image and keeps its own reference to the provider.
    CGImageRef makeImage(CGDataProviderRef provider) {
        return CGImageCreate(4, 2, 8, 24, 12, nullptr, kCGImageAlphaNone, provider, nullptr, false,
                             kCGRenderingIntentDefault);
    }

    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(24, 0x40);
    ReleaseLog log;
};

TEST_F(DataProviderTest, ReleaseCallbackRunsOnceWhenImageAndProviderAreGone) {
    // Runs both release orders, because the callback must wait for the last owner, whichever that
    // is. The log is shared by the two rounds, so the count is reset at the start of each.
    for (const bool providerFirst : {true, false}) {
        log.calls = 0;
        CGDataProviderRef provider = makeProvider();
        CGImageRef image = makeImage(provider);
        ASSERT_NE(image, nullptr);
        if (providerFirst) {
            CGDataProviderRelease(provider);
            EXPECT_EQ(log.calls, 0) << "the image still holds the provider";
            CGImageRelease(image);
        } else {
            CGImageRelease(image);
            EXPECT_EQ(log.calls, 0) << "the caller still holds the provider";
            CGDataProviderRelease(provider);
        }
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.data, pixels.data());
        EXPECT_EQ(log.size, pixels.size());
    }
}

TEST_F(DataProviderTest, RefusedImageLeavesProviderToItsOwner) {
    CGDataProviderRef provider = makeProvider();
    // Three rows of 12 bytes do not fit in the 24 the provider holds.
    EXPECT_EQ(CGImageCreate(4, 3, 8, 24, 12, nullptr, kCGImageAlphaNone, provider, nullptr, false,
                            kCGRenderingIntentDefault),
              nullptr);
    // A failed create must not keep a reference. If it did, the count would be 2 and the release
    // below would not trigger the callback.
    EXPECT_EQ(CFGetRetainCount(provider), 1);
    CGDataProviderRelease(provider);
    EXPECT_EQ(log.calls, 1);
}

// Other tests depend on this: they release results that are expected to be null without checking
// them first.
TEST(TypedRelease, AcceptsNull) {
    CGImageRelease(nullptr);
    CGDataProviderRelease(nullptr);
    CGColorRelease(nullptr);
    CGColorSpaceRelease(nullptr);
    CGContextRelease(nullptr);
    CFRelease(nullptr);
    EXPECT_EQ(CFRetain(nullptr), nullptr);
}

// One set of arguments for CGImageCreate. The what text labels the case and also becomes its test
// name; providerBytes is the size of the backing data, so 23 falls one byte short of the 2 * 12 =
// 24 that the layout needs.
struct ImageLayout {
    const char* what;
    std::size_t width, height, bitsPerComponent, bitsPerPixel, bytesPerRow;
    CGBitmapInfo info;
    std::size_t providerBytes;
    bool withDecode;
};

class ImageCreateRefuses : public testing::TestWithParam<ImageLayout> {};

TEST_P(ImageCreateRefuses, Layout) {
    const ImageLayout& l = GetParam();
    std::vector<std::uint8_t> bytes(l.providerBytes);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    // Three pairs, one for each colour component, that run from 1 down to 0 and so ask for
    // inverted colours. They are passed only for the case that sets withDecode.
    const CGFloat decode[] = {1, 0, 1, 0, 1, 0};
    CGImageRef image = CGImageCreate(l.width, l.height, l.bitsPerComponent, l.bitsPerPixel, l.bytesPerRow, nullptr,
                                     l.info, provider, l.withDecode ? decode : nullptr, false,
                                     kCGRenderingIntentDefault);
    EXPECT_EQ(image, nullptr);
    // Does nothing when the refusal works, and avoids a leak if an image was created after all.
    CGImageRelease(image);
    CGDataProviderRelease(provider);
}

// Each row differs from an acceptable 4x2 image in one respect.
INSTANTIATE_TEST_SUITE_P(
    CGImage, ImageCreateRefuses,
    testing::Values(ImageLayout{"short provider", 4, 2, 8, 24, 12, kCGImageAlphaNone, 23, false},
                    ImageLayout{"zero width", 0, 2, 8, 24, 12, kCGImageAlphaNone, 24, false},
                    ImageLayout{"zero height", 4, 0, 8, 24, 12, kCGImageAlphaNone, 24, false},
                    ImageLayout{"rows too short", 4, 2, 8, 24, 11, kCGImageAlphaNone, 24, false},
                    ImageLayout{"16-bit components", 4, 2, 16, 48, 24, kCGImageAlphaNone, 48, false},
                    ImageLayout{"16 bits per pixel", 4, 2, 8, 16, 8, kCGImageAlphaNone, 16, false},
                    ImageLayout{"RGB with alpha", 4, 2, 8, 24, 12, kCGImageAlphaLast, 24, false},
                    ImageLayout{"32-bit without skip", 4, 2, 8, 32, 16, kCGImageAlphaNone, 32, false},
                    ImageLayout{"alpha only", 4, 2, 8, 32, 16, 7, 32, false},
                    ImageLayout{"16-bit byte order", 4, 2, 8, 32, 16, kCGImageAlphaPremultipliedFirst | (1u << 12),
                                32, false},
                    ImageLayout{"float components", 4, 2, 8, 32, 16, kCGImageAlphaPremultipliedFirst | (1u << 8), 32,
                                false},
                    ImageLayout{"decode array", 4, 2, 8, 24, 12, kCGImageAlphaNone, 24, true},
                    ImageLayout{"overflowing size", 4, SIZE_MAX / 8, 8, 24, 12, kCGImageAlphaNone, 24, false}),
    [](const testing::TestParamInfo<ImageLayout>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "16-bit
        // components" becomes "16_bit_components". Names must also be unique: two labels that
        // differ only in punctuation would clash.
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CGImage, AcceptsTheSmallestValidProviderAndReportsItsSize) {
    // Two rows of 16 bytes need 32, and the provider holds exactly 32, so a size check that is off
    // by one would refuse this image.
    std::vector<std::uint8_t> bytes(4 * 2 * 4);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = CGImageCreate(4, 2, 8, 32, 16, nullptr, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                     provider, nullptr, true, kCGRenderingIntentDefault);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CFGetRetainCount(provider), 2) << "the image retains its provider";
    CGImageRelease(image);
    CGDataProviderRelease(provider);
}

TEST(CGBitmapContext, RefusesLayoutsItCannotDrawInto) {
    const std::uint32_t premultiplied = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
    // The cases are, in turn: no width, 16-bit components, a stride of 12 where four pixels need
    // 16, alpha stored last, and a width of 40000. The last would take only 640,000 bytes, so it
    // is not the total size that makes it too big.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 0, 4, 8, 0, nullptr, premultiplied), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 16, 0, nullptr, premultiplied), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 8, 12, nullptr, premultiplied), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaPremultipliedLast), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 40000, 4, 8, 0, nullptr, premultiplied), nullptr);

    // Caller memory with a padded stride is drawn into in place.
    std::vector<std::uint32_t> memory(3 * 8, 0xDEADBEEF);
    // Each row is 8 words, or 32 bytes, but only the first 2 words are pixels; the other 6 are
    // padding. The fill pattern makes any stray write visible.
    CGContextRef context = CGBitmapContextCreate(memory.data(), 2, 3, 8, 32, nullptr, premultiplied);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CGBitmapContextGetData(context), memory.data());
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 32u);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    // User space starts at the bottom left, so this one-unit strip is the last row in memory,
    // which begins at word 2 * 8 = 16. Word 18 is the first padding word of that row.
    CGContextFillRect(context, CGRectMake(0, 0, 2, 1));
    CGContextRelease(context);
    EXPECT_EQ(memory[2 * 8], 0xFF0000FFu) << "bottom row (last in memory) is blue";
    EXPECT_EQ(memory[2 * 8 + 2], 0xDEADBEEFu) << "padding is left alone";
    EXPECT_EQ(memory[0], 0xDEADBEEFu) << "the context does not clear caller memory";
}

// Many requests draw at once: shared objects are retained and released on several
// threads while the last reference stays with the test.
TEST(Concurrency, SharedImageSurvivesRetainsAndDrawsOnManyThreads) {
    std::vector<std::uint8_t> pixels(64 * 64 * 3, 0x80);
    ReleaseLog log;
    CGDataProviderRef provider = CGDataProviderCreateWithData(&log, pixels.data(), pixels.size(), ReleaseLog::callback);
    CGImageRef image = CGImageCreate(64, 64, 8, 24, 64 * 3, nullptr, kCGImageAlphaNone, provider, nullptr, false,
                                     kCGRenderingIntentDefault);
    // From here the image is the provider's only owner, so the callback count also tells whether
    // the image is still alive.
    CGDataProviderRelease(provider);
    ASSERT_NE(image, nullptr);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The threads copy the pointer without taking a reference of their own. That works because
        // the test keeps its reference until all of them have been joined.
        threads.emplace_back([image, &wrong] {
            for (int i = 0; i < 20000; ++i) {
                // Two retains and two releases cancel out in each round. A lost update in the
                // counter would leave a final count other than 1 or free the image early, which
                // would run the callback.
                CGImageRelease(CGImageRetain(CGImageRetain(image)));
                CGImageRelease(image);
            }
            Bitmap bitmap(16, 16);
            CGContextDrawImage(bitmap.get(), CGRectMake(0, 0, 16, 16), image);
            // The source is one flat grey, so scaling 64 pixels down to 16 must not change the
            // value, whatever the filter.
            if (!(bitmap.at(7, 7) == Pixel{255, 0x80, 0x80, 0x80})) {
                ++wrong;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(CFGetRetainCount(image), 1);
    EXPECT_EQ(log.calls, 0);
    CGImageRelease(image);
    EXPECT_EQ(log.calls, 1);
}

}  // namespace
