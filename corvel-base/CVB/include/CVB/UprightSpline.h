// A keyframed camera path of UprightFrames whose yaws are unwrapped before blending, so that a
// turn through north goes the short way.
#pragma once

#include "CVB/Spline.h"
#include "CVB/UprightFrame.h"

namespace CVB {

class UprightSpline : public Spline<UprightFrame> {
public:
    UprightSpline() = default;

    // UprightFrame::unwrapYaw.
    void ensureShortestPath(UprightFrame* values, int count) const override;

    // Extrapolation mode, the control values with their count, then the times with theirs.
    void serialize(BinaryOutput& b) const;
    // Reads what serialize writes; input that ends after the frames numbers the keys 0 ... N-1.
    // Counts larger than the bytes left, unknown modes and decreasing times raise ParseError.
    void deserialize(BinaryInput& b);
};

}  // namespace CVB
