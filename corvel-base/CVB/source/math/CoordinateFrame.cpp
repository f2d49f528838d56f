/*
 * Builds, combines, compares, interpolates and stores coordinate frames made of a rotation, a
 * translation and a scale. World space is reached by rotating and then translating, and a frame
 * looks along its negative z axis. Angles pass through the radian functions, with the degree
 * versions converting on the way in or out, and toAny writes a form that the constructor from Any
 * reads back. The binary form holds the rotation and then the translation.
 */
#include "CVB/CoordinateFrame.h"

#include "CVB/Any.h"
#include "CVB/AnyTableReader.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/PhysicsFrame.h"
#include "CVB/Quat.h"
#include "CVB/UprightFrame.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include <cmath>

namespace CVB {

namespace {

constexpr float kRadiansPerDegree = kPiF / 180.0f;
constexpr float kDegreesPerRadian = 180.0f / kPiF;

template <class Transform>
void transformAll(const Array<Vector3>& v, Array<Vector3>& out, Transform transform) {
    // The output takes the length of the input, whatever it held before.
    out.resize(v.size(), true);
    for (std::size_t i = 0; i < v.size(); ++i) {
        out[i] = transform(v[i]);
    }
}

}  // namespace

CoordinateFrame::CoordinateFrame(const UprightFrame& u) : CoordinateFrame(u.toCoordinateFrame()) {}

// The stream carries no scale, so it is set to 1 before the rest is read.
CoordinateFrame::CoordinateFrame(BinaryInput& b) : rotation(Matrix3::identity()), scale(1.0f, 1.0f, 1.0f) {
    deserialize(b);
}

CoordinateFrame::CoordinateFrame(const Any& any) : CoordinateFrame() {
    // Upper case makes the name tests below ignore case. A lone vector sets only the translation
    // and a lone 3x3 matrix only the rotation; the other part keeps its default.
    const std::string name = toUpper(any.name());
    if (beginsWith(name, "VECTOR3") || beginsWith(name, "POINT3")) {
        translation = Vector3(any);
    } else if (beginsWith(name, "MATRIX3")) {
        rotation = Matrix3(any);
    } else if (beginsWith(name, "MATRIX4")) {
        *this = Matrix4(any).approxCoordinateFrame();
    } else if (name == "CFRAME" || name == "COORDINATEFRAME") {
        any.verifyType(Any::TABLE, Any::ARRAY);
        if (any.type() == Any::ARRAY) {
            // The array form is strictly the rotation followed by the translation.
            any.verifySize(2);
            const Matrix3 r(any[0]);
            const Vector3 t(any[1]);
            rotation = r;
            translation = t;
        } else {
            AnyTableReader reader(any);
            // Both locals start from the default frame, so a table may leave out either key.
            Vector3 t = translation;
            Matrix3 r = rotation;
            if (reader.containsUnread("translation")) {
                reader.get("translation", t);
            }
            if (reader.containsUnread("rotation")) {
                reader.get("rotation", r);
            }
            reader.verifyDone();
            translation = t;
            rotation = r;
        }
    } else if (beginsWith(name, "PHYSICSFRAME") || beginsWith(name, "PFRAME")) {
        *this = PhysicsFrame(any).toCoordinateFrame();
    } else {
        any.verifyName("CFrame::fromXYZYPRDegrees", "CoordinateFrame::fromXYZYPRDegrees");
        any.verifyType(Any::ARRAY);
        any.verifySize(3, 6);
        // Angles that are not given stay zero: the four numbers 1, 2, 3, 90 mean a position and a
        // yaw of 90 degrees.
        float v[6] = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < any.size(); ++i) {
            v[i] = float(any[i]);
        }
        *this = fromXYZYPRDegrees(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
}

Any CoordinateFrame::toAny() const {
    float v[6];
    getXYZYPRDegrees(v[0], v[1], v[2], v[3], v[4], v[5]);
    int count = 6;
    // Zero angles are dropped from the end only, and the position always stays, which fits the
    // three to six numbers the constructor accepts. (1, 2, 3, 90, 0, 0) is written with four
    // numbers, but a zero yaw before a non-zero pitch is kept.
    while (count > 3 && CVB::fuzzyEq(v[count - 1], 0.0f)) {
        --count;
    }
    Any any(Any::ARRAY, "CFrame::fromXYZYPRDegrees");
    for (int i = 0; i < count; ++i) {
        any.append(v[i]);
    }
    return any;
}

CoordinateFrame CoordinateFrame::fromXYZYPRRadians(float x, float y, float z, float yaw, float pitch, float roll) {
    return CoordinateFrame(Matrix3::fromEulerAnglesYXZ(yaw, pitch, roll), Vector3(x, y, z));
}

CoordinateFrame CoordinateFrame::fromXYZYPRDegrees(float x, float y, float z, float yaw, float pitch, float roll) {
    return fromXYZYPRRadians(x, y, z, yaw * kRadiansPerDegree, pitch * kRadiansPerDegree, roll * kRadiansPerDegree);
}

bool CoordinateFrame::getXYZYPRRadians(float& x, float& y, float& z, float& yaw, float& pitch, float& roll) const {
    x = translation.x;
    y = translation.y;
    z = translation.z;
    return rotation.toEulerAnglesYXZ(yaw, pitch, roll);
}

bool CoordinateFrame::getXYZYPRDegrees(float& x, float& y, float& z, float& yaw, float& pitch, float& roll) const {
    const bool regular = getXYZYPRRadians(x, y, z, yaw, pitch, roll);
    yaw *= kDegreesPerRadian;
    pitch *= kDegreesPerRadian;
    roll *= kDegreesPerRadian;
    return regular;
}

float CoordinateFrame::getHeading() const {
    // For a pure turn by an angle about y, the two entries are its sine and cosine, so the two
    // minus signs cancel and the angle itself comes back. When the z axis is vertical both entries
    // are near zero and the heading says little.
    return -std::atan2(-rotation[0][2], rotation[2][2]);
}

void CoordinateFrame::pointToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return pointToWorldSpace(p); });
}

void CoordinateFrame::vectorToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return vectorToWorldSpace(p); });
}

void CoordinateFrame::normalToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return normalToWorldSpace(p); });
}

void CoordinateFrame::pointToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return pointToObjectSpace(p); });
}

void CoordinateFrame::vectorToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return vectorToObjectSpace(p); });
}

void CoordinateFrame::normalToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const {
    transformAll(v, out, [this](const Vector3& p) { return normalToObjectSpace(p); });
}

Vector4 CoordinateFrame::toWorldSpace(const Vector4& v) const {
    // The translation is scaled by w, so a point with w = 1 moves and a direction with w = 0 is
    // only rotated.
    return Vector4(rotation * Vector3(v.x, v.y, v.z) + translation * v.w, v.w);
}

CoordinateFrame CoordinateFrame::operator*(const CoordinateFrame& other) const {
    // For column vectors the right-hand frame acts first: the product applies other and then this
    // frame.
    return (Matrix4(*this) * Matrix4(other)).approxCoordinateFrame();
}

CoordinateFrame CoordinateFrame::inverse() const {
    // A rotation matrix is undone by its transpose, so this needs orthonormal axes. From p' = Rp +
    // t follows p = R^T p' - R^T t; with no rotation, a translation of (1, 2, 3) becomes (-1, -2,
    // -3).
    const Matrix3 rt = rotation.transpose();
    return CoordinateFrame(rt, -(rt * translation));
}

bool CoordinateFrame::isIdentity() const {
    // The comparison is exact, so a frame with rounding drift fails here and needs
    // fuzzyIsIdentity.
    return translation == Vector3::zero() && rotation == Matrix3::identity() && scale == Vector3::one();
}

bool CoordinateFrame::fuzzyEq(const CoordinateFrame& c) const {
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            if (!CVB::fuzzyEq(rotation[r][col], c.rotation[r][col])) {
                return false;
            }
        }
        if (!CVB::fuzzyEq(translation[r], c.translation[r])) {
            return false;
        }
    }
    return true;
}

bool CoordinateFrame::fuzzyIsIdentity() const {
    const Matrix3& identity = Matrix3::identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!fuzzyEq64(identity[r][c], rotation[r][c])) {
                return false;
            }
        }
        if (!fuzzyEq64(translation[r], 0.0)) {
            return false;
        }
    }
    return true;
}

CoordinateFrame CoordinateFrame::lerp(const CoordinateFrame& c, float alpha) const {
    // The end points are returned untouched, which spares them the rounding of a trip through
    // quaternions.
    if (alpha == 1.0f) {
        return c;
    }
    if (alpha == 0.0f) {
        return *this;
    }
    // The rotation is interpolated as a quaternion and the position along a straight line: 0.25 of
    // the way from x = 0 to x = 4 is x = 1. Alpha is not clamped here.
    const Quat q = Quat(rotation).slerp(Quat(c.rotation), alpha, 0.05f);
    return CoordinateFrame(q.toRotationMatrix(), translation * (1.0f - alpha) + c.translation * alpha);
}

void CoordinateFrame::moveTowards(const CoordinateFrame& goal, float maxTranslation, float maxRotation) {
    // Position and rotation have separate limits, so one may arrive several steps before the
    // other.
    translation.moveTowards(goal.translation, maxTranslation);
    Quat q(rotation);
    q.moveTowards(Quat(goal.rotation), maxRotation);
    rotation = q.toRotationMatrix();
}

void CoordinateFrame::lookAt(const Vector3& target, Vector3 up, bool keepRight) {
    up = up.direction();
    const Vector3 look = (target - translation).direction();
    // Above 0.99 the two directions are within about 8 degrees, and their cross product is too
    // short to give a reliable axis. The x axis then stands in for up, or the y axis if the view
    // runs along x as well.
    if (std::fabs(look.dot(up)) > 0.99f) {
        up = Vector3::unitX();
        if (std::fabs(look.dot(up)) > 0.99f) {
            up = Vector3::unitY();
        }
    }
    const Vector3 z = -look;
    Vector3 x;
    if (!keepRight) {
        // Removing the part of up that lies along look leaves it perpendicular to the view.
        // Looking along -z with up on y, the next line gives x = (1, 0, 0).
        up = (up - look * look.dot(up)).direction();
        x = (-z.cross(up)).direction();
    } else {
        // The old right axis loses its part along z, so the new one stays as close to it as the
        // view allows.
        const Vector3 right = rotation.column(0);
        x = right - z * right.dot(z);
        if (x.squaredLength() < 0.000001f) {
            x = z.cross(up);
        }
        x = x.direction();
    }
    // z and x are perpendicular unit vectors, so this cross product has unit length and makes the
    // axes right-handed.
    const Vector3 y = z.cross(x);
    rotation = Matrix3::fromColumns(x, y, z);
}

std::string CoordinateFrame::toXYZYPRDegreesString() const {
    float x, y, z, yaw, pitch, roll;
    getXYZYPRDegrees(x, y, z, yaw, pitch, roll);
    // One decimal place suits reading, not storage; toAny passes on the unrounded numbers.
    return format("CFrame::fromXYZYPRDegrees(% 5.1ff, % 5.1ff, % 5.1ff, % 5.1ff, % 5.1ff, % 5.1ff)", x, y, z, yaw, pitch,
                  roll);
}

std::string CoordinateFrame::toXML() const {
    const Matrix3& m = rotation;
    const Vector3& t = translation;
    // The matrix is written row by row as 4x4, with the translation as the last column and 0, 0,
    // 0, 1 as the bottom row.
    return format("<COORDINATEFRAME>\n  %lf,%lf,%lf,%lf,\n  %lf,%lf,%lf,%lf,\n  %lf,%lf,%lf,%lf,\n"
                  "  %lf,%lf,%lf,%lf\n</COORDINATEFRAME>\n",
                  m[0][0], m[0][1], m[0][2], t.x, m[1][0], m[1][1], m[1][2], t.y, m[2][0], m[2][1], m[2][2], t.z, 0.0,
                  0.0, 0.0, 1.0);
}

void CoordinateFrame::serialize(BinaryOutput& b) const {
    rotation.serialize(b);
    translation.serialize(b);
}

void CoordinateFrame::deserialize(BinaryInput& b) {
    // Both parts are read, rotation first as in serialize, before either member changes, so an
    // exception while reading leaves the frame as it was.
    const Matrix3 r(b);
    const Vector3 t(b);
    rotation = r;
    translation = t;
}

}  // namespace CVB
