/// \class CVB::Matrix4
/// 4x4 float matrix: homogeneous transforms and projection matrices. Stored row-major,
/// sixteen floats and nothing else; vectors are columns, and a transform built from a
/// rotation R and a translation t has rows (R row i, t[i]) over (0, 0, 0, 1).
/// \ingroup math
#pragma once

#include "CVB/Float4.h"
#include "CVB/Matrix2.h"
#include "CVB/Matrix3.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <cstring>
#include <string>

namespace CVB {

class Matrix4 {
public:
    /// All zeros.
    constexpr Matrix4() : elt{} {}
    /// Row-major.
    constexpr Matrix4(float r0c0, float r0c1, float r0c2, float r0c3, float r1c0, float r1c1, float r1c2, float r1c3,
                      float r2c0, float r2c1, float r2c2, float r2c3, float r3c0, float r3c1, float r3c2, float r3c3)
        : elt{{r0c0, r0c1, r0c2, r0c3}, {r1c0, r1c1, r1c2, r1c3}, {r2c0, r2c1, r2c2, r2c3}, {r3c0, r3c1, r3c2, r3c3}} {}
    /// 16 values, row-major; doubles are narrowed.
    ///@{
    explicit Matrix4(const float* values);
    explicit Matrix4(const double* values);
    ///@}
    /// upper3x3 as the upper block, lastColumn as (0,3), (1,3), (2,3), and (0, 0, 0, 1) below.
    Matrix4(const Matrix3& upper3x3, const Vector3& lastColumn);
    /// Translation * rotation * scale: a point is scaled, rotated, then translated.
    explicit Matrix4(const CoordinateFrame& c);
    /// Reads the binary form that serialize writes.
    explicit Matrix4(BinaryInput& b);
    /// An array named "Matrix4" (16 elements, row-major), one of the builders
    /// "Matrix4::scale", "::translation", "::yawDegrees", "::pitchDegrees", "::rollDegrees",
    /// "::diagonal", "::identity", or a coordinate frame ("CFrame...", "CoordinateFrame...").
    explicit Matrix4(const Any& any);

    /// The shared identity matrix.
    static const Matrix4& identity();
    /// The shared all-zero matrix.
    static const Matrix4& zero();
    /// Diagonal (x, y, z, 1).
    ///@{
    static Matrix4 scale(float s) { return scale(s, s, s); }
    static Matrix4 scale(float x, float y, float z);
    static Matrix4 scale(const Vector3& v) { return scale(v.x, v.y, v.z); }
    ///@}
    /// The identity with (0, 1) = x, (0, 2) = y, (1, 2) = z.
    ///@{
    static Matrix4 shear(float x, float y, float z);
    static Matrix4 shear(const Vector3& v) { return shear(v.x, v.y, v.z); }
    ///@}
    /// The identity with (x, y, z) as the last column.
    ///@{
    static Matrix4 translation(float x, float y, float z);
    static Matrix4 translation(const Vector3& v) { return translation(v.x, v.y, v.z); }
    ///@}
    /// Rotations by degrees about y, x and z.
    ///@{
    static Matrix4 yawDegrees(float degrees);
    static Matrix4 pitchDegrees(float degrees);
    static Matrix4 rollDegrees(float degrees);
    ///@}
    /// The orthographic projection of the box [left, right] x [bottom, top] x [-nearval, -farval]
    /// to [-1, 1] on each axis; upDirection -1 turns the y axis over.
    static Matrix4 orthogonalProjection(float left, float right, float bottom, float top, float nearval, float farval,
                                        float upDirection = -1.0f);
    /// The same over a screen rectangle, whose y grows downwards: left x0, right x1, bottom y1,
    /// top y0.
    static Matrix4 orthogonalProjection(const Rect2D& rect, float nearval, float farval, float upDirection = -1.0f);
    /// Computed in double and stored as floats; a far plane of +infinity is allowed.
    static Matrix4 perspectiveProjection(double left, double right, double bottom, double top, double nearval,
                                         double farval, float upDirection = -1.0f);

    /// The first float of row r; m[r][c] is element (r, c). No bounds check.
    ///@{
    float* operator[](int r) { return elt[r]; }
    const float* operator[](int r) const { return elt[r]; }
    ///@}
    /// The 16 elements, row by row.
    ///@{
    operator float*() { return elt[0]; }
    operator const float*() const { return elt[0]; }
    ///@}

    /// Row r, the Vector4 that holds it. No bounds check.
    ///@{
    Vector4& row(int r) { return elt[r]; }
    const Vector4& row(int r) const { return elt[r]; }
    ///@}
    /// Column c, copied into a Vector4.
    Vector4 column(int c) const { return Vector4(elt[0][c], elt[1][c], elt[2][c], elt[3][c]); }
    /// Replaces row r.
    void setRow(int r, const Vector4& v);
    /// Replaces column c.
    void setColumn(int c, const Vector4& v);

    /// The elementwise sum.
    Matrix4 operator+(const Matrix4& m) const;
    /// Every element times s.
    Matrix4 operator*(float s) const;
    /// Each row of the product is a combination of the rows of m: four-wide operations, with
    /// every element summed in the order k = 0, 1, 2, 3.
    ///@{
    Matrix4 operator*(const Matrix4& m) const {
        const Float4 r0 = lanes(m.elt[0]), r1 = lanes(m.elt[1]), r2 = lanes(m.elt[2]), r3 = lanes(m.elt[3]);
        // Element k of row i in every lane, taken from the row as loaded rather than loaded once per element.
        const auto row = [&](int i) {
            const Float4 a = lanes(elt[i]);
            return r0 * __builtin_shufflevector(a, a, 0, 0, 0, 0) + r1 * __builtin_shufflevector(a, a, 1, 1, 1, 1) +
                   r2 * __builtin_shufflevector(a, a, 2, 2, 2, 2) + r3 * __builtin_shufflevector(a, a, 3, 3, 3, 3);
        };
        return Matrix4(row(0), row(1), row(2), row(3));
    }
    ///@}
    /// The column vector product: element i is row i dotted with v.
    Vector4 operator*(const Vector4& v) const {
        Vector4 out;
        for (int i = 0; i < 4; ++i) {
            out[i] = elt[i][0] * v.x + elt[i][1] * v.y + elt[i][2] * v.z + elt[i][3] * v.w;
        }
        return out;
    }
    /// r = this * (v, w), then r.xyz / r.w.
    Vector3 homoMul(const Vector3& v, float w) const;

    /// Exact elementwise equality.
    bool operator==(const Matrix4& m) const;
    /// !(*this == m).
    bool operator!=(const Matrix4& m) const { return !(*this == m); }
    /// Rows and columns swapped.
    Matrix4 transpose() const;

    /// Determinant of the 3x3 left after removing row r and column c.
    float subDeterminant(int r, int c) const;
    /// Element (r, c) = (-1)^(r+c) * subDeterminant(r, c).
    Matrix4 cofactor() const;
    /// The transpose of cofactor().
    Matrix4 adjoint() const { return adjugate(); }
    /// The determinant, expanded along the first row.
    float determinant() const;
    /// The adjoint times 1/determinant, unchecked: a singular matrix gives infinities or NaN.
    Matrix4 inverse() const {
        Matrix4 a = adjugate();
        const float d = a.elt[0][0] * elt[0][0] + a.elt[1][0] * elt[0][1] + a.elt[2][0] * elt[0][2] +
                        a.elt[3][0] * elt[0][3];
        const float inv = 1.0f / d;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                a.elt[i][j] *= inv;
            }
        }
        return a;
    }
    /// The upper-left 3x3 block.
    Matrix3 upper3x3() const;
    /// The upper-left 2x2 block.
    Matrix2 upper2x2() const;
    /// Rotation, translation and scale read back from this transform; the rotation is
    /// re-orthonormalised.
    CoordinateFrame approxCoordinateFrame() const;
    /// Separates scale and shear from the upper 3x3 in place; false (partly modified) when a
    /// scale is zero.
    bool extractAndRemoveScalingAndShear(Vector3& scale, Vector3& shear);
    /// The arguments perspectiveProjection was built with.
    void getPerspectiveProjectionParameters(double& left, double& right, double& bottom, double& top, double& nearval,
                                            double& farval, float upDirection = -1.0f) const;

    /// "(a, b, c, d,  e, ...)" with %g, rows in order.
    std::string toString() const;
    /// Row-major: 64 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Matrix4 with the sixteen elements row-major.
    Any toAny() const;

private:
    Matrix4(Float4 r0, Float4 r1, Float4 r2, Float4 r3)
        : elt{{r0[0], r0[1], r0[2], r0[3]}, {r1[0], r1[1], r1[2], r1[3]}, {r2[0], r2[1], r2[2], r2[3]},
              {r3[0], r3[1], r3[2], r3[3]}} {}

    // The four floats of a row, copied from the whole Vector4.
    static Float4 lanes(const Vector4& row) {
        Float4 v;
        static_assert(sizeof row == sizeof v);
        std::memcpy(&v, &row, sizeof v);
        return v;
    }

    // The cofactor transpose through the 2x2 minors shared by the 16 cofactors.
    Matrix4 adjugate() const {
        const Vector4(&m)[4] = elt;
        const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
        const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
        const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
        const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
        const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
        const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
        const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
        const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
        const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
        const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
        const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
        const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
        return Matrix4(m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3, -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3,
                       m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3, -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3,
                       -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1, m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1,
                       -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1, m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1,
                       m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0, -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0,
                       m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0, -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0,
                       -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0, m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0,
                       -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0, m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0);
    }

    // The rows are Vector4 objects, so that row() refers to one; nothing else is stored.
    Vector4 elt[4];
};

}  // namespace CVB
