// Arbitrary file contents through the thumbnail provider: every input must be answered
// exactly once with a reply (a preview or a tile) and no error, and drawing the reply must
// be safe. The sanitizers report leaks and bad accesses.
#include "ThumbnailProvider.h"
#include "scratch_file.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchPath() {
    return fuzzScratchFile("thumbnail_fuzz", ".vtz");
}

// Decoding a preview of hundreds of megapixels is legitimate but takes seconds; such
// inputs teach the fuzzer nothing about the parsing, so they are passed over.
bool previewTooLargeToFuzz(const std::uint8_t* data, std::size_t size) {
    if (size <= 1024) {
        return false;
    }
    tjhandle handle = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    const bool header = tjDecompressHeader2(handle, const_cast<std::uint8_t*>(data) + 1024,
                                            static_cast<unsigned long>(size - 1024), &width, &height,
                                            &subsampling) == 0;
    tjDestroy(handle);
    return header && static_cast<long long>(width) * height > 4'000'000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (previewTooLargeToFuzz(data, size)) {
        return 0;
    }
    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ThumbnailProvider provider;
    QLFileThumbnailRequest request{NSURL{scratchPath()}, CGSizeMake(64, 48), 1};
    int calls = 0;
    std::shared_ptr<QLThumbnailReply> reply;
    provider.provideThumbnailForFileRequest(request, [&](const std::shared_ptr<QLThumbnailReply>& r, const NSError* error) {
        ++calls;
        reply = r;
        if (error != nullptr) {
            std::abort();
        }
    });
    if (calls != 1 || !reply) {
        std::abort();
    }
    // The fitted size never exceeds the request (allowing for the rounding of the aspect).
    const CGSize fitted = reply->contextSize();
    if (!(fitted.width >= 0 && fitted.width <= 64 * (1 + 1e-9) && fitted.height >= 0 &&
          fitted.height <= 48 * (1 + 1e-9))) {
        std::abort();
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, 64, 48, 8, 0, space,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    if (!reply->drawInContext(context)) {
        std::abort();
    }
    CGContextRelease(context);
    return 0;
}
