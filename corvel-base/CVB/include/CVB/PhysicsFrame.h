/// \class CVB::PhysicsFrame
/// Compact placement for simulation and interpolation: a quaternion rotation and a
/// translation, without scale.
/// \ingroup math
#pragma once

#include "CVB/CoordinateFrame.h"
#include "CVB/MathForward.h"
#include "CVB/Quat.h"
#include "CVB/Vector3.h"

namespace CVB {

class PhysicsFrame {
public:
    /// The orientation.
    Quat rotation;
    /// The position.
    Vector3 translation;

    /// Identity rotation, zero translation.
    PhysicsFrame() = default;
    /// The rotation converted with Quat(Matrix3); the scale is dropped.
    PhysicsFrame(const CoordinateFrame& c);
    /// Reads the binary form that serialize writes.
    explicit PhysicsFrame(BinaryInput& b);
    /// A Vector3, Matrix3, CoordinateFrame or Matrix4 value converted, or "PFrame" /
    /// "PhysicsFrame": an array (Quat rotation, Vector3 translation) or a table with the keys
    /// "translation" and "rotation" in any case.
    explicit PhysicsFrame(const Any& any);
    virtual ~PhysicsFrame() = default;
    /// Copies both members.
    ///@{
    PhysicsFrame(const PhysicsFrame&) = default;
    PhysicsFrame& operator=(const PhysicsFrame&) = default;
    ///@}

    /// Rotation q1 * q2, translation t1 + Matrix3(q1) * t2.
    PhysicsFrame operator*(const PhysicsFrame& other) const;
    /// Translation blended linearly, rotation slerped with threshold 0.05.
    PhysicsFrame lerp(const PhysicsFrame& other, float alpha) const;
    /// Rotation Matrix3(rotation), translation copied, unit scale.
    CoordinateFrame toCoordinateFrame() const;
    /// toCoordinateFrame().
    operator CoordinateFrame() const { return toCoordinateFrame(); }

    /// The Any of the converted CoordinateFrame.
    Any toAny() const;
    /// The translation then the rotation (x, y, z, w): 28 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
};

}  // namespace CVB
