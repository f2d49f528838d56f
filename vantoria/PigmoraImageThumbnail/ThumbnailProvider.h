// Quick Look thumbnails of Pigmora documents: reads the 1024-byte header block, decodes
// the JPEG preview stored right behind it and draws it fitted to the requested size, or
// draws a red tile naming the step that failed.
#pragma once

#include <QuickLookThumbnailing/QuickLookThumbnailing.h>

#include <string>

class ThumbnailProvider : public QLThumbnailProvider {
public:
    // Always ends by calling handler exactly once, with a reply and no error.
    void provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                        QLThumbnailCompletionHandler handler) override;

    // Answers the request with the red tile that shows text.
    virtual void debugRed(const QLFileThumbnailRequest& request, const std::string& text,
                          const QLThumbnailCompletionHandler& handler);
};

// An image over a packed 8-bit RGB buffer of width x height pixels, which it takes over
// and releases with System::free; null (the buffer stays the caller's) when the buffer is
// null, a side is not positive or the image cannot be made.
CGImageRef CGImageFromRGB(unsigned char* buffer, int width, int height);
