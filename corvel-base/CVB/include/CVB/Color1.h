/// \class CVB::Color1
/// A single colour channel, the scalar factor of products with Color3 (a grey level, an
/// opacity, a scalar radiance).
/// \ingroup math
#pragma once

namespace CVB {

class Color1 {
public:
    /// The intensity.
    float value = 0.0f;

    constexpr Color1() = default;
    /// The intensity v.
    constexpr explicit Color1(float v) : value(v) {}

    /// Channelwise arithmetic, no clamping.
    ///@{
    constexpr Color1 operator+(Color1 c) const { return Color1(value + c.value); }
    constexpr Color1 operator-(Color1 c) const { return Color1(value - c.value); }
    constexpr Color1 operator*(Color1 c) const { return Color1(value * c.value); }
    constexpr Color1 operator*(float s) const { return Color1(value * s); }
    ///@}
    /// Exact comparison of the intensities.
    constexpr bool operator==(Color1 c) const { return value == c.value; }
    /// Exact comparison of the intensities.
    constexpr bool operator!=(Color1 c) const { return value != c.value; }
};

}  // namespace CVB
