// Fonts, attributed strings and single text lines, drawn into a CGContext at its text
// position (the baseline origin).
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTLine* CTLineRef;

extern "C" {

// Attribute keys of an attributed string: a CTFontRef and a CGColorRef.
extern const CFStringRef kCTFontAttributeName;
extern const CFStringRef kCTForegroundColorAttributeName;

// The font with that PostScript name (matched through the system's font configuration,
// which maps well-known names to metric-compatible faces) at size points. matrix must be
// null. Returns null when no face can be found.
CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const void* matrix);
CGFloat CTFontGetSize(CTFontRef font);
CGFloat CTFontGetAscent(CTFontRef font);
CGFloat CTFontGetDescent(CTFontRef font);

// A line laid out from the string with its font and foreground colour attributes.
CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef string);
// Returns the line's advance width and stores ascent, descent and leading where asked.
double CTLineGetTypographicBounds(CTLineRef line, CGFloat* ascent, CGFloat* descent, CGFloat* leading);
// Draws the line with its baseline origin at the context's text position.
void CTLineDraw(CTLineRef line, CGContextRef context);
}
