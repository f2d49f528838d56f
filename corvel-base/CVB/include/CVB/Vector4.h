// Four-component float vector: homogeneous coordinates, plane equations and quadruples.
// Exactly four floats (x, y, z, w) with nothing else in the object.
#pragma once

#include "CVB/HashTrait.h"
#include "CVB/MathForward.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace CVB {

class Vector4 {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
    constexpr Vector4(const Vector2& a, const Vector2& b) : x(a.x), y(a.y), z(b.x), w(b.y) {}
    constexpr Vector4(const Vector2& v, float z, float w) : x(v.x), y(v.y), z(z), w(w) {}
    // The first four values; doubles are narrowed to float.
    explicit Vector4(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}
    explicit Vector4(const double* v)
        : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])), z(static_cast<float>(v[2])),
          w(static_cast<float>(v[3])) {}
    // Each byte divided by 127.
    explicit Vector4(const Vector4int8& v);
    // (r, g, b, a).
    explicit Vector4(const Color4& c);
    explicit Vector4(BinaryInput& b);
    // An array or table named "Vector4" with exactly four entries (x, y, z, w or keys "x",
    // "y", "z", "w"); otherwise the Any checks' ParseError, and nothing is assigned.
    explicit Vector4(const Any& any);
    Vector4& operator=(const Any& any) { return *this = Vector4(any); }

    // No bounds check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
    Vector4 operator*(const Vector4& v) const { return Vector4(x * v.x, y * v.y, z * v.z, w * v.w); }
    Vector4 operator/(const Vector4& v) const { return Vector4(x / v.x, y / v.y, z / v.z, w / v.w); }
    Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w * s); }
    // inf() when s is exactly 0 (also for the zero vector), else times 1/s.
    Vector4 operator/(float s) const {
        if (s == 0.0f) {
            return inf();
        }
        const float inv = 1.0f / s;
        return Vector4(x * inv, y * inv, z * inv, w * inv);
    }
    // The row-vector product: result[i] = sum over j of this[j] * M[j][i].
    Vector4 operator*(const Matrix4& m) const;
    Vector4& operator+=(const Vector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    Vector4& operator-=(const Vector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    Vector4& operator*=(const Vector4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
    Vector4& operator/=(const Vector4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // As operator/(float).
    Vector4& operator/=(float s) { return *this = *this / s; }

    // Exact: a NaN component makes == false.
    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4& v) const { return !(*this == v); }
    // All four components exactly 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    // Squared length exactly 1.
    bool isUnit() const { return squaredLength() == 1.0f; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // SuperFastHash of the 16 bytes, as for a 128-bit integer key.
    std::uint32_t hashCode() const { return superFastHash(&x, 4 * sizeof(float)); }

    float dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float squaredLength() const { return x * x + y * y + z * z + w * w; }
    float squaredMagnitude() const { return squaredLength(); }
    float length() const { return std::sqrt(squaredLength()); }
    float magnitude() const { return length(); }
    float sum() const { return x + y + z + w; }
    Vector4 min(const Vector4& v) const {
        return Vector4(std::fmin(x, v.x), std::fmin(y, v.y), std::fmin(z, v.z), std::fmin(w, v.w));
    }
    Vector4 max(const Vector4& v) const {
        return Vector4(std::fmax(x, v.x), std::fmax(y, v.y), std::fmax(z, v.z), std::fmax(w, v.w));
    }
    Vector4 lerp(const Vector4& v, float t) const { return *this + (v - *this) * t; }

    static const Vector4& zero();
    static const Vector4& inf();
    static const Vector4& nan();

    // "(x, y, z, w)" with %g.
    std::string toString() const;
    // x, y, z, w, each the 32 bits of the float in the stream's byte order: 16 bytes.
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    // The array Vector4(x, y, z, w).
    Any toAny() const;

    Vector2 xx() const { return Vector2(x, x); }
    Vector2 xy() const { return Vector2(x, y); }
    Vector2 xz() const { return Vector2(x, z); }
    Vector2 xw() const { return Vector2(x, w); }
    Vector2 yx() const { return Vector2(y, x); }
    Vector2 yy() const { return Vector2(y, y); }
    Vector2 yz() const { return Vector2(y, z); }
    Vector2 yw() const { return Vector2(y, w); }
    Vector2 zx() const { return Vector2(z, x); }
    Vector2 zy() const { return Vector2(z, y); }
    Vector2 zz() const { return Vector2(z, z); }
    Vector2 zw() const { return Vector2(z, w); }
    Vector2 wx() const { return Vector2(w, x); }
    Vector2 wy() const { return Vector2(w, y); }
    Vector2 wz() const { return Vector2(w, z); }
    Vector2 ww() const { return Vector2(w, w); }
    Vector3 xxx() const { return Vector3(x, x, x); }
    Vector3 xxy() const { return Vector3(x, x, y); }
    Vector3 xxz() const { return Vector3(x, x, z); }
    Vector3 xxw() const { return Vector3(x, x, w); }
    Vector3 xyx() const { return Vector3(x, y, x); }
    Vector3 xyy() const { return Vector3(x, y, y); }
    Vector3 xyz() const { return Vector3(x, y, z); }
    Vector3 xyw() const { return Vector3(x, y, w); }
    Vector3 xzx() const { return Vector3(x, z, x); }
    Vector3 xzy() const { return Vector3(x, z, y); }
    Vector3 xzz() const { return Vector3(x, z, z); }
    Vector3 xzw() const { return Vector3(x, z, w); }
    Vector3 xwx() const { return Vector3(x, w, x); }
    Vector3 xwy() const { return Vector3(x, w, y); }
    Vector3 xwz() const { return Vector3(x, w, z); }
    Vector3 xww() const { return Vector3(x, w, w); }
    Vector3 yxx() const { return Vector3(y, x, x); }
    Vector3 yxy() const { return Vector3(y, x, y); }
    Vector3 yxz() const { return Vector3(y, x, z); }
    Vector3 yxw() const { return Vector3(y, x, w); }
    Vector3 yyx() const { return Vector3(y, y, x); }
    Vector3 yyy() const { return Vector3(y, y, y); }
    Vector3 yyz() const { return Vector3(y, y, z); }
    Vector3 yyw() const { return Vector3(y, y, w); }
    Vector3 yzx() const { return Vector3(y, z, x); }
    Vector3 yzy() const { return Vector3(y, z, y); }
    Vector3 yzz() const { return Vector3(y, z, z); }
    Vector3 yzw() const { return Vector3(y, z, w); }
    Vector3 ywx() const { return Vector3(y, w, x); }
    Vector3 ywy() const { return Vector3(y, w, y); }
    Vector3 ywz() const { return Vector3(y, w, z); }
    Vector3 yww() const { return Vector3(y, w, w); }
    Vector3 zxx() const { return Vector3(z, x, x); }
    Vector3 zxy() const { return Vector3(z, x, y); }
    Vector3 zxz() const { return Vector3(z, x, z); }
    Vector3 zxw() const { return Vector3(z, x, w); }
    Vector3 zyx() const { return Vector3(z, y, x); }
    Vector3 zyy() const { return Vector3(z, y, y); }
    Vector3 zyz() const { return Vector3(z, y, z); }
    Vector3 zyw() const { return Vector3(z, y, w); }
    Vector3 zzx() const { return Vector3(z, z, x); }
    Vector3 zzy() const { return Vector3(z, z, y); }
    Vector3 zzz() const { return Vector3(z, z, z); }
    Vector3 zzw() const { return Vector3(z, z, w); }
    Vector3 zwx() const { return Vector3(z, w, x); }
    Vector3 zwy() const { return Vector3(z, w, y); }
    Vector3 zwz() const { return Vector3(z, w, z); }
    Vector3 zww() const { return Vector3(z, w, w); }
    Vector3 wxx() const { return Vector3(w, x, x); }
    Vector3 wxy() const { return Vector3(w, x, y); }
    Vector3 wxz() const { return Vector3(w, x, z); }
    Vector3 wxw() const { return Vector3(w, x, w); }
    Vector3 wyx() const { return Vector3(w, y, x); }
    Vector3 wyy() const { return Vector3(w, y, y); }
    Vector3 wyz() const { return Vector3(w, y, z); }
    Vector3 wyw() const { return Vector3(w, y, w); }
    Vector3 wzx() const { return Vector3(w, z, x); }
    Vector3 wzy() const { return Vector3(w, z, y); }
    Vector3 wzz() const { return Vector3(w, z, z); }
    Vector3 wzw() const { return Vector3(w, z, w); }
    Vector3 wwx() const { return Vector3(w, w, x); }
    Vector3 wwy() const { return Vector3(w, w, y); }
    Vector3 wwz() const { return Vector3(w, w, z); }
    Vector3 www() const { return Vector3(w, w, w); }
    Vector4 xxxx() const { return Vector4(x, x, x, x); }
    Vector4 xxxy() const { return Vector4(x, x, x, y); }
    Vector4 xxxz() const { return Vector4(x, x, x, z); }
    Vector4 xxxw() const { return Vector4(x, x, x, w); }
    Vector4 xxyx() const { return Vector4(x, x, y, x); }
    Vector4 xxyy() const { return Vector4(x, x, y, y); }
    Vector4 xxyz() const { return Vector4(x, x, y, z); }
    Vector4 xxyw() const { return Vector4(x, x, y, w); }
    Vector4 xxzx() const { return Vector4(x, x, z, x); }
    Vector4 xxzy() const { return Vector4(x, x, z, y); }
    Vector4 xxzz() const { return Vector4(x, x, z, z); }
    Vector4 xxzw() const { return Vector4(x, x, z, w); }
    Vector4 xxwx() const { return Vector4(x, x, w, x); }
    Vector4 xxwy() const { return Vector4(x, x, w, y); }
    Vector4 xxwz() const { return Vector4(x, x, w, z); }
    Vector4 xxww() const { return Vector4(x, x, w, w); }
    Vector4 xyxx() const { return Vector4(x, y, x, x); }
    Vector4 xyxy() const { return Vector4(x, y, x, y); }
    Vector4 xyxz() const { return Vector4(x, y, x, z); }
    Vector4 xyxw() const { return Vector4(x, y, x, w); }
    Vector4 xyyx() const { return Vector4(x, y, y, x); }
    Vector4 xyyy() const { return Vector4(x, y, y, y); }
    Vector4 xyyz() const { return Vector4(x, y, y, z); }
    Vector4 xyyw() const { return Vector4(x, y, y, w); }
    Vector4 xyzx() const { return Vector4(x, y, z, x); }
    Vector4 xyzy() const { return Vector4(x, y, z, y); }
    Vector4 xyzz() const { return Vector4(x, y, z, z); }
    Vector4 xyzw() const { return Vector4(x, y, z, w); }
    Vector4 xywx() const { return Vector4(x, y, w, x); }
    Vector4 xywy() const { return Vector4(x, y, w, y); }
    Vector4 xywz() const { return Vector4(x, y, w, z); }
    Vector4 xyww() const { return Vector4(x, y, w, w); }
    Vector4 xzxx() const { return Vector4(x, z, x, x); }
    Vector4 xzxy() const { return Vector4(x, z, x, y); }
    Vector4 xzxz() const { return Vector4(x, z, x, z); }
    Vector4 xzxw() const { return Vector4(x, z, x, w); }
    Vector4 xzyx() const { return Vector4(x, z, y, x); }
    Vector4 xzyy() const { return Vector4(x, z, y, y); }
    Vector4 xzyz() const { return Vector4(x, z, y, z); }
    Vector4 xzyw() const { return Vector4(x, z, y, w); }
    Vector4 xzzx() const { return Vector4(x, z, z, x); }
    Vector4 xzzy() const { return Vector4(x, z, z, y); }
    Vector4 xzzz() const { return Vector4(x, z, z, z); }
    Vector4 xzzw() const { return Vector4(x, z, z, w); }
    Vector4 xzwx() const { return Vector4(x, z, w, x); }
    Vector4 xzwy() const { return Vector4(x, z, w, y); }
    Vector4 xzwz() const { return Vector4(x, z, w, z); }
    Vector4 xzww() const { return Vector4(x, z, w, w); }
    Vector4 xwxx() const { return Vector4(x, w, x, x); }
    Vector4 xwxy() const { return Vector4(x, w, x, y); }
    Vector4 xwxz() const { return Vector4(x, w, x, z); }
    Vector4 xwxw() const { return Vector4(x, w, x, w); }
    Vector4 xwyx() const { return Vector4(x, w, y, x); }
    Vector4 xwyy() const { return Vector4(x, w, y, y); }
    Vector4 xwyz() const { return Vector4(x, w, y, z); }
    Vector4 xwyw() const { return Vector4(x, w, y, w); }
    Vector4 xwzx() const { return Vector4(x, w, z, x); }
    Vector4 xwzy() const { return Vector4(x, w, z, y); }
    Vector4 xwzz() const { return Vector4(x, w, z, z); }
    Vector4 xwzw() const { return Vector4(x, w, z, w); }
    Vector4 xwwx() const { return Vector4(x, w, w, x); }
    Vector4 xwwy() const { return Vector4(x, w, w, y); }
    Vector4 xwwz() const { return Vector4(x, w, w, z); }
    Vector4 xwww() const { return Vector4(x, w, w, w); }
    Vector4 yxxx() const { return Vector4(y, x, x, x); }
    Vector4 yxxy() const { return Vector4(y, x, x, y); }
    Vector4 yxxz() const { return Vector4(y, x, x, z); }
    Vector4 yxxw() const { return Vector4(y, x, x, w); }
    Vector4 yxyx() const { return Vector4(y, x, y, x); }
    Vector4 yxyy() const { return Vector4(y, x, y, y); }
    Vector4 yxyz() const { return Vector4(y, x, y, z); }
    Vector4 yxyw() const { return Vector4(y, x, y, w); }
    Vector4 yxzx() const { return Vector4(y, x, z, x); }
    Vector4 yxzy() const { return Vector4(y, x, z, y); }
    Vector4 yxzz() const { return Vector4(y, x, z, z); }
    Vector4 yxzw() const { return Vector4(y, x, z, w); }
    Vector4 yxwx() const { return Vector4(y, x, w, x); }
    Vector4 yxwy() const { return Vector4(y, x, w, y); }
    Vector4 yxwz() const { return Vector4(y, x, w, z); }
    Vector4 yxww() const { return Vector4(y, x, w, w); }
    Vector4 yyxx() const { return Vector4(y, y, x, x); }
    Vector4 yyxy() const { return Vector4(y, y, x, y); }
    Vector4 yyxz() const { return Vector4(y, y, x, z); }
    Vector4 yyxw() const { return Vector4(y, y, x, w); }
    Vector4 yyyx() const { return Vector4(y, y, y, x); }
    Vector4 yyyy() const { return Vector4(y, y, y, y); }
    Vector4 yyyz() const { return Vector4(y, y, y, z); }
    Vector4 yyyw() const { return Vector4(y, y, y, w); }
    Vector4 yyzx() const { return Vector4(y, y, z, x); }
    Vector4 yyzy() const { return Vector4(y, y, z, y); }
    Vector4 yyzz() const { return Vector4(y, y, z, z); }
    Vector4 yyzw() const { return Vector4(y, y, z, w); }
    Vector4 yywx() const { return Vector4(y, y, w, x); }
    Vector4 yywy() const { return Vector4(y, y, w, y); }
    Vector4 yywz() const { return Vector4(y, y, w, z); }
    Vector4 yyww() const { return Vector4(y, y, w, w); }
    Vector4 yzxx() const { return Vector4(y, z, x, x); }
    Vector4 yzxy() const { return Vector4(y, z, x, y); }
    Vector4 yzxz() const { return Vector4(y, z, x, z); }
    Vector4 yzxw() const { return Vector4(y, z, x, w); }
    Vector4 yzyx() const { return Vector4(y, z, y, x); }
    Vector4 yzyy() const { return Vector4(y, z, y, y); }
    Vector4 yzyz() const { return Vector4(y, z, y, z); }
    Vector4 yzyw() const { return Vector4(y, z, y, w); }
    Vector4 yzzx() const { return Vector4(y, z, z, x); }
    Vector4 yzzy() const { return Vector4(y, z, z, y); }
    Vector4 yzzz() const { return Vector4(y, z, z, z); }
    Vector4 yzzw() const { return Vector4(y, z, z, w); }
    Vector4 yzwx() const { return Vector4(y, z, w, x); }
    Vector4 yzwy() const { return Vector4(y, z, w, y); }
    Vector4 yzwz() const { return Vector4(y, z, w, z); }
    Vector4 yzww() const { return Vector4(y, z, w, w); }
    Vector4 ywxx() const { return Vector4(y, w, x, x); }
    Vector4 ywxy() const { return Vector4(y, w, x, y); }
    Vector4 ywxz() const { return Vector4(y, w, x, z); }
    Vector4 ywxw() const { return Vector4(y, w, x, w); }
    Vector4 ywyx() const { return Vector4(y, w, y, x); }
    Vector4 ywyy() const { return Vector4(y, w, y, y); }
    Vector4 ywyz() const { return Vector4(y, w, y, z); }
    Vector4 ywyw() const { return Vector4(y, w, y, w); }
    Vector4 ywzx() const { return Vector4(y, w, z, x); }
    Vector4 ywzy() const { return Vector4(y, w, z, y); }
    Vector4 ywzz() const { return Vector4(y, w, z, z); }
    Vector4 ywzw() const { return Vector4(y, w, z, w); }
    Vector4 ywwx() const { return Vector4(y, w, w, x); }
    Vector4 ywwy() const { return Vector4(y, w, w, y); }
    Vector4 ywwz() const { return Vector4(y, w, w, z); }
    Vector4 ywww() const { return Vector4(y, w, w, w); }
    Vector4 zxxx() const { return Vector4(z, x, x, x); }
    Vector4 zxxy() const { return Vector4(z, x, x, y); }
    Vector4 zxxz() const { return Vector4(z, x, x, z); }
    Vector4 zxxw() const { return Vector4(z, x, x, w); }
    Vector4 zxyx() const { return Vector4(z, x, y, x); }
    Vector4 zxyy() const { return Vector4(z, x, y, y); }
    Vector4 zxyz() const { return Vector4(z, x, y, z); }
    Vector4 zxyw() const { return Vector4(z, x, y, w); }
    Vector4 zxzx() const { return Vector4(z, x, z, x); }
    Vector4 zxzy() const { return Vector4(z, x, z, y); }
    Vector4 zxzz() const { return Vector4(z, x, z, z); }
    Vector4 zxzw() const { return Vector4(z, x, z, w); }
    Vector4 zxwx() const { return Vector4(z, x, w, x); }
    Vector4 zxwy() const { return Vector4(z, x, w, y); }
    Vector4 zxwz() const { return Vector4(z, x, w, z); }
    Vector4 zxww() const { return Vector4(z, x, w, w); }
    Vector4 zyxx() const { return Vector4(z, y, x, x); }
    Vector4 zyxy() const { return Vector4(z, y, x, y); }
    Vector4 zyxz() const { return Vector4(z, y, x, z); }
    Vector4 zyxw() const { return Vector4(z, y, x, w); }
    Vector4 zyyx() const { return Vector4(z, y, y, x); }
    Vector4 zyyy() const { return Vector4(z, y, y, y); }
    Vector4 zyyz() const { return Vector4(z, y, y, z); }
    Vector4 zyyw() const { return Vector4(z, y, y, w); }
    Vector4 zyzx() const { return Vector4(z, y, z, x); }
    Vector4 zyzy() const { return Vector4(z, y, z, y); }
    Vector4 zyzz() const { return Vector4(z, y, z, z); }
    Vector4 zyzw() const { return Vector4(z, y, z, w); }
    Vector4 zywx() const { return Vector4(z, y, w, x); }
    Vector4 zywy() const { return Vector4(z, y, w, y); }
    Vector4 zywz() const { return Vector4(z, y, w, z); }
    Vector4 zyww() const { return Vector4(z, y, w, w); }
    Vector4 zzxx() const { return Vector4(z, z, x, x); }
    Vector4 zzxy() const { return Vector4(z, z, x, y); }
    Vector4 zzxz() const { return Vector4(z, z, x, z); }
    Vector4 zzxw() const { return Vector4(z, z, x, w); }
    Vector4 zzyx() const { return Vector4(z, z, y, x); }
    Vector4 zzyy() const { return Vector4(z, z, y, y); }
    Vector4 zzyz() const { return Vector4(z, z, y, z); }
    Vector4 zzyw() const { return Vector4(z, z, y, w); }
    Vector4 zzzx() const { return Vector4(z, z, z, x); }
    Vector4 zzzy() const { return Vector4(z, z, z, y); }
    Vector4 zzzz() const { return Vector4(z, z, z, z); }
    Vector4 zzzw() const { return Vector4(z, z, z, w); }
    Vector4 zzwx() const { return Vector4(z, z, w, x); }
    Vector4 zzwy() const { return Vector4(z, z, w, y); }
    Vector4 zzwz() const { return Vector4(z, z, w, z); }
    Vector4 zzww() const { return Vector4(z, z, w, w); }
    Vector4 zwxx() const { return Vector4(z, w, x, x); }
    Vector4 zwxy() const { return Vector4(z, w, x, y); }
    Vector4 zwxz() const { return Vector4(z, w, x, z); }
    Vector4 zwxw() const { return Vector4(z, w, x, w); }
    Vector4 zwyx() const { return Vector4(z, w, y, x); }
    Vector4 zwyy() const { return Vector4(z, w, y, y); }
    Vector4 zwyz() const { return Vector4(z, w, y, z); }
    Vector4 zwyw() const { return Vector4(z, w, y, w); }
    Vector4 zwzx() const { return Vector4(z, w, z, x); }
    Vector4 zwzy() const { return Vector4(z, w, z, y); }
    Vector4 zwzz() const { return Vector4(z, w, z, z); }
    Vector4 zwzw() const { return Vector4(z, w, z, w); }
    Vector4 zwwx() const { return Vector4(z, w, w, x); }
    Vector4 zwwy() const { return Vector4(z, w, w, y); }
    Vector4 zwwz() const { return Vector4(z, w, w, z); }
    Vector4 zwww() const { return Vector4(z, w, w, w); }
    Vector4 wxxx() const { return Vector4(w, x, x, x); }
    Vector4 wxxy() const { return Vector4(w, x, x, y); }
    Vector4 wxxz() const { return Vector4(w, x, x, z); }
    Vector4 wxxw() const { return Vector4(w, x, x, w); }
    Vector4 wxyx() const { return Vector4(w, x, y, x); }
    Vector4 wxyy() const { return Vector4(w, x, y, y); }
    Vector4 wxyz() const { return Vector4(w, x, y, z); }
    Vector4 wxyw() const { return Vector4(w, x, y, w); }
    Vector4 wxzx() const { return Vector4(w, x, z, x); }
    Vector4 wxzy() const { return Vector4(w, x, z, y); }
    Vector4 wxzz() const { return Vector4(w, x, z, z); }
    Vector4 wxzw() const { return Vector4(w, x, z, w); }
    Vector4 wxwx() const { return Vector4(w, x, w, x); }
    Vector4 wxwy() const { return Vector4(w, x, w, y); }
    Vector4 wxwz() const { return Vector4(w, x, w, z); }
    Vector4 wxww() const { return Vector4(w, x, w, w); }
    Vector4 wyxx() const { return Vector4(w, y, x, x); }
    Vector4 wyxy() const { return Vector4(w, y, x, y); }
    Vector4 wyxz() const { return Vector4(w, y, x, z); }
    Vector4 wyxw() const { return Vector4(w, y, x, w); }
    Vector4 wyyx() const { return Vector4(w, y, y, x); }
    Vector4 wyyy() const { return Vector4(w, y, y, y); }
    Vector4 wyyz() const { return Vector4(w, y, y, z); }
    Vector4 wyyw() const { return Vector4(w, y, y, w); }
    Vector4 wyzx() const { return Vector4(w, y, z, x); }
    Vector4 wyzy() const { return Vector4(w, y, z, y); }
    Vector4 wyzz() const { return Vector4(w, y, z, z); }
    Vector4 wyzw() const { return Vector4(w, y, z, w); }
    Vector4 wywx() const { return Vector4(w, y, w, x); }
    Vector4 wywy() const { return Vector4(w, y, w, y); }
    Vector4 wywz() const { return Vector4(w, y, w, z); }
    Vector4 wyww() const { return Vector4(w, y, w, w); }
    Vector4 wzxx() const { return Vector4(w, z, x, x); }
    Vector4 wzxy() const { return Vector4(w, z, x, y); }
    Vector4 wzxz() const { return Vector4(w, z, x, z); }
    Vector4 wzxw() const { return Vector4(w, z, x, w); }
    Vector4 wzyx() const { return Vector4(w, z, y, x); }
    Vector4 wzyy() const { return Vector4(w, z, y, y); }
    Vector4 wzyz() const { return Vector4(w, z, y, z); }
    Vector4 wzyw() const { return Vector4(w, z, y, w); }
    Vector4 wzzx() const { return Vector4(w, z, z, x); }
    Vector4 wzzy() const { return Vector4(w, z, z, y); }
    Vector4 wzzz() const { return Vector4(w, z, z, z); }
    Vector4 wzzw() const { return Vector4(w, z, z, w); }
    Vector4 wzwx() const { return Vector4(w, z, w, x); }
    Vector4 wzwy() const { return Vector4(w, z, w, y); }
    Vector4 wzwz() const { return Vector4(w, z, w, z); }
    Vector4 wzww() const { return Vector4(w, z, w, w); }
    Vector4 wwxx() const { return Vector4(w, w, x, x); }
    Vector4 wwxy() const { return Vector4(w, w, x, y); }
    Vector4 wwxz() const { return Vector4(w, w, x, z); }
    Vector4 wwxw() const { return Vector4(w, w, x, w); }
    Vector4 wwyx() const { return Vector4(w, w, y, x); }
    Vector4 wwyy() const { return Vector4(w, w, y, y); }
    Vector4 wwyz() const { return Vector4(w, w, y, z); }
    Vector4 wwyw() const { return Vector4(w, w, y, w); }
    Vector4 wwzx() const { return Vector4(w, w, z, x); }
    Vector4 wwzy() const { return Vector4(w, w, z, y); }
    Vector4 wwzz() const { return Vector4(w, w, z, z); }
    Vector4 wwzw() const { return Vector4(w, w, z, w); }
    Vector4 wwwx() const { return Vector4(w, w, w, x); }
    Vector4 wwwy() const { return Vector4(w, w, w, y); }
    Vector4 wwwz() const { return Vector4(w, w, w, z); }
    Vector4 wwww() const { return Vector4(w, w, w, w); }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

void serialize(const Vector4& v, BinaryOutput& b);
void deserialize(Vector4& v, BinaryInput& b);

}  // namespace CVB
