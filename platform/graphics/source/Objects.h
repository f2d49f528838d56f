// The object layouts behind the opaque references, shared by the three sources. Every
// object starts with Object so that CFRetain and CFRelease work on any of them.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cairo.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace corvel::graphics {

enum class TypeID : std::uint8_t {
    String,
    Dictionary,
    AttributedString,
    ColorSpace,
    DataProvider,
    Image,
    Color,
    Context,
    Font,
    Line,
};

// Constant-initialisable, so that the named constants (attribute keys, colours) exist
// before any static constructor of a caller can reach them. Immortal objects ignore
// retain and release.
struct Object {
    using Destroy = void (*)(Object*);

    constexpr Object(TypeID type, Destroy destroy, bool immortal = false)
        : refs(1), type(type), immortal(immortal), destroy(destroy) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() {
        if (!immortal) {
            refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() {
        if (!immortal && refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy(this);
        }
    }

    std::atomic<long> refs;
    TypeID type;
    bool immortal;
    Destroy destroy;
};

template <class T>
void destroyAs(Object* object) {
    delete static_cast<T*>(object);
}

inline Object* asObject(const void* ref) {
    return static_cast<Object*>(const_cast<void*>(ref));
}

// The object behind ref when it is of type T, else null.
template <class T>
T* as(const void* ref) {
    Object* object = asObject(ref);
    return object != nullptr && object->type == T::kType ? static_cast<T*>(object) : nullptr;
}

}  // namespace corvel::graphics

struct __CFString : corvel::graphics::Object {
    static constexpr corvel::graphics::TypeID kType = corvel::graphics::TypeID::String;

    // A constant over a literal that lives as long as the program.
    constexpr explicit __CFString(std::string_view literal)
        : Object(kType, nullptr, true), text(literal.data()), length(literal.size()) {}

    // A new string owning a copy of text.
    static __CFString* copy(std::string_view text);

    std::string_view view() const { return {text, length}; }

    const char* text;
    std::size_t length;
};

struct __CFDictionary : corvel::graphics::Object {
    static constexpr corvel::graphics::TypeID kType = corvel::graphics::TypeID::Dictionary;

    __CFDictionary() : Object(kType, corvel::graphics::destroyAs<__CFDictionary>) {}
    ~__CFDictionary();

    std::vector<std::pair<const void*, const void*>> entries;
    bool objectKeys = false;
    bool objectValues = false;
};

struct __CFAttributedString : corvel::graphics::Object {
    static constexpr corvel::graphics::TypeID kType = corvel::graphics::TypeID::AttributedString;

    __CFAttributedString() : Object(kType, corvel::graphics::destroyAs<__CFAttributedString>) {}
    ~__CFAttributedString();

    __CFString* string = nullptr;
    __CFDictionary* attributes = nullptr;
};

struct CGColor : corvel::graphics::Object {
    static constexpr corvel::graphics::TypeID kType = corvel::graphics::TypeID::Color;

    constexpr CGColor(double red, double green, double blue, double alpha, bool immortal)
        : Object(kType, corvel::graphics::destroyAs<CGColor>, immortal), rgba{red, green, blue, alpha} {}

    double rgba[4];
};

struct CGContext : corvel::graphics::Object {
    static constexpr corvel::graphics::TypeID kType = corvel::graphics::TypeID::Context;

    // What SaveGState/RestoreGState keep beyond cairo's own state (the matrix).
    struct State {
        double fill[4] = {0, 0, 0, 1};
        CGInterpolationQuality quality = kCGInterpolationDefault;
        CGPoint textPosition{0, 0};
    };

    CGContext() : Object(kType, corvel::graphics::destroyAs<CGContext>) {}
    ~CGContext();

    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    unsigned char* ownedPixels = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    State state;
    std::vector<State> saved;
};
