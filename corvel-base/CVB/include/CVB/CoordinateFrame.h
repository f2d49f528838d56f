/// \class CVB::CoordinateFrame
/// Placement of an object in space: a rotation, a translation and a per-axis scale applied
/// before the rotation. Transforms points, vectors and normals between the object's space and
/// world space. The columns of the rotation are the object's right (x), up (y) and back (z)
/// axes; the object looks along -z.
/// \ingroup math
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Matrix3.h"
#include "CVB/Matrix4.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <string>

namespace CVB {

class CoordinateFrame {
public:
    /// The orientation, R.
    Matrix3 rotation;
    /// The position of the frame's origin, t.
    Vector3 translation;
    /// Per-axis scale applied to points before the rotation; (1, 1, 1) unless given.
    Vector3 scale;

    /// Identity rotation, zero translation, unit scale; every constructor without a scale sets
    /// it to (1, 1, 1).
    CoordinateFrame() : rotation(Matrix3::identity()), scale(1.0f, 1.0f, 1.0f) {}
    /// Translation t, identity rotation.
    explicit CoordinateFrame(const Vector3& t) : rotation(Matrix3::identity()), translation(t), scale(1.0f, 1.0f, 1.0f) {}
    /// Rotation r, zero translation.
    explicit CoordinateFrame(const Matrix3& r) : rotation(r), scale(1.0f, 1.0f, 1.0f) {}
    /// Rotation r, translation t.
    CoordinateFrame(const Matrix3& r, const Vector3& t) : rotation(r), translation(t), scale(1.0f, 1.0f, 1.0f) {}
    /// Rotation r, translation t, scale s.
    CoordinateFrame(const Matrix3& r, const Vector3& t, const Vector3& s) : rotation(r), translation(t), scale(s) {}
    /// UprightFrame::toCoordinateFrame(): rotation by yaw about y times pitch about x; unit scale.
    explicit CoordinateFrame(const UprightFrame& u);
    /// The rotation and translation stored in the stream; unit scale.
    explicit CoordinateFrame(BinaryInput& b);
    /// A Vector3 (translation), Matrix3 (rotation), Matrix4 or PhysicsFrame value; a "CFrame"
    /// array (rotation, translation) or table (optional keys "translation", "rotation"); or
    /// "CFrame::fromXYZYPRDegrees(x, y, z[, yaw, pitch, roll])".
    explicit CoordinateFrame(const Any& any);

    /// Rotation Ry(yaw) * Rx(pitch) * Rz(roll), radians / degrees.
    ///@{
    static CoordinateFrame fromXYZYPRRadians(float x, float y, float z, float yaw = 0.0f, float pitch = 0.0f,
                                             float roll = 0.0f);
    static CoordinateFrame fromXYZYPRDegrees(float x, float y, float z, float yaw = 0.0f, float pitch = 0.0f,
                                             float roll = 0.0f);
    ///@}
    /// The translation and the yaw, pitch and roll of the rotation; false in gimbal lock.
    ///@{
    bool getXYZYPRRadians(float& x, float& y, float& z, float& yaw, float& pitch, float& roll) const;
    bool getXYZYPRDegrees(float& x, float& y, float& z, float& yaw, float& pitch, float& roll) const;
    ///@}

    /// The direction the frame looks along: -z of the rotation (column 2 negated).
    Vector3 lookVector() const { return -rotation.column(2); }
    /// The frame's y axis (column 1).
    Vector3 upVector() const { return rotation.column(1); }
    /// The frame's x axis (column 0).
    Vector3 rightVector() const { return rotation.column(0); }
    /// -rightVector().
    Vector3 leftVector() const { return -rotation.column(0); }
    /// Radians about y, from column 2.
    float getHeading() const;

    /// (toMatrix4() * (p, 1)).xyz, that is R * (scale * p) + t, summed as toMatrix4() sums it:
    /// ((C0 p.x + C1 p.y) + C2 p.z) + t over the scaled columns Ci of R. Written per component,
    /// so that a loop over points is vectorised across the points.
    Vector3 pointToWorldSpace(const Vector3& p) const {
        const Matrix3& R = rotation;
        const float kx = scale.x, ky = scale.y, kz = scale.z;
        return Vector3(R[0][0] * kx * p.x + R[0][1] * ky * p.y + R[0][2] * kz * p.z + translation.x,
                       R[1][0] * kx * p.x + R[1][1] * ky * p.y + R[1][2] * kz * p.z + translation.y,
                       R[2][0] * kx * p.x + R[2][1] * ky * p.y + R[2][2] * kz * p.z + translation.z);
    }
    /// R * v: directions turn, without translation or scale.
    Vector3 vectorToWorldSpace(const Vector3& v) const { return rotation * v; }
    /// R * n.
    Vector3 normalToWorldSpace(const Vector3& n) const { return rotation * n; }
    /// transpose(R) * (p - t); the scale is not undone.
    Vector3 pointToObjectSpace(const Vector3& p) const { return transposeTimes(p - translation); }
    /// transpose(R) * v.
    Vector3 vectorToObjectSpace(const Vector3& v) const { return transposeTimes(v); }
    /// transpose(R) * n.
    Vector3 normalToObjectSpace(const Vector3& n) const { return transposeTimes(n); }
    /// The same over arrays; out is resized to the input's size.
    ///@{
    void pointToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    void vectorToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    void normalToWorldSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    void pointToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    void vectorToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    void normalToObjectSpace(const Array<Vector3>& v, Array<Vector3>& out) const;
    ///@}
    /// (R * v.xyz + t * v.w, v.w).
    Vector4 toWorldSpace(const Vector4& v) const;
    /// inverse().toWorldSpace(v).
    Vector4 toObjectSpace(const Vector4& v) const { return inverse().toWorldSpace(v); }

    /// The product of the two transforms, read back with Matrix4::approxCoordinateFrame.
    CoordinateFrame operator*(const CoordinateFrame& other) const;
    /// Rotation transpose(R), translation -(transpose(R) t), unit scale.
    CoordinateFrame inverse() const;
    /// inverse() * c: c seen from this frame.
    CoordinateFrame toObjectSpace(const CoordinateFrame& c) const { return inverse() * c; }

    // Whole shapes between object and world space. The scale is not applied to shapes.
    /// The ray from the translation along lookVector().
    Ray lookRay() const;
    /// The plane moved into world space.
    Plane toWorldSpace(const Plane& p) const;
    /// The plane brought into object space.
    Plane toObjectSpace(const Plane& p) const;
    /// The centre moves; the radius stays.
    ///@{
    Sphere toWorldSpace(const Sphere& s) const;
    Sphere toObjectSpace(const Sphere& s) const;
    ///@}
    /// Origin through pointToWorldSpace, direction through the rotation.
    Ray toWorldSpace(const Ray& r) const;
    /// Origin through pointToObjectSpace, direction through vectorToObjectSpace.
    Ray toObjectSpace(const Ray& r) const;
    /// Each vertex through the point transform.
    ///@{
    Triangle toWorldSpace(const Triangle& t) const;
    Triangle toObjectSpace(const Triangle& t) const;
    ///@}
    /// The end points through pointToWorldSpace; the radius stays.
    ///@{
    Cylinder toWorldSpace(const Cylinder& c) const;
    Capsule toWorldSpace(const Capsule& c) const;
    ///@}
    /// A non-finite box is returned unchanged.
    ///@{
    Box toWorldSpace(const Box& b) const;
    Box toWorldSpace(const AABox& b) const;
    ///@}
    /// The world bounds of the moved box: empty stays empty, a non-finite box gives
    /// AABox::inf().
    void toWorldSpace(const AABox& b, AABox& out) const;
    /// inverse().toWorldSpace(b).
    ///@{
    Box toObjectSpace(const Box& b) const;
    Box toObjectSpace(const AABox& b) const;
    ///@}
    /// Corners through toWorldSpace(Vector4), face planes through toWorldSpace(Plane).
    Frustum toWorldSpace(const Frustum& f) const;
    /// The same frame moved by v.
    CoordinateFrame operator+(const Vector3& v) const { return CoordinateFrame(rotation, translation + v, scale); }
    /// The same frame moved by -v.
    CoordinateFrame operator-(const Vector3& v) const { return CoordinateFrame(rotation, translation - v, scale); }

    /// Exact equality of translation, rotation and scale.
    bool operator==(const CoordinateFrame& c) const {
        return translation == c.translation && rotation == c.rotation && scale == c.scale;
    }
    /// !(*this == c).
    bool operator!=(const CoordinateFrame& c) const { return !(*this == c); }
    /// Exactly the identity: zero translation, identity rotation, unit scale.
    bool isIdentity() const;
    /// Rotation and translation within the 32-bit tolerance; scale not compared.
    bool fuzzyEq(const CoordinateFrame& c) const;
    /// Rotation and translation within the 64-bit tolerance of the identity; scale not compared.
    bool fuzzyIsIdentity() const;
    /// Matrix4(*this).
    Matrix4 toMatrix4() const { return Matrix4(*this); }

    /// alpha 1 copies c, 0 copies this; otherwise slerped rotation, blended translation and
    /// unit scale.
    CoordinateFrame lerp(const CoordinateFrame& c, float alpha) const;
    /// Moves at most maxTranslation and turns at most maxRotation radians towards goal.
    void moveTowards(const CoordinateFrame& goal, float maxTranslation, float maxRotation);
    /// Aims the look vector (-z) at target, keeping the up vector towards up; with keepRight
    /// the current right vector is kept as far as possible instead.
    ///@{
    void lookAt(const Vector3& target) { lookAt(target, Vector3::unitY(), false); }
    void lookAt(const Vector3& target, Vector3 up, bool keepRight = false);
    ///@}

    /// "CFrame::fromXYZYPRDegrees(...)" with each number as "% 5.1ff".
    std::string toXYZYPRDegreesString() const;
    /// The 4x4 transform (without scale) as a `<COORDINATEFRAME>` element.
    std::string toXML() const;
    /// CFrame::fromXYZYPRDegrees(x, y, z, yaw, pitch, roll), trailing zero angles left out;
    /// the scale is not written.
    Any toAny() const;
    /// The rotation (column-major) then the translation: 48 bytes; the scale is not stored.
    void serialize(BinaryOutput& b) const;
    /// Keeps this frame's scale.
    void deserialize(BinaryInput& b);

private:
    Vector3 transposeTimes(const Vector3& v) const {
        const Matrix3& R = rotation;
        return Vector3(R[0][0] * v.x + R[1][0] * v.y + R[2][0] * v.z, R[0][1] * v.x + R[1][1] * v.y + R[2][1] * v.z,
                       R[0][2] * v.x + R[1][2] * v.y + R[2][2] * v.z);
    }
};

}  // namespace CVB
