/// \class CVB::Color4unorm8
/// An RGBA colour packed as four 8-bit fixed-point channels (4 bytes, r, g, b, a in order), the
/// form of 32-bit image pixels.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"
#include "CVB/unorm8.h"

namespace CVB {

class Color4;

class Color4unorm8 {
public:
    /// Red.
    unorm8 r;
    /// Green.
    unorm8 g;
    /// Blue.
    unorm8 b;
    /// Alpha.
    unorm8 a;

    constexpr Color4unorm8() = default;
    /// From the four channels.
    constexpr Color4unorm8(unorm8 r, unorm8 g, unorm8 b, unorm8 a) : r(r), g(g), b(b), a(a) {}
    /// Each channel through unorm8(float): clamped, NaN gives 0.
    explicit Color4unorm8(const Color4& c);
    /// Reads the four bytes that serialize writes.
    explicit Color4unorm8(BinaryInput& bi) { deserialize(bi); }

    /// Every channel 0.
    static constexpr Color4unorm8 zero() { return Color4unorm8(unorm8::zero(), unorm8::zero(), unorm8::zero(), unorm8::zero()); }
    /// Every channel 1 (255).
    static constexpr Color4unorm8 one() { return Color4unorm8(unorm8::one(), unorm8::one(), unorm8::one(), unorm8::one()); }

    /// Component i, chosen by comparison: indexing from the first member, (&r)[i], would step
    /// past that member. No bounds check: any other i gives a.
    ///@{
    unorm8& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    const unorm8& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    ///@}
    /// The four channels, r first.
    ///@{
    operator unorm8*() { return &r; }
    operator const unorm8*() const { return &r; }
    ///@}

    /// Exact channelwise equality.
    constexpr bool operator==(const Color4unorm8& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    /// !(*this == c).
    constexpr bool operator!=(const Color4unorm8& c) const { return !(*this == c); }

    /// The four bytes r, g, b, a.
    ///@{
    void serialize(BinaryOutput& bo) const;
    void deserialize(BinaryInput& bi);
    ///@}
};

}  // namespace CVB
