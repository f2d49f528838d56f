/*
 * Decodes image files into tightly packed RGBA buffers and supplies the list of extensions
 * recognised as images. The list is a set that drops repeats while keeping first-seen order.
 * Decoding goes through gdk-pixbuf: the pixbuf is checked for a layout the copy loop can read,
 * copied pixel by pixel into a zeroed buffer, then released. The list is not consulted while
 * decoding, so a listed extension does not promise that a file will load.
 */
#include "MacUtils.h"

#include "CVB/SystemMemory.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <limits>

namespace MacUtils {

OrderedStringSet::OrderedStringSet(std::initializer_list<const char*> entries) {
    for (const char* entry : entries) {
        // A linear search per entry keeps the first occurrence in place: "raw" and "orf" are
        // repeated in the list below but are each stored once.
        if (!contains(entry)) {
            m_entries.emplace_back(entry);
        }
    }
}

bool OrderedStringSet::contains(std::string_view entry) const {
    return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}

const OrderedStringSet& loadImageSupportedExts() {
    // Names the desktop recognises as images, whether or not this machine can decode them.
    static const OrderedStringSet extensions{
        "jpeg", "png", "gif", "tif", "dng", "dxo", "cr2", "cr3", "mos", "fff", "3fr", "nef",
        "nrw", "pef", "srw", "srf", "sr2", "arw", "erf", "dcr", "tiff", "jp2", "astc", "ktx",
        "avci", "jxl", "avif", "heic", "heics", "heif", "crw", "raf", "raw", "rw2", "raw", "rwl",
        "mrw", "orf", "orf", "orf", "iiq", "ico", "bmp", "icns", "psd", "tga", "exr", "webp",
        "sgi", "pic", "pbm", "mpo", "pvr", "dds", "pict", "pdf", "jpg"};
    return extensions;
}

std::uint8_t* loadImageToRGBA(const std::string& path, std::size_t* width, std::size_t* height) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        if (error != nullptr) {
            g_error_free(error);
        }
        return nullptr;
    }

    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The copy loop steps by whole bytes and reads source[3] as alpha, so only 8-bit RGB with 3
    // channels, or 4 with alpha, may reach it.
    const bool usable = w > 0 && h > 0 && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels == (hasAlpha ? 4 : 3);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    // Testing usable first guarantees that h is positive before the division. A 3x2 image gives
    // rowBytes 12 and a 24-byte buffer.
    if (!usable || rowBytes > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(h)) {
        g_object_unref(pixbuf);
        return nullptr;
    }
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(h);
    auto* buffer = static_cast<std::uint8_t*>(CVB::SystemMemory::malloc(bytes));
    if (buffer == nullptr) {
        g_object_unref(pixbuf);
        return nullptr;
    }
    // The loop skips the colour bytes of pixels with alpha 0, so their zeros come from this fill.
    CVB::SystemMemory::memzero(buffer, bytes);

    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Source rows may carry padding, so they are stepped by stride, while target rows follow each
    // other without gaps.
    const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
        const guint8* source = pixels + y * stride;
        std::uint8_t* target = buffer + y * rowBytes;
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x, source += channels, target += 4) {
            const std::uint8_t alpha = hasAlpha ? source[3] : 255;
            // The decoder keeps colour behind fully transparent pixels; callers have always
            // received those as zero, because a premultiplied round trip cannot keep it.
            if (alpha != 0) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
            target[3] = alpha;
        }
    }
    g_object_unref(pixbuf);

    // The sizes are written only once nothing can fail any more, which keeps the caller's values
    // intact on each null return.
    if (width != nullptr) {
        *width = static_cast<std::size_t>(w);
    }
    if (height != nullptr) {
        *height = static_cast<std::size_t>(h);
    }
    return buffer;
}

}  // namespace MacUtils
