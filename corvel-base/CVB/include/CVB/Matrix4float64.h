/// \class CVB::Matrix4float64
/// Double-precision 4x4 matrix, row-major: projection matrices held and applied in double.
/// \ingroup math
#pragma once

#include "CVB/Matrix4.h"
#include "CVB/Vector4.h"

namespace CVB {

class Matrix4float64 {
public:
    /// All zeros.
    constexpr Matrix4float64() : elt{} {}
    /// Each element widened.
    explicit Matrix4float64(const Matrix4& m);
    /// Row-major.
    constexpr Matrix4float64(double r0c0, double r0c1, double r0c2, double r0c3, double r1c0, double r1c1,
                             double r1c2, double r1c3, double r2c0, double r2c1, double r2c2, double r2c3,
                             double r3c0, double r3c1, double r3c2, double r3c3)
        : elt{{r0c0, r0c1, r0c2, r0c3}, {r1c0, r1c1, r1c2, r1c3}, {r2c0, r2c1, r2c2, r2c3}, {r3c0, r3c1, r3c2, r3c3}} {}

    /// The shared identity matrix.
    static const Matrix4float64& identity();
    /// The shared all-zero matrix.
    static const Matrix4float64& zero();
    /// As Matrix4::perspectiveProjection, computed in double; every non-constant entry is
    /// rounded to single precision before it is stored.
    static Matrix4float64 perspectiveProjection(double left, double right, double bottom, double top, double nearval,
                                                double farval, float upDirection = -1.0f);

    /// Row r; m[r][c] is element (r, c). No bounds check.
    ///@{
    double* operator[](int r) { return elt[r]; }
    const double* operator[](int r) const { return elt[r]; }
    ///@}
    /// The 16 elements, row by row.
    ///@{
    operator double*() { return &elt[0][0]; }
    operator const double*() const { return &elt[0][0]; }
    ///@}

    /// Exact elementwise equality.
    bool operator==(const Matrix4float64& m) const;
    /// !(*this == m).
    bool operator!=(const Matrix4float64& m) const { return !(*this == m); }
    /// Each sum in double, stored into a float vector.
    Vector4 operator*(const Vector4& v) const;

private:
    double elt[4][4];
};

}  // namespace CVB
