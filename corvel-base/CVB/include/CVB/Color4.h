/// \class CVB::Color4
/// Linear RGBA colour with 32-bit float channels r, g, b, a in this order: a Color3 plus
/// opacity (or coverage), with the same arithmetic applied to all four channels.
/// \ingroup math
#pragma once

#include "CVB/Color3.h"
#include "CVB/Color4unorm8.h"
#include "CVB/MathForward.h"
#include "CVB/Vector4.h"

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

namespace CVB {

class Color4 {
public:
    /// Red.
    float r;
    /// Green.
    float g;
    /// Blue.
    float b;
    /// Alpha.
    float a;

    constexpr Color4() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    /// From the channels.
    constexpr Color4(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
    /// c's channels with alpha a.
    constexpr Color4(const Color3& c, float a) : r(c.r), g(c.g), b(c.b), a(a) {}
    /// The first four values.
    explicit Color4(const float* v) : r(v[0]), g(v[1]), b(v[2]), a(v[3]) {}
    /// (x, y, z, w).
    constexpr explicit Color4(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    /// Each channel bits / 255.
    explicit Color4(const Color4unorm8& c)
        : r(static_cast<float>(c.r.bits) / 255.0f), g(static_cast<float>(c.g.bits) / 255.0f),
          b(static_cast<float>(c.b.bits) / 255.0f), a(static_cast<float>(c.a.bits) / 255.0f) {}
    /// The Any form: any Color3 form (alpha 1), "Color4(r, g, b, a)",
    /// "Color4 { r = ...; g = ...; b = ...; a = ... }" (missing channels 0) or
    /// "Color4::fromARGB(x)". Malformed values raise ParseError.
    explicit Color4(const Any& any);
    /// Replaces this colour with Color4(any).
    Color4& operator=(const Any& any);
    /// Reads the binary form that serialize writes.
    explicit Color4(BinaryInput& bi);

    /// The bytes of 0xAARRGGBB, each / 255.
    static Color4 fromARGB(std::uint32_t x) {
        return Color4(static_cast<float>((x >> 16) & 255) / 255.0f, static_cast<float>((x >> 8) & 255) / 255.0f,
                      static_cast<float>(x & 255) / 255.0f, static_cast<float>(x >> 24) / 255.0f);
    }

    /// (0, 0, 0, 0).
    static const Color4& zero();
    /// zero().
    static const Color4& clear();
    /// (1, 1, 1, 1).
    static const Color4& one();
    /// +infinity in every channel.
    static const Color4& inf();
    /// Every channel a quiet NaN.
    static const Color4& nan();

    /// Component i, chosen by comparison: indexing from the first member, (&r)[i], would step
    /// past that member. No bounds check: any other i gives a.
    ///@{
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    const float& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    ///@}
    /// The four channels, r first.
    ///@{
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    ///@}

    /// Channelwise arithmetic, no clamping; operator* and operator/ between colours act per channel.
    ///@{
    constexpr Color4 operator+(const Color4& c) const { return Color4(r + c.r, g + c.g, b + c.b, a + c.a); }
    constexpr Color4 operator-(const Color4& c) const { return Color4(r - c.r, g - c.g, b - c.b, a - c.a); }
    constexpr Color4 operator-() const { return Color4(-r, -g, -b, -a); }
    constexpr Color4 operator*(const Color4& c) const { return Color4(r * c.r, g * c.g, b * c.b, a * c.a); }
    constexpr Color4 operator/(const Color4& c) const { return Color4(r / c.r, g / c.g, b / c.b, a / c.a); }
    constexpr Color4 operator*(float s) const { return Color4(r * s, g * s, b * s, a * s); }
    ///@}
    /// 1/s times every channel; s = 0 gives inf().
    Color4 operator/(float s) const {
        if (s == 0.0f) {
            return inf();
        }
        const float inv = 1.0f / s;
        return *this * inv;
    }
    /// The binary operators' results stored in this colour.
    ///@{
    Color4& operator+=(const Color4& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    Color4& operator-=(const Color4& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    Color4& operator*=(const Color4& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    Color4& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    ///@}
    /// Dividing by 0 sets every channel to +infinity.
    Color4& operator/=(float s) {
        if (s == 0.0f) {
            r = g = b = a = std::numeric_limits<float>::infinity();
            return *this;
        }
        return *this *= 1.0f / s;
    }

    /// Exact channelwise equality.
    constexpr bool operator==(const Color4& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    /// !(*this == c).
    constexpr bool operator!=(const Color4& c) const { return !(*this == c); }
    /// The squared distance over all four channels passes the 32-bit tolerance against 0.
    bool fuzzyEq(const Color4& c) const { return CVB::fuzzyEq((*this - c).squaredLength(), 0.0f); }
    /// The squared distance is beyond the 64-bit tolerance; not !fuzzyEq.
    bool fuzzyNe(const Color4& c) const { return fuzzyNe64((*this - c).squaredLength(), 0.0); }
    /// Every channel exactly 0.
    constexpr bool isZero() const { return r == 0.0f && g == 0.0f && b == 0.0f && a == 0.0f; }
    /// Every channel exactly 1.
    constexpr bool isOne() const { return r == 1.0f && g == 1.0f && b == 1.0f && a == 1.0f; }
    /// r, g and b are 0, whatever the alpha.
    constexpr bool isBlack() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
    /// Every channel is finite.
    bool isFinite() const { return std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a); }
    /// r + 37 g + 101 b + 241 a over the bit patterns, wrapping around.
    std::uint32_t hashCode() const;

    /// The sum of the squared channels.
    constexpr float squaredLength() const { return r * r + g * g + b * b + a * a; }
    /// Channelwise largest / smallest (fmax and fmin: a NaN loses to a number).
    ///@{
    Color4 max(const Color4& c) const {
        return Color4(std::fmax(r, c.r), std::fmax(g, c.g), std::fmax(b, c.b), std::fmax(a, c.a));
    }
    Color4 min(const Color4& c) const {
        return Color4(std::fmin(r, c.r), std::fmin(g, c.g), std::fmin(b, c.b), std::fmin(a, c.a));
    }
    ///@}
    /// r + g + b + a.
    constexpr float sum() const { return r + g + b + a; }
    /// this + (c - this) t.
    constexpr Color4 lerp(const Color4& c, float t) const { return *this + (c - *this) * t; }
    /// (r, g, b).
    constexpr Color3 rgb() const { return Color3(r, g, b); }
    /// (b, g, r).
    constexpr Color3 bgr() const { return Color3(b, g, r); }

    /// "(r, g, b, a)" with %g.
    std::string toString() const;
    /// An ARRAY named "Color4" holding r, g, b, a.
    Any toAny() const;

    /// The bit patterns of r, g, b, a as four 32-bit integers in the stream's byte order.
    ///@{
    void serialize(BinaryOutput& bo) const;
    void deserialize(BinaryInput& bi);
    ///@}
};

/// c * s.
constexpr Color4 operator*(float s, const Color4& c) {
    return c * s;
}
/// (r1 r2, g1 g2, b1 b2, a2): the colour filters the RGB channels and keeps c's alpha.
constexpr Color4 operator*(const Color3& c3, const Color4& c) {
    return Color4(c3.r * c.r, c3.g * c.g, c3.b * c.b, c.a);
}

/// Writes toString().
std::ostream& operator<<(std::ostream& os, const Color4& c);

}  // namespace CVB
