/*
 * Holds a 4x4 matrix by rows as elt[r][c] and applies it to column vectors, with perspective
 * entries computed in double and then rounded to float precision.
 */
#include "CVB/Matrix4float64.h"

#include <limits>

namespace CVB {

namespace {

double asFloat(double v) {
    return static_cast<float>(v);
}

}  // namespace

Matrix4float64::Matrix4float64(const Matrix4& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            elt[r][c] = m.row(r)[c];
        }
    }
}

const Matrix4float64& Matrix4float64::identity() {
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // later callers.
    static const Matrix4float64 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

const Matrix4float64& Matrix4float64::zero() {
    static const Matrix4float64 m;
    return m;
}

Matrix4float64 Matrix4float64::perspectiveProjection(double left, double right, double bottom, double top,
                                                     double nearval, double farval, float upDirection) {
    const double u = upDirection;
    const double x = asFloat(2.0 * nearval / (right - left));
    // upDirection scales the whole y row, here and in b, so -1 flips the image vertically.
    const double y = asFloat(2.0 * nearval / (top - bottom) * u);
    const double a = asFloat((right + left) / (right - left));
    const double b = asFloat((top + bottom) / (top - bottom) * u);
    double c;
    double d;
    // The limits of the finite formulas as farval grows; infinity over infinity would give NaN.
    if (farval >= std::numeric_limits<double>::infinity()) {
        c = -1.0;
        d = asFloat(-2.0 * nearval);
    } else {
        // With nearval 1 and farval 3, c = -2 and d = -3: z = -1 gives -1 over w = 1, and z = -3
        // gives 3 over w = 3, so depth runs from -1 to 1.
        c = asFloat(-(farval + nearval) / (farval - nearval));
        d = asFloat(-2.0 * farval * nearval / (farval - nearval));
    }
    return Matrix4float64(x, 0, a, 0, 0, y, b, 0, 0, 0, c, d, 0, 0, -1, 0);
}

bool Matrix4float64::operator==(const Matrix4float64& m) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Exact comparison: a NaN element makes a matrix unequal even to itself.
            if (elt[r][c] != m.elt[r][c]) {
                return false;
            }
        }
    }
    return true;
}

Vector4 Matrix4float64::operator*(const Vector4& v) const {
    Vector4 out;
    for (int r = 0; r < 4; ++r) {
        out[r] = static_cast<float>(elt[r][0] * v.x + elt[r][1] * v.y + elt[r][2] * v.z + elt[r][3] * v.w);
    }
    return out;
}

}  // namespace CVB
