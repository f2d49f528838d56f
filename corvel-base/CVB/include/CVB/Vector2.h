/// \class CVB::Vector2
/// Two-component float vector: points and directions in the plane, texture coordinates,
/// extents. Exactly two floats (x, y) with nothing else in the object, so an array of them is a
/// packed array of floats. Tolerant comparisons use the scalar tests of scalarMath.h.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Swizzles.h"
#include "CVB/scalarMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace CVB {

class Vector2 : public Swizzles2<Vector2> {
public:
    /// The x component.
    float x;
    /// The y component.
    float y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    /// From the components.
    constexpr Vector2(float x, float y) : x(x), y(y) {}
    /// The first two values; doubles are narrowed to float.
    ///@{
    explicit Vector2(const float* v) : x(v[0]), y(v[1]) {}
    explicit Vector2(const double* v) : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])) {}
    ///@}
    /// Each integer component converted to float.
    ///@{
    explicit Vector2(const Vector2int32& v);
    explicit Vector2(const Vector2int16& v);
    ///@}
    /// Each component bits / 65535.
    explicit Vector2(const Vector2unorm16& v);
    /// Reads the binary form that serialize writes.
    explicit Vector2(BinaryInput& b);
    /// Reads "(x, y)" as written by serialize(TextOutput&).
    explicit Vector2(TextInput& t);
    /// An array or table named "Vector2" or "Point2" with exactly two entries (x, y or keys
    /// "x", "y"); otherwise the Any checks' ParseError, and nothing is assigned.
    explicit Vector2(const Any& any);
    /// Replaces this vector with Vector2(any).
    Vector2& operator=(const Any& any) { return *this = Vector2(any); }

    /// Component i, chosen by comparison: indexing from the first member, (&x)[i], would step
    /// past that member. No bounds check: any other i gives y.
    ///@{
    float& operator[](int i) { return i == 0 ? x : y; }
    const float& operator[](int i) const { return i == 0 ? x : y; }
    ///@}
    /// The two components, x first.
    ///@{
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    ///@}

    /// Componentwise arithmetic; operator* and operator/ between vectors act per component.
    ///@{
    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(const Vector2& v) const { return Vector2(x * v.x, y * v.y); }
    Vector2 operator/(const Vector2& v) const { return Vector2(x / v.x, y / v.y); }
    Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    ///@}
    /// Multiplies by the reciprocal 1/s.
    Vector2 operator/(float s) const {
        const float inv = 1.0f / s;
        return Vector2(x * inv, y * inv);
    }
    /// The binary operators' results stored in this vector.
    ///@{
    Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    Vector2& operator*=(const Vector2& v) { x *= v.x; y *= v.y; return *this; }
    Vector2& operator/=(const Vector2& v) { x /= v.x; y /= v.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    ///@}
    /// Divides each component by s.
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    /// Exact: a NaN component makes == false.
    bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    /// !(*this == v).
    bool operator!=(const Vector2& v) const { return !(*this == v); }
    /// The squared distance passes the 32-bit tolerance against 0.
    bool fuzzyEq(const Vector2& v) const { return CVB::fuzzyEq((*this - v).squaredLength(), 0.0f); }
    /// The squared distance is non-zero and beyond the 64-bit tolerance; not !fuzzyEq.
    bool fuzzyNe(const Vector2& v) const { return fuzzyNe64((*this - v).squaredLength(), 0.0); }
    /// The sum of the absolute components passes the 32-bit tolerance against 0.
    bool isZero() const { return CVB::fuzzyEq(std::fabs(x) + std::fabs(y), 0.0f); }
    /// The squared length passes the 32-bit tolerance against 1.
    bool isUnit() const { return CVB::fuzzyEq(squaredLength(), 1.0f); }
    /// Every component is finite.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
    /// Some component is NaN.
    bool isNaN() const { return std::isnan(x) || std::isnan(y); }
    /// Y * 37 + X over the bit patterns: +0 and -0 hash differently.
    std::uint32_t hashCode() const { return bits(y) * 37u + bits(x); }

    /// The dot product.
    float dot(const Vector2& v) const { return x * v.x + y * v.y; }
    /// x^2 + y^2.
    ///@{
    float squaredLength() const { return x * x + y * y; }
    float squaredMagnitude() const { return squaredLength(); }
    ///@}
    /// The Euclidean length.
    ///@{
    float length() const { return std::sqrt(squaredLength()); }
    float magnitude() const { return length(); }
    ///@}
    /// x + y.
    float sum() const { return x + y; }
    /// Componentwise smallest / largest (fmin and fmax: a NaN loses to a number).
    ///@{
    Vector2 min(const Vector2& v) const { return Vector2(std::fmin(x, v.x), std::fmin(y, v.y)); }
    Vector2 max(const Vector2& v) const { return Vector2(std::fmax(x, v.x), std::fmax(y, v.y)); }
    ///@}
    /// this + (v - this) t.
    Vector2 lerp(const Vector2& v, float t) const { return *this + (v - *this) * t; }
    /// c <= low gives low, else c >= high gives high.
    ///@{
    Vector2 clamp(const Vector2& low, const Vector2& high) const {
        return Vector2(clampOne(x, low.x, high.x), clampOne(y, low.y, high.y));
    }
    Vector2 clamp(float low, float high) const { return Vector2(clampOne(x, low, high), clampOne(y, low, high)); }
    ///@}
    /// Per component the value of larger magnitude, with its sign; ties take v's.
    Vector2 maxAbs(const Vector2& v) const {
        return Vector2(std::fabs(x) > std::fabs(v.x) ? x : v.x, std::fabs(y) > std::fabs(v.y) ? y : v.y);
    }
    /// Per component the value of smaller magnitude; ties take v's.
    Vector2 minAbs(const Vector2& v) const {
        return Vector2(std::fabs(x) < std::fabs(v.x) ? x : v.x, std::fabs(y) < std::fabs(v.y) ? y : v.y);
    }
    /// Each component raised to p.
    Vector2 pow(float p) const { return Vector2(std::pow(x, p), std::pow(y, p)); }
    /// The componentwise absolute values.
    Vector2 abs() const { return Vector2(std::fabs(x), std::fabs(y)); }
    /// Each component floored.
    Vector2 floor() const { return Vector2(std::floor(x), std::floor(y)); }
    /// Each component rounded up.
    Vector2 ceil() const { return Vector2(std::ceil(x), std::ceil(y)); }

    /// Unchanged when the squared length is exactly 1, else scaled by 1/length (NaN for zero).
    Vector2 direction() const {
        const float s = squaredLength();
        return s == 1.0f ? *this : *this * (1.0f / std::sqrt(s));
    }
    /// direction().
    Vector2 fastDirection() const { return direction(); }
    /// Zero below length 1e-7; unchanged for lengths within 0.00001 of 1.
    Vector2 directionOrZero() const {
        const float len = length();
        if (len < 1e-7f) {
            return Vector2();
        }
        if (len > 0.99999f && len < 1.00001f) {
            return *this;
        }
        return *this / len;
    }
    /// (cos a, sin a), a in radians.
    static Vector2 normalFromAngle(float a) { return Vector2(std::cos(a), std::sin(a)); }
    /// Signed angle in radians from this to v, in (-pi, pi].
    float angle(const Vector2& v) const { return std::atan2(x * v.y - y * v.x, x * v.x + y * v.y); }

    /// A uniformly distributed unit vector.
    static Vector2 random(Random& r);

    /// (0, 0).
    static const Vector2& zero();
    /// (1, 1).
    static const Vector2& one();
    /// (1, 0).
    static const Vector2& unitX();
    /// (0, 1).
    static const Vector2& unitY();
    /// (+inf, +inf).
    static const Vector2& inf();
    /// Both components a quiet NaN.
    static const Vector2& nan();
    /// The lowest finite float in both components.
    static const Vector2& minFinite();
    /// The largest finite float in both components.
    static const Vector2& maxFinite();

    /// "(x, y)" with %g.
    std::string toString() const;
    /// The symbols "(" x "," y ")".
    ///@{
    void serialize(TextOutput& t) const;
    void deserialize(TextInput& t);
    ///@}
    /// x then y, each the 32 bits of the float in the stream's byte order.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Vector2(x, y).
    Any toAny() const;

private:
    static std::uint32_t bits(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    static float clampOne(float c, float low, float high) { return c <= low ? low : (c >= high ? high : c); }
};

/// v * s.
inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

/// v.serialize(b).
void serialize(const Vector2& v, BinaryOutput& b);
/// v.deserialize(b).
void deserialize(Vector2& v, BinaryInput& b);

}  // namespace CVB
