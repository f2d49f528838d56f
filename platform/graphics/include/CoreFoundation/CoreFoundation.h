// The reference-counted object model that the graphics and text calls share: every
// "Ref" is released with CFRelease (or its type's own release call) exactly once per
// Create/Copy/Retain.
#pragma once

#include <cstddef>
#include <cstdint>

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned char Boolean;
typedef std::uint32_t CFStringEncoding;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFAttributedString* CFAttributedStringRef;

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)
enum : CFStringEncoding { kCFStringEncodingUTF8 = 0x08000100 };

extern "C" {
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef string);
// Copies the text as UTF-8 into buffer (NUL-terminated); false when it does not fit.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// Keys and values are retained by the dictionary; keys compare by string contents.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values,
                                   CFIndex count, const void* keyCallBacks, const void* valueCallBacks);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);

// The string and the attributes are retained by the attributed string.
CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef alloc, CFStringRef string,
                                               CFDictionaryRef attributes);
}

// Only object keys and values are used; pass the addresses of these as the call-backs.
extern "C" const int kCFTypeDictionaryKeyCallBacks;
extern "C" const int kCFTypeDictionaryValueCallBacks;
