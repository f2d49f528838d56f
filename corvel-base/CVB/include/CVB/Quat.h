/// \class CVB::Quat
/// Rotation quaternion: (x, y, z) the vector part, w the real part, four floats in that order.
/// A rotation by angle a about unit axis u is (u sin(a/2), cos(a/2)); q and -q are the same
/// rotation. Nothing keeps a Quat at unit length: operations that need it normalise.
/// \ingroup math
#pragma once

#include "CVB/Matrix3.h"
#include "CVB/MathForward.h"
#include "CVB/Swizzles.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <cmath>
#include <limits>
#include <string>

namespace CVB {

namespace _internal {

/// The storage of a Quat. The vector part is a real Vector3 (x, y, z), so that imag() refers to
/// a Vector3 object rather than reading three floats of another type through one; w follows it.
/// The base is not public: a Quat is not usable where a Vector3 is expected.
/// \ingroup math
class QuatParts : protected Vector3 {
public:
    using Vector3::x;
    using Vector3::y;
    using Vector3::z;
    float w;

    /// The identity (0, 0, 0, 1).
    constexpr QuatParts() : Vector3(0.0f, 0.0f, 0.0f), w(1.0f) {}
    constexpr QuatParts(float x, float y, float z, float w) : Vector3(x, y, z), w(w) {}

    /// The vector part and the real part in place.
    ///@{
    Vector3& imag() { return *this; }
    const Vector3& imag() const { return *this; }
    ///@}
    float& real() { return w; }
    const float& real() const { return w; }
};

}  // namespace _internal

class Quat : public Swizzles4<Quat, Vector2, Vector3, Vector4, _internal::QuatParts> {
public:
    /// The identity (0, 0, 0, 1).
    constexpr Quat() = default;
    /// From the components; w is the real part.
    constexpr Quat(float x, float y, float z, float w) : Swizzles4(x, y, z, w) {}
    /// Vector part v, real part w.
    constexpr Quat(const Vector3& v, float w) : Swizzles4(v.x, v.y, v.z, w) {}
    /// The rotation of m (see the source for the sign it comes out with).
    explicit Quat(const Matrix3& m);
    /// Reads the binary form that serialize writes.
    explicit Quat(BinaryInput& b);
    /// A Matrix3 value (name beginning "matrix3", any case) converted, or an array named "Quat"
    /// whose elements 0 to 3 are x, y, z, w.
    explicit Quat(const Any& any);

    /// (axis normalised * sin(angle/2), cos(angle/2)).
    static Quat fromAxisAngleRotation(const Vector3& axis, float angle) {
        const Vector3 u = axis.direction() * std::sin(angle * 0.5f);
        return Quat(u, std::cos(angle * 0.5f));
    }
    /// The shortest rotation taking the direction of from to that of to.
    static Quat fromFromTo(const Vector3& from, const Vector3& to);
    /// A uniformly distributed unit quaternion from the C library's rand().
    static Quat unitRandom();

    /// Component i, chosen by comparison: indexing from the first member, (&x)[i], would step
    /// past that member. No bounds check: any other i gives w.
    ///@{
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    ///@}

    /// Componentwise sum.
    Quat operator+(const Quat& q) const { return Quat(x + q.x, y + q.y, z + q.z, w + q.w); }
    /// Componentwise difference.
    Quat operator-(const Quat& q) const { return Quat(x - q.x, y - q.y, z - q.z, w - q.w); }
    /// Every component negated.
    Quat operator-() const { return Quat(-x, -y, -z, -w); }
    /// *this = *this + q.
    Quat& operator+=(const Quat& q) { return *this = *this + q; }
    /// *this = *this - q.
    Quat& operator-=(const Quat& q) { return *this = *this - q; }
    /// Every component times s.
    Quat operator*(float s) const { return Quat(x * s, y * s, z * s, w * s); }
    /// *this = *this * s.
    Quat& operator*=(float s) { return *this = *this * s; }
    /// Every component divided by s.
    Quat operator/(float s) const { return Quat(x / s, y / s, z / s, w / s); }
    /// Hamilton product: the right-hand factor's rotation acts first.
    Quat operator*(const Quat& q) const {
        return Quat(w * q.x + q.w * x + (y * q.z - z * q.y), w * q.y + q.w * y + (z * q.x - x * q.z),
                    w * q.z + q.w * z + (x * q.y - y * q.x), w * q.w - (x * q.x + y * q.y + z * q.z));
    }
    /// *this times q.inverse().
    Quat operator/(const Quat& q) const { return *this * q.inverse(); }

    /// The conjugate: the vector part negated.
    Quat conj() const { return Quat(-x, -y, -z, w); }
    /// conj() / squared length, unchecked.
    Quat inverse() const { return conj() / dot(*this); }
    /// The four-component dot product.
    float dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    /// The length, sqrt(dot(*this)).
    float magnitude() const { return std::sqrt(dot(*this)); }
    /// magnitude().
    float norm() const { return magnitude(); }
    /// x + y + z + w.
    float sum() const { return x + y + z + w; }
    /// sum() / 4.
    float average() const { return sum() * 0.25f; }
    /// Scales to unit length, unchecked.
    void unitize() { *this *= 1.0f / magnitude(); }
    /// This quaternion divided by its magnitude, unchecked.
    Quat toUnit() const { return *this * (1.0f / magnitude()); }
    /// |squared length - 1| < tolerance.
    bool isUnit(float tolerance = 1e-5f) const { return std::fabs(dot(*this) - 1.0f) < tolerance; }

    /// Exact componentwise equality.
    bool operator==(const Quat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    /// !(*this == q).
    bool operator!=(const Quat& q) const { return !(*this == q); }
    /// Each component within the 32-bit tolerance taken from this quaternion's component.
    bool fuzzyEq(const Quat& q) const {
        return CVB::fuzzyEq(x, q.x) && CVB::fuzzyEq(y, q.y) && CVB::fuzzyEq(z, q.z) && CVB::fuzzyEq(w, q.w);
    }
    /// fuzzyEq(q) or fuzzyEq(-q).
    bool sameRotation(const Quat& q) const { return fuzzyEq(q) || fuzzyEq(-q); }
    /// Rotation angle in radians between two unit quaternions.
    float angleBetween(const Quat& q) const {
        const float d = std::fabs(dot(q));
        return d < 1.0f ? 2.0f * std::acos(d) : 0.0f;
    }

    /// The logarithm: vector part times atan2(|v|, w) / |v|, real part the log of the magnitude; a pure
    /// real gives (pi, 0, 0, log(-w)) for negative w and NaN for 0.
    Quat log() const;
    /// Ignores the real part; a zero vector part gives NaN in x, y, z.
    Quat exp() const;
    /// exp(x * log()).
    Quat pow(float x) const;

    /// Spherical interpolation along the shorter arc, turning at most maxAngle radians from
    /// this; closer than threshold (half-angle) it blends linearly.
    ///@{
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
    ///@}
    /// ((1 - alpha) this + alpha q) normalised; no flip towards the shorter arc.
    Quat nlerp(const Quat& q, float alpha) const { return (*this * (1.0f - alpha) + q * alpha).toUnit(); }
    /// Spherical interpolation without the shorter-arc flip.
    static Quat slerpImath(const Quat& q0, const Quat& q1, float t);
    /// slerp(q, 1, 0.05, maxAngle).
    Quat movedTowards(const Quat& q, float maxAngle) const { return slerp(q, 1.0f, 0.05f, maxAngle); }
    /// *this = movedTowards(q, maxAngle).
    void moveTowards(const Quat& q, float maxAngle) { *this = movedTowards(q, maxAngle); }

    /// Axis and angle in [0, pi]; NaN angle for a non-finite quaternion.
    void toAxisAngleRotation(Vector3& axis, double& angle) const;
    /// The rotation matrix of the normalised quaternion, for any finite non-zero quaternion (the
    /// zero quaternion and infinite or NaN components give NaN elements, as normalising does).
    /// Scaling the products by 2 / |q|^2 normalises without a square root; where |q|^2 is so far
    /// from 1 that it could have underflowed or overflowed, the components are first scaled by a
    /// power of two (exact), out of line.
    ///@{
    Matrix3 toRotationMatrix() const {
        const float n = dot(*this);
        if (!(n >= 0x1p-100f && n <= 0x1p100f)) [[unlikely]] {
            return rescaledRotationMatrix();
        }
        return rotationMatrix(x, y, z, w, 2.0f / n);
    }
    void toRotationMatrix(Matrix3& out) const { out = toRotationMatrix(); }
    ///@}

    /// "(x, y, z, w)" with %g.
    std::string toString() const;
    /// x, y, z, w as 32-bit floats: 16 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Quat(x, y, z, w).
    Any toAny() const;

private:
    // The rotation of (x, y, z, w) with the products scaled by s = 2 / |q|^2.
    static Matrix3 rotationMatrix(float x, float y, float z, float w, float s) {
        const float xs = x * s, ys = y * s, zs = z * s;
        const float xx = x * xs, yy = y * ys, zz = z * zs;
        const float xy = x * ys, xz = x * zs, yz = y * zs;
        const float xw = w * xs, yw = w * ys, zw = w * zs;
        return Matrix3(1.0f - (yy + zz), xy - zw, xz + yw,
                       xy + zw, 1.0f - (xx + zz), yz - xw,
                       xz - yw, yz + xw, 1.0f - (xx + yy));
    }
    // toRotationMatrix() of the quaternion scaled to a largest component of 1 ... 4.
    Matrix3 rescaledRotationMatrix() const;
};

/// q * s.
///@{
inline Quat operator*(float s, const Quat& q) { return q * s; }
inline Quat operator*(double s, const Quat& q) { return q * static_cast<float>(s); }
///@}
/// q.log().
inline Quat log(const Quat& q) { return q.log(); }
/// q.exp().
inline Quat exp(const Quat& q) { return q.exp(); }
/// q.pow(x).
inline Quat pow(const Quat& q, float x) { return q.pow(x); }

}  // namespace CVB
