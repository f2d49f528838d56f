/// \class CVB::unorm8
/// One 8-bit fixed-point channel: the byte `bits` stands for bits / 255, so 0 ... 1 in 256 steps.
/// Arithmetic works on the bits and wraps around modulo 256 (no saturation), as packed pixel
/// code expects; only the conversions from floating point clamp.
/// \ingroup math
#pragma once

#include "CVB/scalarMath.h"

#include <cmath>
#include <cstdint>

namespace CVB {

class unorm8 {
public:
    /// The stored byte; the value is bits / 255.
    std::uint8_t bits = 0;

    constexpr unorm8() = default;
    /// f clamped to 0 ... 1 (NaN gives 0), scaled to 255 and rounded half up.
    explicit unorm8(float f) {
        const float c = std::isnan(f) ? 0.0f : (f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f));
        bits = static_cast<std::uint8_t>(c * 255.0f + 0.5f);
    }
    /// d scaled to 255 and rounded half up, then saturated to 0 ... 255 (NaN gives 0).
    explicit unorm8(double d) {
        const std::int64_t v = saturatingCast<std::int64_t>(d * 255.0 + 0.5);
        bits = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    /// The value with these bits.
    static constexpr unorm8 fromBits(std::uint8_t b) {
        unorm8 u;
        u.bits = b;
        return u;
    }
    /// fromBits(b).
    static constexpr unorm8 reinterpretFrom(std::uint8_t b) { return fromBits(b); }
    /// 0.
    static constexpr unorm8 zero() { return fromBits(0); }
    /// 1 (bits 255).
    static constexpr unorm8 one() { return fromBits(255); }

    /// bits / 255.
    ///@{
    operator float() const { return static_cast<float>(bits) * 0.003921569f; }
    operator double() const { return static_cast<double>(bits) * 0.00392156862745098; }
    ///@}

    /// Comparisons of the bits.
    ///@{
    constexpr bool operator==(unorm8 o) const { return bits == o.bits; }
    constexpr bool operator!=(unorm8 o) const { return bits != o.bits; }
    constexpr bool operator<(unorm8 o) const { return bits < o.bits; }
    constexpr bool operator>(unorm8 o) const { return bits > o.bits; }
    constexpr bool operator<=(unorm8 o) const { return bits <= o.bits; }
    constexpr bool operator>=(unorm8 o) const { return bits >= o.bits; }
    ///@}

    /// Arithmetic on the bits, wrapping modulo 256.
    ///@{
    constexpr unorm8 operator+(unorm8 o) const { return fromBits(static_cast<std::uint8_t>(bits + o.bits)); }
    constexpr unorm8 operator-(unorm8 o) const { return fromBits(static_cast<std::uint8_t>(bits - o.bits)); }
    constexpr unorm8 operator+(int i) const { return fromBits(static_cast<std::uint8_t>(bits + i)); }
    constexpr unorm8 operator-(int i) const { return fromBits(static_cast<std::uint8_t>(bits - i)); }
    ///@}
    /// The product is taken in 64 bits so that no int overflows before the wrap.
    constexpr unorm8 operator*(int i) const {
        return fromBits(static_cast<std::uint8_t>(static_cast<std::int64_t>(bits) * i));
    }
    /// Integer division of the bits; dividing by 0 gives 255 (or 0 for 0 bits), the byte's
    /// nearest stand-in for infinity, instead of a trap.
    constexpr unorm8 operator/(int i) const {
        if (i == 0) {
            return fromBits(bits == 0 ? 0 : 255);
        }
        return fromBits(static_cast<std::uint8_t>(static_cast<std::int64_t>(bits) / i));
    }
    /// Shifts by 8 or more (or by a negative count) leave nothing of the byte.
    constexpr unorm8 operator<<(int s) const {
        return fromBits(s < 0 || s > 7 ? 0 : static_cast<std::uint8_t>(bits << s));
    }
    /// The bits shifted right; shifts by 8 or more (or by a negative count) give 0.
    constexpr unorm8 operator>>(int s) const { return fromBits(s < 0 || s > 7 ? 0 : static_cast<std::uint8_t>(bits >> s)); }

    /// The binary operators' results stored in this value.
    ///@{
    unorm8& operator+=(unorm8 o) { return *this = *this + o; }
    unorm8& operator-=(unorm8 o) { return *this = *this - o; }
    unorm8& operator+=(int i) { return *this = *this + i; }
    unorm8& operator-=(int i) { return *this = *this - i; }
    unorm8& operator*=(int i) { return *this = *this * i; }
    unorm8& operator/=(int i) { return *this = *this / i; }
    unorm8& operator<<=(int s) { return *this = *this << s; }
    unorm8& operator>>=(int s) { return *this = *this >> s; }
    ///@}
};

}  // namespace CVB
