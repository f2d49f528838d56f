/*
 * Builds, combines and decomposes 3x3 float matrices that act on column vectors. Rotations come
 * from axis and angle, Euler angles or direction pairs, and the toAxisAngle and toEulerAngles
 * methods read the same layouts back. The larger solvers (singular values, polar, symmetric
 * eigenvectors) work iteratively on local copies under a fixed iteration cap, relying on the
 * reflection and rotation helpers or on inverse() and the norms. Text and Any forms go row by row,
 * whereas the binary form goes column by column.
 */
#include "CVB/Matrix3.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Quat.h"
#include "CVB/debugAssert.h"
#include "CVB/format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace CVB {

namespace {

// Counterclockwise rotation for column vectors, as in the Y and Z versions below: at a quarter
// turn column 1 is (0, 0, 1), so the Y axis goes to Z.
Matrix3 rotationX(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Matrix3(1, 0, 0, 0, c, -s, 0, s, c);
}

Matrix3 rotationY(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Matrix3(c, 0, s, 0, 1, 0, -s, 0, c);
}

Matrix3 rotationZ(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Matrix3(c, -s, 0, s, c, 0, 0, 0, 1);
}

// Largest root of x^3 + c2 x^2 + c1 x + c0 by Newton's method.
float maxCubicRoot(float c0, float c1, float c2) {
    // This quantity is a quarter of the discriminant of the derivative. When it is about zero the
    // three roots nearly coincide, the slope vanishes close to them and Newton's step would divide
    // by almost nothing, so the inflection point -c2 / 3 is returned instead.
    if (c2 * c2 - 3.0f * c1 <= 0.000001f) {
        return -c2 / 3.0f;
    }
    float x = 1.0f;
    // A negative value at 1 means that a root lies above 1, because the cubic grows without bound.
    // The search then starts from a bound no root exceeds, built from the coefficient sizes, and
    // comes down from there.
    if (1.0f + c2 + c1 + c0 < 0.0f) {
        x = std::max(std::fabs(c2) + 1.0f, std::max(std::fabs(c1) + 1.0f, std::fabs(c0)));
    }
    for (int i = 0; i < 16; ++i) {
        const float poly = ((x + c2) * x + c1) * x + c0;
        if (std::fabs(poly) <= 0.000001f) {
            break;
        }
        const float slope = (3.0f * x + 2.0f * c2) * x + c1;
        x -= poly / slope;
    }
    return x;
}

// Stops the program when a row or column index is outside 0 ... 2, in every build.
void checkIndex(int index, const char* expression, int line) {
    if (index < 0 || index >= 3) {
        failureCheck(expression, "", "CVB/source/Matrix3", line);
        std::abort();
    }
}

// Householder reflection H = I - 2 v v^T / (v^T v) taking the part of x from index `first`
// onto that axis; the identity when that part has zero length.
Matrix3 reflectionFor(const Vector3& x, int first) {
    // Entries before `first` are not written below, so the reflection leaves those axes alone only
    // because a default Vector3 is expected to be zero.
    Vector3 v;
    float len2 = 0.0f;
    for (int i = first; i < 3; ++i) {
        v[i] = x[i];
        len2 += x[i] * x[i];
    }
    if (len2 == 0.0f) {
        return Matrix3::identity();
    }
    const float len = std::sqrt(len2);
    // The length is added with the sign of the entry itself, so the two never cancel and v stays
    // accurate. For x = (3, 4, 0) and first = 0, the length is 5, v = (8, 4, 0) and vv = 80, and H
    // x = (-5, 0, 0): the kept entry ends up with the opposite sign.
    v[first] += v[first] < 0.0f ? -len : len;
    const float vv = v.squaredLength();
    if (vv == 0.0f) {
        return Matrix3::identity();
    }
    Matrix3 h = Matrix3::identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            h[r][c] -= 2.0f * v[r] * v[c] / vv;
        }
    }
    return h;
}

// Plane rotation in the (i, j) plane with h[i][i] = h[j][j] = c, h[i][j] = s, h[j][i] = -s.
Matrix3 planeRotation(int i, int j, float c, float s) {
    Matrix3 g = Matrix3::identity();
    g[i][i] = c;
    g[j][j] = c;
    g[i][j] = s;
    g[j][i] = -s;
    return g;
}

// The rotation (c, s) with (a, b) * [[c, s], [-s, c]] = (r, 0).
void givens(float a, float b, float& c, float& s) {
    // With a = 3 and b = 4, r is 5, c is 0.6 and s is -0.8, which gives 3 * 0.6 + 4 * 0.8 = 5 and
    // -3 * 0.8 + 4 * 0.6 = 0. If both inputs are zero there is nothing to rotate, and the identity
    // rotation avoids 0 / 0.
    const float r = std::hypot(a, b);
    if (r == 0.0f) {
        c = 1.0f;
        s = 0.0f;
        return;
    }
    c = a / r;
    s = -b / r;
}

}  // namespace

Matrix3::Matrix3(const float values[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            elt[r][c] = values[r][c];
        }
    }
}

Matrix3::Matrix3(const Quat& q) : Matrix3(q.toRotationMatrix()) {}

Matrix3::Matrix3(BinaryInput& b) : elt{} {
    deserialize(b);
}

// Picks the factory from the name stored in the Any and checks the argument count before reading.
// A name matching none of the factories must be plain "Matrix3" with nine numbers in row order,
// which is the form toAny() writes.
Matrix3::Matrix3(const Any& any) : elt{} {
    any.verifyType(Any::ARRAY);
    if (any.nameEquals("Matrix3::fromAxisAngle")) {
        any.verifySize(2);
        // fromUnitAxisAngle does not normalize its axis, so direction() has to do it here for axes
        // of other lengths.
        const Vector3 axis(any[0]);
        *this = fromUnitAxisAngle(axis.direction(), float(any[1]));
    } else if (any.nameEquals("Matrix3::diagonal")) {
        any.verifySize(3);
        *this = diagonal(float(any[0]), float(any[1]), float(any[2]));
    } else if (any.nameEquals("Matrix3::identity")) {
        *this = identity();
    } else {
        any.verifyName("Matrix3");
        any.verifySize(9);
        Matrix3 m;
        for (int i = 0; i < 9; ++i) {
            m.elt[i / 3][i % 3] = float(any[i]);
        }
        *this = m;
    }
}

Any Matrix3::toAny() const {
    Any any(Any::ARRAY, "Matrix3");
    for (int i = 0; i < 9; ++i) {
        any.append(elt[i / 3][i % 3]);
    }
    return any;
}

const Matrix3& Matrix3::identity() {
    static const Matrix3 m(1, 0, 0, 0, 1, 0, 0, 0, 1);
    return m;
}

const Matrix3& Matrix3::zero() {
    // Counts on the default constructor clearing the elements.
    static const Matrix3 m;
    return m;
}

// Computes c I + s [u]x + t u u^T, with t = 1 - c. The axis must have unit length, since any other
// length would scale the outer product and skew terms and the result would no longer be a
// rotation. For the Z axis and a quarter turn, c = 0 and s = t = 1, giving rows (0, -1, 0), (1, 0,
// 0), (0, 0, 1).
Matrix3 Matrix3::fromUnitAxisAngle(const Vector3& u, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    return Matrix3(u.x * u.x * t + c, u.x * u.y * t - u.z * s, u.x * u.z * t + u.y * s,
                   u.x * u.y * t + u.z * s, u.y * u.y * t + c, u.y * u.z * t - u.x * s,
                   u.x * u.z * t - u.y * s, u.y * u.z * t + u.x * s, u.z * u.z * t + c);
}

// In this and the five variants below, the name, the parameter order and the product order agree.
// Because vectors are columns, the rightmost factor acts first: here the Z rotation is applied
// before Y and X.
Matrix3 Matrix3::fromEulerAnglesXYZ(float x, float y, float z) {
    return rotationX(x) * rotationY(y) * rotationZ(z);
}

Matrix3 Matrix3::fromEulerAnglesXZY(float x, float z, float y) {
    return rotationX(x) * rotationZ(z) * rotationY(y);
}

Matrix3 Matrix3::fromEulerAnglesYXZ(float y, float x, float z) {
    return rotationY(y) * rotationX(x) * rotationZ(z);
}

Matrix3 Matrix3::fromEulerAnglesYZX(float y, float z, float x) {
    return rotationY(y) * rotationZ(z) * rotationX(x);
}

Matrix3 Matrix3::fromEulerAnglesZXY(float z, float x, float y) {
    return rotationZ(z) * rotationX(x) * rotationY(y);
}

Matrix3 Matrix3::fromEulerAnglesZYX(float z, float y, float x) {
    return rotationZ(z) * rotationY(y) * rotationX(x);
}

Matrix3 Matrix3::fromFromTo(const Vector3& from, const Vector3& to) {
    return Quat::fromFromTo(from, to).toRotationMatrix();
}

// Builds one frame whose Z axis is `from` and another whose Z axis is `to`, then multiplies the
// second by the transpose of the first. The transpose takes `from` to the Z axis and b takes Z to
// `to`. The up vector of the second frame settles the twist that two directions alone leave open.
Matrix3 Matrix3::fromFromToWithUp(const Vector3& from, const Vector3& to, const Vector3& up) {
    if (from.length() == 0.0f) {
        return identity();
    }
    const Matrix3 a = alignZAxisWithTargetDir(from, Vector3::unitY());
    const Matrix3 b = alignZAxisWithTargetDir(to, up);
    return b * a.transpose();
}

// Returns a right-handed basis with the target direction in column 2 and column 1 leaning toward
// up. Zero inputs get default axes first, because the cross products and direction() need real
// lengths.
Matrix3 Matrix3::alignZAxisWithTargetDir(Vector3 target, Vector3 up) {
    if (target.length() == 0.0f) {
        target = Vector3::unitZ();
    }
    if (up.length() == 0.0f) {
        up = Vector3::unitY();
    }
    // An up vector parallel to the target gives no X axis, so a perpendicular one is made from the
    // target itself. Crossing with X fails only for a target along X, and Z serves then. For
    // target = up = Y, up becomes Y x X = -Z and the X column is -Z x Y = X.
    if (up.cross(target).length() == 0.0f) {
        up = target.cross(Vector3::unitX());
        if (up.length() == 0.0f) {
            up = target.cross(Vector3::unitZ());
        }
    }
    const Vector3 x = up.cross(target);
    const Vector3 y = target.cross(x);
    return fromColumns(x.direction(), y.direction(), target.direction());
}

void Matrix3::tensorProduct(const Vector3& u, const Vector3& v, Matrix3& out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.elt[i][j] = u[i] * v[j];
        }
    }
}

// Returns a copy, so changing the result does not change the matrix; setRow writes back. The index
// check runs before elt is touched and stops the program on a bad index, and the other row and
// column accessors do the same.
Vector3 Matrix3::row(int r) const {
    checkIndex(r, "(0 <= iRow) && (iRow < 3)", __LINE__);
    return Vector3(elt[r][0], elt[r][1], elt[r][2]);
}

Vector3 Matrix3::column(int c) const {
    checkIndex(c, "(0 <= iCol) && (iCol < 3)", __LINE__);
    return Vector3(elt[0][c], elt[1][c], elt[2][c]);
}

void Matrix3::setRow(int r, const Vector3& v) {
    checkIndex(r, "(0 <= iRow) && (iRow < 3)", __LINE__);
    elt[r][0] = v.x;
    elt[r][1] = v.y;
    elt[r][2] = v.z;
}

void Matrix3::setColumn(int c, const Vector3& v) {
    checkIndex(c, "(0 <= iCol) && (iCol < 3)", __LINE__);
    elt[0][c] = v.x;
    elt[1][c] = v.y;
    elt[2][c] = v.z;
}

Matrix3 Matrix3::operator+(const Matrix3& m) const {
    Matrix3 out;
    // The nine floats are walked as one run from elt[0][0], as in the other elementwise methods,
    // so elt has to remain a plain contiguous 3x3 float array.
    for (int i = 0; i < 9; ++i) {
        (&out.elt[0][0])[i] = (&elt[0][0])[i] + (&m.elt[0][0])[i];
    }
    return out;
}

Matrix3 Matrix3::operator-(const Matrix3& m) const {
    Matrix3 out;
    for (int i = 0; i < 9; ++i) {
        (&out.elt[0][0])[i] = (&elt[0][0])[i] - (&m.elt[0][0])[i];
    }
    return out;
}

Matrix3 Matrix3::operator-() const {
    Matrix3 out;
    for (int i = 0; i < 9; ++i) {
        (&out.elt[0][0])[i] = -(&elt[0][0])[i];
    }
    return out;
}

Matrix3 Matrix3::operator*(float s) const {
    Matrix3 out;
    for (int i = 0; i < 9; ++i) {
        (&out.elt[0][0])[i] = (&elt[0][0])[i] * s;
    }
    return out;
}

bool Matrix3::operator==(const Matrix3& m) const {
    for (int i = 0; i < 9; ++i) {
        // Exact comparison: 0 equals -0, and a matrix holding a NaN is unequal even to itself.
        if ((&elt[0][0])[i] != (&m.elt[0][0])[i]) {
            return false;
        }
    }
    return true;
}

bool Matrix3::fuzzyEq(const Matrix3& m) const {
    for (int i = 0; i < 9; ++i) {
        if (!CVB::fuzzyEq((&elt[0][0])[i], (&m.elt[0][0])[i])) {
            return false;
        }
    }
    return true;
}

// Expands along the first row. The cofactor signs are already folded into the order of the
// subtractions, which is why all three terms are added.
float Matrix3::determinant() const {
    const float c00 = elt[1][1] * elt[2][2] - elt[1][2] * elt[2][1];
    const float c10 = elt[1][2] * elt[2][0] - elt[1][0] * elt[2][2];
    const float c20 = elt[1][0] * elt[2][1] - elt[1][1] * elt[2][0];
    return elt[0][0] * c00 + elt[0][1] * c10 + elt[0][2] * c20;
}

// Divides the adjugate by the determinant. When the determinant is within the tolerance of zero,
// out still receives the undivided adjugate and the result is false. Both adj and det are finished
// before out is written, so out may be this very matrix.
bool Matrix3::inverse(Matrix3& out, float tolerance) const {
    const float(&m)[3][3] = elt;
    Matrix3 adj(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                m[0][1] * m[1][2] - m[0][2] * m[1][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    // Column 0 of the adjugate holds the cofactors of row 0, so the determinant costs only three
    // more products.
    const float det = m[0][0] * adj.elt[0][0] + m[0][1] * adj.elt[1][0] + m[0][2] * adj.elt[2][0];
    if (std::fabs(det) <= tolerance) {
        out = adj;
        return false;
    }
    out = adj * (1.0f / det);
    return true;
}

// Drops the success flag: for a near-singular matrix the caller gets the adjugate rather than the
// initial zero matrix, and has no sign of it. Use the two-argument form where that matters.
Matrix3 Matrix3::inverse(float tolerance) const {
    Matrix3 out = zero();
    inverse(out, tolerance);
    return out;
}

// Takes the triple product of the columns, which equals the determinant; a singular matrix gives 0
// and counts as not right-handed.
bool Matrix3::isRightHanded() const {
    const Vector3 X(elt[0][0], elt[1][0], elt[2][0]);
    const Vector3 Y(elt[0][1], elt[1][1], elt[2][1]);
    const Vector3 Z(elt[0][2], elt[1][2], elt[2][2]);
    return X.cross(Y).dot(Z) > 0.0f;
}

// Tests the columns for unit length and mutual right angles within fuzzyEq. Handedness is not
// examined, so a mirror matrix such as diag(1, 1, -1) passes too.
bool Matrix3::isOrthonormal() const {
    const Vector3 X(elt[0][0], elt[1][0], elt[2][0]);
    const Vector3 Y(elt[0][1], elt[1][1], elt[2][1]);
    const Vector3 Z(elt[0][2], elt[1][2], elt[2][2]);
    return CVB::fuzzyEq(X.dot(Y), 0.0f) && CVB::fuzzyEq(Y.dot(Z), 0.0f) && CVB::fuzzyEq(X.dot(Z), 0.0f) &&
           CVB::fuzzyEq(X.squaredLength(), 1.0f) && CVB::fuzzyEq(Y.squaredLength(), 1.0f) &&
           CVB::fuzzyEq(Z.squaredLength(), 1.0f);
}

// Gram-Schmidt on the columns in order: column 0 keeps its direction, column 1 loses its part
// along column 0, and column 2 loses its parts along both. The order decides which axes are
// trusted most. A left-handed matrix stays left-handed, which is why qDUDecomposition checks the
// sign afterwards.
void Matrix3::orthonormalize() {
    Vector3 columns[3] = {Vector3(elt[0][0], elt[1][0], elt[2][0]), Vector3(elt[0][1], elt[1][1], elt[2][1]),
                          Vector3(elt[0][2], elt[1][2], elt[2][2])};
    columns[0] = columns[0].direction();
    columns[1] = (columns[1] - columns[0] * columns[0].dot(columns[1])).direction();
    const float along0 = columns[0].dot(columns[2]);
    const float along1 = columns[1].dot(columns[2]);
    columns[2] = (columns[2] - columns[0] * along0 - columns[1] * along1).direction();
    *this = fromColumns(columns[0], columns[1], columns[2]);
}

void Matrix3::toAxisAngle(Vector3& axis, float& angle) const {
    const float(&m)[3][3] = elt;
    // The trace of a rotation is 1 + 2 cos(angle), so k is the cosine of the angle.
    const float k = (m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f;
    if (std::isnan(k)) {
        // No branch of the reduction below holds for NaN; say so instead of leaving angle unset.
        axis = Vector3::nan();
        angle = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // Round-off can push the trace slightly past 3, where acos would return NaN. With no rotation
    // every axis is equally valid, and X is the one reported.
    if (k >= 1.0f) {
        angle = 0.0f;
        axis = Vector3::unitX();
        return;
    }
    if (k > -1.0f) {
        angle = std::acos(k);
        if (!(angle > 0.0f)) {
            axis = Vector3::unitX();
            return;
        }
    } else {
        angle = kPiF;
    }
    // Below a half turn the skew part of the matrix equals 2 sin(angle) times the axis, so
    // normalizing it gives the axis. The nearest float to pi, about 3.14159274, lies above this
    // bound, so a half turn goes on to the code below, where the skew part is zero.
    if (static_cast<double>(angle) < 3.1415926535898) {
        axis = Vector3(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]).direction();
        return;
    }
    // At a half turn the matrix is 2 u u^T - I, and the expression under the root is four times
    // the square of one axis component. Starting from the largest diagonal entry picks the largest
    // component, so the divisions stay away from zero. For diag(-1, -1, 1) the last branch gives z
    // = sqrt(4) * 0.5 = 1 and the axis (0, 0, 1).
    if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const float x = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f) * 0.5f;
        axis = Vector3(x, m[0][1] / (2.0f * x), m[0][2] / (2.0f * x));
    } else if (m[0][0] < m[1][1] && m[1][1] >= m[2][2]) {
        const float y = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f) * 0.5f;
        axis = Vector3(m[0][1] / (2.0f * y), y, m[1][2] / (2.0f * y));
    } else {
        const float z = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f) * 0.5f;
        axis = Vector3(m[0][2] / (2.0f * z), m[1][2] / (2.0f * z), z);
    }
}

// Undoes fromEulerAnglesXYZ. In that product m[0][2] is sin(y), and the entries passed to atan2
// share the factor cos(y), which cancels while it is positive. The five variants below follow the
// same scheme with other entries and signs. All three angles are set on every path.
bool Matrix3::toEulerAnglesXYZ(float& x, float& y, float& z) const {
    const float(&m)[3][3] = elt;
    const float p = m[0][2];
    if (p > -1.0f && p < 1.0f) {
        x = std::atan2(-m[1][2], m[2][2]);
        y = std::asin(m[0][2]);
        z = std::atan2(-m[0][1], m[0][0]);
        return true;
    }
    // With y at a quarter turn the X and Z rotations share one axis, and only their sum or
    // difference can be recovered. The whole amount goes to x, z is set to 0, and false tells the
    // caller that the answer is one of many.
    if (p <= -1.0f) {
        x = -std::atan2(m[1][0], m[1][1]);
        y = -kHalfPiF;
    } else {
        x = std::atan2(m[1][0], m[1][1]);
        y = kHalfPiF;
    }
    z = 0.0f;
    return false;
}

bool Matrix3::toEulerAnglesXZY(float& x, float& z, float& y) const {
    const float(&m)[3][3] = elt;
    const float p = m[0][1];
    // Here the middle angle enters as -sin(z), so an entry of -1 means z is plus a quarter turn;
    // the same sign reversal holds for the YXZ and ZYX orders.
    if (p > -1.0f && p < 1.0f) {
        x = std::atan2(m[2][1], m[1][1]);
        z = std::asin(-m[0][1]);
        y = std::atan2(m[0][2], m[0][0]);
        return true;
    }
    if (p <= -1.0f) {
        x = std::atan2(m[2][0], m[2][2]);
        z = kHalfPiF;
    } else {
        x = std::atan2(-m[2][0], m[2][2]);
        z = -kHalfPiF;
    }
    y = 0.0f;
    return false;
}

bool Matrix3::toEulerAnglesYXZ(float& y, float& x, float& z) const {
    const float(&m)[3][3] = elt;
    const float p = m[1][2];
    if (p > -1.0f && p < 1.0f) {
        y = std::atan2(m[0][2], m[2][2]);
        x = std::asin(-m[1][2]);
        z = std::atan2(m[1][0], m[1][1]);
        return true;
    }
    if (p <= -1.0f) {
        y = std::atan2(m[0][1], m[0][0]);
        x = kHalfPiF;
    } else {
        y = std::atan2(-m[0][1], m[0][0]);
        x = -kHalfPiF;
    }
    z = 0.0f;
    return false;
}

bool Matrix3::toEulerAnglesYZX(float& y, float& z, float& x) const {
    const float(&m)[3][3] = elt;
    const float p = m[1][0];
    if (p > -1.0f && p < 1.0f) {
        y = std::atan2(-m[2][0], m[0][0]);
        z = std::asin(m[1][0]);
        x = std::atan2(-m[1][2], m[1][1]);
        return true;
    }
    if (p <= -1.0f) {
        y = -std::atan2(m[2][1], m[2][2]);
        z = -kHalfPiF;
    } else {
        y = std::atan2(m[2][1], m[2][2]);
        z = kHalfPiF;
    }
    x = 0.0f;
    return false;
}

bool Matrix3::toEulerAnglesZXY(float& z, float& x, float& y) const {
    const float(&m)[3][3] = elt;
    const float p = m[2][1];
    if (p > -1.0f && p < 1.0f) {
        z = std::atan2(-m[0][1], m[1][1]);
        x = std::asin(m[2][1]);
        y = std::atan2(-m[2][0], m[2][2]);
        return true;
    }
    if (p <= -1.0f) {
        z = -std::atan2(m[0][2], m[0][0]);
        x = -kHalfPiF;
    } else {
        z = std::atan2(m[0][2], m[0][0]);
        x = kHalfPiF;
    }
    y = 0.0f;
    return false;
}

bool Matrix3::toEulerAnglesZYX(float& z, float& y, float& x) const {
    const float(&m)[3][3] = elt;
    const float p = m[2][0];
    if (p > -1.0f && p < 1.0f) {
        z = std::atan2(m[1][0], m[0][0]);
        y = std::asin(-m[2][0]);
        x = std::atan2(m[2][1], m[2][2]);
        return true;
    }
    if (p <= -1.0f) {
        z = -std::atan2(m[0][1], m[0][2]);
        y = kHalfPiF;
    } else {
        // Both arguments are negated because at this limit the two entries are -sin(x + z) and
        // -cos(x + z). Dropping both signs would turn the result by half a circle.
        z = std::atan2(-m[0][1], -m[0][2]);
        y = -kHalfPiF;
    }
    x = 0.0f;
    return false;
}

// Largest absolute column sum; lInfNorm is the same over rows. polarDecomposition multiplies the
// two to judge the size of a matrix.
float Matrix3::l1Norm() const {
    float best = 0.0f;
    for (int c = 0; c < 3; ++c) {
        best = std::max(best, std::fabs(elt[0][c]) + std::fabs(elt[1][c]) + std::fabs(elt[2][c]));
    }
    return best;
}

float Matrix3::lInfNorm() const {
    float best = 0.0f;
    for (int r = 0; r < 3; ++r) {
        best = std::max(best, std::fabs(elt[r][0]) + std::fabs(elt[r][1]) + std::fabs(elt[r][2]));
    }
    return best;
}

float Matrix3::squaredFrobeniusNorm() const {
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i) {
        sum += (&elt[0][0])[i] * (&elt[0][0])[i];
    }
    return sum;
}

float Matrix3::frobeniusNorm() const {
    return std::sqrt(squaredFrobeniusNorm());
}

// The largest singular value is the square root of the largest eigenvalue of the transpose times
// the matrix, found here as the largest root of its characteristic cubic.
float Matrix3::spectralNorm() const {
    Matrix3 p = transpose() * *this;
    float largest = 0.0f;
    // No absolute value is needed: the largest entry of such a product lies on its diagonal and is
    // not negative. Dividing by it keeps the coefficients near 1, where the fixed tolerances of
    // maxCubicRoot make sense. For diag(2, 0, 0), largest is 4, the scaled root is 1 and the norm
    // is sqrt(4 * 1) = 2.
    for (int i = 0; i < 9; ++i) {
        largest = std::max(largest, (&p.elt[0][0])[i]);
    }
    if (largest == 0.0f) {
        return 0.0f;
    }
    p *= 1.0f / largest;
    const float(&a)[3][3] = p.elt;
    // Characteristic polynomial x^3 - trace x^2 + (principal 2x2 minors) x - det.
    const float c2 = -(a[0][0] + a[1][1] + a[2][2]);
    const float c1 = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) + (a[0][0] * a[2][2] - a[0][2] * a[2][0]) +
                     (a[1][1] * a[2][2] - a[1][2] * a[2][1]);
    const float c0 = -p.determinant();
    return std::sqrt(largest * maxCubicRoot(c0, c1, c2));
}

// Factors the matrix as L * diag(S) * R. R is used as it stands, not transposed, so its rows are
// the right singular vectors. The values in S are made non-negative but are not sorted.
void Matrix3::singularValueDecomposition(Matrix3& L, Vector3& S, Matrix3& R) const {
    // this = L * B * R throughout, B brought to bidiagonal form and then to diagonal form.
    Matrix3 B = *this;
    L = identity();
    R = identity();

    // Each reflection is its own inverse, so multiplying B and the matching outer factor by the
    // same h leaves the product unchanged. The three steps clear column 0 below the diagonal, then
    // entry (0, 2), then entry (2, 1).
    Matrix3 h = reflectionFor(B.column(0), 0);
    B = h * B;
    L = L * h;
    h = reflectionFor(B.row(0), 1);
    B = B * h;
    R = h * R;
    h = reflectionFor(B.column(1), 1);
    B = h * B;
    L = L * h;
    // Reflections leave round-off where exact zeros belong; the later steps assume a truly
    // bidiagonal B.
    B.elt[1][0] = B.elt[2][0] = B.elt[2][1] = B.elt[0][2] = 0.0f;

    const auto negligible = [&B](int i) {
        return std::fabs(B.elt[i][i + 1]) <= 0.0001f * (std::fabs(B.elt[i][i]) + std::fabs(B.elt[i + 1][i + 1]));
    };
    // Rotations from the left (rows i, j) and the right (columns i, j) with their
    // accumulation, so that L * B * R stays the same product.
    const auto rotateRows = [&B, &L](int i, int j, float c, float s) {
        const Matrix3 g = planeRotation(i, j, c, s);
        B = g.transpose() * B;
        L = L * g;
    };
    const auto rotateColumns = [&B, &R](int i, int j, float c, float s) {
        const Matrix3 g = planeRotation(i, j, c, s);
        B = B * g;
        R = g.transpose() * R;
    };

    // A NaN entry never tests as negligible, so the step limit is also what ends the loop for such
    // input.
    for (int iteration = 0; iteration < 32; ++iteration) {
        const bool split0 = negligible(0);
        const bool split1 = negligible(1);
        if (split0 || split1) {
            if (split0) {
                B.elt[0][1] = 0.0f;
            }
            if (split1) {
                B.elt[1][2] = 0.0f;
            }
            // If both off-diagonal entries are gone, B is already diagonal. If only one is, a
            // single 2x2 block remains and can be finished in closed form without further
            // iteration.
            if (!(split0 && split1)) {
                // The remaining 2x2 block [a b; 0 d] diagonalised by one rotation on each side.
                const int i = split0 ? 1 : 0;
                const int j = i + 1;
                const float a = B.elt[i][i], b = B.elt[i][j], d = B.elt[j][j];
                // The angles diagonalise the block times its transpose, [a^2 + b^2, b d; b d,
                // d^2], and the transpose times the block, [a^2, a b; a b, b^2 + d^2]. The minus
                // signs in the calls below match planeRotation, which puts s above the diagonal.
                const float thetaLeft = 0.5f * std::atan2(2.0f * b * d, a * a + b * b - d * d);
                const float thetaRight = 0.5f * std::atan2(2.0f * a * b, a * a - b * b - d * d);
                // B becomes U^T B V with U, V the rotations by thetaLeft and thetaRight.
                rotateRows(i, j, std::cos(thetaLeft), -std::sin(thetaLeft));
                rotateColumns(i, j, std::cos(thetaRight), -std::sin(thetaRight));
                B.elt[i][j] = B.elt[j][i] = 0.0f;
            }
            break;
        }
        // One implicit-shift step: the shift is the eigenvalue of the trailing 2x2 block of
        // B^T B nearer its last diagonal entry, and the bulge is chased down the diagonal.
        const float d1 = B.elt[1][1], d2 = B.elt[2][2], e0 = B.elt[0][1], e1 = B.elt[1][2];
        const float t11 = d1 * d1 + e0 * e0;
        const float t22 = d2 * d2 + e1 * e1;
        const float t12 = d1 * e1;
        const float half = 0.5f * (t11 - t22);
        const float root = std::hypot(half, t12);
        // Adding root with the sign of half avoids cancellation. If half and t12 are both zero the
        // quotient is 0 / 0, and the isfinite test below falls back to t22.
        const float mu = t22 - t12 * t12 / (half + (half >= 0.0f ? root : -root));
        float c, s;
        // The first rotation comes from the first column of B^T B minus the shift. It fills entry
        // (1, 0); clearing that fills (0, 2), clearing that fills (2, 1), and the last rotation
        // clears it. The four calls therefore depend on their order, and each reads the B left by
        // the one before.
        givens(B.elt[0][0] * B.elt[0][0] - (std::isfinite(mu) ? mu : t22), B.elt[0][0] * e0, c, s);
        rotateColumns(0, 1, c, s);
        givens(B.elt[0][0], B.elt[1][0], c, s);
        rotateRows(0, 1, c, s);
        givens(B.elt[0][1], B.elt[0][2], c, s);
        rotateColumns(1, 2, c, s);
        givens(B.elt[1][1], B.elt[2][1], c, s);
        rotateRows(1, 2, c, s);
        B.elt[1][0] = B.elt[0][2] = B.elt[2][1] = B.elt[2][0] = 0.0f;
    }
    S = Vector3(B.elt[0][0], B.elt[1][1], B.elt[2][2]);
    // Negating a singular value together with its row of R leaves the product the same and makes
    // every entry of S non-negative.
    for (int i = 0; i < 3; ++i) {
        if (S[i] < 0.0f) {
            S[i] = -S[i];
            for (int c = 0; c < 3; ++c) {
                R.elt[i][c] = -R.elt[i][c];
            }
        }
    }
}

void Matrix3::singularValueComposition(const Matrix3& L, const Vector3& S, const Matrix3& R) {
    *this = L * diagonal(S) * R;
}

// Factors the matrix as Q * diag(D) * U with U unit upper triangular; the vector U holds its
// entries (0, 1), (0, 2) and (1, 2). Q must be a different object from this matrix, which is read
// again after Q is written.
void Matrix3::qDUDecomposition(Matrix3& Q, Vector3& D, Vector3& U) const {
    Q = *this;
    Q.orthonormalize();
    // Negating Q turns a mirror basis into a proper rotation. The sign moves into D, whose entries
    // then come out negated.
    if (Q.determinant() < 0.0f) {
        Q = -Q;
    }
    const Matrix3 r = Q.transpose() * *this;
    D = Vector3(r.elt[0][0], r.elt[1][1], r.elt[2][2]);
    // D.x and D.y must not be zero. For rows (2, 4, 0), (0, 3, 0), (0, 0, 1), Q is the identity, D
    // is (2, 3, 1) and U is (4 / 2, 0, 0).
    U = Vector3(r.elt[0][1] / D.x, r.elt[0][2] / D.x, r.elt[1][2] / D.y);
}

// Factors the matrix as R * S, with R orthogonal and S symmetric, by averaging X with its inverse
// transpose until the two agree; they are equal exactly when X is orthogonal. The averaging keeps
// the sign of the determinant, so a mirroring input yields a mirroring R. R must not be this
// matrix, which is read again for S.
void Matrix3::polarDecomposition(Matrix3& R, Matrix3& S) const {
    Matrix3 X = *this;
    float d = X.diffOneNorm(X.inverse(1e-6f).transpose());
    for (int iteration = 0; d > 5.9604645e-6f && iteration < 100; ++iteration) {
        const Matrix3 Y = X.inverse(1e-6f).transpose();
        if (d >= 0.00029802322f) {
            const float g = std::sqrt(std::sqrt(Y.l1Norm() * Y.lInfNorm() / (X.l1Norm() * X.lInfNorm())));
            X = (X * g + Y * (1.0f / g)) * 0.5f;
        } else {
            X = (X + Y) * 0.5f;
        }
        d = X.diffOneNorm(Y);
    }
    R = X;
    const Matrix3 P = R.transpose() * *this;
    // Averaging with the transpose removes the slight asymmetry left by round-off, so S is exactly
    // symmetric.
    S = (P + P.transpose()) * 0.5f;
}

// Finds eigenvalues and eigenvectors of a matrix taken to be symmetric: only the diagonal and the
// entries above it are read. vectors[i] belongs to values[i], and the pairs are not sorted by
// size.
void Matrix3::eigenSolveSymmetric(float values[3], Vector3 vectors[3]) const {
    const float(&m)[3][3] = elt;
    // Householder tridiagonalisation: one reflection in the (1, 2) plane clears (0, 2).
    float diag[3];
    float sub[3];
    Matrix3 z = identity();
    if (std::fabs(m[0][2]) < 0.000001f) {
        diag[0] = m[0][0];
        diag[1] = m[1][1];
        diag[2] = m[2][2];
        sub[0] = m[0][1];
        sub[1] = m[1][2];
    } else {
        const float ell = std::sqrt(m[0][1] * m[0][1] + m[0][2] * m[0][2]);
        const float b = m[0][1] / ell;
        const float c = m[0][2] / ell;
        const float q = 2.0f * b * m[1][2] + c * (m[2][2] - m[1][1]);
        diag[0] = m[0][0];
        diag[1] = m[1][1] + c * q;
        diag[2] = m[2][2] - c * q;
        sub[0] = ell;
        sub[1] = m[1][2] - b * q;
        z = Matrix3(1, 0, 0, 0, b, c, 0, c, -b);
    }
    sub[2] = 0.0f;

    // Implicit-shift QL on the tridiagonal matrix, accumulating the rotations into z.
    for (int l = 0; l < 3; ++l) {
        for (int iteration = 0; iteration < 32; ++iteration) {
            // Looks for the first off-diagonal entry too small to change the sum of its diagonal
            // neighbours in float arithmetic. Entries l ... n form the block still coupled; when n
            // equals l, diag[l] is an eigenvalue and the outer loop moves on.
            int n = l;
            for (; n < 2; ++n) {
                const float dd = std::fabs(diag[n]) + std::fabs(diag[n + 1]);
                if (std::fabs(sub[n]) + dd == dd) {
                    break;
                }
            }
            if (n == l) {
                break;
            }
            // Estimates an eigenvalue from the top 2x2 corner of the block and uses it as the
            // shift, which speeds convergence. The sign choice in the denominator avoids
            // cancellation.
            float g = (diag[l + 1] - diag[l]) / (2.0f * sub[l]);
            float r = std::hypot(g, 1.0f);
            g = diag[n] - diag[l] + sub[l] / (g + (g >= 0.0f ? r : -r));
            float s = 1.0f, c = 1.0f, p = 0.0f;
            int i = n - 1;
            for (; i >= l; --i) {
                const float f = s * sub[i];
                const float b = c * sub[i];
                r = std::hypot(f, g);
                sub[i + 1] = r;
                // A zero length leaves no rotation to form. The pending correction p is taken
                // back, the block is cut at n, and the test after the loop starts a fresh search
                // instead of applying the closing update.
                if (r == 0.0f) {
                    diag[i + 1] -= p;
                    sub[n] = 0.0f;
                    break;
                }
                s = f / r;
                c = g / r;
                g = diag[i + 1] - p;
                r = (diag[i] - g) * s + 2.0f * c * b;
                p = s * r;
                diag[i + 1] = g + p;
                g = c * r - b;
                // Applies the same rotation to two columns of z, so that its columns end up as the
                // eigenvectors.
                for (int k = 0; k < 3; ++k) {
                    const float t = z.elt[k][i + 1];
                    z.elt[k][i + 1] = s * z.elt[k][i] + c * t;
                    z.elt[k][i] = c * z.elt[k][i] - s * t;
                }
            }
            if (r == 0.0f && i >= l) {
                continue;
            }
            diag[l] -= p;
            sub[l] = g;
            sub[n] = 0.0f;
        }
    }

    for (int i = 0; i < 3; ++i) {
        values[i] = diag[i];
        vectors[i] = Vector3(z.elt[0][i], z.elt[1][i], z.elt[2][i]);
    }
    // A negated eigenvector is still an eigenvector, so flipping the last one makes the three a
    // right-handed basis at no cost.
    if (vectors[0].dot(vectors[1].cross(vectors[2])) < 0.0f) {
        vectors[2] = -vectors[2];
    }
}

// %g prints six significant digits, so the text does not always restore the exact floats.
std::string Matrix3::toString() const {
    return format("(%g, %g, %g,  %g, %g, %g,  %g, %g, %g)", elt[0][0], elt[0][1], elt[0][2], elt[1][0], elt[1][1],
                  elt[1][2], elt[2][0], elt[2][1], elt[2][2]);
}

void Matrix3::serialize(BinaryOutput& b) const {
    // Column by column, unlike Matrix4::serialize. deserialize has to use the same loop order, or
    // matrices come back transposed.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            b.writeFloat32(elt[r][c]);
        }
    }
}

void Matrix3::deserialize(BinaryInput& b) {
    Matrix3 m;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m.elt[r][c] = b.readFloat32();
        }
    }
    *this = m;
}

}  // namespace CVB
