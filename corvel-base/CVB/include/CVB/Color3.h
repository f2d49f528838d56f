/// \class CVB::Color3
/// Linear RGB colour with 32-bit float channels: exactly r, g, b in this order, so an array of
/// them is a packed float array. Carries the arithmetic of a small vector, the named colours,
/// the sRGB, HSV and packed ARGB conversions, a few palettes for visualisation and the Any form
/// that data files use, which also accepts the physical-quantity names ("Power3", "Radiance3",
/// ...) that share its layout.
/// \ingroup math
#pragma once

#include "CVB/Color1.h"
#include "CVB/Color3unorm8.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"
#include "CVB/scalarMath.h"

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

namespace CVB {

class Color3 {
public:
    /// Red.
    float r;
    /// Green.
    float g;
    /// Blue.
    float b;

    constexpr Color3() : r(0.0f), g(0.0f), b(0.0f) {}
    /// Every channel v.
    constexpr explicit Color3(float v) : r(v), g(v), b(v) {}
    /// From the channels.
    constexpr Color3(float r, float g, float b) : r(r), g(g), b(b) {}
    /// The first three values.
    explicit Color3(const float* v) : r(v[0]), g(v[1]), b(v[2]) {}
    /// (x, y, z).
    constexpr explicit Color3(const Vector3& v) : r(v.x), g(v.y), b(v.z) {}
    /// Each channel bits / 255.
    explicit Color3(const Color3unorm8& c)
        : r(static_cast<float>(c.r.bits) / 255.0f), g(static_cast<float>(c.g.bits) / 255.0f),
          b(static_cast<float>(c.b.bits) / 255.0f) {}
    /// The Any form: "Color3(r, g, b)", "Color3(v)", "Color3::one()", "Color3::zero()",
    /// "Color3::fromARGB(x)", "Color3::fromASRGB(x)" or "Color3 { r = ...; g = ...; b = ... }",
    /// under any of the names Color3, Power3, Radiance3, Irradiance3, Energy3, Radiosity3,
    /// Biradiance3. Malformed values raise ParseError.
    explicit Color3(const Any& any);
    /// Replaces this colour with Color3(any).
    Color3& operator=(const Any& any);
    /// Reads the binary form that serialize writes.
    explicit Color3(BinaryInput& bi);

    /// The red, green and blue bytes of 0xAARRGGBB, each / 255.
    static Color3 fromARGB(std::uint32_t x) { return Color3(Color3unorm8::fromARGB(x)); }
    /// The same bytes / 255, each raised to the power 2.2 (an approximate sRGB decoding).
    static Color3 fromASRGB(std::uint32_t x);

    /// (0, 0, 0).
    static const Color3& zero();
    /// zero().
    static const Color3& black();
    /// (1, 1, 1).
    static const Color3& one();
    /// one().
    static const Color3& white();
    /// (1, 0, 0).
    static const Color3& red();
    /// (0, 1, 0).
    static const Color3& green();
    /// (0, 0, 1).
    static const Color3& blue();
    /// (1, 1, 0).
    static const Color3& yellow();
    /// (0.7, 0, 1).
    static const Color3& purple();
    /// (0, 0.7, 1).
    static const Color3& cyan();
    /// (0.5, 0.5, 0).
    static const Color3& brown();
    /// (1, 0.5, 0).
    static const Color3& orange();
    /// (0.7, 0.7, 0.7).
    static const Color3& gray();

    /// HSV (each 0 ... 1, in a Vector3 (h, s, v)) to RGB. A negative hue gives black; a hue above
    /// 1 wraps around (1 itself is red, like 0); a NaN or infinite hue gives black.
    static Color3 fromHSV(const Vector3& hsv);
    /// RGB to HSV as (h, s, v).
    static Vector3 toHSV(const Color3& c);
    /// fromHSV(h, 1, 1).
    static Color3 rainbowColorMap(float hue);
    /// Blue through cyan, yellow to red as v goes from 0 to 1 (NaN gives black).
    static Color3 jetColorMap(float v);
    /// Entry i of the 16-colour terminal palette; any i, negative ones too, wraps modulo 16.
    static const Color3& ansiMap(int i);
    /// A soft colour derived from the CRC-32 of i: the same i always gives the same colour.
    static Color3 pastelMap(std::uint32_t i);
    /// One of blue, red, green, orange, yellow, cyan, purple, brown, chosen with iRandom.
    static const Color3& wheelRandom();
    /// A random unit-length colour from rand().
    static Color3 random();

    /// Component i, chosen by comparison: indexing from the first member, (&r)[i], would step
    /// past that member. No bounds check: any other i gives b.
    ///@{
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    const float& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }
    ///@}
    /// The three channels, r first.
    ///@{
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    ///@}

    /// Channelwise arithmetic, no clamping; operator* and operator/ between colours act per channel.
    ///@{
    constexpr Color3 operator+(const Color3& c) const { return Color3(r + c.r, g + c.g, b + c.b); }
    constexpr Color3 operator-(const Color3& c) const { return Color3(r - c.r, g - c.g, b - c.b); }
    constexpr Color3 operator-() const { return Color3(-r, -g, -b); }
    constexpr Color3 operator*(const Color3& c) const { return Color3(r * c.r, g * c.g, b * c.b); }
    constexpr Color3 operator/(const Color3& c) const { return Color3(r / c.r, g / c.g, b / c.b); }
    constexpr Color3 operator*(float s) const { return Color3(r * s, g * s, b * s); }
    constexpr Color3 operator*(Color1 s) const { return *this * s.value; }
    ///@}
    /// Multiplies by 1/s, so dividing by 0 gives infinities (and NaN for zero channels).
    constexpr Color3 operator/(float s) const { return *this * (1.0f / s); }
    /// The binary operators' results stored in this colour.
    ///@{
    Color3& operator+=(const Color3& c) { r += c.r; g += c.g; b += c.b; return *this; }
    Color3& operator-=(const Color3& c) { r -= c.r; g -= c.g; b -= c.b; return *this; }
    Color3& operator*=(const Color3& c) { r *= c.r; g *= c.g; b *= c.b; return *this; }
    Color3& operator*=(float s) { r *= s; g *= s; b *= s; return *this; }
    ///@}
    /// Dividing by 0 sets every channel to +infinity.
    Color3& operator/=(float s) {
        if (s == 0.0f) {
            r = g = b = std::numeric_limits<float>::infinity();
            return *this;
        }
        return *this *= 1.0f / s;
    }

    /// Exact: a NaN channel makes == false.
    constexpr bool operator==(const Color3& c) const { return r == c.r && g == c.g && b == c.b; }
    /// !(*this == c).
    constexpr bool operator!=(const Color3& c) const { return !(*this == c); }
    /// The squared distance passes the 32-bit tolerance against 0.
    bool fuzzyEq(const Color3& c) const { return CVB::fuzzyEq((*this - c).squaredLength(), 0.0f); }
    /// The squared distance is beyond the 64-bit tolerance; not !fuzzyEq.
    bool fuzzyNe(const Color3& c) const { return fuzzyNe64((*this - c).squaredLength(), 0.0); }
    /// Every channel exactly 0.
    constexpr bool isZero() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
    /// Every channel exactly 1.
    constexpr bool isOne() const { return r == 1.0f && g == 1.0f && b == 1.0f; }
    /// Some channel is not exactly 0.
    constexpr bool nonZero() const { return r != 0.0f || g != 0.0f || b != 0.0f; }
    /// Every channel is finite.
    bool isFinite() const { return std::isfinite(r) && std::isfinite(g) && std::isfinite(b); }
    /// r + 37 g + 101 b over the bit patterns, wrapping around.
    std::uint32_t hashCode() const;

    /// The channels as a vector's dot product.
    constexpr float dot(const Color3& c) const { return r * c.r + g * c.g + b * c.b; }
    /// The channels as a vector's cross product.
    constexpr Color3 cross(const Color3& c) const { return Color3(g * c.b - b * c.g, b * c.r - r * c.b, r * c.g - g * c.r); }
    /// cross(c) scaled to unit length (left alone when it already has squared length 1).
    Color3 unitCross(const Color3& c) const { return cross(c).direction(); }
    /// dot(*this).
    constexpr float squaredLength() const { return dot(*this); }
    /// The Euclidean length of the channels.
    float length() const { return std::sqrt(squaredLength()); }
    /// Divided by its length, unchanged when the squared length is exactly 1; zero gives NaN.
    Color3 direction() const {
        const float s = squaredLength();
        return s == 1.0f ? *this : *this * (1.0f / std::sqrt(s));
    }
    /// Scales to unit length and returns the old length when it exceeds tolerance; otherwise
    /// returns 0 and leaves the colour alone.
    float unitize(float tolerance = 1e-06f) {
        const float len = length();
        if (len > tolerance) {
            *this *= 1.0f / len;
            return len;
        }
        return 0.0f;
    }
    /// Each channel raised to the power (per channel for a Color3).
    ///@{
    Color3 pow(const Color3& e) const { return Color3(std::pow(r, e.r), std::pow(g, e.g), std::pow(b, e.b)); }
    Color3 pow(float e) const { return Color3(std::pow(r, e), std::pow(g, e), std::pow(b, e)); }
    ///@}
    /// Channelwise largest / smallest (fmax and fmin: a NaN loses to a number).
    ///@{
    Color3 max(const Color3& c) const { return Color3(std::fmax(r, c.r), std::fmax(g, c.g), std::fmax(b, c.b)); }
    Color3 min(const Color3& c) const { return Color3(std::fmin(r, c.r), std::fmin(g, c.g), std::fmin(b, c.b)); }
    ///@}
    /// The largest channel.
    float max() const { return std::fmax(r, std::fmax(g, b)); }
    /// The smallest channel.
    float min() const { return std::fmin(r, std::fmin(g, b)); }
    /// r + g + b.
    constexpr float sum() const { return r + g + b; }
    /// sum() / 3.
    constexpr float average() const { return sum() / 3.0f; }
    /// this + (c - this) t.
    constexpr Color3 lerp(const Color3& c, float t) const { return *this + (c - *this) * t; }
    /// This colour.
    constexpr Color3 rgb() const { return *this; }
    /// Red and blue swapped.
    constexpr Color3 bgr() const { return Color3(b, g, r); }

    /// Linear to sRGB encoding. One branch serves the whole colour: the linear segment only
    /// when every channel is at most 0.00304.
    Color3 RGBTosRGB() const {
        if (r <= 0.00304f && g <= 0.00304f && b <= 0.00304f) {
            return *this * 12.92f;
        }
        const float e = 0.41666666f;
        return Color3(1.055f * std::pow(r, e) - 0.055f, 1.055f * std::pow(g, e) - 0.055f,
                      1.055f * std::pow(b, e) - 0.055f);
    }
    /// sRGB to linear; the linear segment only when every channel is at most 0.03928.
    Color3 sRGBToRGB() const {
        if (r <= 0.03928f && g <= 0.03928f && b <= 0.03928f) {
            return *this * 0.07739938f;
        }
        const float k = 0.94786733f;
        return Color3(std::pow((r + 0.055f) * k, 2.4f), std::pow((g + 0.055f) * k, 2.4f),
                      std::pow((b + 0.055f) * k, 2.4f));
    }

    /// "(r, g, b)" with %g.
    std::string toString() const;
    /// An ARRAY named "Color3" holding r, g, b.
    Any toAny() const;

    /// The bit patterns of r, g, b as three 32-bit integers in the stream's byte order.
    ///@{
    void serialize(BinaryOutput& bo) const;
    void deserialize(BinaryInput& bi);
    ///@}
};

/// c * s.
constexpr Color3 operator*(float s, const Color3& c) {
    return c * s;
}
/// c * s.value.
constexpr Color3 operator*(Color1 s, const Color3& c) {
    return c * s.value;
}

/// Writes toString().
std::ostream& operator<<(std::ostream& os, const Color3& c);

}  // namespace CVB
