/*
 * Checks thumbnails of .vtz documents in two ways: by calling the provider directly in the test
 * process, and by running the thumbnailer program and reading back its PNG. The fixture writes a
 * document built from a header and a JPEG into a scratch folder, ask() sends it through a
 * recording provider, and render() turns the reply into pixels. A failing document is expected to
 * give a red tile bearing the name of the failed step, so many tests compare that text, where an
 * empty one means a preview was drawn. The program tests compare sizes, coverage and pixels
 * instead, since the tile text cannot be recorded across a process.
 */
#include "ThumbnailProvider.h"

#include "AreaAverage.h"
#include "CVB/System.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/PngReader.h"
#include "TestSupport/ScratchFolder.h"
#include "VtzWriter.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::alphaOf;
using testsupport::ArgbImage;
using testsupport::blueOf;
using testsupport::ChildResult;
using testsupport::greenOf;
using testsupport::readPng;
using testsupport::redOf;

namespace {

// Remembers the text of the tile it was asked to draw.
class RecordingProvider : public ThumbnailProvider {
public:
    // Sits between the provider and its own drawing: the text is saved, then the base class draws
    // and answers as usual. This depends on the base reaching debugRed through a virtual call.
    void debugRed(const QLFileThumbnailRequest& request, const std::string& text,
                  const QLThumbnailCompletionHandler& handler) override {
        tileText = text;
        ThumbnailProvider::debugRed(request, text, handler);
    }
    // Stays empty when debugRed is not called, which is how the tests recognise a preview.
    std::string tileText;
};

struct Answer {
    // Counted rather than kept as a flag, so that a missing answer and a repeated one both show as
    // something other than 1.
    int calls = 0;
    bool error = false;
    std::shared_ptr<QLThumbnailReply> reply;
    std::string tileText;  // empty for a preview
};

// Makes one request with a new provider, so no tile text is left over from an earlier one. The
// handler writes to locals by reference, so it has to run before provideThumbnailForFileRequest
// returns. The reply outlives the provider: callers draw it after this function has destroyed the
// provider.
Answer ask(const std::string& path, CGSize maximum = CGSizeMake(128, 128), CGFloat scale = 1) {
    RecordingProvider provider;
    Answer answer;
    provider.provideThumbnailForFileRequest(
        QLFileThumbnailRequest{NSURL{path}, maximum, scale},
        [&](const std::shared_ptr<QLThumbnailReply>& reply, const NSError* error) {
            ++answer.calls;
            answer.error = error != nullptr;
            answer.reply = reply;
        });
    answer.tileText = provider.tileText;
    return answer;
}

// The reply drawn at the request's scale.
ArgbImage render(const QLThumbnailReply& reply, CGFloat scale) {
    ArgbImage bitmap;
    // Context sizes may be fractional and are rounded to the nearest pixel, halves away from zero:
    // 298.5 becomes 299 and 170.67 becomes 171.
    bitmap.width = static_cast<int>(std::lround(reply.contextSize().width * scale));
    bitmap.height = static_cast<int>(std::lround(reply.contextSize().height * scale));
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // With a null buffer and a row size of 0 the context allocates its own memory and picks the
    // stride. Alpha first in a little-endian 32-bit word makes each pixel read as 0xAARRGGBB.
    CGContextRef context = CGBitmapContextCreate(nullptr, bitmap.width, bitmap.height, 8, 0, space,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    EXPECT_TRUE(reply.drawInContext(context));
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(context));
    const std::size_t stride = CGBitmapContextGetBytesPerRow(context);
    // The stride may be larger than width * 4, so the rows are copied one at a time without their
    // padding. The copy must be finished before the context is released, because the context owns
    // the memory.
    for (int y = 0; y < bitmap.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + stride * y);
        bitmap.pixels.insert(bitmap.pixels.end(), row, row + bitmap.width);
    }
    CGContextRelease(context);
    return bitmap;
}

// Gives each test its own scratch folder and helpers to fill it. Writing the same name twice in a
// test reuses one path.
class ThumbnailDocuments : public ::testing::Test {
protected:

    std::string write(const std::string& name, const vtz::Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        vtz::writeFile(path, bytes);
        return path;
    }

    // Encoded once, on first use, and shared by reference. Tests that need a damaged JPEG work on
    // a copy.
    static const vtz::Bytes& landscapeJpeg() {
        static const vtz::Bytes jpeg = vtz::encodeJpeg(vtz::testPicture(200, 100), 200, 100);
        return jpeg;
    }

private:
    // Must stay declared above dir_: members are initialised in declaration order, and dir_ takes
    // its value from this one.
    const testsupport::ScratchFolder scratch_{"thumbnail-test"};

protected:
    const fs::path dir_ = scratch_.path();
};

vtz::Header withMagic(const std::string& magic) {
    vtz::Header header;
    header.magic = magic;
    return header;
}

// Sets the length stated in the header independently of the preview bytes, so the two can
// disagree.
vtz::Header withPreviewLength(std::uint32_t length) {
    vtz::Header header;
    header.previewLength = length;
    return header;
}

// A JPEG whose frame header claims width x height; its data cannot fill that.
vtz::Bytes withFrameSize(vtz::Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // Looks for the first baseline (C0) or progressive (C2) frame marker. Behind its two bytes
    // come a two-byte segment length and one precision byte, so the height starts at i + 5 and the
    // width at i + 7, both high byte first: 65000 is written as FD E8. The bound i + 8 < size
    // keeps the last write inside the buffer.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

}  // namespace

// Walks the failures in the order of the work: "fopen" covers opening the file and reading its
// 1024-byte header block, "fread" the preview bytes, and the two turbojpeg names the JPEG header
// and the pixels. A failure still counts as an answer: one call, no error, and a tile as large as
// the requested maximum.
TEST_F(ThumbnailDocuments, EachFailingStepIsNamedOnTheTile) {
    const vtz::Bytes& jpeg = landscapeJpeg();
    vtz::Bytes short1023 = vtz::document(vtz::Header{}, jpeg);
    // One byte less than the header block, while headerOnly below has exactly the 1024 bytes. The
    // pair pins the border between a failure in the header and a failure in the preview.
    short1023.resize(1023);
    vtz::Bytes headerOnly = vtz::document(vtz::Header{}, jpeg, 0);
    headerOnly.resize(1024);
    // "VTN" and then no NUL anywhere in the block: the fields behind the magic are missing.
    vtz::Bytes noTerminator(1024 + jpeg.size(), 'V');
    noTerminator[1] = 'T';
    noTerminator[2] = 'N';
    // The first half still holds the JPEG's own header, so the size can be read and the failure
    // comes only when the pixels are decoded.
    vtz::Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));

    struct Case {
        const char* name;
        vtz::Bytes bytes;
        const char* tile;
    };
    const std::vector<Case> cases = {
        {"1023 bytes", short1023, "fopen"},
        {"header block and nothing behind it", headerOnly, "fread"},
        {"two-letter magic", vtz::document(withMagic("VT"), jpeg), "fopen"},
        {"lower-case magic", vtz::document(withMagic("vtn"), jpeg), "fopen"},
        {"empty magic", vtz::document(withMagic(""), jpeg), "fopen"},
        {"magic without a terminator in the block", noTerminator, "fopen"},
        {"preview length 0", vtz::document(withPreviewLength(0), jpeg), "fopen"},
        {"preview longer than the file", vtz::document(withPreviewLength(jpeg.size() + 1), jpeg, 0), "fread"},
        {"preview length the allocator refuses", vtz::document(withPreviewLength(0xFFFFFFFFu), jpeg), "fread"},
        {"preview that is not a JPEG", vtz::document(vtz::Header{}, vtz::Bytes(500, 0x5A)), "tjDecompressHeader2"},
        {"JPEG cut in half", vtz::document(vtz::Header{}, cut), "tjDecompress2"},
        {"pixels the allocator refuses", vtz::document(vtz::Header{}, withFrameSize(jpeg, 65000, 65000)),
         "tjDecompress2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = ask(write("doc.vtz", c.bytes));
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.error);
        // An assertion that ends the test, because the reply is dereferenced below.
        ASSERT_TRUE(answer.reply);
        EXPECT_EQ(answer.tileText, c.tile);
        EXPECT_EQ(answer.reply->contextSize().width, 128);
        EXPECT_EQ(answer.reply->contextSize().height, 128);
    }

    const Answer missing = ask((dir_ / "missing.vtz").string());
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.tileText, "fopen");
}

TEST_F(ThumbnailDocuments, TheVersionDecidesWhichFieldsMustFitInTheBlock) {
    // A title that makes a version-1 header end exactly at byte 1024: versions 2 and 3 read
    // four and eight bytes more, past the block.
    vtz::Header probe;
    probe.version = 1;
    probe.title.clear();
    // Measures the header with an empty title, so the title can be sized to bring the total to
    // exactly 1024 whatever the other fields take up.
    const std::size_t fixedFields = vtz::headerFields(probe, 1).size();
    const std::string title(1024 - fixedFields, 't');

    struct Case {
        std::uint16_t version;
        const char* tile;
    };
    for (const Case c : {Case{0, ""}, Case{1, ""}, Case{2, "fopen"}, Case{3, "fopen"}, Case{9, "fopen"}}) {
        vtz::Header header;
        header.version = c.version;
        header.title = title;
        vtz::Bytes doc = vtz::document(header, landscapeJpeg());
        // Guards the premise of the test: 1024 bytes for versions 0 and 1, 1028 for version 2, and
        // 1032 for version 3 and above. If the header layout changed, this would fail before the
        // tile comparison could mislead.
        ASSERT_EQ(vtz::headerFields(header, 1).size(), 1024u + (c.version >= 2 ? 4 : 0) + (c.version >= 3 ? 4 : 0));
        const Answer answer = ask(write("doc.vtz", doc));
        EXPECT_EQ(answer.tileText, c.tile) << "version " << c.version;
    }

    // With room to spare every version reads; the preview is found at 1024 regardless.
    for (std::uint16_t version : {0, 1, 2, 3, 4, 65535}) {
        vtz::Header header;
        header.version = version;
        const Answer answer = ask(write("doc.vtz", vtz::document(header, landscapeJpeg())));
        EXPECT_EQ(answer.tileText, "") << "version " << version;
    }
}

// With the two-letter and lower-case magics refused above, this settles the rule: a case-sensitive
// match on the prefix, not on the whole string.
TEST_F(ThumbnailDocuments, ALongerMagicIsAcceptedOnItsFirstThreeLetters) {
    const Answer answer = ask(write("doc.vtz", vtz::document(withMagic("VTNxyz"), landscapeJpeg())));
    EXPECT_EQ(answer.tileText, "");
    ASSERT_TRUE(answer.reply);
}

TEST_F(ThumbnailDocuments, PreviewIsFittedKeepingItsAspect) {
    struct Case {
        int width, height;
        CGSize maximum;
        CGSize expected;
    };
    const std::vector<Case> cases = {
        {200, 100, {128, 128}, {128, 64}},
        {100, 200, {128, 128}, {64, 128}},
        {160, 160, {128, 128}, {128, 128}},
        {200, 100, {256, 64}, {128, 64}},
        {300, 100, {90, 30}, {90, 30}},  // equal aspects take the height branch
    };
    for (const Case& c : cases) {
        const vtz::Bytes jpeg = vtz::encodeJpeg(vtz::testPicture(c.width, c.height), c.width, c.height);
        const Answer answer = ask(write("doc.vtz", vtz::document(vtz::Header{}, jpeg)), c.maximum);
        ASSERT_TRUE(answer.reply);
        EXPECT_EQ(answer.tileText, "");
        EXPECT_DOUBLE_EQ(answer.reply->contextSize().width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(answer.reply->contextSize().height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST_F(ThumbnailDocuments, PreviewIsDrawnUprightOverTheWholeScaledContext) {
    const std::string path = write("doc.vtz", vtz::document(vtz::Header{}, landscapeJpeg()));
    for (CGFloat scale : {1.0, 2.0}) {
        const Answer answer = ask(path, CGSizeMake(128, 128), scale);
        ASSERT_TRUE(answer.reply);
        const ArgbImage bitmap = render(*answer.reply, scale);
        // The reply's size is in points and stays 128 x 64 at either scale; only the bitmap grows,
        // to 256 x 128 at scale 2.
        ASSERT_EQ(bitmap.width, 128 * scale);
        ASSERT_EQ(bitmap.height, 64 * scale);
        // Every corner is covered: the image fills the scaled rectangle.
        for (auto [x, y] : {std::pair{0, 0}, {bitmap.width - 1, 0}, {0, bitmap.height - 1},
                            {bitmap.width - 1, bitmap.height - 1}}) {
            EXPECT_EQ(alphaOf(bitmap.at(x, y)), 255) << x << "," << y << " scale " << scale;
        }
        // The white marker is at the top left; blue grows downwards, red to the right.
        const std::uint32_t topLeft = bitmap.at(2, 2);
        // Green is high here only because of the white marker. In an upside-down drawing the
        // marker would be at the bottom left, where red has to stay below 60.
        EXPECT_GT(greenOf(topLeft), 200);
        const std::uint32_t bottomRight = bitmap.at(bitmap.width - 3, bitmap.height - 3);
        EXPECT_GT(redOf(bottomRight), 200);
        EXPECT_GT(blueOf(bottomRight), 200);
        EXPECT_LT(greenOf(bottomRight), 90);
        const std::uint32_t bottomLeft = bitmap.at(2, bitmap.height - 3);
        EXPECT_LT(redOf(bottomLeft), 60);
        EXPECT_GT(blueOf(bottomLeft), 200);
    }
}

namespace {

// Starts inside out, so the first pixel found sets all four sides. With no pixel found the width
// stays negative, which the check for a width above 0 catches.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The bounding box of the white text on a red tile; fails on any other colour.
Box textBox(const ArgbImage& bitmap) {
    Box box;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t p = bitmap.at(x, y);
            EXPECT_EQ(alphaOf(p), 255);
            // Red and white both have full red, and so has any blend of them at the edge of a
            // letter. Green and blue rise together with the share of white, and a pixel counts as
            // text once that share is above about half.
            EXPECT_EQ(redOf(p), 255);
            EXPECT_EQ(greenOf(p), blueOf(p));
            if (greenOf(p) > 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

}  // namespace

// Both tiles are 512 pixels wide, one as 256 points at scale 2 and the other as 512 points at
// scale 1. The font is a quarter of the unscaled size, 64 against 128, so the second text must
// come out twice as large. A font sized from the scaled area would make the two equal.
TEST_F(ThumbnailDocuments, TileFillsTheScaledAreaWithTextSizedByTheUnscaledOne) {
    const std::string missing = (dir_ / "missing.vtz").string();
    const Answer scale2 = ask(missing, CGSizeMake(256, 256), 2);
    ASSERT_TRUE(scale2.reply);
    EXPECT_EQ(scale2.reply->contextSize().width, 256);
    const ArgbImage tile2 = render(*scale2.reply, 2);
    ASSERT_EQ(tile2.width, 512);
    const Box text2 = textBox(tile2);

    const Answer scale1 = ask(missing, CGSizeMake(512, 512), 1);
    const ArgbImage tile1 = render(*scale1.reply, 1);
    const Box text1 = textBox(tile1);

    // A 64-point font on the scale-2 tile against a 128-point one on the same pixels.
    ASSERT_GT(text2.width(), 0);
    EXPECT_NEAR(text1.width(), 2.0 * text2.width(), 6);
    EXPECT_NEAR(text1.height(), 2.0 * text2.height(), 6);
    EXPECT_GT(text2.height(), 64 * 0.6);
    EXPECT_LT(text2.height(), 64 * 1.2);
    // Centred horizontally; the line box (ascent + descent) is centred vertically.
    EXPECT_NEAR((text2.left + text2.right) / 2.0, 256, 4);
    // The tolerance is wide, 22.4 pixels, because the box measures the drawn letters, whose middle
    // need not be that of the line box.
    EXPECT_NEAR((text2.top + text2.bottom) / 2.0, 256, 64 * 0.35);
}

TEST(CGImageFromRGB, RefusesWhatCannotBeAnImage) {
    // Room for 2 x 2 pixels of three bytes. The array is on the stack, so a refused call must
    // leave the pixels with the caller and not try to free them.
    unsigned char pixels[12] = {};
    EXPECT_EQ(CGImageFromRGB(nullptr, 2, 2), nullptr);
    EXPECT_EQ(CGImageFromRGB(pixels, 0, 2), nullptr);
    EXPECT_EQ(CGImageFromRGB(pixels, 2, -1), nullptr);
}

TEST(CGImageFromRGB, TheImageOwnsAndReleasesThePixels) {
    // The sanitizer build's leak check sees pixels that are never released.
    auto* pixels = static_cast<unsigned char*>(CVB::System::malloc(4 * 3 * 3));
    ASSERT_NE(pixels, nullptr);
    CGImageRef image = CGImageFromRGB(pixels, 4, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    EXPECT_EQ(CGImageGetHeight(image), 3u);
    CGImageRelease(image);
}

TEST_F(ThumbnailDocuments, ManyRequestsAtOnceFromSeveralThreads) {
    const std::vector<std::pair<std::string, std::string>> docs = {
        {write("good.vtz", vtz::document(vtz::Header{}, landscapeJpeg())), ""},
        {write("magic.vtz", vtz::document(withMagic("xx"), landscapeJpeg())), "fopen"},
        {write("short.vtz", vtz::document(withPreviewLength(100000), landscapeJpeg())), "fread"},
        {write("notjpeg.vtz", vtz::document(vtz::Header{}, vtz::Bytes(300, 1))), "tjDecompressHeader2"},
    };
    // Shared by all the threads, hence atomic. The document list is only read, and each request
    // has a provider of its own.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Starting at t makes neighbouring threads ask for different documents in the same
                // round, so previews and the various tiles are produced side by side.
                const auto& [path, tile] = docs[(t + i) % docs.size()];
                const Answer answer = ask(path);
                if (answer.calls != 1 || !answer.reply || answer.tileText != tile) {
                    ++wrong;
                    continue;
                }
                const ArgbImage bitmap = render(*answer.reply, 1);
                // A preview and a tile are both 128 wide here but 64 and 128 high, so the probed
                // pixel is taken relative to the bitmap's own bottom edge.
                if (bitmap.width != 128 || alphaOf(bitmap.at(1, bitmap.height - 2)) != 255) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

ChildResult runThumbnailer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{THUMBNAILER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProgram(argv);
}

}  // namespace

TEST_F(ThumbnailDocuments, ThumbnailServiceWritesUprightPngs) {
    const std::string doc = write("doc.vtz", vtz::document(vtz::Header{}, landscapeJpeg()));
    const fs::path png = dir_ / "out.png";

    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    // A 3:2 preview fitted into 256 points is 256 x 170.67: the bitmap has 171 rows, all covered.
    const std::string photo =
        write("photo.vtz", vtz::document(vtz::Header{}, vtz::encodeJpeg(vtz::testPicture(300, 200), 300, 200)));
    const std::vector<Case> cases = {
        {{"-s", "128", doc, png.string()}, 128, 64},
        {{"-s", "128", "-x", "2", doc, png.string()}, 256, 128},
        {{"-s", "100x300", doc, png.string()}, 100, 50},
        {{"-s", "256", photo, png.string()}, 256, 171},
        {{"-s", "199", "-x", "1.5", photo, png.string()}, 299, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Removes the previous case's output, so a run that writes nothing cannot pass on an old
        // picture.
        fs::remove(png);
        const ChildResult run = runThumbnailer(c.args);
        EXPECT_TRUE(run.exitedWith(0)) << run.status << run.err;
        const ArgbImage image = readPng(png);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        EXPECT_GT(greenOf(image.at(1, 0)), 200);  // the white marker is at the top
        EXPECT_GT(blueOf(image.at(image.width - 2, image.height - 2)), 200);
        // A fractional size such as 170.67 rows would leave the last row partly transparent if the
        // image were drawn at that exact height. Every pixel has to be opaque.
        EXPECT_EQ(std::count_if(image.pixels.begin(), image.pixels.end(),
                                [](std::uint32_t p) { return alphaOf(p) != 255; }),
                  0);
    }

    // A failing document still gives a tile, drawn at the request's full scaled size.
    fs::remove(png);
    const ChildResult tile = runThumbnailer({"-s", "64", "-x", "2", (dir_ / "missing.vtz").string(), png.string()});
    EXPECT_TRUE(tile.exitedWith(0)) << tile.status << tile.err;
    const ArgbImage tilePng = readPng(png);
    ASSERT_EQ(tilePng.width, 128);
    ASSERT_EQ(tilePng.height, 128);
    // Opaque pure red in the top row, away from the centred text.
    EXPECT_EQ(tilePng.at(1, 0), 0xFFFF0000u);
}

// The whole service, from a grainy photo-like preview to the PNG, at reductions from 1.2x to
// 7.5x: the thumbnail is the exact area average of the pixels the decoder gives, and as sharp.
// A second filter anywhere on the way (decoding, fitting, drawing, writing) softens it.
TEST_F(ThumbnailDocuments, ThumbnailServiceWritesTheExactAreaAverageOfThePreview) {
    struct Case {
        int width, height;
        std::vector<std::string> sizes;
    };
    // 480 to 400 is the 1.2x reduction and 480 to 64 the 7.5x one. "199x100" is limited by its
    // height, so 300 x 200 becomes 150 x 100, exactly half.
    const Case cases[] = {{480, 360, {"400", "299", "256", "64"}}, {300, 200, {"250", "199x100"}}};
    for (const Case& c : cases) {
        vtz::Bytes picture = vtz::testPicture(c.width, c.height);
        std::uint32_t seed = 12345;
        for (std::uint8_t& value : picture) {
            // A fixed seed gives the same grain on every run. The top five bits, 0 to 31, are used
            // because the low bits of such a generator repeat quickly; less 16 they shift a value
            // by -16 to 15. The first step gives 87628868, whose top five bits are 0, so the first
            // byte is lowered by 16, but not below 0.
            seed = seed * 1664525u + 1013904223u;
            value = static_cast<std::uint8_t>(std::clamp(value + static_cast<int>(seed >> 27) - 16, 0, 255));
        }
        const vtz::Bytes jpeg = vtz::encodeJpeg(picture, c.width, c.height, 90);
        const std::string doc = write("grainy.vtz", vtz::document(vtz::Header{}, jpeg));

        std::vector<std::uint8_t> decoded(static_cast<std::size_t>(c.width) * c.height * 3);
        tjhandle decoder = tjInitDecompress();
        // The reference starts from the decoded pixels and not from the picture, so losses from
        // JPEG compression do not count as errors of the thumbnail. A pitch of 0 means rows packed
        // without padding, as the buffer size assumes.
        ASSERT_EQ(tjDecompress2(decoder, jpeg.data(), jpeg.size(), decoded.data(), c.width, 0, c.height, TJPF_RGB, 0),
                  0);
        tjDestroy(decoder);

        for (const std::string& size : c.sizes) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << size);
            const fs::path png = dir_ / "grainy.png";
            const ChildResult run = runThumbnailer({"-s", size, doc, png.string()});
            ASSERT_TRUE(run.exitedWith(0)) << run.status << run.err;
            const ArgbImage image = readPng(png);
            const auto width = static_cast<std::size_t>(image.width);
            const auto height = static_cast<std::size_t>(image.height);
            areaaverage::Planes ours(width, height);
            for (std::size_t y = 0; y < height; ++y) {
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t p = image.at(static_cast<int>(x), static_cast<int>(y));
                    ours.set(x, y, redOf(p), greenOf(p), blueOf(p));
                }
            }
            const areaaverage::Planes reference =
                areaaverage::exactAreaAverage(decoded.data(), c.width, c.height, width, height);
            EXPECT_LE(areaaverage::meanAbsoluteError(ours, reference), 0.5);
            // A slight blur can keep the mean error small, so sharpness is checked separately: at
            // least 97 percent of the reference's edge energy must remain.
            EXPECT_GE(areaaverage::edgeEnergy(ours), 0.97 * areaaverage::edgeEnergy(reference));
        }
    }
}

TEST_F(ThumbnailDocuments, ThumbnailServiceRejectsBadArgumentsWithOneLine) {
    const std::string doc = write("doc.vtz", vtz::document(vtz::Header{}, landscapeJpeg()));
    const std::string png = (dir_ / "out.png").string();
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-s", "128", doc},
        {"-s", "0", doc, png},
        {"-s", "abc", doc, png},
        {"-s", "128", "-x", "-1", doc, png},
        {"-s", doc, png},
        {"-s", "128", doc, png, "extra"},
        {"-s", "128", doc, (dir_ / "no-such-dir" / "out.png").string()},
    };
    for (const auto& args : bad) {
        const ChildResult run = runThumbnailer(args);
        // A crash also ends with a failure status, so the run must have exited by itself with a
        // nonzero code.
        EXPECT_TRUE(run.exited() && run.exitCode() != 0) << run.status << ::testing::PrintToString(args);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// What the service answers for documents that would hold it up: the same tile the provider
// draws for the failed step, and soon.
TEST_F(ThumbnailDocuments, ThumbnailServiceBoundsTheWorkOnHostileDocuments) {
    // 6.8 KB that declare 20000 x 35338 pixels: 2.1 GB decoded, over the default budget.
    const std::string huge = write("huge.vtz", vtz::document(vtz::Header{}, withFrameSize(landscapeJpeg(), 20000, 35338)));
    const vtz::Bytes wide = vtz::encodeJpeg(vtz::testPicture(1000, 500), 1000, 500);  // 1.5 MB decoded
    const std::string fine = write("wide.vtz", vtz::document(vtz::Header{}, wide));
    const std::string fifo = (dir_ / "fifo.vtz").string();
    // Nothing ever opens the writing end. An ordinary blocking open for reading would wait for a
    // writer forever, so this case also shows that the service does not wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string document;
        const char* tile;  // empty for a preview
    };
    const std::vector<Case> cases = {
        {"pixels over the default budget", {}, huge, "tjDecompress2"},
        {"pixels over a given budget", {"--pixel-budget", "1M"}, fine, "tjDecompress2"},
        {"pixels within a given budget", {"--pixel-budget", "2M"}, fine, ""},
        {"a FIFO", {}, fifo, "fopen"},
        {"a directory", {}, dir_.string(), "fopen"},
    };
    const fs::path png = dir_ / "out.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-s", "128", c.document, png.string()});
        fs::remove(png);
        const ChildResult run = runThumbnailer(args);
        ASSERT_TRUE(run.exitedWith(0)) << run.status << run.err;
        const ArgbImage image = readPng(png);
        // A 2:1 preview in 128 points is 64 rows high while a tile has 128, so the height alone
        // tells them apart.
        if (*c.tile == '\0') {
            EXPECT_EQ(image.height, 64);
            continue;
        }
        ThumbnailProvider provider;
        std::shared_ptr<QLThumbnailReply> tile;
        // Draws the expected tile directly with the step's name. Comparing all pixels then proves
        // which name the service wrote, without having to read text from a picture.
        provider.debugRed(QLFileThumbnailRequest{NSURL{c.document}, CGSizeMake(128, 128), 1}, c.tile,
                          [&](const std::shared_ptr<QLThumbnailReply>& reply, const NSError*) { tile = reply; });
        ASSERT_TRUE(tile);
        const ArgbImage expected = render(*tile, 1);
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        EXPECT_TRUE(image.pixels == expected.pixels) << "not the \"" << c.tile << "\" tile";
    }
}
