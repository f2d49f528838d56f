/// \class CVB::Matrix3
/// 3x3 float matrix: rotations and other linear maps in space, with the numerical
/// decompositions frames and boxes need. Stored row-major, nine floats and nothing else;
/// vectors are columns, (A * B) * v == A * (B * v), rotations are right-handed.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

#include <string>

namespace CVB {

class Matrix3 {
public:
    /// All zeros.
    constexpr Matrix3() : elt{} {}
    /// Row-major.
    constexpr Matrix3(float e00, float e01, float e02, float e10, float e11, float e12, float e20, float e21,
                      float e22)
        : elt{{e00, e01, e02}, {e10, e11, e12}, {e20, e21, e22}} {}
    /// values[r][c] is element (r, c).
    explicit Matrix3(const float values[3][3]);
    /// The rotation of q, normalised first.
    explicit Matrix3(const Quat& q);
    /// Reads the binary form that serialize writes.
    explicit Matrix3(BinaryInput& b);
    /// An array: "Matrix3" with 9 elements (row-major), "Matrix3::fromAxisAngle" (a Vector3
    /// and radians), "Matrix3::diagonal" (3 numbers) or "Matrix3::identity"; the qualified
    /// names ignore case.
    explicit Matrix3(const Any& any);

    /// Replaces every element, row-major.
    void set(float e00, float e01, float e02, float e10, float e11, float e12, float e20, float e21, float e22) {
        *this = Matrix3(e00, e01, e02, e10, e11, e12, e20, e21, e22);
    }

    /// The shared identity matrix.
    static const Matrix3& identity();
    /// The shared all-zero matrix.
    static const Matrix3& zero();
    /// The matrix with these rows.
    static Matrix3 fromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2) {
        return Matrix3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
    }
    /// The matrix with these columns.
    static Matrix3 fromColumns(const Vector3& c0, const Vector3& c1, const Vector3& c2) {
        return Matrix3(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
    }
    /// The diagonal matrix with these elements.
    ///@{
    static Matrix3 diagonal(float a, float b, float c) { return Matrix3(a, 0, 0, 0, b, 0, 0, 0, c); }
    static Matrix3 diagonal(const Vector3& d) { return diagonal(d.x, d.y, d.z); }
    ///@}
    /// Normalises the axis, then fromUnitAxisAngle.
    static Matrix3 fromAxisAngle(const Vector3& axis, float angle) { return fromUnitAxisAngle(axis.direction(), angle); }
    /// Rotation by angle radians about the unit axis u.
    static Matrix3 fromUnitAxisAngle(const Vector3& u, float angle);
    /// R_A(a) * R_B(b) * R_C(c) for the order ABC of the name; angles in that order.
    ///@{
    static Matrix3 fromEulerAnglesXYZ(float x, float y, float z);
    static Matrix3 fromEulerAnglesXZY(float x, float z, float y);
    static Matrix3 fromEulerAnglesYXZ(float y, float x, float z);
    static Matrix3 fromEulerAnglesYZX(float y, float z, float x);
    static Matrix3 fromEulerAnglesZXY(float z, float x, float y);
    static Matrix3 fromEulerAnglesZYX(float z, float y, float x);
    ///@}
    /// The shortest rotation taking the direction of from to that of to.
    static Matrix3 fromFromTo(const Vector3& from, const Vector3& to);
    /// Takes from to to, bringing (0, 1, 0) towards up.
    static Matrix3 fromFromToWithUp(const Vector3& from, const Vector3& to, const Vector3& up);
    /// The rotation whose third column is the target direction and second lies towards up.
    static Matrix3 alignZAxisWithTargetDir(Vector3 target, Vector3 up);
    /// out(i, j) = u[i] * v[j].
    static void tensorProduct(const Vector3& u, const Vector3& v, Matrix3& out);

    /// Row r; m[r][c] is element (r, c). No bounds check.
    ///@{
    float* operator[](int r) { return elt[r]; }
    const float* operator[](int r) const { return elt[r]; }
    ///@}
    /// The nine elements, row by row.
    ///@{
    operator float*() { return &elt[0][0]; }
    operator const float*() const { return &elt[0][0]; }
    ///@}

    /// Checked always: an index outside 0 ... 2 raises the failure check and stops.
    Vector3 row(int r) const;
    /// Column c; checked like row.
    Vector3 column(int c) const;
    /// Replaces row r.
    void setRow(int r, const Vector3& v);
    /// Replaces column c.
    void setColumn(int c, const Vector3& v);

    /// Elementwise sum, difference, negation and scaling; operator* between matrices is the matrix product.
    ///@{
    Matrix3 operator+(const Matrix3& m) const;
    Matrix3 operator-(const Matrix3& m) const;
    Matrix3 operator-() const;
    Matrix3& operator+=(const Matrix3& m) { return *this = *this + m; }
    Matrix3& operator-=(const Matrix3& m) { return *this = *this - m; }
    Matrix3 operator*(const Matrix3& m) const {
        Matrix3 out;
        _mul(*this, m, out);
        return out;
    }
    Matrix3& operator*=(const Matrix3& m) { return *this = *this * m; }
    Matrix3 operator*(float s) const;
    Matrix3& operator*=(float s) { return *this = *this * s; }
    ///@}
    /// Each element times 1/s.
    Matrix3& operator/=(float s) { return *this = *this * (1.0f / s); }
    /// Each row's products summed left to right, written out per component: a loop over many
    /// vectors is then vectorised across the vectors, which beats four lanes per vector.
    Vector3 operator*(const Vector3& v) const {
        return Vector3(elt[0][0] * v.x + elt[0][1] * v.y + elt[0][2] * v.z,
                       elt[1][0] * v.x + elt[1][1] * v.y + elt[1][2] * v.z,
                       elt[2][0] * v.x + elt[2][1] * v.y + elt[2][2] * v.z);
    }
    /// out = a * b; out may be a or b.
    static void _mul(const Matrix3& a, const Matrix3& b, Matrix3& out) {
        Matrix3 r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.elt[i][j] = a.elt[i][0] * b.elt[0][j] + a.elt[i][1] * b.elt[1][j] + a.elt[i][2] * b.elt[2][j];
            }
        }
        out = r;
    }
    /// out = a.transpose().
    static void _transpose(const Matrix3& a, Matrix3& out) { out = a.transpose(); }

    /// Exact elementwise equality.
    bool operator==(const Matrix3& m) const;
    /// !(*this == m).
    bool operator!=(const Matrix3& m) const { return !(*this == m); }
    /// Every element within the 32-bit tolerance taken from this matrix's element.
    bool fuzzyEq(const Matrix3& m) const;

    /// Rows and columns swapped.
    Matrix3 transpose() const {
        return Matrix3(elt[0][0], elt[1][0], elt[2][0], elt[0][1], elt[1][1], elt[2][1], elt[0][2], elt[1][2], elt[2][2]);
    }
    /// The determinant, expanded along the first row.
    float determinant() const;
    /// out = the inverse and true; false when |determinant| <= tolerance, out then holding the
    /// unscaled adjugate.
    bool inverse(Matrix3& out, float tolerance = 1e-6f) const;
    /// The two-argument form's output whatever its result (the adjugate for a singular input).
    Matrix3 inverse(float tolerance = 1e-6f) const;
    /// The columns (x, y, z axes) form a right-handed system: (X x Y) . Z > 0.
    bool isRightHanded() const;
    /// The columns are unit length and pairwise perpendicular, within the 32-bit tolerance.
    bool isOrthonormal() const;
    /// Gram-Schmidt on the columns; no guard against zero columns.
    void orthonormalize();
    /// The rotation as a unit axis and an angle in [0, pi].
    void toAxisAngle(Vector3& axis, float& angle) const;
    /// The angles of fromEulerAnglesABC; false (with the last angle 0) in gimbal lock.
    ///@{
    bool toEulerAnglesXYZ(float& x, float& y, float& z) const;
    bool toEulerAnglesXZY(float& x, float& z, float& y) const;
    bool toEulerAnglesYXZ(float& y, float& x, float& z) const;
    bool toEulerAnglesYZX(float& y, float& z, float& x) const;
    bool toEulerAnglesZXY(float& z, float& x, float& y) const;
    bool toEulerAnglesZYX(float& z, float& y, float& x) const;
    ///@}

    /// Largest column sum / row sum of absolute values.
    ///@{
    float l1Norm() const;
    float lInfNorm() const;
    ///@}
    /// l1Norm() of this - m.
    float diffOneNorm(const Matrix3& m) const { return (*this - m).l1Norm(); }
    /// The sum of the squared elements.
    float squaredFrobeniusNorm() const;
    /// sqrt(squaredFrobeniusNorm()).
    float frobeniusNorm() const;
    /// The largest singular value.
    float spectralNorm() const;
    /// this = L * diagonal(S) * R with L, R orthonormal and S non-negative.
    void singularValueDecomposition(Matrix3& L, Vector3& S, Matrix3& R) const;
    /// this = L * diagonal(S) * R.
    void singularValueComposition(const Matrix3& L, const Vector3& S, const Matrix3& R);
    /// this = Q * diagonal(D) * U, Q orthonormal, U upper unit-triangular; U's shears
    /// (0,1), (0,2), (1,2) in that order.
    void qDUDecomposition(Matrix3& Q, Vector3& D, Vector3& U) const;
    /// this = R * S, R orthogonal, S symmetric.
    void polarDecomposition(Matrix3& R, Matrix3& S) const;
    /// Eigenvalues and eigenvectors of this symmetric matrix; the vectors form a right-handed
    /// basis, the values are not sorted.
    void eigenSolveSymmetric(float values[3], Vector3 vectors[3]) const;

    /// "(a, b, c,  d, e, f,  g, h, i)" with %g.
    std::string toString() const;
    /// Column-major: (0,0), (1,0), (2,0), (0,1) ...: 36 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// The array Matrix3 with the nine elements row-major.
    Any toAny() const;

private:
    float elt[3][3];
};

/// m * s.
///@{
inline Matrix3 operator*(float s, const Matrix3& m) { return m * s; }
inline Matrix3 operator*(double s, const Matrix3& m) { return m * static_cast<float>(s); }
inline Matrix3 operator*(int s, const Matrix3& m) { return m * static_cast<float>(s); }
///@}

}  // namespace CVB
