/*
 * Supplies a shared 2x2 identity constant and a row-by-row text form for printing.
 */
#include "CVB/Matrix2.h"

#include "CVB/format.h"

namespace CVB {

const Matrix2& Matrix2::identity() {
    static const Matrix2 m(1.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

std::string Matrix2::toString() const {
    return format("(%g, %g,  %g, %g)", elt[0][0], elt[0][1], elt[1][0], elt[1][1]);
}

}  // namespace CVB
