/*
 * Builds, converts and takes apart 4x4 float matrices stored as four Vector4 rows and applied to
 * column vectors, so translation sits in the last column. Affine matrices come from rotations,
 * scales and coordinate frames; extractAndRemoveScalingAndShear and approxCoordinateFrame go the
 * other way. The projection builders target a -1 ... 1 depth range, and
 * getPerspectiveProjectionParameters inverts the perspective one. Determinants are reduced to 3x3
 * minors computed by Matrix3.
 */
#include "CVB/Matrix4.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Rect2D.h"
#include "CVB/format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CVB {

namespace {

// A column whose entries would overflow when divided by s (|s| < 1) makes a zero scale.
bool overflowsWhenDividedBy(const Vector3& column, float s) {
    // Dividing by a magnitude of 1 or more cannot overflow. For s = 0 the limit is 0 and every
    // column is reported, so callers need no separate zero test before taking 1 / s.
    if (std::fabs(s) >= 1.0f) {
        return false;
    }
    const float limit = std::fabs(s) * std::numeric_limits<float>::max();
    return std::fabs(column.x) >= limit || std::fabs(column.y) >= limit || std::fabs(column.z) >= limit;
}

}  // namespace

// Reads sixteen consecutive values, row by row.
Matrix4::Matrix4(const float* values)
    : elt{Vector4(values), Vector4(values + 4), Vector4(values + 8), Vector4(values + 12)} {}

Matrix4::Matrix4(const double* values)
    : elt{Vector4(values), Vector4(values + 4), Vector4(values + 8), Vector4(values + 12)} {}

Matrix4::Matrix4(const Matrix3& upper3x3, const Vector3& lastColumn) : elt{} {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            elt[r][c] = upper3x3[r][c];
        }
        elt[r][3] = lastColumn[r];
    }
    elt[3][3] = 1.0f;
}

Matrix4::Matrix4(const CoordinateFrame& c) : elt{} {
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // Scaling whole columns is the same as rotation times diag(scale): a point is scaled
            // first, then rotated, then translated.
            elt[r][col] = c.rotation[r][col] * c.scale[col];
        }
        elt[r][3] = c.translation[r];
    }
    elt[3][3] = 1.0f;
}

Matrix4::Matrix4(BinaryInput& b) : elt{} {
    deserialize(b);
}

// Chooses a factory by the name in the Any. Plain "Matrix4" takes sixteen numbers in row order,
// the form toAny() writes, and the coordinate frame names are passed on to the CoordinateFrame
// parser. The rfind(..., 0) == 0 tests are prefix matches, so frame factory names with a suffix
// are accepted as well.
Matrix4::Matrix4(const Any& any) : elt{} {
    any.verifyNameBeginsWith("Matrix4", "CFrame", "CoordinateFrame");
    any.verifyType(Any::ARRAY);
    const std::string& name = any.name();
    if (name == "Matrix4") {
        any.verifySize(16);
        Matrix4 m;
        for (int i = 0; i < 16; ++i) {
            m.elt[i / 4][i % 4] = float(any[i]);
        }
        *this = m;
    } else if (name == "Matrix4::scale") {
        if (any.size() == 1) {
            *this = scale(float(any[0]));
        } else if (any.size() == 3) {
            *this = scale(float(any[0]), float(any[1]), float(any[2]));
        } else {
            any.verify(false, "Matrix4::scale() takes either 1 or 3 arguments");
        }
    } else if (name == "Matrix4::rollDegrees") {
        any.verifySize(1);
        *this = rollDegrees(float(any[0]));
    } else if (name == "Matrix4::yawDegrees") {
        any.verifySize(1);
        *this = yawDegrees(float(any[0]));
    } else if (name == "Matrix4::pitchDegrees") {
        any.verifySize(1);
        *this = pitchDegrees(float(any[0]));
    } else if (name == "Matrix4::translation") {
        any.verify(any.size() == 3, "Matrix4::translation() requires 3 arguments");
        *this = translation(float(any[0]), float(any[1]), float(any[2]));
    } else if (name == "Matrix4::diagonal") {
        any.verifySize(4);
        *this = Matrix4(float(any[0]), 0, 0, 0, 0, float(any[1]), 0, 0, 0, 0, float(any[2]), 0, 0, 0, 0,
                        float(any[3]));
    } else if (name == "Matrix4::identity") {
        *this = identity();
    } else if (name.rfind("CFrame", 0) == 0 || name.rfind("CoordinateFrame", 0) == 0) {
        *this = Matrix4(CoordinateFrame(any));
    } else {
        any.verify(false, "Expected Matrix4 constructor");
    }
}

Any Matrix4::toAny() const {
    Any any(Any::ARRAY, "Matrix4");
    for (int i = 0; i < 16; ++i) {
        any.append(elt[i / 4][i % 4]);
    }
    return any;
}

const Matrix4& Matrix4::identity() {
    static const Matrix4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

const Matrix4& Matrix4::zero() {
    static const Matrix4 m;
    return m;
}

Matrix4 Matrix4::scale(float x, float y, float z) {
    return Matrix4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

// Unit upper triangular: x' = x + shear.x * y + shear.y * z and y' = y + shear.z * z. The shear
// returned by extractAndRemoveScalingAndShear uses the same layout.
Matrix4 Matrix4::shear(float x, float y, float z) {
    return Matrix4(1, x, y, 0, 0, 1, z, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

Matrix4 Matrix4::translation(float x, float y, float z) {
    return Matrix4(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1);
}

Matrix4 Matrix4::yawDegrees(float degrees) {
    return Matrix4(Matrix3::fromAxisAngle(Vector3::unitY(), degrees * (kPiF / 180.0f)), Vector3::zero());
}

Matrix4 Matrix4::pitchDegrees(float degrees) {
    return Matrix4(Matrix3::fromAxisAngle(Vector3::unitX(), degrees * (kPiF / 180.0f)), Vector3::zero());
}

Matrix4 Matrix4::rollDegrees(float degrees) {
    return Matrix4(Matrix3::fromAxisAngle(Vector3::unitZ(), degrees * (kPiF / 180.0f)), Vector3::zero());
}

// Maps the box linearly onto -1 ... 1 on each axis. The viewer looks down -Z, so z = -nearval
// gives -1 and z = -farval gives 1. With left = 0 and right = 800, x is 0.0025 and tx is -1,
// sending 0 to -1 and 800 to 1. An upDirection of -1 flips the whole Y row.
Matrix4 Matrix4::orthogonalProjection(float left, float right, float bottom, float top, float nearval, float farval,
                                      float upDirection) {
    const float x = 2.0f / (right - left);
    const float y = 2.0f / (top - bottom) * upDirection;
    const float z = -2.0f / (farval - nearval);
    const float tx = -(left + right) / (right - left);
    const float ty = -(bottom + top) / (top - bottom) * upDirection;
    const float tz = -(nearval + farval) / (farval - nearval);
    return Matrix4(x, 0, 0, tx, 0, y, 0, ty, 0, 0, z, tz, 0, 0, 0, 1);
}

Matrix4 Matrix4::orthogonalProjection(const Rect2D& rect, float nearval, float farval, float upDirection) {
    // y1 goes in as bottom and y0 as top, which suits rectangles whose Y axis runs downward.
    return orthogonalProjection(rect.x0(), rect.x1(), rect.y1(), rect.y0(), nearval, farval, upDirection);
}

Matrix4 Matrix4::perspectiveProjection(double left, double right, double bottom, double top, double nearval,
                                       double farval, float upDirection) {
    const double u = upDirection;
    const double x = 2.0 * nearval / (right - left);
    const double y = 2.0 * nearval / (top - bottom) * u;
    const double a = (right + left) / (right - left);
    const double b = (top + bottom) / (top - bottom) * u;
    double c;
    double d;
    // As farval grows, both formulas below approach these limits; evaluating them at infinity
    // would give NaN. For nearval = 1 and farval = 3 they give c = -2 and d = -3, so z = -1 maps
    // to -1 and z = -3 to (6 - 3) / 3 = 1.
    if (farval >= std::numeric_limits<double>::infinity()) {
        c = -1.0;
        d = -2.0 * nearval;
    } else {
        c = -(farval + nearval) / (farval - nearval);
        d = -2.0 * farval * nearval / (farval - nearval);
    }
    // The arithmetic is in double and is narrowed only here. The bottom row makes w equal to -z,
    // which gives the perspective divide.
    return Matrix4(static_cast<float>(x), 0, static_cast<float>(a), 0, 0, static_cast<float>(y), static_cast<float>(b),
                   0, 0, 0, static_cast<float>(c), static_cast<float>(d), 0, 0, -1, 0);
}

void Matrix4::setRow(int r, const Vector4& v) {
    for (int c = 0; c < 4; ++c) {
        elt[r][c] = v[c];
    }
}

void Matrix4::setColumn(int c, const Vector4& v) {
    for (int r = 0; r < 4; ++r) {
        elt[r][c] = v[r];
    }
}

Matrix4 Matrix4::operator+(const Matrix4& m) const {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        out.elt[r] = elt[r] + m.elt[r];
    }
    return out;
}

Matrix4 Matrix4::operator*(float s) const {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        out.elt[r] = elt[r] * s;
    }
    return out;
}

// Multiplies and then divides by the resulting w, so it suits projections too. That w must not be
// zero.
Vector3 Matrix4::homoMul(const Vector3& v, float w) const {
    const Vector4 r = *this * Vector4(v, w);
    return Vector3(r.x, r.y, r.z) * (1.0f / r.w);
}

bool Matrix4::operator==(const Matrix4& m) const {
    for (int r = 0; r < 4; ++r) {
        if (elt[r] != m.elt[r]) {
            return false;
        }
    }
    return true;
}

Matrix4 Matrix4::transpose() const {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.elt[c][r] = elt[r][c];
        }
    }
    return out;
}

// Determinant of the 3x3 matrix left after one row and one column are removed; excludeRow = 1
// keeps rows 0, 2 and 3. Both indices must lie in 0 ... 3, otherwise a fourth index would be
// stored past the end of the arrays.
float Matrix4::subDeterminant(int excludeRow, int excludeCol) const {
    int rows[3];
    int cols[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
        if (i != excludeRow) {
            rows[r++] = i;
        }
        if (i != excludeCol) {
            cols[c++] = i;
        }
    }
    Matrix3 m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = elt[rows[r]][cols[c]];
        }
    }
    return m.determinant();
}

// Signed minors in their own positions, not transposed: the inverse would be the transpose of this
// divided by the determinant.
Matrix4 Matrix4::cofactor() const {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float sign = ((r + c) & 1) ? -1.0f : 1.0f;
            out.elt[r][c] = sign * subDeterminant(r, c);
        }
    }
    return out;
}

float Matrix4::determinant() const {
    const Matrix4 c = cofactor();
    return c.elt[0][0] * elt[0][0] + c.elt[0][1] * elt[0][1] + c.elt[0][2] * elt[0][2] + c.elt[0][3] * elt[0][3];
}

Matrix3 Matrix4::upper3x3() const {
    return Matrix3(elt[0][0], elt[0][1], elt[0][2], elt[1][0], elt[1][1], elt[1][2], elt[2][0], elt[2][1], elt[2][2]);
}

Matrix2 Matrix4::upper2x2() const {
    return Matrix2(elt[0][0], elt[0][1], elt[1][0], elt[1][1]);
}

// Splits the upper 3x3 block into rotation * shear * scale by Gram-Schmidt on its columns, leaving
// only the rotation in place. The last column and bottom row are not touched. On false the matrix
// is unchanged, because elt is written only at the end, but scale and shear may already be partly
// filled.
bool Matrix4::extractAndRemoveScalingAndShear(Vector3& scale, Vector3& shear) {
    Vector3 column[3];
    for (int c = 0; c < 3; ++c) {
        column[c] = Vector3(elt[0][c], elt[1][c], elt[2][c]);
    }
    float largest = 0.0f;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::fabs(elt[r][c]));
        }
    }
    // Brings entries to at most 1 so the squared lengths neither overflow nor vanish. An all-zero
    // block skips this and fails at the first scale test.
    if (largest != 0.0f) {
        for (Vector3& c : column) {
            if (overflowsWhenDividedBy(c, largest)) {
                return false;
            }
            c = c * (1.0f / largest);
        }
    }

    scale.x = column[0].length();
    if (overflowsWhenDividedBy(column[0], scale.x)) {
        return false;
    }
    column[0] = column[0] * (1.0f / scale.x);

    shear[0] = column[0].dot(column[1]);
    column[1] = column[1] - column[0] * shear[0];
    scale.y = column[1].length();
    if (overflowsWhenDividedBy(column[1], scale.y)) {
        return false;
    }
    column[1] = column[1] * (1.0f / scale.y);
    // The projection was measured in units of length, and dividing by the column's own scale makes
    // it a pure ratio. For columns (1, 0, 0), (2, 4, 0), (0, 0, 1), largest is 4, shear[0] is 0.5
    // and the final scales are 1, 4 and 1: 0.5 * 4 restores the 2.
    shear[0] /= scale.y;

    shear[1] = column[0].dot(column[2]);
    column[2] = column[2] - column[0] * shear[1];
    shear[2] = column[1].dot(column[2]);
    column[2] = column[2] - column[1] * shear[2];
    scale.z = column[2].length();
    if (overflowsWhenDividedBy(column[2], scale.z)) {
        return false;
    }
    column[2] = column[2] * (1.0f / scale.z);
    shear[1] /= scale.z;
    shear[2] /= scale.z;

    // A mirroring block would leave a basis that is not a rotation. Negating all three axes and
    // all three scales keeps the product and makes the basis right-handed; the shear ratios do not
    // change.
    if (column[0].dot(column[1].cross(column[2])) < 0.0f) {
        scale = -scale;
        for (Vector3& c : column) {
            c = -c;
        }
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            elt[r][c] = column[c][r];
        }
    }
    if (largest != 0.0f) {
        // Undoes the division by largest. Shear entries are ratios and need no such correction.
        scale *= largest;
    }
    return true;
}

// Works on a copy. Shear and the bottom row are dropped, so the frame matches exactly only for
// matrices without them. If the split fails, the raw upper block is used and the frame keeps its
// default scale.
CoordinateFrame Matrix4::approxCoordinateFrame() const {
    CoordinateFrame frame;
    Matrix4 copy = *this;
    Vector3 scale;
    Vector3 shear;
    if (copy.extractAndRemoveScalingAndShear(scale, shear)) {
        frame.rotation = copy.upper3x3();
        frame.scale = scale;
    } else {
        frame.rotation = upper3x3();
    }
    frame.translation = Vector3(elt[0][3], elt[1][3], elt[2][3]);
    // Removes the remaining round-off, and does the real work of making a basis when the split
    // above has failed.
    frame.rotation.orthonormalize();
    return frame;
}

// Inverts perspectiveProjection, and needs the same upDirection, 1 or -1, because multiplying by
// it a second time is what cancels it.
void Matrix4::getPerspectiveProjectionParameters(double& left, double& right, double& bottom, double& top,
                                                 double& nearval, double& farval, float upDirection) const {
    const double u = upDirection;
    const double m22 = elt[2][2];
    const double m23 = elt[2][3];
    // An entry of -1 marks an infinite far plane. Otherwise q is farval / nearval: entries -2 and
    // -3 give q = -3 / -1 = 3, nearval = 2 * -3 / -6 = 1 and farval = 3.
    if (m22 != -1.0) {
        const double q = (m22 - 1.0) / (m22 + 1.0);
        nearval = (q - 1.0) * m23 / (-2.0 * q);
        farval = q * nearval;
    } else {
        farval = std::numeric_limits<double>::infinity();
        nearval = -m23 / 2.0;
    }
    // Uses nearval, so the depth planes must be recovered first. Entry (0, 0) gives the width as 2
    // * nearval / entry, and right is left plus that width.
    left = (elt[0][2] - 1.0) * nearval / elt[0][0];
    right = 2.0 * nearval / elt[0][0] + left;
    bottom = (elt[1][2] * u - 1.0) * nearval / (elt[1][1] * u);
    top = 2.0 * nearval / (elt[1][1] * u) + bottom;
}

std::string Matrix4::toString() const {
    return format("(%g, %g, %g, %g,  %g, %g, %g, %g,  %g, %g, %g, %g,  %g, %g, %g, %g)", elt[0][0], elt[0][1],
                  elt[0][2], elt[0][3], elt[1][0], elt[1][1], elt[1][2], elt[1][3], elt[2][0], elt[2][1], elt[2][2],
                  elt[2][3], elt[3][0], elt[3][1], elt[3][2], elt[3][3]);
}

void Matrix4::serialize(BinaryOutput& b) const {
    // Row by row, unlike Matrix3::serialize, and deserialize reads in the same order.
    for (int i = 0; i < 16; ++i) {
        b.writeFloat32(elt[i / 4][i % 4]);
    }
}

void Matrix4::deserialize(BinaryInput& b) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.elt[i / 4][i % 4] = b.readFloat32();
    }
    *this = m;
}

}  // namespace CVB
