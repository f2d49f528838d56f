/*
 * Scales std::rand by 2147483647 to give a non-negative pseudo-random double.
 */
#include "CVB/scalarMath.h"

#include <cstdlib>

namespace CVB {

double frand() {
    return std::rand() / 2147483647.0;
}

}  // namespace CVB
