/*
 * Implements strings, dictionaries and attributed strings on one shared reference-counted object
 * base. The create functions test their arguments first and return null before they allocate or
 * retain anything, so a failed call leaves no reference behind. Containers retain what they are
 * given, and their destructors give back exactly those references. Text is checked once on
 * creation and kept as UTF-8 bytes, which the length count and the copy-out rely on.
 */
#include "Objects.h"

#include <climits>
#include <cstring>
#include <string_view>

using namespace corvel::graphics;

// Only the addresses matter: CFDictionaryCreate compares its call-back arguments with them, and
// any other pointer, null included, selects plain-pointer handling.
extern "C" const int kCFTypeDictionaryKeyCallBacks = 0;
extern "C" const int kCFTypeDictionaryValueCallBacks = 0;

namespace {

constexpr CFStringEncoding kASCII = 0x0600;

// Frees the character buffer as well as the object, so it may be installed only on strings whose
// text came from new[], as copy() does.
void destroyOwnedString(Object* object) {
    auto* string = static_cast<__CFString*>(object);
    delete[] string->text;
    delete string;
}

// Rejects overlong forms, surrogates and code points past U+10FFFF, as a string made
// from bytes in a declared encoding must not silently carry garbage.
bool isValidUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        std::uint32_t cp;
        // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes,
        // so neither is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes counting the lead: a three-byte lead with two bytes
        // left gives 2 <= 2 and fails. This keeps p[i] below inside the text.
        if (end - p <= extra) {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Two-byte forms need no test here, because a lead of C2 or more already gives at least
        // 0x80.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        p += extra + 1;
    }
    return true;
}

bool isASCII(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Identical pointers match in either mode. Different pointers match only as object keys that are
// both strings with equal contents.
bool sameKey(const void* a, const void* b, bool objectKeys) {
    if (a == b) {
        return true;
    }
    if (!objectKeys) {
        return false;
    }
    const __CFString* sa = as<__CFString>(a);
    const __CFString* sb = as<__CFString>(b);
    return sa != nullptr && sb != nullptr && sa->view() == sb->view();
}

}  // namespace

// Allocates one byte more than the view's size for the terminator, which the stored length leaves
// out. The destroy function set here must match this allocation.
__CFString* __CFString::copy(std::string_view text) {
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    auto* string = new __CFString(std::string_view(buffer, text.size()));
    string->immortal = false;
    string->destroy = destroyOwnedString;
    return string;
}

// Mirrors the retains made in CFDictionaryCreate, so the two flags must not change once entries
// exist. Keys are never null there, but values may be.
__CFDictionary::~__CFDictionary() {
    for (const auto& [key, value] : entries) {
        if (objectKeys) {
            asObject(key)->release();
        }
        if (objectValues && value != nullptr) {
            asObject(value)->release();
        }
    }
}

__CFAttributedString::~__CFAttributedString() {
    string->release();
    if (attributes != nullptr) {
        attributes->release();
    }
}

extern "C" {

CFTypeRef CFRetain(CFTypeRef object) {
    if (object != nullptr) {
        asObject(object)->retain();
    }
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object != nullptr) {
        asObject(object)->release();
    }
}

// The count is a relaxed snapshot that other threads may change at once, so it cannot decide
// ownership.
CFIndex CFGetRetainCount(CFTypeRef object) {
    if (object == nullptr) {
        return 0;
    }
    const Object* o = asObject(object);
    return o->immortal ? LONG_MAX : o->refs.load(std::memory_order_relaxed);
}

// ASCII is a subset of UTF-8, so the stored bytes are valid UTF-8 under either encoding. Any other
// encoding gives null.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::string_view view(text);
    const bool valid = encoding == kCFStringEncodingUTF8 ? isValidUTF8(view)
                       : encoding == kASCII               ? isASCII(view)
                                                          : false;
    return valid ? __CFString::copy(view) : nullptr;
}

// Counted in UTF-16 units, as callers size their buffers from it the platform's way.
CFIndex CFStringGetLength(CFStringRef string) {
    const __CFString* s = as<__CFString>(string);
    if (s == nullptr) {
        return 0;
    }
    CFIndex units = 0;
    for (const char c : s->view()) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes add nothing, and a four-byte lead counts two for its surrogate pair.
        // The euro sign is one unit but three bytes, so a UTF-8 buffer of length + 1 can be too
        // small.
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    const __CFString* s = as<__CFString>(string);
    // Testing for a non-positive size first keeps a negative one from becoming huge in the cast.
    // Equality fails too, since five bytes of text need six with the terminator.
    if (s == nullptr || buffer == nullptr || bufferSize <= 0 ||
        static_cast<std::size_t>(bufferSize) <= s->length) {
        return false;
    }
    if (encoding != kCFStringEncodingUTF8 && !(encoding == kASCII && isASCII(s->view()))) {
        return false;
    }
    std::memcpy(buffer, s->text, s->length);
    buffer[s->length] = '\0';
    return true;
}

// Without the object call-backs the keys and values are plain pointers: neither
// retained nor looked into.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const void* keyCallBacks, const void* valueCallBacks) {
    if (count < 0 || (count > 0 && (keys == nullptr || values == nullptr))) {
        return nullptr;
    }
    auto* dictionary = new __CFDictionary;
    dictionary->objectKeys = keyCallBacks == &kCFTypeDictionaryKeyCallBacks;
    dictionary->objectValues = valueCallBacks == &kCFTypeDictionaryValueCallBacks;
    dictionary->entries.reserve(static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i) {
        if (keys[i] == nullptr) {
            continue;
        }
        // New references are taken before a replaced pair is released, so an object present in
        // both is not dropped in between.
        if (dictionary->objectKeys) {
            asObject(keys[i])->retain();
        }
        if (dictionary->objectValues && values[i] != nullptr) {
            asObject(values[i])->retain();
        }
        // A later duplicate key replaces the earlier one.
        bool replaced = false;
        // Keys a, b, a with values 1, 2, 3 end as a:3, b:2, the replaced entry keeping its place.
        for (auto& entry : dictionary->entries) {
            if (sameKey(entry.first, keys[i], dictionary->objectKeys)) {
                if (dictionary->objectKeys) {
                    asObject(entry.first)->release();
                }
                if (dictionary->objectValues && entry.second != nullptr) {
                    asObject(entry.second)->release();
                }
                entry = {keys[i], values[i]};
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            dictionary->entries.emplace_back(keys[i], values[i]);
        }
    }
    return dictionary;
}

// The result is borrowed from the dictionary, not retained for the caller. Null means either no
// such key or a stored null value.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const __CFDictionary* d = as<__CFDictionary>(dictionary);
    if (d == nullptr || key == nullptr) {
        return nullptr;
    }
    for (const auto& [k, v] : d->entries) {
        if (sameKey(k, key, d->objectKeys)) {
            return v;
        }
    }
    return nullptr;
}

CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef, CFStringRef string, CFDictionaryRef attributes) {
    __CFString* s = as<__CFString>(string);
    if (s == nullptr) {
        return nullptr;
    }
    __CFDictionary* d = nullptr;
    if (attributes != nullptr) {
        d = as<__CFDictionary>(attributes);
        // Missing attributes are accepted, but an object that is not a dictionary fails the whole
        // call, before anything is retained.
        if (d == nullptr) {
            return nullptr;
        }
        d->retain();
    }
    s->retain();
    auto* attributed = new __CFAttributedString;
    attributed->string = s;
    attributed->attributes = d;
    return attributed;
}

}  // extern "C"
