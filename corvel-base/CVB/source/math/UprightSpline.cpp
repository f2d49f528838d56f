/*
 * Reads and writes a spline of UprightFrame keys with their times and extrapolation mode, as an
 * Any table or as binary data. Both readers fill a temporary spline, run verifyKeys on it and only
 * then copy it over, so a throw on the way leaves the target as it was. Yaw unwrapping is
 * delegated to UprightFrame.
 */
#include "CVB/UprightSpline.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/ParseError.h"

#include <bit>

namespace CVB {

namespace {

// A count read from the data, refused before anything is allocated when its elements of
// elementBytes each cannot fit in what is left.
int readCount(BinaryInput& b, std::int64_t elementBytes) {
    const std::uint32_t count = b.readUInt32();
    const std::int64_t left = b.getLength() - b.getPosition();
    // Multiplied in 64 bits so that a huge count cannot wrap. Five elements of 20 bytes need 100,
    // so with 80 left the count is refused.
    if (static_cast<std::int64_t>(count) * elementBytes > left) {
        throw ParseError(std::string(), -1, -1,
                         "UprightSpline count " + std::to_string(count) + " exceeds the data left");
    }
    return static_cast<int>(count);
}

}  // namespace

UprightSpline::UprightSpline(const Any& any) {
    *this = any;
}

UprightSpline& UprightSpline::operator=(const Any& any) {
    any.verifyName("UprightSpline");
    any.verifyType(Any::TABLE);
    UprightSpline read;
    read.extrapolationMode = SplineExtrapolationMode(any["extrapolationMode"]);
    const Any& control = any["control"];
    control.verifyType(Any::ARRAY);
    read.control.resize(control.size(), true);
    for (int k = 0; k < control.size(); ++k) {
        read.control[k] = UprightFrame(control[k]);
    }
    const Any& time = any["time"];
    time.verifyType(Any::ARRAY);
    read.time.resize(time.size(), true);
    for (int k = 0; k < time.size(); ++k) {
        read.time[k] = time[k];
    }
    read.verifyKeys();
    return *this = read;
}

Any UprightSpline::toAny(const std::string& name) const {
    Any any(Any::TABLE, name);
    any["extrapolationMode"] = extrapolationMode.toAny();
    any["control"] = Any(control);
    any["time"] = Any(time);
    return any;
}

// Rewrites the yaws in the caller's array, not those in control.
void UprightSpline::ensureShortestPath(UprightFrame* values, int count) const {
    UprightFrame::unwrapYaw(values, count);
}

void UprightSpline::serialize(BinaryOutput& b) const {
    extrapolationMode.serialize(b);
    b.writeUInt32(static_cast<std::uint32_t>(static_cast<int>(control.size())));
    for (int k = 0; k < static_cast<int>(control.size()); ++k) {
        control[k].serialize(b);
    }
    b.writeUInt32(static_cast<std::uint32_t>(static_cast<int>(time.size())));
    for (int k = 0; k < static_cast<int>(time.size()); ++k) {
        b.writeUInt32(std::bit_cast<std::uint32_t>(time[k]));
    }
}

void UprightSpline::deserialize(BinaryInput& b) {
    SplineExtrapolationMode mode;
    mode.deserialize(b);
    // A frame takes 20 bytes: three floats of translation, then pitch and yaw. Change this number
    // together with UprightFrame::serialize.
    const int n = readCount(b, 20);
    Array<UprightFrame> frames;
    frames.resize(n, true);
    for (int k = 0; k < n; ++k) {
        frames[k].deserialize(b);
    }
    Array<float> times;
    // Data that ends after the frames gets times 0, 1, 2 and so on. Times can be left out only
    // when the spline is last in the input, since any following bytes are taken as the time count.
    if (b.hasMore()) {
        const int m = readCount(b, 4);
        times.resize(m, true);
        for (int k = 0; k < m; ++k) {
            times[k] = std::bit_cast<float>(b.readUInt32());
        }
    } else {
        times.resize(n, true);
        for (int k = 0; k < n; ++k) {
            times[k] = static_cast<float>(k);
        }
    }
    UprightSpline read;
    read.extrapolationMode = mode;
    read.control = frames;
    read.time = times;
    read.verifyKeys();
    // Only these three members are replaced; any other setting of this spline survives, unlike in
    // assignment from an Any.
    extrapolationMode = read.extrapolationMode;
    control = read.control;
    time = read.time;
}

}  // namespace CVB
