/// \class CVB::SplineBase
/// The time side of a keyframed curve: key times, the extrapolation and interpolation modes,
/// and the rule that maps a time to a segment index and a fraction, with wrap-around for cyclic
/// curves. Spline<T> adds the values.
/// \ingroup math
#pragma once

#include "CVB/Array.h"
#include "CVB/SplineModes.h"

namespace CVB {

class Matrix4;

class SplineBase {
public:
    /// Key times, non-decreasing, one per control value.
    Array<float> time;
    /// What the curve does before the first key and after the last.
    SplineExtrapolationMode extrapolationMode = SplineExtrapolationMode::CYCLIC;
    /// For a cyclic curve the time from the last key back to the first; 0 or less derives it
    /// from the keys (getFinalInterval).
    float finalInterval = -1.0f;
    /// How the curve runs between keys.
    SplineInterpolationMode interpolationMode = SplineInterpolationMode::CUBIC;

    virtual ~SplineBase();

    /// 0 unless cyclic; otherwise finalInterval when positive, 1 for fewer than 2 keys, else the
    /// mean of the first and last key intervals.
    float getFinalInterval() const;
    /// 0 without keys; else last time - first time + getFinalInterval().
    float duration() const;

    /// The segment i and fraction u of time s. Indices below 0 or from n - 1 up describe places
    /// outside the keys (beyond the ends, or later periods of a cyclic curve). A NaN or infinite
    /// s gives i = 0, u = 0; a cyclic curve whose period is not positive behaves as clamped.
    /// Indices saturate at +-2^30. Never recurses and finishes for unsorted times too.
    void computeIndex(float s, int& i, float& u) const;

    /// The cubic basis for the blend weights (u^3, u^2, u, 1) B applied to
    /// (p2 - p0, p1, p2, p3 - p1): Catmull-Rom written over the neighbours' differences.
    static Matrix4 computeBasis();

protected:
    /// computeIndex wraps around: a cyclic curve with a positive period.
    bool wraps() const;
    /// The failure check, then ParseError, when the key times decrease anywhere.
    void verifyTimesSorted() const;

private:
    // The in-bounds search for time[0] <= s < time[n - 1].
    void computeIndexInBounds(float s, int& i, float& u) const;
};

}  // namespace CVB
