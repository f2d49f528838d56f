/*
 * Turns a time into a key index and a fraction of the way to the next key, for splines with
 * unevenly spaced keys. computeIndex sorts out times outside the keys, by linear continuation or
 * by wrapping into one period, and leaves the search between keys to computeIndexInBounds. A
 * cyclic spline has an extra final interval from the last key back to the first, which lengthens
 * both duration and period. The searches expect non-decreasing times, which verifyTimesSorted
 * enforces.
 */
#include "CVB/SplineBase.h"

#include "CVB/Matrix4.h"
#include "CVB/ParseError.h"
#include "CVB/debugAssert.h"
#include "CVB/scalarMath.h"

#include <cmath>

namespace CVB {

namespace {

// Far-off times saturate at +-2^30 so that callers may still step a few keys either way
// without overflowing an int.
int limitIndex(double index) {
    // Clamped while still a double, since converting an out-of-range double to int is undefined.
    constexpr double kLimit = 1073741824.0;
    return static_cast<int>(index < -kLimit ? -kLimit : (index > kLimit ? kLimit : index));
}

}  // namespace

SplineBase::~SplineBase() = default;

float SplineBase::getFinalInterval() const {
    if (extrapolationMode != SplineExtrapolationMode::CYCLIC) {
        return 0.0f;
    }
    // A positive setting wins; otherwise the interval is derived from the keys.
    if (finalInterval > 0.0f) {
        return finalInterval;
    }
    const int n = static_cast<int>(time.size());
    if (n < 2) {
        return 1.0f;
    }
    // The mean of the first and last gaps: times 0, 1, 3 give (1 + 2) / 2 = 1.5, and so a duration
    // of 4.5.
    return (time[1] - time[0] + time[n - 1] - time[n - 2]) * 0.5f;
}

float SplineBase::duration() const {
    const int n = static_cast<int>(time.size());
    if (n == 0) {
        return 0.0f;
    }
    return time[n - 1] - time[0] + getFinalInterval();
}

// Needs at least two keys and s in [first time, last time). With times 0, 1, 2, 10 and s = 3 the
// guess is floor(3 * 3 / 10) = 0; the search moves to 1, then 2, and u = (3 - 2) / 8 = 0.125.
void SplineBase::computeIndexInBounds(float s, int& i, float& u) const {
    const int n = static_cast<int>(time.size());
    const float t0 = time[0];
    const float tn = time[n - 1];
    // Start where the key would be for evenly spaced keys; rounding may put that guess one
    // past the last segment.
    const double guess = std::floor(static_cast<double>(s - t0) * (n - 1) / static_cast<double>(tn - t0));
    int lo = 0;
    int hi = n - 2;
    i = saturatingCast<int>(guess);
    i = i < lo ? lo : (i > hi ? hi : i);
    // Every step narrows [lo, hi], so the loop ends even when the times are not sorted.
    for (;;) {
        if (s < time[i]) {
            hi = i - 1;
        } else if (s >= time[i + 1]) {
            lo = i + 1;
        } else {
            break;
        }
        if (lo > hi) {
            // Reached when no segment holds s, as unsorted times allow; the cap at n - 2 keeps
            // time[i + 1] in range.
            i = lo > n - 2 ? n - 2 : lo;
            break;
        }
        i = (lo + hi) / 2;
    }
    const float span = time[i + 1] - time[i];
    u = span > 0.0f ? (s - time[i]) / span : 0.0f;
}

void SplineBase::computeIndex(float s, int& i, float& u) const {
    const int n = static_cast<int>(time.size());
    i = 0;
    u = 0.0f;
    if (n <= 1 || !std::isfinite(s)) {
        return;
    }
    const float t0 = time[0];
    const float tn = time[n - 1];
    const float f = getFinalInterval();
    const double period = static_cast<double>(tn) - t0 + f;
    // A period that is not positive and finite cannot be divided by, so such a spline is continued
    // linearly instead. wraps applies the same conditions and must stay in step.
    const bool cyclic = extrapolationMode == SplineExtrapolationMode::CYCLIC && f > 0.0f && period > 0.0 &&
                        std::isfinite(period);
    if (!cyclic) {
        // Outside the keys the end segments continue linearly (the index says how far).
        double x;
        if (s < t0) {
            const float span = time[1] - t0;
            if (!(span > 0.0f)) {
                // The first two keys coincide, so there is no spacing to extend; the result stays
                // at key 0.
                return;
            }
            x = (static_cast<double>(s) - t0) / span;
        } else if (s >= tn) {
            const float span = tn - time[n - 2];
            if (!(span > 0.0f)) {
                i = n - 1;
                return;
            }
            x = (static_cast<double>(s) - tn) / span + (n - 1);
        } else {
            computeIndexInBounds(s, i, u);
            return;
        }
        // Floor, not truncation, keeps u from going negative before the first key: x = -0.5 gives
        // index -1 and u = 0.5.
        const double whole = std::floor(x);
        i = limitIndex(whole);
        u = static_cast<float>(x - whole);
        return;
    }

    if (s >= t0 && s < tn) {
        computeIndexInBounds(s, i, u);
        return;
    }
    // Bring s into the first period [t0, t0 + period) and count the periods moved; in double
    // precision, then nudged, so that rounding never leaves it outside.
    double k = std::floor((static_cast<double>(s) - t0) / period);
    double local = static_cast<double>(s) - k * period;
    if (local < t0) {
        local += period;
        k -= 1.0;
    } else if (local >= t0 + period) {
        local -= period;
        k += 1.0;
    }
    // Narrowing to float can round below t0, which the bounded search does not accept.
    float ls = static_cast<float>(local);
    if (ls < t0) {
        ls = t0;
    }
    // The final interval has no time[i + 1], so its fraction comes from f. It is held below 1,
    // because 1 would already be the first key of the next period.
    if (ls >= tn) {
        i = n - 1;
        const float fraction = (ls - tn) / f;
        u = fraction < 1.0f ? fraction : std::nextafter(1.0f, 0.0f);
    } else {
        computeIndexInBounds(ls, i, u);
    }
    // The index keeps counting across periods and is not reduced modulo n. For times 0, 1, 3 with
    // f = 1.5, s = -1 gives k = -1 and a local time of 3.5, hence key 2 and index 2 - 3 = -1.
    i = limitIndex(static_cast<double>(i) + static_cast<double>(n) * k);
}

bool SplineBase::wraps() const {
    if (extrapolationMode != SplineExtrapolationMode::CYCLIC || static_cast<int>(time.size()) < 2) {
        return false;
    }
    const float f = getFinalInterval();
    const double period = static_cast<double>(time[static_cast<int>(time.size()) - 1]) - time[0] + f;
    return f > 0.0f && period > 0.0 && std::isfinite(period);
}

// Starts from the Catmull-Rom matrix for points p0 to p3 and rewrites its columns to take p2 - p0,
// p1, p2 and p3 - p1 instead. The first row ends as 0.5, 2, -2, 0.5.
Matrix4 SplineBase::computeBasis() {
    Matrix4 basis(-1.0f, 3.0f, -3.0f, 1.0f, 2.0f, -5.0f, 4.0f, -1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            basis.row(r)[c] *= 0.5f;
        }
        basis.row(r)[0] = -basis.row(r)[0];
        basis.row(r)[1] += basis.row(r)[3];
        // Uses column 0 after its sign change, so this must follow that step.
        basis.row(r)[2] -= basis.row(r)[0];
    }
    return basis;
}

void SplineBase::verifyTimesSorted() const {
    for (int k = 1; k < static_cast<int>(time.size()); ++k) {
        // Equal times pass; the negated test also rejects NaN, for which a plain greater-than
        // would be false.
        if (!(time[k - 1] <= time[k])) {
            const std::string message = "Spline key times must be non-decreasing";
            failureCheck("time[k - 1] <= time[k]", message, "CVB/source/SplineBase", __LINE__);
            throw ParseError(std::string(), -1, -1, message);
        }
    }
}

}  // namespace CVB
