/// \class CVB::Matrix2
/// 2x2 float matrix for work in the plane, stored row-major; vectors are columns.
/// \ingroup math
#pragma once

#include "CVB/Vector2.h"

#include <string>

namespace CVB {

class Matrix2 {
public:
    /// The identity.
    constexpr Matrix2() : elt{{1.0f, 0.0f}, {0.0f, 1.0f}} {}
    /// Rows (a, b) and (c, d).
    constexpr Matrix2(float a, float b, float c, float d) : elt{{a, b}, {c, d}} {}

    /// The shared identity matrix.
    static const Matrix2& identity();

    /// Row r; m[r][c] is element (r, c). No bounds check.
    ///@{
    float* operator[](int r) { return elt[r]; }
    const float* operator[](int r) const { return elt[r]; }
    ///@}
    /// The four elements, row by row.
    ///@{
    operator float*() { return &elt[0][0]; }
    operator const float*() const { return &elt[0][0]; }
    ///@}

    /// The column vector product.
    Vector2 operator*(const Vector2& v) const {
        return Vector2(elt[0][0] * v.x + elt[0][1] * v.y, elt[1][0] * v.x + elt[1][1] * v.y);
    }
    /// Every element times s.
    Matrix2 operator*(float s) const { return Matrix2(elt[0][0] * s, elt[0][1] * s, elt[1][0] * s, elt[1][1] * s); }
    /// Every element divided by s.
    Matrix2 operator/(float s) const { return Matrix2(elt[0][0] / s, elt[0][1] / s, elt[1][0] / s, elt[1][1] / s); }
    /// Exact elementwise equality.
    bool operator==(const Matrix2& m) const {
        return elt[0][0] == m.elt[0][0] && elt[0][1] == m.elt[0][1] && elt[1][0] == m.elt[1][0] &&
               elt[1][1] == m.elt[1][1];
    }
    /// !(*this == m).
    bool operator!=(const Matrix2& m) const { return !(*this == m); }

    /// ad - cb.
    float determinant() const { return elt[0][0] * elt[1][1] - elt[1][0] * elt[0][1]; }
    /// Adjugate times 1/determinant, unchecked: a singular matrix gives infinities or NaN.
    Matrix2 inverse() const { return Matrix2(elt[1][1], -elt[0][1], -elt[1][0], elt[0][0]) * (1.0f / determinant()); }
    /// Rows and columns swapped.
    Matrix2 transpose() const { return Matrix2(elt[0][0], elt[1][0], elt[0][1], elt[1][1]); }

    /// "(a, b,  c, d)" with %g.
    std::string toString() const;

private:
    float elt[2][2];
};

}  // namespace CVB
