/*
 * Implements the drawing interface on top of cairo: reference-counted providers, images, colours
 * and bitmap contexts, plus the calls that draw into a context. Pixel bytes enter through a data
 * provider, an image adds their layout and keeps the provider alive, and drawing resamples the
 * visible part into a temporary cairo surface that is then painted through a pattern. A context's
 * state is split: cairo holds the matrix and clip, while fill colour, interpolation quality and
 * text position live in the context's own state, so save and restore must move both stacks
 * together. References are converted with as<> first, and a null result makes the call do nothing
 * or return an empty value.
 */
#include "ImageReduction.h"
#include "Objects.h"
#include "PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace corvel::graphics;

namespace {

// Treated by resolveFormat exactly like the default order: components lie in memory in the order
// the alpha setting names.
constexpr std::uint32_t kByteOrder32Big = 3 << 12;
// cairo image surfaces cannot be larger than this on a side; the limit also keeps the casts of
// sides to int in range.
constexpr int kMaxSurfaceSide = 32767;

// Maps a bitmap description to a PixelFormat naming the components in memory order. The format may
// be written even when the result is false, as for 24 bits with alpha, so read it only after true.
bool resolveFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info, PixelFormat& format) {
    // Bits outside the alpha and byte order fields, such as the one for floating-point components,
    // ask for layouts that have no case below.
    if (bitsPerComponent != 8 || (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0) {
        return false;
    }
    const std::uint32_t alpha = info & kCGBitmapAlphaInfoMask;
    const std::uint32_t order = info & kCGBitmapByteOrderMask;
    // Little order stores the 32-bit word's last component first: alpha first (A, R, G, B) becomes
    // B, G, R, A in memory, hence the reversed names in the switch.
    const bool little = order == kCGBitmapByteOrder32Little;
    if (!little && order != kCGBitmapByteOrderDefault && order != kByteOrder32Big) {
        return false;
    }
    // Three-byte pixels have no 32-bit word to reverse, so little order is refused here, and so is
    // an alpha component.
    if (bitsPerPixel == 24) {
        format = PixelFormat::RGB;
        return alpha == kCGImageAlphaNone && !little;
    }
    if (bitsPerPixel != 32) {
        return false;
    }
    switch (alpha) {
    case kCGImageAlphaPremultipliedLast:
        format = little ? PixelFormat::ABGRPremultiplied : PixelFormat::RGBAPremultiplied;
        return true;
    case kCGImageAlphaPremultipliedFirst:
        format = little ? PixelFormat::BGRAPremultiplied : PixelFormat::ARGBPremultiplied;
        return true;
    case kCGImageAlphaLast:
        format = little ? PixelFormat::ABGR : PixelFormat::RGBA;
        return true;
    case kCGImageAlphaFirst:
        format = little ? PixelFormat::BGRA : PixelFormat::ARGB;
        return true;
    case kCGImageAlphaNoneSkipLast:
        format = little ? PixelFormat::XBGR : PixelFormat::RGBX;
        return true;
    case kCGImageAlphaNoneSkipFirst:
        format = little ? PixelFormat::BGRX : PixelFormat::XRGB;
        return true;
    default:
        return false;
    }
}

// One NaN or infinite field is enough to refuse the rectangle; callers test this before passing it
// to cairo.
bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Default, medium and high quality share cairo's GOOD filter; just none and low have a filter of
// their own.
cairo_filter_t filterFor(CGInterpolationQuality quality) {
    switch (quality) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
    }
}

// A device coordinate within rounding noise of a whole pixel is taken as that pixel edge, so
// that a rectangle mapped exactly onto whole pixels covers them fully.
double snapToPixel(double v) {
    // For example 10.0000001 becomes 10, while 10.01 stays. Without this, ceil in placeAxis would
    // turn the first into 11 and add a cell that the image barely touches.
    const double whole = std::round(v);
    return std::fabs(v - whole) < 1e-6 ? whole : v;
}

// How one image axis lands on a device axis: device = scale * u + offset, seen through the
// visible device span [low, high).
struct AxisPlacement {
    // Negative when the image runs against the device axis; its size is device pixels per image
    // pixel.
    double scale;
    double offset;
    // Number of image pixels along this axis.
    std::size_t side;
    double low;
    double high;
};

// What an axis contributes to an area-averaged drawing: the cells along it, how the
// pattern maps device coordinates to cells (cell = perDevice * device + start), and the
// device span to fill.
struct AxisCells {
    AreaAxis cells;
    double perDevice;
    double start;
    // Whole pixels on a shrinking axis, but the exact, possibly fractional, visible edges on a
    // growing one.
    double fillLow;
    double fillHigh;
};

// Picks the cells for one axis by whether it shrinks. With scale 0.5, offset 10.25 and 100 image
// pixels fully visible, the span [10.25, 60.25) gives cells for device pixels 10 to 60, 51 in
// total, and start -10. With scale 2, offset 0 and the span [20, 40), image pixels 9 to 20 are
// kept, perDevice is 0.5 and start is -9, so device 20 maps to cell 1, which is image pixel 10.
AxisCells placeAxis(const AxisPlacement& p) {
    AxisCells result;
    if (std::fabs(p.scale) < 1) {
        // Shrinking: one cell per device pixel, filled whole; the image's cut edge shows in
        // the cells' coverage.
        const auto first = static_cast<long long>(std::floor(snapToPixel(p.low)));
        const auto last = static_cast<long long>(std::ceil(snapToPixel(p.high)));
        result.cells = areaAxis(p.scale, p.offset, p.side, first, last);
        result.perDevice = 1;
        // Shifts device coordinates so that the first covered device pixel is cell 0.
        result.start = -static_cast<double>(first);
        result.fillLow = static_cast<double>(first);
        result.fillHigh = static_cast<double>(last);
    } else {
        // Growing: the image's own pixels, interpolated by cairo, with one pixel of reach.
        double a = (p.low - p.offset) / p.scale;
        double b = (p.high - p.offset) / p.scale;
        // A negative scale maps the low device edge to the high image edge, so the ends must be
        // put in order before rounding outwards.
        if (a > b) {
            std::swap(a, b);
        }
        const double side = static_cast<double>(p.side);
        // The clamp comes before the cast because a negative double has no defined conversion to
        // an unsigned type. It needs side to be at least 1, which CGImageCreate ensures by
        // refusing empty images.
        const auto first = static_cast<std::size_t>(std::clamp(std::floor(a) - 1, 0.0, side - 1));
        const auto last = static_cast<std::size_t>(std::clamp(std::ceil(b) + 1, 1.0, side));
        // Keeps at least one cell in the range even if rounding brings both ends together; first
        // is at most side - 1, so first + 1 stays inside the image.
        result.cells = identityAxis(first, std::max(last, first + 1));
        result.perDevice = 1 / p.scale;
        result.start = -p.offset / p.scale - static_cast<double>(first);
        result.fillLow = p.low;
        result.fillHigh = p.high;
    }
    return result;
}

}  // namespace

// Carries no data of its own; the image and context constructors below take a colour space but do
// not read it.
struct CGColorSpace : Object {
    static constexpr TypeID kType = TypeID::ColorSpace;
    CGColorSpace() : Object(kType, destroyAs<CGColorSpace>) {}
};

// Describes bytes owned elsewhere. The callback, if given, runs once from the destructor with the
// info, data and size stored here, so the bytes must stay valid until the last reference is gone.
struct CGDataProvider : Object {
    static constexpr TypeID kType = TypeID::DataProvider;
    CGDataProvider() : Object(kType, destroyAs<CGDataProvider>) {}
    ~CGDataProvider() {
        if (releaseData != nullptr) {
            releaseData(info, data, size);
        }
    }

    void* info = nullptr;
    const void* data = nullptr;
    std::size_t size = 0;
    CGDataProviderReleaseDataCallback releaseData = nullptr;
};

// An immutable view of a provider's bytes once CGImageCreate has filled it in. It holds one
// reference to the provider, which the destructor gives back without a null check, so an image
// must not be destroyed before its provider is set.
struct CGImage : Object {
    static constexpr TypeID kType = TypeID::Image;
    CGImage() : Object(kType, destroyAs<CGImage>) {}
    ~CGImage() { provider->release(); }

    // Points straight into the provider's memory, without a copy; valid as long as the image
    // lives.
    const std::uint8_t* pixels() const { return static_cast<const std::uint8_t*>(provider->data); }

    std::size_t width = 0;
    std::size_t height = 0;
    // Distance between row starts, which may exceed the bytes the pixels need because of padding.
    std::size_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::RGB;
    CGDataProvider* provider = nullptr;
};

// The order matters: the cairo context refers to the surface, and the surface writes to
// ownedPixels, so the memory goes last. For caller-supplied pixels ownedPixels is null and free
// does nothing.
CGContext::~CGContext() {
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    std::free(ownedPixels);
}

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) {
    return new CGColorSpace;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
    CFRelease(space);
}

// Stores the pointer without copying the bytes. The returned object carries the caller's
// reference.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
    auto* provider = new CGDataProvider;
    provider->info = info;
    provider->data = data;
    // Null data counts as zero bytes whatever size was passed, so the size check in CGImageCreate
    // refuses to build an image on it.
    provider->size = data != nullptr ? size : 0;
    provider->releaseData = releaseData;
    return provider;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) {
    CFRetain(provider);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider) {
    CFRelease(provider);
}

// Returns null for a description that cannot be drawn, before any reference is taken. The colour
// space, the interpolation flag and the rendering intent have no effect.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, CGColorSpaceRef, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
                         const CGFloat* decode, bool, CGColorRenderingIntent) {
    CGDataProvider* p = as<CGDataProvider>(provider);
    PixelFormat format;
    // A decode array remaps component values; drawing would silently ignore it.
    if (p == nullptr || decode != nullptr || width == 0 || height == 0 ||
        !resolveFormat(bitsPerComponent, bitsPerPixel, bitmapInfo, format)) {
        return nullptr;
    }
    const std::size_t limit = std::numeric_limits<std::size_t>::max();
    // The divisions come first so that the products beside them cannot wrap around. A 100 by 50
    // image with 32-bit pixels needs rows of at least 400 bytes and, at 400, a provider of at
    // least 20000 bytes; the last row must include its padding too.
    if (width > limit / bytesPerPixel(format) || bytesPerRow < width * bytesPerPixel(format) ||
        bytesPerRow > limit / height || p->size < bytesPerRow * height) {
        return nullptr;
    }
    // The image takes its own reference, so the caller may release the provider right after this
    // call, as CGBitmapContextCreateImage does.
    p->retain();
    auto* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bytesPerRow = bytesPerRow;
    image->format = format;
    image->provider = p;
    return image;
}

CGImageRef CGImageRetain(CGImageRef image) {
    CFRetain(image);
    return image;
}

void CGImageRelease(CGImageRef image) {
    CFRelease(image);
}

std::size_t CGImageGetWidth(CGImageRef image) {
    const CGImage* i = as<CGImage>(image);
    return i != nullptr ? i->width : 0;
}

std::size_t CGImageGetHeight(CGImageRef image) {
    const CGImage* i = as<CGImage>(image);
    return i != nullptr ? i->height : 0;
}

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return new CGColor(red, green, blue, alpha, false);
}

void CGColorRelease(CGColorRef color) {
    CFRelease(color);
}

}  // extern "C"

namespace {
// constinit makes these objects ready before dynamic initialisation runs, so code in other static
// initialisers can already use the names and colours.
constinit __CFString whiteName("kCGColorWhite");
constinit __CFString blackName("kCGColorBlack");
constinit __CFString clearName("kCGColorClear");
constinit CGColor white(1, 1, 1, 1, true);
constinit CGColor black(0, 0, 0, 1, true);
constinit CGColor clear(0, 0, 0, 0, true);
}  // namespace

extern "C" {

const CFStringRef kCGColorWhite = &whiteName;
const CFStringRef kCGColorBlack = &blackName;
const CFStringRef kCGColorClear = &clearName;

// Compares the text, not the address, so a separately made string with the same characters finds
// the colour too. The result points to a static object and no reference is added for the caller.
// Unknown names give null.
CGColorRef CGColorGetConstantColor(CFStringRef colorName) {
    const __CFString* name = as<__CFString>(colorName);
    if (name == nullptr) {
        return nullptr;
    }
    if (name->view() == whiteName.view()) {
        return &white;
    }
    if (name->view() == blackName.view()) {
        return &black;
    }
    if (name->view() == clearName.view()) {
        return &clear;
    }
    return nullptr;
}

// Creates a context whose pixels are 32-bit little-endian words with alpha or an unused byte on
// top, the two layouts that match cairo's ARGB32 and RGB24 on a little-endian machine. Other
// layouts are refused because cairo draws straight into this memory.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, CGColorSpaceRef, std::uint32_t bitmapInfo) {
    if (bitsPerComponent != 8 || width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        (bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little ||
        (bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0) {
        return nullptr;
    }
    cairo_format_t format;
    switch (bitmapInfo & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedFirst: format = CAIRO_FORMAT_ARGB32; break;
    case kCGImageAlphaNoneSkipFirst: format = CAIRO_FORMAT_RGB24; break;
    default: return nullptr;
    }
    // Zero lets cairo choose the stride; for a width of 100 that is 400 bytes.
    if (bytesPerRow == 0) {
        bytesPerRow = static_cast<std::size_t>(cairo_format_stride_for_width(format, static_cast<int>(width)));
    }
    // cairo needs rows that start on a 4-byte boundary and takes the stride as an int.
    if (bytesPerRow < width * 4 || bytesPerRow % 4 != 0 || bytesPerRow > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }

    // Stays null when the caller supplies the pixels, and so marks who frees them. A caller's
    // buffer is used in place and must outlive the context.
    unsigned char* owned = nullptr;
    if (data == nullptr) {
        // calloc starts the bitmap as all zeros, transparent in the format with alpha, and also
        // fails cleanly if height times stride overflows.
        owned = static_cast<unsigned char*>(std::calloc(height, bytesPerRow));
        if (owned == nullptr) {
            return nullptr;
        }
        data = owned;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(data), format, static_cast<int>(width), static_cast<int>(height),
        static_cast<int>(bytesPerRow));
    cairo_t* cairo = cairo_create(surface);
    // cairo's constructors report failure through a status on a valid object rather than by
    // returning null, so both objects are checked and destroyed on the error path.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        std::free(owned);
        return nullptr;
    }
    // The y-up system of the callers, with one unit per bitmap pixel.
    cairo_translate(cairo, 0, static_cast<double>(height));
    // Together with the translation this flips y: in a bitmap 100 high, user y 100 lands on device
    // row edge 0 and user y 0 on edge 100. The translation must come first, as the scale would
    // otherwise reverse its direction.
    cairo_scale(cairo, 1, -1);

    auto* context = new CGContext;
    context->surface = surface;
    context->cairo = cairo;
    context->ownedPixels = owned;
    context->width = width;
    context->height = height;
    context->bytesPerRow = bytesPerRow;
    return context;
}

// The pointer remains the property of the context or of the caller who supplied the buffer; it
// must not be freed through this result.
void* CGBitmapContextGetData(CGContextRef context) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr) {
        return nullptr;
    }
    // Finishes pending drawing, so that the memory holds what has been drawn so far.
    cairo_surface_flush(c->surface);
    return cairo_image_surface_get_data(c->surface);
}

std::size_t CGBitmapContextGetWidth(CGContextRef context) {
    const CGContext* c = as<CGContext>(context);
    return c != nullptr ? c->width : 0;
}

std::size_t CGBitmapContextGetHeight(CGContextRef context) {
    const CGContext* c = as<CGContext>(context);
    return c != nullptr ? c->height : 0;
}

std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context) {
    const CGContext* c = as<CGContext>(context);
    return c != nullptr ? c->bytesPerRow : 0;
}

// Makes a snapshot: the pixels are copied, so later drawing into the context does not change the
// image.
CGImageRef CGBitmapContextCreateImage(CGContextRef context) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr) {
        return nullptr;
    }
    cairo_surface_flush(c->surface);
    const std::size_t size = c->bytesPerRow * c->height;
    void* copy = std::malloc(size);
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, cairo_image_surface_get_data(c->surface), size);
    // From here the provider owns the copy, and its callback frees it when the last reference
    // goes.
    CGDataProviderRef provider = CGDataProviderCreateWithData(
        nullptr, copy, size, [](void*, const void* data, std::size_t) { std::free(const_cast<void*>(data)); });
    // In RGB24 the fourth byte has no defined content, so the image must be told to skip it
    // instead of reading it as alpha.
    const bool opaque = cairo_image_surface_get_format(c->surface) == CAIRO_FORMAT_RGB24;
    CGImageRef image =
        CGImageCreate(c->width, c->height, 8, 32, c->bytesPerRow, nullptr,
                      (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little,
                      provider, nullptr, true, kCGRenderingIntentDefault);
    // Drops the reference made above. A created image holds its own; if creation failed, this is
    // the last one and the copy is freed here.
    CGDataProviderRelease(provider);
    return image;
}

void CGContextRelease(CGContextRef context) {
    CFRelease(context);
}

void CGContextSaveGState(CGContextRef context) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr) {
        return;
    }
    // Matrix and clip go on cairo's stack, the remaining state on the context's own. The two
    // pushes must stay paired, because the restore trusts saved.empty() to speak for both stacks.
    cairo_save(c->cairo);
    c->saved.push_back(c->state);
}

// An unbalanced restore is ignored: cairo would otherwise put the context into a
// permanent error state and every later call would silently draw nothing.
void CGContextRestoreGState(CGContextRef context) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr || c->saved.empty()) {
        return;
    }
    // Every entry in saved has a matching cairo_save, so the emptiness check above also covers
    // this call.
    cairo_restore(c->cairo);
    c->state = c->saved.back();
    c->saved.pop_back();
}

// A scale of 0 (or not finite) would leave cairo's matrix singular, and cairo would then
// refuse every later call on the context; it is ignored.
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy) {
    CGContext* c = as<CGContext>(context);
    // Negative factors pass and mirror the axis.
    if (c == nullptr || !std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) {
        return;
    }
    cairo_scale(c->cairo, sx, sy);
}

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality) {
    if (CGContext* c = as<CGContext>(context)) {
        c->state.quality = quality;
    }
}

CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef context) {
    const CGContext* c = as<CGContext>(context);
    return c != nullptr ? c->state.quality : kCGInterpolationDefault;
}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    // Only records the colour; CGContextFillRect hands it to cairo. It is therefore saved and
    // restored with the rest of the state and does not affect images or text, which set their own
    // source.
    if (CGContext* c = as<CGContext>(context)) {
        c->state.fill[0] = red;
        c->state.fill[1] = green;
        c->state.fill[2] = blue;
        c->state.fill[3] = alpha;
    }
}

void CGContextFillRect(CGContextRef context, CGRect rect) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr || !finite(rect)) {
        return;
    }
    const double* fill = c->state.fill;
    cairo_set_source_rgba(c->cairo, fill[0], fill[1], fill[2], fill[3]);
    // A negative width or height runs the path to the other side of the origin and still fills the
    // area between. The current matrix and clip apply.
    cairo_rectangle(c->cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(c->cairo);
}

namespace {

// Draws img when the current matrix (image pixels to device) is axis-aligned and shrinks
// along at least one axis: every device pixel along a shrinking axis is the exact area
// average of the image pixels under it. Returns false when it does not apply.
bool drawAreaAveraged(cairo_t* cr, const CGImage* img, CGInterpolationQuality quality) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Rotated or skewed drawings and those that grow or keep their size on both axes go back to
    // the caller's general path. Scales are compared by size, so a mirrored image still qualifies.
    if (m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0 || (std::fabs(m.xx) >= 1 && std::fabs(m.yy) >= 1)) {
        return false;
    }
    double clipX1, clipY1, clipX2, clipY2;
    // Clip extents come back in user coordinates, so the matrix is made the identity for a moment
    // to get device pixels. The save and restore pair puts the image matrix back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &clipX1, &clipY1, &clipX2, &clipY2);
    cairo_restore(cr);

    // Cuts the image's device span to the clip and reports whether something is left. Sorting the
    // ends handles mirrored axes: scale -0.5, offset 50 and 100 pixels give ends 50 and 0, hence
    // the span [0, 50) before clipping.
    const auto visible = [](double scale, double offset, std::size_t side, double clipLow, double clipHigh,
                            double& low, double& high) {
        const double a = offset;
        const double b = scale * static_cast<double>(side) + offset;
        low = std::max(std::min(a, b), clipLow);
        high = std::min(std::max(a, b), clipHigh);
        return low < high;
    };
    double xLow, xHigh, yLow, yHigh;
    if (!visible(m.xx, m.x0, img->width, clipX1, clipX2, xLow, xHigh) ||
        !visible(m.yy, m.y0, img->height, clipY1, clipY2, yLow, yHigh)) {
        // True means the drawing is dealt with: nothing is visible, so the caller must not try the
        // general path.
        return true;
    }
    const AxisCells x = placeAxis({m.xx, m.x0, img->width, xLow, xHigh});
    const AxisCells y = placeAxis({m.yy, m.y0, img->height, yLow, yHigh});
    if (x.cells.cells() == 0 || y.cells.cells() == 0 || x.cells.cells() > kMaxSurfaceSide ||
        y.cells.cells() > kMaxSurfaceSide) {
        return true;
    }

    // Has alpha even for opaque images, since a cell at the image's edge may be only partly
    // covered.
    cairo_surface_t* cells = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(x.cells.cells()),
                                                        static_cast<int>(y.cells.cells()));
    if (cairo_surface_status(cells) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cells);
        return true;
    }
    // The cells are written directly into the surface's memory, so cairo must finish with it
    // before and be told of the change afterwards.
    cairo_surface_flush(cells);
    const ImagePixels pixels{img->pixels(), img->width, img->height, img->bytesPerRow, img->format};
    resampleArea(pixels, x.cells, y.cells, cairo_image_surface_get_data(cells),
                 static_cast<std::size_t>(cairo_image_surface_get_stride(cells)));
    cairo_surface_mark_dirty(cells);

    cairo_save(cr);
    // The source must be set under the identity matrix: cairo ties a pattern to the user space in
    // force at that moment, and the matrix below expects device coordinates.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, cells, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_matrix_t toCells;
    // Maps device coordinates to cells. On a shrinking axis starting at device pixel 10, start is
    // -10, so the pixel centre 10.5 reads cell position 0.5, the middle of cell 0.
    cairo_matrix_init(&toCells, x.perDevice, 0, 0, y.perDevice, x.start, y.start);
    cairo_pattern_set_matrix(pattern, &toCells);
    // Along a shrinking axis the cells are the device pixels themselves; only a growing
    // axis is interpolated.
    const bool bothShrink = std::fabs(m.xx) < 1 && std::fabs(m.yy) < 1;
    cairo_pattern_set_filter(pattern, bothShrink ? CAIRO_FILTER_NEAREST : filterFor(quality));
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, x.fillLow, y.fillLow, x.fillHigh - x.fillLow, y.fillHigh - y.fillLow);
    cairo_fill(cr);
    cairo_restore(cr);
    // The pattern held its own reference, which the restore has just dropped along with the
    // source; this gives up the one from creation.
    cairo_surface_destroy(cells);
    return true;
}

}  // namespace

// Draws the image into rect, first by exact averaging where that applies, otherwise by reducing
// the visible part to a grid of cells and letting cairo filter it. A negative width or height
// mirrors the image; a zero one returns early, as it would make the matrix singular.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
    CGContext* c = as<CGContext>(context);
    const CGImage* img = as<CGImage>(image);
    if (c == nullptr || img == nullptr || !finite(rect) || rect.size.width == 0 || rect.size.height == 0) {
        return;
    }
    cairo_t* cr = c->cairo;
    const std::size_t imageWidth = img->width;
    const std::size_t imageHeight = img->height;
    const double w = static_cast<double>(imageWidth);
    const double h = static_cast<double>(imageHeight);

    cairo_save(cr);
    // From here on one unit is one image pixel and y runs down the image's rows, so the
    // first row lands at the top of rect.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // For a 100 by 100 image in a 50 by 50 rect this scales by 0.5 and -0.5. The minus sign
    // cancels the context's own y flip, so in an unmirrored context the image's rows run down the
    // device.
    cairo_scale(cr, rect.size.width / w, -rect.size.height / h);
    // Without interpolation single pixels are wanted, not averages, so that quality skips this
    // path.
    if (c->state.quality != kCGInterpolationNone && drawAreaAveraged(cr, img, c->state.quality)) {
        cairo_restore(cr);
        return;
    }

    double x1, y1, x2, y2;
    // With the matrix set above, the clip comes back in image pixels and can be cut directly to
    // the image's bounds.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    x1 = std::max(x1, 0.0);
    y1 = std::max(y1, 0.0);
    x2 = std::min(x2, w);
    y2 = std::min(y2, h);
    // Written as a negation so that a NaN bound also ends the drawing, like an empty clip does.
    if (!(x1 < x2 && y1 < y2)) {
        cairo_restore(cr);
        return;
    }

    // Sends one image pixel's step along each axis through the matrix. The lengths of the results
    // are device pixels per image pixel, which holds for rotated drawings as well.
    double ux = 1, uy = 0, vx = 0, vy = 1;
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    const CGInterpolationQuality quality = c->state.quality;
    // The factor must lie between 1 and the image side: it divides the side below, and the
    // resulting cell count is itself a divisor further down.
    const std::size_t kx = reductionFactor(std::hypot(ux, uy), imageWidth);
    const std::size_t ky = reductionFactor(std::hypot(vx, vy), imageHeight);
    const std::size_t cellsX = imageWidth / kx;
    const std::size_t cellsY = imageHeight / ky;
    // Reading single pixels is enough when no reduction takes place, and is required when
    // interpolation is off.
    const bool sampling = quality == kCGInterpolationNone || (kx == 1 && ky == 1);

    std::size_t firstX, lastX, firstY, lastY;
    // Limits the work and the temporary surface to the cells the clip can show, not the whole
    // image.
    visibleCells(x1, x2, imageWidth, cellsX, firstX, lastX);
    visibleCells(y1, y2, imageHeight, cellsY, firstY, lastY);
    if (lastX - firstX > kMaxSurfaceSide || lastY - firstY > kMaxSurfaceSide) {
        cairo_restore(cr);
        return;
    }

    // An opaque image needs no alpha, and RGB24 makes cairo treat its cells as fully covering.
    const bool opaque = isOpaque(img->format);
    cairo_surface_t* reduced = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                          static_cast<int>(lastX - firstX),
                                                          static_cast<int>(lastY - firstY));
    if (cairo_surface_status(reduced) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(reduced);
        cairo_restore(cr);
        return;
    }
    cairo_surface_flush(reduced);

    const ImagePixels pixels{img->pixels(), imageWidth, imageHeight, img->bytesPerRow, img->format};
    reduceImage(pixels, CellGrid{cellsX, cellsY, firstX, lastX, firstY, lastY}, sampling,
                cairo_image_surface_get_data(reduced),
                static_cast<std::size_t>(cairo_image_surface_get_stride(reduced)));
    cairo_surface_mark_dirty(reduced);

    // Switches the unit from image pixels to cells while covering the same area. Integer division
    // can leave uneven cells: 100 pixels with factor 3 give 33 cells, each about 3.03 pixels wide.
    cairo_scale(cr, w / static_cast<double>(cellsX), h / static_cast<double>(cellsY));
    // The surface begins at cell (firstX, firstY), so it is shifted there to put its cells in
    // their place in the whole grid.
    cairo_set_source_surface(cr, reduced, static_cast<double>(firstX), static_cast<double>(firstY));
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, filterFor(quality));
    // Padding keeps the filter from fading the image's edges into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Covers the complete grid, so the outline is the image's real edge and not that of the
    // visible part; the clip cuts the rest.
    cairo_rectangle(cr, 0, 0, static_cast<double>(cellsX), static_cast<double>(cellsY));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(reduced);
}

void CGContextSetTextPosition(CGContextRef context, CGFloat x, CGFloat y) {
    // Kept in the saved state and read by CTLineDraw as the baseline origin, in user coordinates.
    if (CGContext* c = as<CGContext>(context)) {
        c->state.textPosition = CGPoint{x, y};
    }
}

CGPoint CGContextGetTextPosition(CGContextRef context) {
    const CGContext* c = as<CGContext>(context);
    return c != nullptr ? c->state.textPosition : CGPoint{0, 0};
}

bool CGBitmapContextWritePNG(CGContextRef context, const char* path) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr || path == nullptr) {
        return false;
    }
    // Brings the surface's memory up to date before the writer gets it.
    cairo_surface_flush(c->surface);
    return writePng(c->surface, path);
}

bool CGBitmapContextWritePNGToFileDescriptor(CGContextRef context, int fd) {
    CGContext* c = as<CGContext>(context);
    // A negative descriptor is what a failed open returns, so it is refused before anything is
    // written.
    if (c == nullptr || fd < 0) {
        return false;
    }
    cairo_surface_flush(c->surface);
    return writePng(c->surface, fd);
}

}  // extern "C"
