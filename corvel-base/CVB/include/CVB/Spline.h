/// \class CVB::Spline
/// A keyframed curve of values of type T over time: the key times and modes of SplineBase plus
/// one control value per key. T needs T(), T + T and T * float; the Any forms need T(Any) and
/// T's toAny().
/// \ingroup math
#pragma once

#include "CVB/Any.h"
#include "CVB/AnyTableReader.h"
#include "CVB/Array.h"
#include "CVB/ParseError.h"
#include "CVB/SplineBase.h"

#include <cmath>
#include <string>

namespace CVB {

template <class T>
class Spline : public SplineBase {
public:
    /// The value of an empty curve.
    T zero = T() * 0.0f;
    /// The control values, one per key time.
    Array<T> control;

    ~Spline() override = default;

    /// Adjusts count consecutive values in place so that blending them takes the short way
    /// (angles); nothing by default.
    virtual void ensureShortestPath(T* values, int count) const {
        (void)values;
        (void)count;
    }
    /// Projects an interpolated value back onto valid values; nothing by default.
    virtual void correct(T& value) const { (void)value; }

    /// Adds a key at time t (t must not precede the last key).
    void append(float t, const T& c) {
        time.append(t);
        control.append(c);
    }
    /// The number of control values.
    int size() const { return static_cast<int>(control.size()); }

    /// Reads whichever of "extrapolationMode", "interpolationMode", "finalInterval", "time" and
    /// "control" the table holds; without "time" the keys are numbered 0, 1, 2, .... Times that
    /// decrease or do not match the control values one for one are refused. The caller runs
    /// the reader's verifyDone().
    virtual void init(AnyTableReader& reader) {
        if (reader.containsUnread("extrapolationMode")) {
            reader.get("extrapolationMode", extrapolationMode);
        }
        if (reader.containsUnread("interpolationMode")) {
            reader.get("interpolationMode", interpolationMode);
        }
        if (reader.containsUnread("finalInterval")) {
            reader.get("finalInterval", finalInterval);
        }
        const bool hasControl = reader.containsUnread("control");
        if (hasControl) {
            reader.get("control", control);
        }
        if (reader.containsUnread("time")) {
            reader.get("time", time);
        } else if (hasControl) {
            time.resize(static_cast<int>(control.size()), true);
            for (int k = 0; k < static_cast<int>(control.size()); ++k) {
                time[k] = static_cast<float>(k);
            }
        }
        verifyKeys();
    }

    /// A TABLE named name with both modes, "control", "time" and "finalInterval".
    virtual Any toAny(const std::string& name) const {
        Any a(Any::TABLE, name);
        a["extrapolationMode"] = extrapolationMode.toAny();
        a["interpolationMode"] = interpolationMode.toAny();
        Any c(Any::ARRAY);
        for (int k = 0; k < static_cast<int>(control.size()); ++k) {
            c.append(control[k]);
        }
        a["control"] = c;
        Any t(Any::ARRAY);
        for (int k = 0; k < static_cast<int>(time.size()); ++k) {
            t.append(time[k]);
        }
        a["time"] = t;
        a["finalInterval"] = finalInterval;
        return a;
    }

    /// The curve at time s: the key values blended linearly or by Catmull-Rom (tangents scaled
    /// for uneven key spacing), outside the keys wrapped, held or continued along the end
    /// segment as the extrapolation mode says.
    T evaluate(float s) const {
        const int n = static_cast<int>(control.size());
        if (n == 0) {
            return zero;
        }
        if (n == 1 || static_cast<int>(time.size()) != n) {
            return control[0];
        }
        int i;
        float u;
        computeIndex(s, i, u);
        const bool cyclic = wraps();
        if (!cyclic) {
            const bool linear = extrapolationMode == SplineExtrapolationMode::LINEAR;
            if (i < 0) {
                return linear ? control[0] * (1.0f - (i + u)) + control[1] * (i + u) : control[0];
            }
            if (i >= n - 1) {
                const float x = static_cast<float>(i - (n - 1)) + u;
                return linear ? control[n - 1] * (1.0f + x) + control[n - 2] * (-x) : control[n - 1];
            }
        }
        const float period = cyclic ? duration() : 0.0f;
        T p[4];
        float t[4];
        if (interpolationMode == SplineInterpolationMode::LINEAR) {
            getControl(i, cyclic, period, t[0], p[0]);
            getControl(i + 1, cyclic, period, t[1], p[1]);
            ensureShortestPath(p, 2);
            T v = p[0] * (1.0f - u) + p[1] * u;
            correct(v);
            return v;
        }
        for (int k = 0; k < 4; ++k) {
            getControl(i - 1 + k, cyclic, period, t[k], p[k]);
        }
        ensureShortestPath(p, 4);
        // Rows of computeBasis(), weighted by (u^3, u^2, u, 1).
        const float u2 = u * u;
        const float u3 = u2 * u;
        const float w[4] = {0.5f * u3 - u2 + 0.5f * u, 2.0f * u3 - 3.0f * u2 + 1.0f, -2.0f * u3 + 3.0f * u2,
                            0.5f * u3 - 0.5f * u2};
        // The basis weighs (p2 - p0) and (p3 - p1); uneven spacing scales those tangents.
        const float a = t[2] - t[0] > 0.0f ? 2.0f * (t[2] - t[1]) / (t[2] - t[0]) : 1.0f;
        const float b = t[3] - t[1] > 0.0f ? 2.0f * (t[2] - t[1]) / (t[3] - t[1]) : 1.0f;
        T v = p[0] * (-w[0] * a) + p[1] * (w[1] - w[3] * b) + p[2] * (w[0] * a + w[2]) + p[3] * (w[3] * b);
        correct(v);
        return v;
    }

protected:
    /// Refuses keys that evaluate could not use: times that decrease, or a number of times
    /// that differs from the number of control values.
    void verifyKeys() const {
        verifyTimesSorted();
        if (static_cast<int>(time.size()) != static_cast<int>(control.size())) {
            throw ParseError(std::string(), -1, -1, "Spline needs one time per control value");
        }
    }

private:
    // Key i of the endless sequence of keys: later and earlier periods of a cyclic curve, or
    // for the others the end values at times spaced like the end segments.
    void getControl(int i, bool cyclic, float period, float& t, T& v) const {
        const int n = static_cast<int>(control.size());
        if (cyclic) {
            // i lies within one key of a period boundary (or is a saturated far index).
            int k = i / n;
            int j = i - k * n;
            if (j < 0) {
                j += n;
                --k;
            }
            t = time[j] + static_cast<float>(k) * period;
            v = control[j];
        } else if (i < 0) {
            t = time[0] + static_cast<float>(i) * (time[1] - time[0]);
            v = control[0];
        } else if (i >= n) {
            t = time[n - 1] + static_cast<float>(i - n + 1) * (time[n - 1] - time[n - 2]);
            v = control[n - 1];
        } else {
            t = time[i];
            v = control[i];
        }
    }
};

}  // namespace CVB
