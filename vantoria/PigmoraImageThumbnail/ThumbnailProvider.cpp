/*
 * Turns a document's embedded JPEG into a Quick Look reply. loadPreview reads the header block,
 * then the compressed preview, decodes it to packed RGB and wraps the pixels in a CGImage through
 * CGImageFromRGB. provideThumbnailForFileRequest fits that image to the requested size, or passes
 * the name of the failed step to debugRed. Buffers and handles sit in owning pointers, so early
 * returns release them; the pixels alone change owner, from a Block to the image. Drawing happens
 * in callbacks that hold what they need by value.
 */
#include "ThumbnailProvider.h"

#include "VtzHeader.h"

#include "CVB/System.h"

#include <CoreText/CoreText.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

using CVB::System;

NS_EXTENSION_PRINCIPAL_CLASS(ThumbnailProvider);

namespace {

// The image's data provider owns the pixels, unless the image could not be made: then
// they go back to the caller untouched.
struct PixelOwnership {
    // Must come from System::malloc, since releasePixels gives it to System::free.
    unsigned char* pixels;
    // Cleared by CGImageFromRGB when no image was made, so that releasePixels leaves the buffer
    // alone.
    bool owned;
};

// Runs when the last reference to the data provider goes. The record itself is deleted in both
// cases; only the pixels depend on owned.
void releasePixels(void* info, const void* /*data*/, std::size_t /*size*/) {
    auto* ownership = static_cast<PixelOwnership*>(info);
    if (ownership->owned) {
        System::free(ownership->pixels);
    }
    delete ownership;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct SystemFree {
    void operator()(void* block) const { System::free(block); }
};
using Block = std::unique_ptr<unsigned char, SystemFree>;

struct JpegDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using JpegHandle = std::unique_ptr<void, JpegDestroy>;

// Unlike unique_ptr, a shared_ptr also calls its deleter for a null pointer, so this runs with
// null when the image could not be made; CGImageRelease accepts that.
struct ImageRelease {
    void operator()(CGImage* image) const { CGImageRelease(image); }
};

// Fresh pages must be zeroed by the kernel when first written; for a preview of tens of
// megapixels that costs about half as much as the decoding itself. The pages of the block are
// made present before the decoder writes them: a single request in place of a trap per page,
// which on a preview of a few megapixels saves a tenth of the whole run; from 16 MiB on, on
// another core while the decoder fills the block from its start. Populating changes no byte,
// so it cannot interfere with the decoder's writes.
class PagePrefetch {
public:
    // Below 256 KiB nothing is done, below 16 MiB the calling thread populates, and from there on
    // a helper thread does.
    PagePrefetch(void* block, std::uint64_t bytes) {
        constexpr std::uint64_t kWorthwhile = std::uint64_t{256} << 10;
        constexpr std::uint64_t kBeside = std::uint64_t{16} << 20;
        if (bytes < kWorthwhile) {
            return;
        }
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        // Rounded inwards, so that only whole pages inside the block are touched. With 4096-byte
        // pages, a block of 300000 bytes at 0x10010 gives 0x11000 to 0x59000, which is 72 pages.
        const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
        const auto populate = [start, end] {
            // The result can be ignored: pages that were not populated are faulted in when the
            // decoder writes them.
            madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
        };
        if (bytes >= kBeside) {
            try {
                m_thread = std::thread(populate);
                return;
            } catch (const std::system_error&) {
                // No thread to spare: populated here.
            }
        }
        populate();
    }
    // The helper works on the block's addresses, so it must finish before the block can be freed
    // or handed on. Destroying a thread that is still joinable would also end the process.
    ~PagePrefetch() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    PagePrefetch(const PagePrefetch&) = delete;
    PagePrefetch& operator=(const PagePrefetch&) = delete;

private:
    // Stays empty unless a helper was started.
    std::thread m_thread;
};

// Bytes left in the file behind the current position, or -1 when that cannot be told.
long long bytesLeft(std::FILE* file) {
    // Measures by seeking to the end and back, so that the next read continues where it would
    // have. A stream that cannot seek, such as a pipe, gives -1, which is less than any preview
    // length.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) {
        return -1;
    }
    return static_cast<long long>(end) - here;
}

}  // namespace

// The buffer travels inside a PixelOwnership record that the data provider hands back to
// releasePixels, so the image's lifetime decides when the pixels are freed.
CGImageRef CGImageFromRGB(unsigned char* buffer, int width, int height) {
    if (buffer == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Widened before multiplying: 30000 x 30000 x 3 is 2.7 billion, too much for an int.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    auto* ownership = new PixelOwnership{buffer, true};
    CGDataProviderRef provider = CGDataProviderCreateWithData(ownership, buffer, bytes, releasePixels);
    // Without a provider nobody will call releasePixels, so the record is deleted here and the
    // buffer stays with the caller.
    if (provider == nullptr) {
        delete ownership;
        return nullptr;
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(static_cast<std::size_t>(width), static_cast<std::size_t>(height), 8, 24,
                                     rowBytes, space, kCGImageAlphaNone | kCGBitmapByteOrderDefault, provider,
                                     nullptr, false, kCGRenderingIntentDefault);
    // Has to happen before the provider is released below: that drops the last reference and runs
    // releasePixels, which would otherwise free a buffer the caller still owns.
    if (image == nullptr) {
        ownership->owned = false;
    }
    CGColorSpaceRelease(space);
    // A finished image keeps its own reference to the provider, so the pixels outlive this call.
    CGDataProviderRelease(provider);
    return image;
}

namespace {

// The decoded preview, or the name of the step that failed. Everything the steps took is
// given back before this returns, except the pixels, which belong to the image.
struct Preview {
    // Can be null even without a failed step, when decoding worked but CGImageCreate did not.
    std::shared_ptr<CGImage> image;
    int width = 0;
    int height = 0;
    // Null on success; otherwise a string literal, which needs no release.
    const char* failedStep = nullptr;
};

// Goes through the steps in order and stops at the first failure. The name "fopen" also stands for
// a short or rejected header and for a preview length of 0.
Preview loadPreview(const std::string& path) {
    Preview result;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.failedStep = "fopen";
        return result;
    }

    std::optional<vtz::HeaderBlock> header;
    {
        Block headerBlock(static_cast<unsigned char*>(System::malloc(vtz::kHeaderBlockSize)));
        // Asked for as one item, so a file shorter than the block returns 0 and counts as a
        // failure.
        if (!headerBlock || std::fread(headerBlock.get(), vtz::kHeaderBlockSize, 1, file.get()) != 1) {
            result.failedStep = "fopen";
            return result;
        }
        header = vtz::readHeaderBlock(headerBlock.get());
    }
    if (!header || header->previewLength == 0) {
        result.failedStep = "fopen";
        return result;
    }

    // The preview starts at byte 1024 whatever the header's own length; the header read
    // above left the file exactly there. A length the file cannot hold is never allocated.
    Block preview;
    // In a file of 5000 bytes, 3976 are left here; a stored length of 4976 leaves preview null,
    // and the step is reported as "fread".
    if (bytesLeft(file.get()) >= static_cast<long long>(header->previewLength)) {
        preview.reset(static_cast<unsigned char*>(System::malloc(header->previewLength)));
    }
    const bool previewRead = preview && std::fread(preview.get(), header->previewLength, 1, file.get()) == 1;
    file.reset();
    if (!previewRead) {
        result.failedStep = "fread";
        return result;
    }

    JpegHandle decoder(tjInitDecompress());
    if (!decoder) {
        result.failedStep = "tjInitDecompress";
        return result;
    }

    int width = 0;
    int height = 0;
    int subsampling = 0;
    if (tjDecompressHeader2(decoder.get(), preview.get(), header->previewLength, &width, &height, &subsampling) != 0) {
        result.failedStep = "tjDecompressHeader2";
        return result;
    }

    Block pixels;
    std::uint64_t pixelBytes = 0;
    if (width > 0 && height > 0) {
        // Computed in 64 bits: 40000 x 30000 x 3 is 3.6 billion, beyond an int.
        pixelBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
        pixels.reset(static_cast<unsigned char*>(System::malloc(pixelBytes)));
    }
    // Without a buffer the decoder is not called at all.
    bool decoded = false;
    if (pixels) {
        // Lives only in this block, so its destructor has joined any helper before the pixels are
        // used or freed.
        const PagePrefetch prefetch(pixels.get(), pixelBytes);
        // The pitch of 0 means rows without padding, which is the width * 3 that CGImageFromRGB
        // assumes. Any nonzero result counts as failure, even if some rows were already written.
        decoded = tjDecompress2(decoder.get(), preview.get(), header->previewLength, pixels.get(), width, 0, height,
                                TJPF_RGB, 0) == 0;
    }
    preview.reset();
    decoder.reset();
    if (!decoded) {
        result.failedStep = "tjDecompress2";
        return result;
    }

    result.image.reset(CGImageFromRGB(pixels.get(), width, height), ImageRelease());
    // The image now frees the pixels, so the Block must let go or they would be freed twice.
    // Without an image the Block keeps them and frees them on return.
    if (result.image) {
        pixels.release();
    }
    result.width = width;
    result.height = height;
    return result;
}

}  // namespace

void ThumbnailProvider::provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                       QLThumbnailCompletionHandler handler) {
    const Preview preview = loadPreview(request.fileURL.path);
    if (preview.failedStep != nullptr) {
        debugRed(request, preview.failedStep, handler);
        return;
    }
    const std::shared_ptr<CGImage> image = preview.image;
    const int width = preview.width;
    const int height = preview.height;

    const CGFloat maxWidth = request.maximumSize.width;
    const CGFloat maxHeight = request.maximumSize.height;
    // height cannot be 0 here: without positive sides loadPreview reports a failed step.
    const double imageAspect = static_cast<double>(width) / static_cast<double>(height);
    const double maxAspect = maxWidth / maxHeight;
    CGSize contextSize;
    // The side that hits its limit first sets the size. For a maximum of 128 x 128, a 200 x 100
    // preview becomes 128 x 64 and a 100 x 200 one 64 x 128; equal aspects take the second branch
    // and fill the maximum.
    if (imageAspect > maxAspect) {
        contextSize = CGSizeMake(maxWidth, maxWidth / imageAspect);
    } else {
        contextSize = CGSizeMake(imageAspect * maxHeight, maxHeight);
    }

    const CGFloat scale = request.scale;
    // The reply's size stays unscaled while the drawing rectangle is scaled: at scale 2, 128 x 64
    // is drawn as 256 x 128.
    const CGRect destination = CGRectMake(0, 0, scale * contextSize.width, scale * contextSize.height);
    // Captured by value, so the shared image stays alive if the drawing runs after this method has
    // returned.
    auto reply = QLThumbnailReply::replyWithContextSize(contextSize, [image, destination](CGContextRef context) {
        if (context == nullptr) {
            return false;
        }
        CGContextSetInterpolationQuality(context, kCGInterpolationMedium);
        // With no image nothing is drawn, yet the callback still reports success.
        if (image) {
            CGContextDrawImage(context, destination, image.get());
        }
        return true;
    });
    handler(reply, nullptr);
}

void ThumbnailProvider::debugRed(const QLFileThumbnailRequest& request, const std::string& text,
                                 const QLThumbnailCompletionHandler& handler) {
    const CGSize maximum = request.maximumSize;
    const CGFloat scale = request.scale;

    struct StringRelease {
        void operator()(const __CFString* string) const { CFRelease(string); }
    };
    std::shared_ptr<const __CFString> label(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(),
                                                                      kCFStringEncodingUTF8),
                                            StringRelease());

    // The callback owns a share of the label and copies of the sizes, so it does not depend on
    // request or text still existing.
    auto reply = QLThumbnailReply::replyWithContextSize(maximum, [label, maximum, scale](CGContextRef context) {
        if (context == nullptr) {
            return false;
        }
        const CGFloat tileWidth = scale * maximum.width;
        const CGFloat tileHeight = scale * maximum.height;
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, tileWidth, tileHeight));

        CFStringRef fontName = CFStringCreateWithCString(kCFAllocatorDefault, "Helvetica-Bold", kCFStringEncodingUTF8);
        CTFontRef font = CTFontCreateWithName(fontName, std::min(maximum.width, maximum.height) * 0.25, nullptr);
        CFRelease(fontName);

        const void* keys[2];
        const void* values[2];
        CFIndex count = 0;
        // Without a font the dictionary holds only the colour, which moves to the first slot.
        if (font != nullptr) {
            keys[count] = kCTFontAttributeName;
            values[count] = font;
            ++count;
        }
        keys[count] = kCTForegroundColorAttributeName;
        // Obtained from a Get function, so it is not released here, unlike the created objects.
        values[count] = CGColorGetConstantColor(kCGColorWhite);
        ++count;
        CFDictionaryRef attributes = CFDictionaryCreate(kCFAllocatorDefault, keys, values, count,
                                                        &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks);
        CFAttributedStringRef string = CFAttributedStringCreate(kCFAllocatorDefault, label.get(), attributes);
        CFRelease(attributes);
        CTLineRef line = CTLineCreateWithAttributedString(string);

        const CGFloat ascent = font != nullptr ? CTFontGetAscent(font) : 0;
        const CGFloat descent = font != nullptr ? CTFontGetDescent(font) : 0;
        const double textWidth = CTLineGetTypographicBounds(line, nullptr, nullptr, nullptr);
        const CGFloat lineHeight = ascent + descent;
        // Centres the line; text wider than the tile gives a negative x and runs over both edges,
        // such as -11 for 150 on 128.
        const CGFloat x = (tileWidth - textWidth) * 0.5;
        const CGFloat y = (tileHeight - lineHeight) * 0.5;

        CGContextSaveGState(context);
        // The text position is the baseline, which lies descent above the bottom of the line's
        // box.
        CGContextSetTextPosition(context, x, y + descent);
        CTLineDraw(line, context);
        CGContextRestoreGState(context);

        CFRelease(line);
        CFRelease(string);
        if (font != nullptr) {
            CFRelease(font);
        }
        return true;
    });
    handler(reply, nullptr);
}
