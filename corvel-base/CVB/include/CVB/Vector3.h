/// \class CVB::Vector3
/// Three-component float vector: points, directions, normals and extents in space. Exactly
/// three floats (x, y, z) with nothing else in the object, so an array of them is a packed
/// array of floats that loops over it can vectorise.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Swizzles.h"
#include "CVB/Vector2.h"
#include "CVB/scalarMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

namespace CVB {

class Vector3 : public Swizzles3<Vector3> {
public:
    /// A coordinate axis; -1 stands for "no axis".
    enum Axis : int { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2, NO_AXIS = -1 };

    /// The x component.
    float x;
    /// The y component.
    float y;
    /// The z component.
    float z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    /// From the components.
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    /// (v.x, v.y, z).
    constexpr Vector3(const Vector2& v, float z) : x(v.x), y(v.y), z(z) {}
    /// The first three values; doubles are narrowed to float.
    explicit Vector3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}
    /// The first three values, narrowed to float.
    explicit Vector3(const double* v)
        : x(static_cast<float>(v[0])), y(static_cast<float>(v[1])), z(static_cast<float>(v[2])) {}
    /// Each integer component converted to float.
    ///@{
    explicit Vector3(const Vector3int32& v);
    explicit Vector3(const Vector3int16& v);
    ///@}
    /// The first three bytes divided by 127; w is dropped.
    explicit Vector3(const Vector4int8& v);
    /// (r, g, b).
    explicit Vector3(const Color3& c);
    /// Reads the binary form that serialize writes.
    explicit Vector3(BinaryInput& b);
    /// Reads "(x, y, z)" as written by serialize(TextOutput&).
    explicit Vector3(TextInput& t);
    /// "Vector3::inf", "::zero" and "::nan" (or "Point3::...") by name alone; else an array or
    /// table named "Vector3" or "Point3" with exactly three entries (x, y, z or keys "x", "y",
    /// "z"). Failures are the Any checks' ParseErrors, and nothing is assigned.
    explicit Vector3(const Any& any);
    /// Replaces this vector with Vector3(any).
    Vector3& operator=(const Any& any) { return *this = Vector3(any); }

    /// Component i, chosen by comparison: indexing from the first member, (&x)[i], would step
    /// past that member. No bounds check: any other i gives z.
    ///@{
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    ///@}
    /// The three components, x first.
    ///@{
    operator float*() { return &x; }
    operator const float*() const { return &x; }
    ///@}

    /// Componentwise arithmetic; operator* and operator/ between vectors act per component.
    ///@{
    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(const Vector3& v) const { return Vector3(x * v.x, y * v.y, z * v.z); }
    Vector3 operator/(const Vector3& v) const { return Vector3(x / v.x, y / v.y, z / v.z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    ///@}
    /// Multiplies by the reciprocal 1/s, so dividing by 0 gives infinities.
    Vector3 operator/(float s) const {
        const float inv = 1.0f / s;
        return Vector3(x * inv, y * inv, z * inv);
    }
    /// The binary operators' results stored in this vector.
    ///@{
    Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3& operator*=(const Vector3& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
    Vector3& operator/=(const Vector3& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    ///@}
    /// Multiplies by the reciprocal 1/s.
    Vector3& operator/=(float s) { return *this *= 1.0f / s; }

    /// Exact: a NaN component makes == false.
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    /// !(*this == v).
    bool operator!=(const Vector3& v) const { return !(*this == v); }
    /// The squared distance passes the 32-bit tolerance against 0.
    bool fuzzyEq(const Vector3& v) const { return CVB::fuzzyEq((*this - v).squaredLength(), 0.0f); }
    /// The squared distance is non-zero and beyond the 64-bit tolerance; not !fuzzyEq.
    bool fuzzyNe(const Vector3& v) const { return fuzzyNe64((*this - v).squaredLength(), 0.0); }
    /// The sum of the absolute components passes the 32-bit tolerance against 0.
    bool isZero() const { return CVB::fuzzyEq(std::fabs(x) + std::fabs(y) + std::fabs(z), 0.0f); }
    /// The squared length passes the 32-bit tolerance against 1.
    bool isUnit() const { return CVB::fuzzyEq(squaredLength(), 1.0f); }
    /// Some component is exactly non-zero.
    bool nonZero() const { return x != 0.0f || y != 0.0f || z != 0.0f; }
    /// Every component is finite.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    /// Some component is NaN.
    bool isNaN() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }
    /// X ^ Y ^ (Z >> 16) over the bit patterns: +0 and -0 hash differently.
    std::uint32_t hashCode() const { return bits(x) ^ bits(y) ^ (bits(z) >> 16); }

    /// The dot product.
    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    /// The cross product, this x v.
    Vector3 cross(const Vector3& v) const { return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    /// cross(v) scaled to unit length; NaN for parallel inputs.
    Vector3 unitCross(const Vector3& v) const { return cross(v).direction(); }
    /// The matrix M with M * v == this x v.
    Matrix3 cross() const;
    /// x^2 + y^2 + z^2.
    ///@{
    float squaredLength() const { return x * x + y * y + z * z; }
    float squaredMagnitude() const { return squaredLength(); }
    ///@}
    /// The Euclidean length.
    ///@{
    float length() const { return std::sqrt(squaredLength()); }
    float magnitude() const { return length(); }
    ///@}
    /// x + y + z.
    float sum() const { return x + y + z; }
    /// sum() / 3.
    float average() const { return sum() / 3.0f; }
    /// Smallest / largest component.
    ///@{
    float min() const { return std::fmin(x, std::fmin(y, z)); }
    float max() const { return std::fmax(x, std::fmax(y, z)); }
    ///@}
    /// Componentwise smallest / largest (fmin and fmax: a NaN loses to a number).
    ///@{
    Vector3 min(const Vector3& v) const { return Vector3(std::fmin(x, v.x), std::fmin(y, v.y), std::fmin(z, v.z)); }
    Vector3 max(const Vector3& v) const { return Vector3(std::fmax(x, v.x), std::fmax(y, v.y), std::fmax(z, v.z)); }
    ///@}
    /// this + (v - this) t.
    Vector3 lerp(const Vector3& v, float t) const { return *this + (v - *this) * t; }
    /// c <= low gives low, else c >= high gives high.
    ///@{
    Vector3 clamp(const Vector3& low, const Vector3& high) const {
        return Vector3(clampOne(x, low.x, high.x), clampOne(y, low.y, high.y), clampOne(z, low.z, high.z));
    }
    Vector3 clamp(float low, float high) const {
        return Vector3(clampOne(x, low, high), clampOne(y, low, high), clampOne(z, low, high));
    }
    ///@}
    /// Each component raised to p.
    Vector3 pow(float p) const { return Vector3(std::pow(x, p), std::pow(y, p), std::pow(z, p)); }
    /// Each component floored.
    Vector3 floor() const { return Vector3(std::floor(x), std::floor(y), std::floor(z)); }
    /// floor(c + 0.5) per component.
    Vector3 round() const { return Vector3(std::floor(x + 0.5f), std::floor(y + 0.5f), std::floor(z + 0.5f)); }

    /// Scaled by 1/length without a guard: the zero vector gives NaN. All six names are one
    /// operation.
    ///@{
    Vector3 direction() const { return *this * (1.0f / std::sqrt(squaredLength())); }
    Vector3 unit() const { return direction(); }
    Vector3 normalize() const { return direction(); }
    Vector3 fastDirection() const { return direction(); }
    Vector3 fastUnit() const { return direction(); }
    Vector3 fastNormalize() const { return direction(); }
    ///@}
    /// Zero below length 1e-7; unchanged for lengths within 0.00001 of 1.
    Vector3 directionOrZero() const {
        const float len = length();
        if (len < 1e-7f) {
            return Vector3();
        }
        if (len > 0.99999f && len < 1.00001f) {
            return *this;
        }
        return *this / len;
    }
    /// Angle between unit vectors (no normalisation): pi at dot <= -1, 0 at dot >= 1.
    float angle(const Vector3& v) const {
        const float d = dot(v);
        if (d <= -1.0f) {
            return kPiF;
        }
        if (d >= 1.0f) {
            return 0.0f;
        }
        return std::acos(d);
    }
    /// The mirror image of this about the line of n.
    Vector3 reflectAbout(const Vector3& n) const {
        const Vector3 N = n.direction();
        return N * (2.0f * dot(N)) - *this;
    }
    /// Where a ray travelling along this vector leaves a mirror with normal n.
    Vector3 reflectionDirection(const Vector3& n) const { return (-reflectAbout(n)).direction(); }
    /// Snell's law for a ray along this vector through a surface with normal n and the given
    /// indices of refraction; zero on total internal reflection.
    Vector3 refractionDirection(const Vector3& n, float iInside, float iOutside) const;
    /// The axis of the largest absolute component; ties go to the later axis.
    Axis primaryAxis() const;
    /// Two unit vectors completing a right-handed orthonormal frame (t1, t2, this) with this
    /// unit vector.
    void getTangents(Vector3& t1, Vector3& t2) const;
    /// Gram-Schmidt on v[0], v[1], v[2] in place; no guard against degenerate input.
    static void orthonormalize(Vector3 v[3]);
    /// Moves at most maxDistance towards goal; lands on it when closer than that.
    void moveTowards(const Vector3& goal, float maxDistance);
    /// A copy moved by moveTowards.
    Vector3 movedTowards(const Vector3& goal, float maxDistance) const {
        Vector3 v = *this;
        v.moveTowards(goal, maxDistance);
        return v;
    }

    /// Random unit vectors drawn from r: uniform on the sphere; on the hemisphere about n;
    /// cosine-weighted about n on the hemisphere or the whole sphere; cosine-power weighted.
    ///@{
    static Vector3 random(Random& r);
    static Vector3 hemiRandom(const Vector3& n, Random& r);
    static Vector3 cosHemiRandom(const Vector3& n, Random& r);
    static Vector3 cosSphereRandom(const Vector3& n, Random& r);
    static Vector3 cosPowHemiRandom(const Vector3& n, float k, Random& r);
    ///@}

    /// (0, 0, 0).
    static const Vector3& zero();
    /// (1, 1, 1).
    static const Vector3& one();
    /// (1, 0, 0).
    static const Vector3& unitX();
    /// (0, 1, 0).
    static const Vector3& unitY();
    /// (0, 0, 1).
    static const Vector3& unitZ();
    /// (+inf, +inf, +inf).
    static const Vector3& inf();
    /// Every component a quiet NaN.
    static const Vector3& nan();
    /// The lowest finite float in every component.
    static const Vector3& minFinite();
    /// The largest finite float in every component.
    static const Vector3& maxFinite();
    /// An output slot for results the caller does not want; one per thread, never read.
    static Vector3& ignore();

    /// "(x, y, z)" with %g.
    std::string toString() const;
    /// The symbols "(" x "," y "," z ")".
    ///@{
    void serialize(TextOutput& t) const;
    void deserialize(TextInput& t);
    ///@}
    /// x, y, z, each the 32 bits of the float in the stream's byte order: 12 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Vector3(x, y, z), or the same under another name.
    ///@{
    Any toAny() const;
    Any toAny(const std::string& name) const;
    ///@}

private:
    static std::uint32_t bits(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    static float clampOne(float c, float low, float high) { return c <= low ? low : (c >= high ? high : c); }
};

/// v * s.
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

/// The componentwise absolute values.
inline Vector3 abs(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

/// Writes toString().
std::ostream& operator<<(std::ostream& os, const Vector3& v);

/// v.serialize(b).
void serialize(const Vector3& v, BinaryOutput& b);
/// v.deserialize(b).
void deserialize(Vector3& v, BinaryInput& b);

}  // namespace CVB
