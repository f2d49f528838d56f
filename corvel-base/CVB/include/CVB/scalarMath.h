/// \file
/// Scalar helpers shared by the math types: the two tolerant comparisons every math type is
/// built on, the angle constants at the precision the stored data was made with, and
/// float-to-integer conversions that are defined for every input.
/// \ingroup math
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace CVB {

/// pi and its multiples as the single-precision values the math types compute with.
///@{
inline constexpr float kPiF = 3.1415927f;
inline constexpr float kHalfPiF = 1.5707964f;
inline constexpr float kTwoPiF = 6.2831855f;
///@}

/// 32-bit tolerant equality: |a - b| <= 0.00001 * (|a| + 1); only a sets the tolerance.
inline bool fuzzyEq(float a, float b) {
    if (a == b) {
        return true;
    }
    const float scale = std::fabs(a) + 1.0f;
    const float epsilon = std::isinf(scale) ? 0.00001f : 0.00001f * scale;
    return std::fabs(a - b) <= epsilon;
}

/// 64-bit tolerant equality, with 0.0000005 in place of 0.00001.
inline bool fuzzyEq64(double a, double b) {
    if (a == b) {
        return true;
    }
    const double scale = std::fabs(a) + 1.0;
    const double epsilon = std::isinf(scale) ? 0.0000005 : 0.0000005 * scale;
    return std::fabs(a - b) <= epsilon;
}

/// True when a and b differ by more than the 64-bit tolerance taken from a.
inline bool fuzzyNe64(double a, double b) {
    return !fuzzyEq64(a, b);
}

/// rand() / 2147483647.0: a double in [0, 1] from the C library's generator.
double frand();

/// value converted to the integer type Int: NaN gives 0, values beyond the type's range give
/// its nearest bound, everything else is truncated toward zero. A plain cast is undefined for
/// those inputs.
template <class Int>
Int saturatingCast(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

/// Rounds to nearest (halves away from zero) with the same saturation as saturatingCast.
template <class Int>
Int saturatingRound(double value) {
    return saturatingCast<Int>(std::isnan(value) ? value : std::round(value));
}

}  // namespace CVB
