/// \class CVB::Vector4
/// Four-component float vector: homogeneous coordinates, plane equations and quadruples.
/// Exactly four floats (x, y, z, w) with nothing else in the object.
/// \ingroup math
#pragma once

#include "CVB/HashTrait.h"
#include "CVB/MathForward.h"
#include "CVB/Swizzles.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace CVB {

class Vector4 : public Swizzles4<Vector4> {
public:
    /// The x component.
    float x;
    /// The y component.
    float y;
    /// The z component.
    float z;
    /// The w component.
    float w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    /// From the components.
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    /// (v.x, v.y, v.z, w).
    constexpr Vector4(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
    /// (a.x, a.y, b.x, b.y).
    constexpr Vector4(const Vector2& a, const Vector2& b) : x(a.x), y(a.y), z(b.x), w(b.y) {}
    /// (v.x, v.y, z, w).
    constexpr Vector4(const Vector2& v, float z, float w) : x(v.x), y(v.y), z(z), w(w) {}
    /// The first four values; doubles are narrowed to float.
    ///@{
    explicit Vector4(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}
    explicit Vector4(const double* v)
        : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])), z(static_cast<float>(v[2])),
          w(static_cast<float>(v[3])) {}
    ///@}
    /// Each byte divided by 127.
    explicit Vector4(const Vector4int8& v);
    /// (r, g, b, a).
    explicit Vector4(const Color4& c);
    /// Reads the binary form that serialize writes.
    explicit Vector4(BinaryInput& b);
    /// An array or table named "Vector4" with exactly four entries (x, y, z, w or keys "x",
    /// "y", "z", "w"); otherwise the Any checks' ParseError, and nothing is assigned.
    explicit Vector4(const Any& any);
    /// Replaces this vector with Vector4(any).
    Vector4& operator=(const Any& any) { return *this = Vector4(any); }

    /// Component i, chosen by comparison: indexing from the first member, (&x)[i], would step
    /// past that member. No bounds check: any other i gives w.
    ///@{
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    ///@}
    /// The four components, x first.
    ///@{
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    ///@}

    /// Componentwise arithmetic; operator* and operator/ between vectors act per component.
    ///@{
    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
    Vector4 operator*(const Vector4& v) const { return Vector4(x * v.x, y * v.y, z * v.z, w * v.w); }
    Vector4 operator/(const Vector4& v) const { return Vector4(x / v.x, y / v.y, z / v.z, w / v.w); }
    Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w * s); }
    ///@}
    /// inf() when s is exactly 0 (also for the zero vector), else times 1/s.
    Vector4 operator/(float s) const {
        if (s == 0.0f) {
            return inf();
        }
        const float inv = 1.0f / s;
        return Vector4(x * inv, y * inv, z * inv, w * inv);
    }
    /// The row-vector product: result[i] = sum over j of this[j] * M[j][i].
    Vector4 operator*(const Matrix4& m) const;
    /// The binary operators' results stored in this vector.
    ///@{
    Vector4& operator+=(const Vector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    Vector4& operator-=(const Vector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    Vector4& operator*=(const Vector4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
    Vector4& operator/=(const Vector4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    ///@}
    /// As operator/(float).
    Vector4& operator/=(float s) { return *this = *this / s; }

    /// Exact: a NaN component makes == false.
    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    /// !(*this == v).
    bool operator!=(const Vector4& v) const { return !(*this == v); }
    /// All four components exactly 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    /// Squared length exactly 1.
    bool isUnit() const { return squaredLength() == 1.0f; }
    /// Every component is finite.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    /// SuperFastHash of the 16 bytes, as for a 128-bit integer key.
    std::uint32_t hashCode() const { return superFastHash(&x, 4 * sizeof(float)); }

    /// The dot product.
    float dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    /// x^2 + y^2 + z^2 + w^2.
    ///@{
    float squaredLength() const { return x * x + y * y + z * z + w * w; }
    float squaredMagnitude() const { return squaredLength(); }
    ///@}
    /// The Euclidean length.
    ///@{
    float length() const { return std::sqrt(squaredLength()); }
    float magnitude() const { return length(); }
    ///@}
    /// x + y + z + w.
    float sum() const { return x + y + z + w; }
    /// Componentwise smallest / largest (fmin and fmax: a NaN loses to a number).
    ///@{
    Vector4 min(const Vector4& v) const {
        return Vector4(std::fmin(x, v.x), std::fmin(y, v.y), std::fmin(z, v.z), std::fmin(w, v.w));
    }
    Vector4 max(const Vector4& v) const {
        return Vector4(std::fmax(x, v.x), std::fmax(y, v.y), std::fmax(z, v.z), std::fmax(w, v.w));
    }
    ///@}
    /// this + (v - this) t.
    Vector4 lerp(const Vector4& v, float t) const { return *this + (v - *this) * t; }

    /// (0, 0, 0, 0).
    static const Vector4& zero();
    /// +inf in every component.
    static const Vector4& inf();
    /// Every component a quiet NaN.
    static const Vector4& nan();

    /// "(x, y, z, w)" with %g.
    std::string toString() const;
    /// x, y, z, w, each the 32 bits of the float in the stream's byte order: 16 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Vector4(x, y, z, w).
    Any toAny() const;
};

/// v * s.
inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

/// v.serialize(b).
void serialize(const Vector4& v, BinaryOutput& b);
/// v.deserialize(b).
void deserialize(Vector4& v, BinaryInput& b);

}  // namespace CVB
