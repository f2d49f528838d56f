#include "Objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <png.h>
#endif

using namespace corvel::graphics;

namespace {

enum class Alpha : std::uint8_t { Opaque, Premultiplied, Straight };

// Byte positions of the components in memory; A is the skipped byte of opaque 32-bit
// forms and -1 for packed RGB.
template <int BPP, int R, int G, int B, int A, Alpha M>
struct Layout {
    static constexpr int bpp = BPP;
    static constexpr int r = R;
    static constexpr int g = G;
    static constexpr int b = B;
    static constexpr int a = A;
    static constexpr Alpha alpha = M;
};

enum class PixelFormat : std::uint8_t {
    RGB,
    RGBX, XRGB, BGRX, XBGR,
    RGBAPremultiplied, ARGBPremultiplied, BGRAPremultiplied, ABGRPremultiplied,
    RGBA, ARGB, BGRA, ABGR,
};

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

bool isOpaque(PixelFormat format) {
    return format <= PixelFormat::XBGR;
}

bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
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

namespace {

// Drawing a large image small: the image is first reduced straight from its own memory by
// whole factors (a box average, or one sample per box when no interpolation is asked
// for) into a 32-bit surface at most about twice the destination size, and cairo scales
// the rest. Only the part of the image that can reach the visible area is read.
struct Reduction {
    const std::uint8_t* pixels;
    std::size_t bytesPerRow;
    // Image columns and rows covered by each reduced pixel: reduced column c spans
    // [columnEdges[c], columnEdges[c + 1]).
    std::vector<std::size_t> columnEdges;
    std::vector<std::size_t> rowEdges;
    // For sampling, the byte offset of each reduced column's pixel and each row's index.
    std::vector<std::size_t> sampleColumnOffsets;
    std::vector<std::size_t> sampleRows;
    std::uint8_t* out;
    std::size_t outStride;
};

inline std::uint32_t multiply255(std::uint32_t value, std::uint32_t alpha) {
    const std::uint32_t t = value * alpha + 128;
    return (t + (t >> 8)) >> 8;
}

template <class L>
inline std::uint32_t packPixel(const std::uint8_t* p) {
    if constexpr (L::alpha == Alpha::Opaque) {
        return 0xFF000000u | (std::uint32_t{p[L::r]} << 16) | (std::uint32_t{p[L::g]} << 8) | p[L::b];
    } else if constexpr (L::alpha == Alpha::Premultiplied) {
        const std::uint32_t a = p[L::a];
        return (a << 24) | (std::min<std::uint32_t>(p[L::r], a) << 16) | (std::min<std::uint32_t>(p[L::g], a) << 8) |
               std::min<std::uint32_t>(p[L::b], a);
    } else {
        const std::uint32_t a = p[L::a];
        return (a << 24) | (multiply255(p[L::r], a) << 16) | (multiply255(p[L::g], a) << 8) | multiply255(p[L::b], a);
    }
}

template <class L>
void sample(const Reduction& job) {
    const std::size_t columns = job.sampleColumnOffsets.size();
    for (std::size_t row = 0; row < job.sampleRows.size(); ++row) {
        const std::uint8_t* source = job.pixels + job.sampleRows[row] * job.bytesPerRow;
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + row * job.outStride);
        const std::size_t* offsets = job.sampleColumnOffsets.data();
        for (std::size_t column = 0; column < columns; ++column) {
            out[column] = packPixel<L>(source + offsets[column]);
        }
    }
}

inline void addRow(std::uint16_t* sums, const std::uint8_t* source, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        auto* target = reinterpret_cast<__m128i*>(sums + i);
        _mm_storeu_si128(target, _mm_add_epi16(_mm_loadu_si128(target), _mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(target + 1, _mm_add_epi16(_mm_loadu_si128(target + 1), _mm_unpackhi_epi8(bytes, zero)));
    }
#endif
    for (; i < count; ++i) {
        sums[i] += source[i];
    }
}

inline void addRow(std::uint32_t* sums, const std::uint8_t* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] += source[i];
    }
}

// Sums stays narrow (16 bits while a box is at most 257 rows high) so that the pass over
// the image, which is where the time goes, adds whole rows of bytes at once.
template <class L, class Sum>
void average(const Reduction& job) {
    constexpr int bpp = L::bpp;
    const std::size_t columns = job.columnEdges.size() - 1;
    const std::size_t firstColumn = job.columnEdges.front();
    const std::size_t spanBytes = (job.columnEdges.back() - firstColumn) * bpp;
    std::vector<Sum> sums(spanBytes);

    for (std::size_t row = 0; row + 1 < job.rowEdges.size(); ++row) {
        std::fill(sums.begin(), sums.end(), Sum{0});
        const std::size_t top = job.rowEdges[row];
        const std::size_t bottom = job.rowEdges[row + 1];
        for (std::size_t y = top; y < bottom; ++y) {
            const std::uint8_t* source = job.pixels + y * job.bytesPerRow + firstColumn * bpp;
            if constexpr (L::alpha == Alpha::Straight) {
                Sum* s = sums.data();
                for (std::size_t i = 0; i < spanBytes; i += bpp) {
                    const std::uint32_t a = source[i + L::a];
                    s[i + L::a] += a;
                    s[i + L::r] += multiply255(source[i + L::r], a);
                    s[i + L::g] += multiply255(source[i + L::g], a);
                    s[i + L::b] += multiply255(source[i + L::b], a);
                }
            } else {
                addRow(sums.data(), source, spanBytes);
            }
        }

        const std::uint64_t boxRows = bottom - top;
        const Sum* s = sums.data();
        auto* out = reinterpret_cast<std::uint32_t*>(job.out + row * job.outStride);
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t boxColumns = job.columnEdges[column + 1] - job.columnEdges[column];
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            for (std::size_t x = 0; x < boxColumns; ++x, s += bpp) {
                r += s[L::r];
                g += s[L::g];
                b += s[L::b];
                if constexpr (L::alpha != Alpha::Opaque) {
                    a += s[L::a];
                }
            }
            const std::uint64_t n = boxColumns * boxRows;
            const std::uint64_t half = n / 2;
            r = (r + half) / n;
            g = (g + half) / n;
            b = (b + half) / n;
            if constexpr (L::alpha == Alpha::Opaque) {
                a = 255;
            } else {
                a = (a + half) / n;
                r = std::min(r, a);
                g = std::min(g, a);
                b = std::min(b, a);
            }
            out[column] = static_cast<std::uint32_t>((a << 24) | (r << 16) | (g << 8) | b);
        }
    }
}

template <class L>
void reduce(const Reduction& job, bool sampling) {
    if (sampling) {
        sample<L>(job);
        return;
    }
    std::size_t tallestBox = 0;
    for (std::size_t i = 0; i + 1 < job.rowEdges.size(); ++i) {
        tallestBox = std::max(tallestBox, job.rowEdges[i + 1] - job.rowEdges[i]);
    }
    if (tallestBox <= 65535 / 255) {
        average<L, std::uint16_t>(job);
    } else {
        average<L, std::uint32_t>(job);
    }
}

void reduce(PixelFormat format, const Reduction& job, bool sampling) {
    using O = Alpha;
    switch (format) {
    case PixelFormat::RGB: return reduce<Layout<3, 0, 1, 2, -1, O::Opaque>>(job, sampling);
    case PixelFormat::RGBX: return reduce<Layout<4, 0, 1, 2, 3, O::Opaque>>(job, sampling);
    case PixelFormat::XRGB: return reduce<Layout<4, 1, 2, 3, 0, O::Opaque>>(job, sampling);
    case PixelFormat::BGRX: return reduce<Layout<4, 2, 1, 0, 3, O::Opaque>>(job, sampling);
    case PixelFormat::XBGR: return reduce<Layout<4, 3, 2, 1, 0, O::Opaque>>(job, sampling);
    case PixelFormat::RGBAPremultiplied: return reduce<Layout<4, 0, 1, 2, 3, O::Premultiplied>>(job, sampling);
    case PixelFormat::ARGBPremultiplied: return reduce<Layout<4, 1, 2, 3, 0, O::Premultiplied>>(job, sampling);
    case PixelFormat::BGRAPremultiplied: return reduce<Layout<4, 2, 1, 0, 3, O::Premultiplied>>(job, sampling);
    case PixelFormat::ABGRPremultiplied: return reduce<Layout<4, 3, 2, 1, 0, O::Premultiplied>>(job, sampling);
    case PixelFormat::RGBA: return reduce<Layout<4, 0, 1, 2, 3, O::Straight>>(job, sampling);
    case PixelFormat::ARGB: return reduce<Layout<4, 1, 2, 3, 0, O::Straight>>(job, sampling);
    case PixelFormat::BGRA: return reduce<Layout<4, 2, 1, 0, 3, O::Straight>>(job, sampling);
    case PixelFormat::ABGR: return reduce<Layout<4, 3, 2, 1, 0, O::Straight>>(job, sampling);
    }
}

std::size_t bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::RGB ? 3 : 4;
}

// The whole factor by which the image can be reduced along one axis before it is drawn
// at devicePerPixel device pixels per image pixel.
std::size_t reductionFactor(double devicePerPixel, std::size_t imageSide) {
    if (!(devicePerPixel < 1)) {
        return 1;
    }
    const double factor = std::floor(1 / devicePerPixel);
    return factor >= static_cast<double>(imageSide) ? imageSide : std::max<std::size_t>(1, static_cast<std::size_t>(factor));
}

// Reduced cells [first, last) of a grid of `cells` over `side` image pixels that reach the
// visible span [low, high) in image pixels, with room for the filter's reach.
void visibleCells(double low, double high, std::size_t side, std::size_t cells, std::size_t& first,
                  std::size_t& last) {
    constexpr double kFilterMargin = 3;
    const double perPixel = static_cast<double>(cells) / static_cast<double>(side);
    const double from = std::floor(low * perPixel) - kFilterMargin;
    const double to = std::ceil(high * perPixel) + kFilterMargin;
    first = from <= 0 ? 0 : static_cast<std::size_t>(from);
    last = to >= static_cast<double>(cells) ? cells : static_cast<std::size_t>(to);
}

void fillEdges(std::vector<std::size_t>& edges, std::size_t first, std::size_t last, std::size_t side,
               std::size_t cells) {
    edges.resize(last - first + 1);
    for (std::size_t c = first; c <= last; ++c) {
        edges[c - first] = static_cast<std::size_t>(static_cast<unsigned __int128>(c) * side / cells);
    }
}

cairo_filter_t filterFor(CGInterpolationQuality quality) {
    switch (quality) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
    }
}

}  // namespace

namespace {

// PNG through libpng at the fastest compression: a thumbnail is written once, read a few
// times, and its deflate effort at the default level costs more than drawing it.
bool writePng(cairo_surface_t* surface, const char* path) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            // Premultiplied native-endian ARGB to straight RGBA bytes.
            const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(stride) * y);
            unsigned char* out = row.data();
            for (int x = 0; x < width; ++x, out += 4) {
                const std::uint32_t p = in[x];
                const unsigned alpha = p >> 24;
                unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (alpha != 255 && alpha != 0) {
                    r = (r * 255 + alpha / 2) / alpha;
                    g = (g * 255 + alpha / 2) / alpha;
                    b = (b * 255 + alpha / 2) / alpha;
                }
                out[0] = static_cast<unsigned char>(r);
                out[1] = static_cast<unsigned char>(g);
                out[2] = static_cast<unsigned char>(b);
                out[3] = static_cast<unsigned char>(alpha);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!(written && closed)) {
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace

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

    Reduction job;
    job.pixels = img->pixels();
    job.bytesPerRow = img->bytesPerRow;
    job.out = cairo_image_surface_get_data(reduced);
    job.outStride = static_cast<std::size_t>(cairo_image_surface_get_stride(reduced));
    if (sampling) {
        const std::size_t bpp = bytesPerPixel(img->format);
        for (std::size_t cx = firstX; cx < lastX; ++cx) {
            const double centre = (static_cast<double>(cx) + 0.5) * w / static_cast<double>(cellsX);
            job.sampleColumnOffsets.push_back(std::min(static_cast<std::size_t>(centre), imageWidth - 1) * bpp);
        }
        for (std::size_t cy = firstY; cy < lastY; ++cy) {
            const double centre = (static_cast<double>(cy) + 0.5) * h / static_cast<double>(cellsY);
            job.sampleRows.push_back(std::min(static_cast<std::size_t>(centre), imageHeight - 1));
        }
    } else {
        fillEdges(job.columnEdges, firstX, lastX, imageWidth, cellsX);
        fillEdges(job.rowEdges, firstY, lastY, imageHeight, cellsY);
    }
    reduce(img->format, job, sampling);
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
