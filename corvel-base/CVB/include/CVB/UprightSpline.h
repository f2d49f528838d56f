/// \class CVB::UprightSpline
/// A keyframed camera path of UprightFrames whose yaws are unwrapped before blending, so that a
/// turn through north goes the short way.
/// \ingroup math
#pragma once

#include "CVB/Spline.h"
#include "CVB/UprightFrame.h"

namespace CVB {

class UprightSpline : public Spline<UprightFrame> {
public:
    UprightSpline() = default;
    /// A table named exactly "UprightSpline" with the keys "extrapolationMode", "control" (an
    /// array of UprightFrames) and "time" (an array of numbers, non-decreasing, one per
    /// control value); other keys are ignored. Interpolation mode and final interval take
    /// their defaults. A missing key raises Any::KeyNotFound, other faults ParseError.
    explicit UprightSpline(const Any& any);
    /// Replaces every field with those of the spline read from any; nothing changes when the
    /// read fails.
    UprightSpline& operator=(const Any& any);

    /// UprightFrame::unwrapYaw.
    void ensureShortestPath(UprightFrame* values, int count) const override;

    /// A table named name with "extrapolationMode", "control" and "time" (the interpolation
    /// mode and final interval are not written).
    ///@{
    Any toAny(const std::string& name) const override;
    Any toAny() const { return toAny("UprightSpline"); }
    ///@}

    /// Extrapolation mode, the control values with their count, then the times with theirs.
    void serialize(BinaryOutput& b) const;
    /// Reads what serialize writes; input that ends after the frames numbers the keys 0 ... N-1.
    /// Counts larger than the bytes left, unknown modes and decreasing times raise ParseError.
    void deserialize(BinaryInput& b);
};

}  // namespace CVB
