// Rotation quaternion: (x, y, z) the vector part, w the real part, four floats in that order.
// A rotation by angle a about unit axis u is (u sin(a/2), cos(a/2)); q and -q are the same
// rotation. Nothing keeps a Quat at unit length: operations that need it normalise.
#pragma once

#include "CVB/Matrix3.h"
#include "CVB/MathForward.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <cmath>
#include <limits>
#include <string>

namespace CVB {

class Quat {
public:
    float x;
    float y;
    float z;
    float w;

    // The identity (0, 0, 0, 1).
    constexpr Quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Quat(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
    // The rotation of m (see the source for the sign it comes out with).
    explicit Quat(const Matrix3& m);
    explicit Quat(BinaryInput& b);
    // A Matrix3 value (name beginning "matrix3", any case) converted, or an array named "Quat"
    // whose elements 0 to 3 are x, y, z, w.
    explicit Quat(const Any& any);

    // (axis normalised * sin(angle/2), cos(angle/2)).
    static Quat fromAxisAngleRotation(const Vector3& axis, float angle) {
        const Vector3 u = axis.direction() * std::sin(angle * 0.5f);
        return Quat(u, std::cos(angle * 0.5f));
    }
    // The shortest rotation taking the direction of from to that of to.
    static Quat fromFromTo(const Vector3& from, const Vector3& to);
    // A uniformly distributed unit quaternion from the C library's rand().
    static Quat unitRandom();

    // The vector part and the real part in place.
    Vector3& imag() { return *reinterpret_cast<Vector3*>(&x); }
    const Vector3& imag() const { return *reinterpret_cast<const Vector3*>(&x); }
    float& real() { return w; }
    const float& real() const { return w; }
    // No bounds check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quat operator+(const Quat& q) const { return Quat(x + q.x, y + q.y, z + q.z, w + q.w); }
    Quat operator-(const Quat& q) const { return Quat(x - q.x, y - q.y, z - q.z, w - q.w); }
    Quat operator-() const { return Quat(-x, -y, -z, -w); }
    Quat& operator+=(const Quat& q) { return *this = *this + q; }
    Quat& operator-=(const Quat& q) { return *this = *this - q; }
    Quat operator*(float s) const { return Quat(x * s, y * s, z * s, w * s); }
    Quat& operator*=(float s) { return *this = *this * s; }
    Quat operator/(float s) const { return Quat(x / s, y / s, z / s, w / s); }
    // Hamilton product: the right-hand factor's rotation acts first.
    Quat operator*(const Quat& q) const {
        return Quat(w * q.x + q.w * x + (y * q.z - z * q.y), w * q.y + q.w * y + (z * q.x - x * q.z),
                    w * q.z + q.w * z + (x * q.y - y * q.x), w * q.w - (x * q.x + y * q.y + z * q.z));
    }
    Quat operator/(const Quat& q) const { return *this * q.inverse(); }

    Quat conj() const { return Quat(-x, -y, -z, w); }
    // conj() / squared length, unchecked.
    Quat inverse() const { return conj() / dot(*this); }
    float dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float magnitude() const { return std::sqrt(dot(*this)); }
    float norm() const { return magnitude(); }
    float sum() const { return x + y + z + w; }
    float average() const { return sum() * 0.25f; }
    // Scales to unit length, unchecked.
    void unitize() { *this *= 1.0f / magnitude(); }
    Quat toUnit() const { return *this * (1.0f / magnitude()); }
    // |squared length - 1| < tolerance.
    bool isUnit(float tolerance = 1e-5f) const { return std::fabs(dot(*this) - 1.0f) < tolerance; }

    bool operator==(const Quat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quat& q) const { return !(*this == q); }
    // Each component within the 32-bit tolerance taken from this quaternion's component.
    bool fuzzyEq(const Quat& q) const {
        return CVB::fuzzyEq(x, q.x) && CVB::fuzzyEq(y, q.y) && CVB::fuzzyEq(z, q.z) && CVB::fuzzyEq(w, q.w);
    }
    // fuzzyEq(q) or fuzzyEq(-q).
    bool sameRotation(const Quat& q) const { return fuzzyEq(q) || fuzzyEq(-q); }
    // Rotation angle in radians between two unit quaternions.
    float angleBetween(const Quat& q) const {
        const float d = std::fabs(dot(q));
        return d < 1.0f ? 2.0f * std::acos(d) : 0.0f;
    }

    Quat log() const;
    // Ignores the real part; a zero vector part gives NaN in x, y, z.
    Quat exp() const;
    // exp(x * log()).
    Quat pow(float x) const;

    // Spherical interpolation along the shorter arc, turning at most maxAngle radians from
    // this; closer than threshold (half-angle) it blends linearly.
    Quat slerp(const Quat& other, float alpha, float threshold, float maxAngle) const {
        Quat q = other;
        float c = dot(q);
        if (c < 0.0f) {
            q = -q;
            c = -c;
        }
        const float angle = c < 1.0f ? (c > -1.0f ? std::acos(c) : kPiF) : 0.0f;
        if (maxAngle < 2.0f * angle * alpha) {
            alpha = maxAngle / (2.0f * angle);
        }
        if (angle < threshold) {
            return nlerp(q, alpha);
        }
        return (*this * std::sin((1.0f - alpha) * angle) + q * std::sin(alpha * angle)) / std::sin(angle);
    }
    Quat slerp(const Quat& other, float alpha, float threshold = 0.05f) const {
        return slerp(other, alpha, threshold, std::numeric_limits<float>::infinity());
    }
    // ((1 - alpha) this + alpha q) normalised; no flip towards the shorter arc.
    Quat nlerp(const Quat& q, float alpha) const { return (*this * (1.0f - alpha) + q * alpha).toUnit(); }
    // Spherical interpolation without the shorter-arc flip.
    static Quat slerpImath(const Quat& q0, const Quat& q1, float t);
    // slerp(q, 1, 0.05, maxAngle).
    Quat movedTowards(const Quat& q, float maxAngle) const { return slerp(q, 1.0f, 0.05f, maxAngle); }
    void moveTowards(const Quat& q, float maxAngle) { *this = movedTowards(q, maxAngle); }

    // Axis and angle in [0, pi]; NaN angle for a non-finite quaternion.
    void toAxisAngleRotation(Vector3& axis, double& angle) const;
    // The rotation matrix of the normalised quaternion. Scaling the products by 2 / |q|^2
    // normalises without a square root.
    Matrix3 toRotationMatrix() const {
        const float s = 2.0f / dot(*this);
        const float xs = x * s, ys = y * s, zs = z * s;
        const float xx = x * xs, yy = y * ys, zz = z * zs;
        const float xy = x * ys, xz = x * zs, yz = y * zs;
        const float xw = w * xs, yw = w * ys, zw = w * zs;
        return Matrix3(1.0f - (yy + zz), xy - zw, xz + yw,
                       xy + zw, 1.0f - (xx + zz), yz - xw,
                       xz - yw, yz + xw, 1.0f - (xx + yy));
    }
    void toRotationMatrix(Matrix3& out) const { out = toRotationMatrix(); }

    // "(x, y, z, w)" with %g.
    std::string toString() const;
    // x, y, z, w as 32-bit floats: 16 bytes.
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    // The array Quat(x, y, z, w).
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

inline Quat operator*(float s, const Quat& q) { return q * s; }
inline Quat operator*(double s, const Quat& q) { return q * static_cast<float>(s); }
inline Quat log(const Quat& q) { return q.log(); }
inline Quat exp(const Quat& q) { return q.exp(); }
inline Quat pow(const Quat& q, float x) { return q.pow(x); }

}  // namespace CVB
