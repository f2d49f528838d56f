// The 2D drawing calls the thumbnail extension uses: images over caller-owned pixel
// buffers, bitmap contexts, fills, state, and image drawing with interpolation quality.
// Coordinates have their origin at the bottom left with y pointing up.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>

typedef double CGFloat;

struct CGPoint { CGFloat x; CGFloat y; };
struct CGSize { CGFloat width; CGFloat height; };
struct CGRect { CGPoint origin; CGSize size; };

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
}

typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGDataProvider* CGDataProviderRef;
typedef struct CGColor* CGColorRef;

typedef std::uint32_t CGBitmapInfo;
enum : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
};
enum : std::uint32_t {
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapByteOrderDefault = 0 << 12,
    kCGBitmapByteOrder32Little = 2 << 12,
    kCGBitmapByteOrderMask = 0x7000,
};
// Alpha info and byte order are combined into one CGBitmapInfo; these keep that plain
// use free of the warning C++20 gives for mixing two enumerations.
constexpr CGBitmapInfo operator|(decltype(kCGImageAlphaNone) alpha, decltype(kCGBitmapByteOrderDefault) order) {
    return static_cast<CGBitmapInfo>(alpha) | static_cast<CGBitmapInfo>(order);
}
constexpr CGBitmapInfo operator|(decltype(kCGBitmapByteOrderDefault) order, decltype(kCGImageAlphaNone) alpha) {
    return static_cast<CGBitmapInfo>(order) | static_cast<CGBitmapInfo>(alpha);
}

typedef std::int32_t CGColorRenderingIntent;
enum : std::int32_t { kCGRenderingIntentDefault = 0 };

typedef std::int32_t CGInterpolationQuality;
enum : std::int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};

// Called once when the provider is released, with the info and data given at creation.
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, std::size_t size);

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
void CGColorSpaceRelease(CGColorSpaceRef space);

// The provider references data without copying it and calls releaseData when it dies.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);

// Supported layouts: 8-bit RGB (24 bits per pixel, no alpha) and 8-bit 32-bit-per-pixel
// forms with alpha first or last. Returns null for anything else or when the provider
// holds fewer than bytesPerRow x height bytes. The image retains the provider.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGColorRelease(CGColorRef color);
// One of the named constant colours (kCGColorWhite, kCGColorBlack, kCGColorClear); the
// result is owned by the system and must not be released.
extern const CFStringRef kCGColorWhite;
extern const CFStringRef kCGColorBlack;
extern const CFStringRef kCGColorClear;
CGColorRef CGColorGetConstantColor(CFStringRef colorName);

// A premultiplied 32-bit bitmap (kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little
// is the one layout offered). With data null the context allocates and owns its pixels.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, std::uint32_t bitmapInfo);
void* CGBitmapContextGetData(CGContextRef context);
std::size_t CGBitmapContextGetWidth(CGContextRef context);
std::size_t CGBitmapContextGetHeight(CGContextRef context);
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
// A new image holding a copy of the context's pixels (upright, first row at the top).
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
void CGContextRelease(CGContextRef context);

void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);
// Scales the user space of what is drawn from now on (kept in the saved state).
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef context);
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextFillRect(CGContextRef context, CGRect rect);
// Draws the whole image scaled into rect, upright (its first row at the rect's top).
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
void CGContextSetTextPosition(CGContextRef context, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef context);

// Writes the context's pixels as an upright PNG file; false when it cannot be written.
// (The platform writes images through its image-destination service; this is the one
// form of it the thumbnail service needs.)
bool CGBitmapContextWritePNG(CGContextRef context, const char* path);
// The same into a file the caller opened for writing: from its start, leaving it exactly the
// PNG's length. For a process that may no longer open files by the time it writes.
bool CGBitmapContextWritePNGToFileDescriptor(CGContextRef context, int fd);
}
