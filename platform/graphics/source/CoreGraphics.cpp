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

constexpr std::uint32_t kByteOrder32Big = 3 << 12;
constexpr int kMaxSurfaceSide = 32767;

bool resolveFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info, PixelFormat& format) {
    if (bitsPerComponent != 8 || (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0) {
        return false;
    }
    const std::uint32_t alpha = info & kCGBitmapAlphaInfoMask;
    const std::uint32_t order = info & kCGBitmapByteOrderMask;
    const bool little = order == kCGBitmapByteOrder32Little;
    if (!little && order != kCGBitmapByteOrderDefault && order != kByteOrder32Big) {
        return false;
    }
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

bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

cairo_filter_t filterFor(CGInterpolationQuality quality) {
    switch (quality) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
    }
}

}  // namespace

struct CGColorSpace : Object {
    static constexpr TypeID kType = TypeID::ColorSpace;
    CGColorSpace() : Object(kType, destroyAs<CGColorSpace>) {}
};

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

struct CGImage : Object {
    static constexpr TypeID kType = TypeID::Image;
    CGImage() : Object(kType, destroyAs<CGImage>) {}
    ~CGImage() { provider->release(); }

    const std::uint8_t* pixels() const { return static_cast<const std::uint8_t*>(provider->data); }

    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::RGB;
    CGDataProvider* provider = nullptr;
};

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

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
    auto* provider = new CGDataProvider;
    provider->info = info;
    provider->data = data;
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
    if (width > limit / bytesPerPixel(format) || bytesPerRow < width * bytesPerPixel(format) ||
        bytesPerRow > limit / height || p->size < bytesPerRow * height) {
        return nullptr;
    }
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
    if (bytesPerRow == 0) {
        bytesPerRow = static_cast<std::size_t>(cairo_format_stride_for_width(format, static_cast<int>(width)));
    }
    if (bytesPerRow < width * 4 || bytesPerRow % 4 != 0 || bytesPerRow > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }

    unsigned char* owned = nullptr;
    if (data == nullptr) {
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
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        std::free(owned);
        return nullptr;
    }
    // The y-up system of the callers, with one unit per bitmap pixel.
    cairo_translate(cairo, 0, static_cast<double>(height));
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

void* CGBitmapContextGetData(CGContextRef context) {
    CGContext* c = as<CGContext>(context);
    if (c == nullptr) {
        return nullptr;
    }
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
    CGDataProviderRef provider = CGDataProviderCreateWithData(
        nullptr, copy, size, [](void*, const void* data, std::size_t) { std::free(const_cast<void*>(data)); });
    const bool opaque = cairo_image_surface_get_format(c->surface) == CAIRO_FORMAT_RGB24;
    CGImageRef image =
        CGImageCreate(c->width, c->height, 8, 32, c->bytesPerRow, nullptr,
                      (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little,
                      provider, nullptr, true, kCGRenderingIntentDefault);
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
    cairo_restore(c->cairo);
    c->state = c->saved.back();
    c->saved.pop_back();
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
    cairo_rectangle(c->cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(c->cairo);
}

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
    cairo_scale(cr, rect.size.width / w, -rect.size.height / h);

    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    x1 = std::max(x1, 0.0);
    y1 = std::max(y1, 0.0);
    x2 = std::min(x2, w);
    y2 = std::min(y2, h);
    if (!(x1 < x2 && y1 < y2)) {
        cairo_restore(cr);
        return;
    }

    double ux = 1, uy = 0, vx = 0, vy = 1;
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    const CGInterpolationQuality quality = c->state.quality;
    const std::size_t kx = reductionFactor(std::hypot(ux, uy), imageWidth);
    const std::size_t ky = reductionFactor(std::hypot(vx, vy), imageHeight);
    const std::size_t cellsX = imageWidth / kx;
    const std::size_t cellsY = imageHeight / ky;
    const bool sampling = quality == kCGInterpolationNone || (kx == 1 && ky == 1);

    std::size_t firstX, lastX, firstY, lastY;
    visibleCells(x1, x2, imageWidth, cellsX, firstX, lastX);
    visibleCells(y1, y2, imageHeight, cellsY, firstY, lastY);
    if (lastX - firstX > kMaxSurfaceSide || lastY - firstY > kMaxSurfaceSide) {
        cairo_restore(cr);
        return;
    }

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

    cairo_scale(cr, w / static_cast<double>(cellsX), h / static_cast<double>(cellsY));
    cairo_set_source_surface(cr, reduced, static_cast<double>(firstX), static_cast<double>(firstY));
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, filterFor(quality));
    // Padding keeps the filter from fading the image's edges into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, static_cast<double>(cellsX), static_cast<double>(cellsY));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(reduced);
}

void CGContextSetTextPosition(CGContextRef context, CGFloat x, CGFloat y) {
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
    cairo_surface_flush(c->surface);
    return writePng(c->surface, path);
}

}  // extern "C"
