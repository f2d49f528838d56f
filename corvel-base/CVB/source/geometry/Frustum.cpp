/*
 * Copies the plane of every face into the caller's array, in face order.
 */
#include "CVB/Frustum.h"

namespace CVB {

void Frustum::getPlanes(Array<Plane>& out) const {
    out.resize(static_cast<std::uint64_t>(faceArray.size()), false);
    for (int f = 0; f < faceArray.size(); ++f) {
        out[static_cast<std::uint64_t>(f)] = faceArray[f].plane;
    }
}

}  // namespace CVB
