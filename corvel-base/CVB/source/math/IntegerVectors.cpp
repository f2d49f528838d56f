/*
 * Converts float vectors to compact integer ones, component by component. Plain integer targets go
 * through saturatingCast, while the normalized targets use the two local helpers, which clamp,
 * round to nearest and turn NaN into 0.
 */
#include "CVB/IntegerVectors.h"

#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <cmath>

namespace CVB {

namespace {

// Maps 0 ... 1 onto 0 ... 65535; 0.5 gives 32767.5, which lround takes to 32768.
std::uint16_t toUnorm16(float c) {
    if (!(c > 0.0f)) {
        return 0;  // also NaN
    }
    return c >= 1.0f ? 65535 : static_cast<std::uint16_t>(std::lround(static_cast<double>(c) * 65535.0));
}

// Maps -1 ... 1 onto -127 ... 127, so -128 is never produced; 0.5 gives 63.5, rounded to 64.
std::int8_t toSnorm8(float c) {
    if (std::isnan(c)) {
        return 0;
    }
    const double scaled = std::round(static_cast<double>(c) * 127.0);
    return static_cast<std::int8_t>(scaled <= -127.0 ? -127.0 : (scaled >= 127.0 ? 127.0 : scaled));
}

}  // namespace

Vector2int32::Vector2int32(const Vector2& v) : x(saturatingCast<std::int32_t>(v.x)), y(saturatingCast<std::int32_t>(v.y)) {}

Vector2int16::Vector2int16(const Vector2& v) : x(saturatingCast<std::int16_t>(v.x)), y(saturatingCast<std::int16_t>(v.y)) {}

Vector2unorm16::Vector2unorm16(const Vector2& v) : x(toUnorm16(v.x)), y(toUnorm16(v.y)) {}

Vector3int32::Vector3int32(const Vector3& v)
    : x(saturatingCast<std::int32_t>(v.x)), y(saturatingCast<std::int32_t>(v.y)), z(saturatingCast<std::int32_t>(v.z)) {}

Vector3int16::Vector3int16(const Vector3& v)
    : x(saturatingCast<std::int16_t>(v.x)), y(saturatingCast<std::int16_t>(v.y)), z(saturatingCast<std::int16_t>(v.z)) {}

Vector4int8::Vector4int8(const Vector4& v) : x(toSnorm8(v.x)), y(toSnorm8(v.y)), z(toSnorm8(v.z)), w(toSnorm8(v.w)) {}

}  // namespace CVB
