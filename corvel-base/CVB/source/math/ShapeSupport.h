// Pieces shared by the shapes (the 2D rectangle here, the bounding volumes of the geometry
// wing): the standard library draw they take their random points from, and the stop on plane
// lists too long for a 32-bit culling mask. Internal to the library.
#pragma once

#include "CVB/debugAssert.h"

#include <cmath>
#include <cstdlib>

namespace CVB::_internal {

// rand() / 2^31: a uniform float in [0, 1].
inline float unitRand() {
    return static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
}

// x limited to [0, 1]; a NaN gives 0.
template <class Real>
inline Real unitClamp(Real x) {
    return std::fmin(std::fmax(x, Real(0)), Real(1));
}

// Culling masks have one bit per plane and shift past the last plane, so more than 30 planes
// would shift by 32 or more: report through the failure check and stop, in every build.
inline void checkCullingPlaneCount(int count, const char* expression, const char* file, int line) {
    if (count > 30) {
        failureCheck(expression, "", file, line);
        std::abort();
    }
}

}  // namespace CVB::_internal
