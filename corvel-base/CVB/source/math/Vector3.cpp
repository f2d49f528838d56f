/*
 * Converts three-component vectors to and from other vector types, Any, text and binary data, and
 * adds geometry and random sampling. The lobe samplers draw a direction around the local z axis
 * and turn it towards the given normal through getTangents. Binary traffic ends in readVector3 and
 * writeVector3, which fix the layout as x, y, z. Several operations rely on unit-length input and
 * do not normalize it themselves.
 */
#include "CVB/Vector3.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Color3.h"
#include "CVB/IntegerVectors.h"
#include "CVB/Matrix3.h"
#include "CVB/Random.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"
#include "CVB/format.h"

#include <ostream>

namespace CVB {

Vector3::Vector3(const Vector3int32& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}

Vector3::Vector3(const Vector3int16& v) : x(v.x), y(v.y), z(v.z) {}

// Signed bytes are scaled so that 127 becomes 1 and -127 becomes -1; the fourth component is
// dropped.
Vector3::Vector3(const Vector4int8& v) : x(v.x / 127.0f), y(v.y / 127.0f), z(v.z / 127.0f) {}

Vector3::Vector3(const Color3& c) : x(c.r), y(c.g), z(c.b) {}

Vector3::Vector3(BinaryInput& b) {
    deserialize(b);
}

Vector3::Vector3(TextInput& t) {
    deserialize(t);
}

Vector3::Vector3(const Any& any) {
    const std::string& name = any.name();
    // The named constants return before the type and size checks below, so an Any with one of
    // these names needs no components.
    if (name == "Vector3::inf" || name == "Point3::inf") {
        *this = inf();
        return;
    }
    if (name == "Vector3::zero" || name == "Point3::zero") {
        *this = zero();
        return;
    }
    if (name == "Vector3::nan" || name == "Point3::nan") {
        *this = nan();
        return;
    }
    any.verifyName("Vector3", "Point3");
    any.verifyType(Any::ARRAY, Any::TABLE);
    any.verifySize(3);
    if (any.type() == Any::ARRAY) {
        *this = Vector3(float(any[0]), float(any[1]), float(any[2]));
    } else {
        *this = Vector3(float(any["x"]), float(any["y"]), float(any["z"]));
    }
}

Any Vector3::toAny() const {
    return toAny("Vector3");
}

Any Vector3::toAny(const std::string& name) const {
    Any any(Any::ARRAY, name);
    any.append(x, y, z);
    return any;
}

Matrix3 Vector3::cross() const {
    // The skew-symmetric matrix of this vector: multiplying it by a column vector v gives the
    // cross product of this vector with v.
    return Matrix3(0.0f, -z, y, z, 0.0f, -x, -y, x, 0.0f);
}

// Bends this vector, taken as the direction of travel, at a surface with normal n by Snell's law.
// Neither vector needs unit length, since both are normalized first. The result is the zero vector
// on total internal reflection, so callers must test for it before using it as a direction.
Vector3 Vector3::refractionDirection(const Vector3& n, float iInside, float iOutside) const {
    const Vector3 W = -direction();
    Vector3 N = n.direction();
    float h1 = iOutside;
    float h2 = iInside;
    // Travel along the normal means the ray is leaving the object, so the indices trade places and
    // N is flipped to face the incoming ray.
    if (n.dot(*this) > 0.0f) {
        h1 = iInside;
        h2 = iOutside;
        N = -N;
    }
    const float r = h1 / h2;
    const float c = W.dot(N);
    // The squared cosine of the refracted angle. Leaving index 1.5 for 1 at 45 degrees gives 1 -
    // 2.25 * 0.5 = -0.125, so no refracted ray exists.
    const float det = 1.0f - r * r * (1.0f - c * c);
    if (det < 0.0f) {
        return zero();
    }
    // W - c * N is the part along the surface, scaled by r; the second term carries the ray
    // through. At normal incidence the first vanishes and the result is -N.
    return -r * (W - c * N) - N * std::sqrt(det);
}

Vector3::Axis Vector3::primaryAxis() const {
    const float a = std::fabs(x);
    const float b = std::fabs(y);
    const float c = std::fabs(z);
    // Strict comparisons settle ties in favour of the later axis: (1, 1, 0) gives Y_AXIS and (1,
    // 1, 1) gives Z_AXIS.
    if (a > b) {
        return a > c ? X_AXIS : Z_AXIS;
    }
    return b > c ? Y_AXIS : Z_AXIS;
}

// Builds two unit vectors perpendicular to this one and to each other. This vector must have unit
// length, or the projection below does not remove exactly its own share.
void Vector3::getTangents(Vector3& t1, Vector3& t2) const {
    // An x axis nearly parallel to this vector would leave almost nothing after the projection, so
    // y takes over from 0.9. For (1, 0, 0) the results are (0, 1, 0) and (0, 0, 1).
    Vector3 X = std::fabs(x) < 0.9f ? unitX() : unitY();
    X = X - *this * dot(X);
    t1 = X * (1.0f / X.length());
    t2 = cross(t1);
}

// Gram-Schmidt in place: v[0] keeps its direction, v[1] loses its part along v[0], and v[2] loses
// its parts along both. The three must be linearly independent, otherwise a length reaches zero
// and the division yields no usable vector.
void Vector3::orthonormalize(Vector3 v[3]) {
    v[0] = v[0] / v[0].length();
    v[1] = v[1] - v[0] * v[0].dot(v[1]);
    v[1] = v[1] / v[1].length();
    // Both projections are taken from v[2] as passed in.
    const float along1 = v[1].dot(v[2]);
    const float along0 = v[0].dot(v[2]);
    v[2] = v[2] - v[1] * along1 - v[0] * along0;
    v[2] = v[2] / v[2].length();
}

void Vector3::moveTowards(const Vector3& goal, float maxDistance) {
    const Vector3 delta = goal - *this;
    const float d = delta.length();
    // Snapping to the goal avoids overshoot, and the small threshold keeps a zero distance out of
    // the division below. With distance 10 and maxDistance 4 the step is 0.4 of delta.
    if (d < 0.00001f || d < maxDistance) {
        *this = goal;
        return;
    }
    *this += delta * std::fmin(maxDistance / d, 1.0f);
}

Vector3 Vector3::random(Random& r) {
    Vector3 v;
    r.sphere(v.x, v.y, v.z);
    return v;
}

Vector3 Vector3::hemiRandom(const Vector3& n, Random& r) {
    const Vector3 v = random(r);
    // Mirroring a vector from the far side puts it in the hemisphere of n without a second draw.
    return v.dot(n) < 0.0f ? -v : v;
}

namespace {

// (x, y, z) given in the frame whose z axis is n.
Vector3 fromLocalFrame(const Vector3& n, float x, float y, float z) {
    // n must have unit length, as getTangents requires. t1, t2 and n form a right-handed frame, so
    // a local (0, 0, 1) comes out as n itself.
    Vector3 t1, t2;
    n.getTangents(t1, t2);
    return t1 * x + t2 * y + n * z;
}

}  // namespace

Vector3 Vector3::cosHemiRandom(const Vector3& n, Random& r) {
    float x, y, z;
    r.cosHemi(x, y, z);
    return fromLocalFrame(n, x, y, z);
}

Vector3 Vector3::cosSphereRandom(const Vector3& n, Random& r) {
    float x, y, z;
    r.cosSphere(x, y, z);
    return fromLocalFrame(n, x, y, z);
}

Vector3 Vector3::cosPowHemiRandom(const Vector3& n, float k, Random& r) {
    float x, y, z;
    r.cosPowHemi(k, x, y, z);
    return fromLocalFrame(n, x, y, z);
}

const Vector3& Vector3::zero() {
    static const Vector3 v(0.0f, 0.0f, 0.0f);
    return v;
}

const Vector3& Vector3::one() {
    static const Vector3 v(1.0f, 1.0f, 1.0f);
    return v;
}

const Vector3& Vector3::unitX() {
    static const Vector3 v(1.0f, 0.0f, 0.0f);
    return v;
}

const Vector3& Vector3::unitY() {
    static const Vector3 v(0.0f, 1.0f, 0.0f);
    return v;
}

const Vector3& Vector3::unitZ() {
    static const Vector3 v(0.0f, 0.0f, 1.0f);
    return v;
}

const Vector3& Vector3::inf() {
    static const Vector3 v(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity());
    return v;
}

const Vector3& Vector3::nan() {
    static const Vector3 v(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN());
    return v;
}

const Vector3& Vector3::minFinite() {
    static const Vector3 v(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::lowest());
    return v;
}

const Vector3& Vector3::maxFinite() {
    static const Vector3 v(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::max());
    return v;
}

Vector3& Vector3::ignore() {
    // Many threads write their unwanted results here; one slot each keeps that race-free.
    thread_local Vector3 v;
    // The reference belongs to the calling thread's slot and holds whatever that thread last
    // wrote, so its content has no meaning to a reader.
    return v;
}

std::string Vector3::toString() const {
    return format("(%g, %g, %g)", x, y, z);
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << v.toString();
}

void Vector3::serialize(TextOutput& t) const {
    t.writeSymbol("(");
    t.writeNumber(x);
    t.writeSymbol(",");
    t.writeNumber(y);
    t.writeSymbol(",");
    t.writeNumber(z);
    t.writeSymbol(")");
}

void Vector3::deserialize(TextInput& t) {
    t.readSymbol("(");
    // The components wait in locals until the closing bracket is read, so a throw midway does not
    // leave a half-updated vector.
    const float newX = static_cast<float>(t.readNumber());
    t.readSymbol(",");
    const float newY = static_cast<float>(t.readNumber());
    t.readSymbol(",");
    const float newZ = static_cast<float>(t.readNumber());
    t.readSymbol(")");
    *this = Vector3(newX, newY, newZ);
}

void Vector3::serialize(BinaryOutput& b) const {
    b.writeVector3(*this);
}

void Vector3::deserialize(BinaryInput& b) {
    *this = b.readVector3();
}

void serialize(const Vector3& v, BinaryOutput& b) {
    v.serialize(b);
}

void deserialize(Vector3& v, BinaryInput& b) {
    v.deserialize(b);
}

Vector3 BinaryInput::readVector3() {
    // One read per statement keeps the components in stream order, which constructor arguments
    // would not guarantee.
    const float x = readFloat32();
    const float y = readFloat32();
    const float z = readFloat32();
    return Vector3(x, y, z);
}

void BinaryOutput::writeVector3(const Vector3& v) {
    writeFloat32(v.x);
    writeFloat32(v.y);
    writeFloat32(v.z);
}

}  // namespace CVB
