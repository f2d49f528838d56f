/// \file
/// Compact integer and fixed-point vector records: packed forms of vectors for storage and
/// vertex data. The float vectors convert from them; building one from a float vector
/// saturates, so NaN and out-of-range components never reach an undefined conversion.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"

#include <cstdint>

namespace CVB {

/// Two 32-bit integer components.
/// \ingroup math
struct Vector2int32 {
    /// The x component.
    std::int32_t x = 0;
    /// The y component.
    std::int32_t y = 0;

    Vector2int32() = default;
    /// From the components.
    Vector2int32(std::int32_t x, std::int32_t y) : x(x), y(y) {}
    /// Truncated toward zero; NaN gives 0, out of range the nearest bound.
    explicit Vector2int32(const Vector2& v);
};

/// Two 16-bit integer components.
/// \ingroup math
struct Vector2int16 {
    /// The x component.
    std::int16_t x = 0;
    /// The y component.
    std::int16_t y = 0;

    Vector2int16() = default;
    /// From the components.
    Vector2int16(std::int16_t x, std::int16_t y) : x(x), y(y) {}
    /// Truncated toward zero; NaN gives 0, out of range the nearest bound.
    explicit Vector2int16(const Vector2& v);
};

/// Each component means bits / 65535, so 65535 is 1.0.
/// \ingroup math
struct Vector2unorm16 {
    /// The x component, in steps of 1/65535.
    std::uint16_t x = 0;
    /// The y component, in steps of 1/65535.
    std::uint16_t y = 0;

    Vector2unorm16() = default;
    /// From the stored steps.
    Vector2unorm16(std::uint16_t x, std::uint16_t y) : x(x), y(y) {}
    /// Components clamped to [0, 1] and rounded to the nearest step; NaN gives 0.
    explicit Vector2unorm16(const Vector2& v);
};

/// Three 32-bit integer components.
/// \ingroup math
struct Vector3int32 {
    /// The x component.
    std::int32_t x = 0;
    /// The y component.
    std::int32_t y = 0;
    /// The z component.
    std::int32_t z = 0;

    Vector3int32() = default;
    /// From the components.
    Vector3int32(std::int32_t x, std::int32_t y, std::int32_t z) : x(x), y(y), z(z) {}
    /// Truncated toward zero; NaN gives 0, out of range the nearest bound.
    explicit Vector3int32(const Vector3& v);
};

/// Three 16-bit integer components.
/// \ingroup math
struct Vector3int16 {
    /// The x component.
    std::int16_t x = 0;
    /// The y component.
    std::int16_t y = 0;
    /// The z component.
    std::int16_t z = 0;

    Vector3int16() = default;
    /// From the components.
    Vector3int16(std::int16_t x, std::int16_t y, std::int16_t z) : x(x), y(y), z(z) {}
    /// Truncated toward zero; NaN gives 0, out of range the nearest bound.
    explicit Vector3int16(const Vector3& v);
};

/// Each component means value / 127.
/// \ingroup math
struct Vector4int8 {
    /// The x component, in steps of 1/127.
    std::int8_t x = 0;
    /// The y component, in steps of 1/127.
    std::int8_t y = 0;
    /// The z component, in steps of 1/127.
    std::int8_t z = 0;
    /// The w component, in steps of 1/127.
    std::int8_t w = 0;

    Vector4int8() = default;
    /// From the stored steps.
    Vector4int8(std::int8_t x, std::int8_t y, std::int8_t z, std::int8_t w) : x(x), y(y), z(z), w(w) {}
    /// Each component times 127, rounded and clamped to [-127, 127]; NaN gives 0.
    explicit Vector4int8(const Vector4& v);
};

}  // namespace CVB
