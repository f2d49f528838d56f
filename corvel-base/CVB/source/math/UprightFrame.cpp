/*
 * Holds a position with only yaw and pitch, and converts it to and from a full CoordinateFrame,
 * Any and binary data. Angles are in radians, and roll is dropped when a CoordinateFrame is taken
 * in. unwrapYaw prepares a sequence of frames for interpolation by removing jumps between
 * neighbouring yaws.
 */
#include "CVB/UprightFrame.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Matrix3.h"

#include <bit>
#include <cmath>

namespace CVB {

namespace {

constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.28318531;

// value in [0, 2 pi); values already there are kept as they are.
double reduceAngle(double value) {
    if (value >= 0.0 && value < kTwoPi) {
        return value;
    }
    // floor rounds downwards, so negatives also land in range: -1 has quotient -0.159, floor -1,
    // and becomes about 5.283.
    return value - std::floor(value / kTwoPi) * kTwoPi;
}

}  // namespace

UprightFrame::UprightFrame(const CoordinateFrame& c) : translation(c.translation) {
    const Vector3 look = c.lookVector();
    // atan2 spans -pi to pi, so yaw spans 0 to 2 pi; a look of (0, 0, 1) gives pi.
    yaw = static_cast<float>(std::atan2(static_cast<double>(look.x), static_cast<double>(look.z)) + kPi);
    pitch = std::asin(look.y);
}

UprightFrame::UprightFrame(const Any& any) {
    any.verifyName("UprightFrame");
    any.verifyType(Any::TABLE);
    const Vector3 t(any["translation"]);
    const float p = any["pitch"];
    const float y = any["yaw"];
    *this = UprightFrame(t, p, y);
}

Any UprightFrame::toAny() const {
    Any any(Any::TABLE, "UprightFrame");
    any["translation"] = translation;
    any["pitch"] = pitch;
    any["yaw"] = yaw;
    return any;
}

CoordinateFrame UprightFrame::toCoordinateFrame() const {
    // Yaw must stay on the left: in the other order the look vector's y would depend on yaw, and
    // the constructor's asin would not recover pitch.
    const Matrix3 rotation =
        Matrix3::fromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), yaw) * Matrix3::fromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), pitch);
    return CoordinateFrame(rotation, translation);
}

// Works in place from the second frame on, comparing with the already adjusted predecessor so that
// corrections carry along. Yaws 6.0 and 0.5 differ by -5.5, which becomes 0.783, so the second yaw
// is stored as 6.783.
void UprightFrame::unwrapYaw(UprightFrame* frames, int count) {
    for (int i = 1; i < count; ++i) {
        const float p = frames[i - 1].yaw;
        const float c = frames[i].yaw;
        if (std::fabs(c - p) > kPi) {
            float d = static_cast<float>(reduceAngle(c)) - static_cast<float>(reduceAngle(p));
            if (d < -kPi) {
                d += 6.2831855f;
            } else if (d > kPi) {
                d -= 6.2831855f;
            }
            frames[i].yaw = p + d;
        }
    }
}

void UprightFrame::serialize(BinaryOutput& b) const {
    translation.serialize(b);
    b.writeUInt32(std::bit_cast<std::uint32_t>(pitch));
    b.writeUInt32(std::bit_cast<std::uint32_t>(yaw));
}

void UprightFrame::deserialize(BinaryInput& b) {
    translation.deserialize(b);
    pitch = std::bit_cast<float>(b.readUInt32());
    yaw = std::bit_cast<float>(b.readUInt32());
}

}  // namespace CVB
