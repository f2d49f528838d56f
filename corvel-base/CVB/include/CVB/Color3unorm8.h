/// \class CVB::Color3unorm8
/// An RGB colour packed as three 8-bit fixed-point channels (3 bytes, r, g, b in order), the
/// form of 24-bit image pixels.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"
#include "CVB/unorm8.h"

#include <cstdint>

namespace CVB {

class Color3;

class Color3unorm8 {
public:
    /// Red.
    unorm8 r;
    /// Green.
    unorm8 g;
    /// Blue.
    unorm8 b;

    constexpr Color3unorm8() = default;
    /// From the three channels.
    constexpr Color3unorm8(unorm8 r, unorm8 g, unorm8 b) : r(r), g(g), b(b) {}
    /// Each channel through unorm8(float): clamped, NaN gives 0.
    explicit Color3unorm8(const Color3& c);
    /// Reads the three bytes that serialize writes.
    explicit Color3unorm8(BinaryInput& bi) { deserialize(bi); }

    /// Every channel 0.
    static constexpr Color3unorm8 zero() { return Color3unorm8(unorm8::zero(), unorm8::zero(), unorm8::zero()); }
    /// Every channel 1 (255).
    static constexpr Color3unorm8 one() { return Color3unorm8(unorm8::one(), unorm8::one(), unorm8::one()); }
    /// The red, green and blue bytes of 0xAARRGGBB; alpha is ignored.
    static constexpr Color3unorm8 fromARGB(std::uint32_t x) {
        return Color3unorm8(unorm8::fromBits(static_cast<std::uint8_t>((x >> 16) & 255)),
                            unorm8::fromBits(static_cast<std::uint8_t>((x >> 8) & 255)),
                            unorm8::fromBits(static_cast<std::uint8_t>(x & 255)));
    }
    /// 0xFFRRGGBB: opaque.
    constexpr std::uint32_t asUInt32() const {
        return 0xFF000000u + (static_cast<std::uint32_t>(r.bits) << 16) + (static_cast<std::uint32_t>(g.bits) << 8) +
               b.bits;
    }

    /// Component i, chosen by comparison: indexing from the first member, (&r)[i], would step
    /// past that member. No bounds check: any other i gives b.
    ///@{
    unorm8& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    const unorm8& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }
    ///@}
    /// The three channels, r first.
    ///@{
    operator unorm8*() { return &r; }
    operator const unorm8*() const { return &r; }
    ///@}

    /// Red and blue swapped.
    constexpr Color3unorm8 bgr() const { return Color3unorm8(b, g, r); }
    /// The channelwise maximum.
    constexpr Color3unorm8 max(const Color3unorm8& c) const {
        return Color3unorm8(r > c.r ? r : c.r, g > c.g ? g : c.g, b > c.b ? b : c.b);
    }
    /// The channelwise minimum.
    constexpr Color3unorm8 min(const Color3unorm8& c) const {
        return Color3unorm8(r < c.r ? r : c.r, g < c.g ? g : c.g, b < c.b ? b : c.b);
    }
    /// Exact channelwise equality.
    constexpr bool operator==(const Color3unorm8& c) const { return r == c.r && g == c.g && b == c.b; }
    /// !(*this == c).
    constexpr bool operator!=(const Color3unorm8& c) const { return !(*this == c); }

    /// The three bytes r, g, b.
    ///@{
    void serialize(BinaryOutput& bo) const;
    void deserialize(BinaryInput& bi);
    ///@}
};

}  // namespace CVB
