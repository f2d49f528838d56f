/*
 * Represents a rigid motion as a quaternion and a translation: a point is rotated first, then
 * moved. Text input may name several related types, which either fill one or both members directly
 * or pass through CoordinateFrame; text output goes through CoordinateFrame too. The binary form
 * stores the translation before the rotation, the reverse of the two-element text array.
 */
#include "CVB/PhysicsFrame.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/UprightFrame.h"
#include "CVB/stringutils.h"

namespace CVB {

PhysicsFrame::PhysicsFrame(const CoordinateFrame& c) : rotation(c.rotation), translation(c.translation) {}

PhysicsFrame::PhysicsFrame(const Any& any) {
    const std::string name = toLower(any.name());
    // Only the start of the lower-cased name is compared, so a longer name such as vector3::zero
    // matches too. A vector sets just the translation, a matrix3 just the rotation; the other
    // member keeps its default.
    if (beginsWith(name, "vector3") || beginsWith(name, "point3")) {
        translation = Vector3(any);
    } else if (beginsWith(name, "matrix3")) {
        rotation = Quat(Matrix3(any));
    } else if (beginsWith(name, "cframe") || beginsWith(name, "coordinateframe") || beginsWith(name, "matrix4")) {
        *this = PhysicsFrame(CoordinateFrame(any));
    } else if (beginsWith(name, "uprightframe")) {
        *this = PhysicsFrame(UprightFrame(any).toCoordinateFrame());
    } else if (beginsWith(name, "pframe") || beginsWith(name, "physicsframe")) {
        any.verifyType(Any::ARRAY, Any::TABLE);
        if (any.type() == Any::ARRAY) {
            any.verifySize(2);
            const Quat r(any[0]);
            const Vector3 t(any[1]);
            rotation = r;
            translation = t;
        } else {
            // Starts from a default frame, so either key may be left out.
            PhysicsFrame read;
            for (const auto& entry : any.table()) {
                const std::string key = toLower(entry.key);
                if (key == "translation") {
                    read.translation = Vector3(entry.value);
                } else if (key == "rotation") {
                    read.rotation = Quat(entry.value);
                } else {
                    any.verify(false, "Illegal table key: " + entry.key);
                }
            }
            *this = read;
        }
    } else {
        any.verify(false, "Unrecognized class name where a PhysicsFrame or equivalent was expected.");
    }
}

Any PhysicsFrame::toAny() const {
    return toCoordinateFrame().toAny();
}

PhysicsFrame::PhysicsFrame(BinaryInput& b) {
    deserialize(b);
}

PhysicsFrame PhysicsFrame::operator*(const PhysicsFrame& other) const {
    PhysicsFrame out;
    out.rotation = rotation * other.rotation;
    // The product applies other first, then this frame. If this rotation takes x to y and both
    // translations are (1, 0, 0), the result is (1, 0, 0) + (0, 1, 0) = (1, 1, 0).
    out.translation = translation + rotation.toRotationMatrix() * other.translation;
    return out;
}

PhysicsFrame PhysicsFrame::lerp(const PhysicsFrame& other, float alpha) const {
    PhysicsFrame out;
    out.translation = translation.lerp(other.translation, alpha);
    // Interpolated apart from the translation, which moves along a straight line; alpha is not
    // clamped here.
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
    // Both values are read, in the order serialize wrote them, before either member changes, so a
    // read that throws leaves the old frame whole.
    const Vector3 t(b);
    const Quat q(b);
    translation = t;
    rotation = q;
}

}  // namespace CVB
