/// \class CVB::UprightFrame
/// A camera-style pose without roll: a position plus pitch and yaw, the form in which camera
/// paths are keyed so that interpolating them never tilts the horizon.
/// \ingroup math
#pragma once

#include "CVB/CoordinateFrame.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

class UprightFrame {
public:
    /// The position.
    Vector3 translation;
    /// Radians.
    ///@{
    float pitch = 0.0f;
    float yaw = 0.0f;
    ///@}

    UprightFrame() = default;
    /// At t with this pitch and yaw (radians).
    UprightFrame(const Vector3& t, float pitch, float yaw) : translation(t), pitch(pitch), yaw(yaw) {}
    /// The pitch and yaw of c's look vector; any roll is dropped.
    explicit UprightFrame(const CoordinateFrame& c);
    /// Reads the binary form that serialize writes.
    explicit UprightFrame(BinaryInput& b) { deserialize(b); }
    /// A table named exactly "UprightFrame" with the keys "translation" (a Vector3), "pitch" and
    /// "yaw"; other keys are ignored. A missing key raises Any::KeyNotFound, other faults the
    /// Any checks' ParseError, and nothing is assigned.
    explicit UprightFrame(const Any& any);
    /// Replaces this frame with UprightFrame(any).
    UprightFrame& operator=(const Any& any) { return *this = UprightFrame(any); }

    /// A table named "UprightFrame" with "translation", "pitch" and "yaw".
    Any toAny() const;

    /// Rotation by yaw about y times rotation by pitch about x, at translation.
    CoordinateFrame toCoordinateFrame() const;

    /// Sums of the translations, pitches and yaws.
    UprightFrame operator+(const UprightFrame& o) const {
        return UprightFrame(translation + o.translation, pitch + o.pitch, yaw + o.yaw);
    }
    /// Translation, pitch and yaw each times s.
    UprightFrame operator*(float s) const { return UprightFrame(translation * s, pitch * s, yaw * s); }

    /// Rewrites the yaws of count consecutive frames so that each differs from the one before
    /// by at most pi, taking interpolation the short way round.
    static void unwrapYaw(UprightFrame* frames, int count);

    /// The translation's Vector3 form, then pitch and yaw as 32-bit patterns.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
};

}  // namespace CVB
