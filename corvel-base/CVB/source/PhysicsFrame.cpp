/*
 * Composes, blends, converts and stores a rigid motion held as a quaternion rotation and a
 * translation.
 */
#include "CVB/PhysicsFrame.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"

namespace CVB {

PhysicsFrame::PhysicsFrame(const CoordinateFrame& c) : rotation(c.rotation), translation(c.translation) {}

PhysicsFrame::PhysicsFrame(BinaryInput& b) {
    deserialize(b);
}

PhysicsFrame PhysicsFrame::operator*(const PhysicsFrame& other) const {
    PhysicsFrame out;
    out.rotation = rotation * other.rotation;
    // other acts first, so its translation is turned by this rotation: a quarter turn taking x to
    // y with translation (1, 0, 0), times a frame with translation (1, 0, 0), gives (1, 1, 0).
    out.translation = translation + rotation.toRotationMatrix() * other.translation;
    return out;
}

PhysicsFrame PhysicsFrame::lerp(const PhysicsFrame& other, float alpha) const {
    PhysicsFrame out;
    out.translation = translation.lerp(other.translation, alpha);
    out.rotation = rotation.slerp(other.rotation, alpha, 0.05f);
    return out;
}

CoordinateFrame PhysicsFrame::toCoordinateFrame() const {
    return CoordinateFrame(rotation.toRotationMatrix(), translation);
}

void PhysicsFrame::serialize(BinaryOutput& b) const {
    translation.serialize(b);
    rotation.serialize(b);
}

void PhysicsFrame::deserialize(BinaryInput& b) {
    // Separate statements fix the read order, translation before rotation, to match serialize.
    const Vector3 t(b);
    const Quat q(b);
    translation = t;
    rotation = q;
}

}  // namespace CVB
