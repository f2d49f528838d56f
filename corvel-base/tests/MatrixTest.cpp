/*
 * Tests the matrix types numerically: Euler angle and axis-angle conversion, inverses, products,
 * norms, decompositions, projections, frame extraction, binary layout and index checks. Euler
 * results are compared with rotations built here in double precision, so an error in the library
 * cannot hide on both sides of the comparison. Most other checks rebuild the input from the
 * computed parts or compare with small values that can be worked out by hand. The random inputs
 * come from generators with fixed seeds that are local to their test, so the tests do not depend
 * on one another or on their order.
 */
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix2.h"
#include "CVB/Matrix3.h"
#include "CVB/Matrix4.h"
#include "CVB/Matrix4float64.h"
#include "CVB/Vector4.h"
#include "TestSupport/MathTestSupport.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using CVB::Matrix2;
using CVB::Matrix3;
using CVB::Matrix4;
using CVB::Matrix4float64;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

// Rotations built independently of the library, in double precision.
using M3d = std::array<std::array<double, 3>, 3>;

M3d mul(const M3d& a, const M3d& b) {
    // The empty braces set the nine sums to zero, which the += below relies on.
    M3d r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                r[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return r;
}

// Rotation by a radians that acts on column vectors and is counterclockwise seen from the tip of
// the axis. For 'Z' and a quarter turn, (1, 0, 0) goes to (0, 1, 0). Any character other than 'X'
// or 'Y' is taken as z.
M3d rotationAbout(char axis, double a) {
    const double c = std::cos(a), s = std::sin(a);
    switch (axis) {
        case 'X': return M3d{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 'Y': return M3d{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default: return M3d{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}

::testing::AssertionResult nearDouble(const Matrix3& m, const M3d& d, double tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Written as a negated <= so that a NaN element, for which every comparison is false,
            // counts as a difference. The first element found outside the tolerance ends the
            // search and is named in the message.
            if (!(std::fabs(m[r][c] - d[r][c]) <= tolerance)) {
                return ::testing::AssertionFailure() << m.toString() << " differs at (" << r << ", " << c << ") from " << d[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Ties one axis order to its pair of conversions. The letters of name are also data: rotationAbout
// takes them one at a time to build the expected matrix, so they must stand in the order in which
// the factors are multiplied.
struct EulerOrder {
    const char* name;
    Matrix3 (*from)(float, float, float);
    bool (Matrix3::*to)(float&, float&, float&) const;
};

const EulerOrder kOrders[] = {
    {"XYZ", &Matrix3::fromEulerAnglesXYZ, &Matrix3::toEulerAnglesXYZ},
    {"XZY", &Matrix3::fromEulerAnglesXZY, &Matrix3::toEulerAnglesXZY},
    {"YXZ", &Matrix3::fromEulerAnglesYXZ, &Matrix3::toEulerAnglesYXZ},
    {"YZX", &Matrix3::fromEulerAnglesYZX, &Matrix3::toEulerAnglesYZX},
    {"ZXY", &Matrix3::fromEulerAnglesZXY, &Matrix3::toEulerAnglesZXY},
    {"ZYX", &Matrix3::fromEulerAnglesZYX, &Matrix3::toEulerAnglesZYX},
};

// C++ leaves the order in which the nine arguments are evaluated open, so a seed does not fix
// which element gets which number. Callers therefore test properties of the result and not
// particular values.
Matrix3 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    return Matrix3(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng));
}

bool isOrthonormal(const Matrix3& m, float tolerance) {
    // Holds for reflections as well as rotations, because m times its transpose is the identity
    // for both. A caller that needs a proper rotation must test the determinant too, as the QDU
    // check does for Q.
    return near(m * m.transpose(), Matrix3::identity(), tolerance);
}

}  // namespace

TEST(MatrixEuler, EveryOrderMatchesRotationsBuiltInDouble) {
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 0.05f}, {3.0f, -1.5f, -3.0f}, {0, 0, 0}};
    for (const EulerOrder& order : kOrders) {
        for (const auto& a : angles) {
            // The factors are multiplied in the order of the letters, so with column vectors the
            // last axis acts first: "XYZ" means X * Y * Z, and the Z rotation reaches the vector
            // before the others.
            const M3d expected = mul(mul(rotationAbout(order.name[0], a[0]), rotationAbout(order.name[1], a[1])),
                                     rotationAbout(order.name[2], a[2]));
            EXPECT_TRUE(nearDouble(order.from(a[0], a[1], a[2]), expected, 2e-6)) << order.name;
        }
    }
}

TEST(MatrixEuler, EveryOrderReadsItsAnglesBack) {
    // Angles come back unchanged only from the principal range, so the middle ones stay within a
    // quarter turn of zero and the outer ones within a half turn. The middle value -1.5 is just
    // 0.07 short of gimbal lock, where angles are recovered less precisely than matrix elements;
    // hence the wider tolerance.
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 0.05f}, {3.0f, -1.5f, -3.0f}, {0.0f, 0.0f, 0.0f}};
    for (const EulerOrder& order : kOrders) {
        for (const auto& a : angles) {
            float b[3];
            EXPECT_TRUE((order.from(a[0], a[1], a[2]).*order.to)(b[0], b[1], b[2])) << order.name;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(b[i], a[i], 5e-4f) << order.name << " angle " << i;
            }
        }
    }
}

TEST(MatrixEuler, GimbalLockReportsFalseAndStillDescribesTheRotation) {
    for (const EulerOrder& order : kOrders) {
        for (float middle : {CVB::kHalfPiF, -CVB::kHalfPiF}) {
            // With the middle angle at a quarter turn, the outer two turn about the same line and
            // only their combination can be recovered. The third is built as 0, so the first
            // carries the whole turn of 0.4.
            const Matrix3 m = order.from(0.4f, middle, 0.0f);
            // Force the pivot element onto the boundary, as rounding may leave it just inside.
            float b[3];
            Matrix3 locked = m;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // Only the pivot is near enough to be snapped: the other non-zero elements
                    // have magnitudes of about cos 0.4 = 0.92 and sin 0.4 = 0.39.
                    if (std::fabs(std::fabs(locked[r][c]) - 1.0f) < 1e-6f) {
                        locked[r][c] = locked[r][c] > 0 ? 1.0f : -1.0f;
                    }
                }
            }
            // A false result does not mean unusable angles. The third is set to exactly 0, and
            // building from the three gives the rotation back.
            EXPECT_FALSE((locked.*order.to)(b[0], b[1], b[2])) << order.name << " " << middle;
            EXPECT_EQ(b[2], 0.0f) << order.name;
            EXPECT_FLOAT_EQ(b[1], middle) << order.name;
            EXPECT_TRUE(near(order.from(b[0], b[1], b[2]), m, 1e-5f)) << order.name << " " << middle;
        }
    }
}

TEST(MatrixAxisAngle, BuildAndDecompose) {
    EXPECT_TRUE(near(Matrix3::fromAxisAngle(Vector3(0, 0, 2), CVB::kHalfPiF) * Vector3(1, 0, 0), Vector3(0, 1, 0), 1e-6f));
    Vector3 axis;
    float angle;
    // A zero turn has no axis of its own, so the x axis is expected as a fixed answer.
    Matrix3::identity().toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3(1, 0, 0));
    Matrix3::fromAxisAngle(Vector3(0, 1, 0), CVB::kPiF).toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 3.1415927f);
    EXPECT_TRUE(near(axis, Vector3(0, 1, 0), 1e-6f));
    const Vector3 halfTurnAxes[] = {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 1, 0).direction(), Vector3(1, 2, 3).direction()};
    for (const Vector3& u : halfTurnAxes) {
        // A half turn: the axis comes from the largest diagonal element.
        const Matrix3 m = Matrix3::fromUnitAxisAngle(u, CVB::kPiF);
        // For a half turn, an axis and its negative describe the same rotation. The check
        // therefore rebuilds the matrix instead of comparing axes, which could differ in sign.
        m.toAxisAngle(axis, angle);
        EXPECT_TRUE(near(Matrix3::fromUnitAxisAngle(axis, angle), m, 1e-5f)) << u.toString();
    }
    // Below a half turn the sign of the axis is determined, so the axis can be compared directly.
    // The value 3.1 tests the approach to the half turn, about 0.04 away.
    for (float a : {0.1f, 1.0f, 2.5f, 3.1f}) {
        const Vector3 u = Vector3(-1, 2, 0.5f).direction();
        Matrix3::fromUnitAxisAngle(u, a).toAxisAngle(axis, angle);
        EXPECT_NEAR(angle, a, 2e-4f);
        EXPECT_TRUE(near(axis, u, 1e-3f)) << a;
    }
    Matrix3 bad = Matrix3::identity();
    bad[1][1] = std::numeric_limits<float>::quiet_NaN();
    bad.toAxisAngle(axis, angle);
    EXPECT_TRUE(std::isnan(angle));
}

TEST(MatrixInverse, RoundTripsAndReportsSingularInput) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        const Matrix3 m = randomMatrix(rng);
        // Nearly singular matrices are skipped because their inverses magnify rounding beyond the
        // fixed tolerance used below.
        if (std::fabs(m.determinant()) < 0.05f) {
            continue;
        }
        Matrix3 inv;
        ASSERT_TRUE(m.inverse(inv, 1e-6f));
        EXPECT_TRUE(near(m * inv, Matrix3::identity(), 2e-4f)) << m.toString();
        EXPECT_TRUE(near(m.inverse() * m, Matrix3::identity(), 2e-4f)) << m.toString();
    }
    // Determinant 1e-7: refused, and the output holds the unscaled adjugate.
    const Matrix3 tiny = Matrix3::diagonal(1e-7f, 1, 1);
    Matrix3 out = Matrix3::identity();
    EXPECT_FALSE(tiny.inverse(out, 1e-6f));
    // The adjugate of diag(1e-7, 1, 1) has on its diagonal the products of the other two entries:
    // 1 * 1, then 1e-7 * 1 twice. The overload that returns the matrix has no flag, so its caller
    // gets these same values without being told of the refusal.
    EXPECT_EQ(out, Matrix3::diagonal(1, 1e-7f, 1e-7f));
    EXPECT_EQ(tiny.inverse(1e-6f), Matrix3::diagonal(1, 1e-7f, 1e-7f));
    // Expanding along the first row gives 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = 1.
    EXPECT_FLOAT_EQ(Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0).determinant(), 1.0f);
}

TEST(MatrixInverse, Matrix4InverseAdjointAndDeterminant) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int i = 0; i < 50; ++i) {
        float values[16];
        for (float& v : values) {
            v = u(rng);
        }
        const Matrix4 m(values);
        const float det = m.determinant();
        if (std::fabs(det) < 0.05f) {
            continue;
        }
        const Matrix4 adj = m.adjoint();
        // The adjoint is by definition the transposed cofactor matrix, so the two routes must
        // agree up to rounding.
        const Matrix4 fromCofactors = m.cofactor().transpose();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(adj[r][c], fromCofactors[r][c], 1e-4f);
            }
        }
        const Matrix4 product = m * m.inverse();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 5e-4f) << m.toString();
            }
        }
    }
    EXPECT_FLOAT_EQ(Matrix4::scale(2, 3, 4).determinant(), 24.0f);
    EXPECT_FLOAT_EQ(Matrix4::translation(1, 2, 3).subDeterminant(3, 3), 1.0f);
    // The determinant is 0. Matrix4::inverse returns no status, so the only sign of failure a
    // caller can look for is a value that is not finite, expected here in row 0.
    const Matrix4 singular = Matrix4::scale(0, 1, 1);
    EXPECT_FALSE(singular.inverse().row(0).isFinite());
}

TEST(MatrixProducts, ConventionsOfVectorsAndProducts) {
    const Matrix3 a = Matrix3::fromEulerAnglesXYZ(0.3f, 0.2f, 0.1f);
    const Matrix3 b = Matrix3::diagonal(1, 2, 3);
    const Vector3 v(1, -1, 2);
    EXPECT_TRUE(near((a * b) * v, a * (b * v), 1e-5f));
    // The constructor takes elements row by row and vectors are columns, so multiplying by the x
    // axis picks out the first column, (1, 4, 7).
    EXPECT_EQ(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9) * Vector3(1, 0, 0), Vector3(1, 4, 7));
    EXPECT_EQ(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).row(1), Vector3(4, 5, 6));
    EXPECT_EQ(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).column(1), Vector3(2, 5, 8));
    EXPECT_EQ(2 * Matrix3::identity(), Matrix3::diagonal(2, 2, 2));
    EXPECT_EQ(Matrix3(), Matrix3::zero());
    Matrix3 out;
    Matrix3::_mul(a, b, out);
    EXPECT_EQ(out, a * b);
    Matrix3::tensorProduct(Vector3(1, 2, 3), Vector3(4, 5, 6), out);
    // Element (r, c) is the first vector's r times the second's c, so row 2 is 3 * (4, 5, 6).
    EXPECT_EQ(out.row(2), Vector3(12, 15, 18));
    // Row vector times matrix against column vector times the transpose.
    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Vector4 w(1, -1, 0.5f, 2);
    EXPECT_EQ(w * m, m.transpose() * w);
    EXPECT_EQ(m * Vector4(0, 0, 0, 1), m.column(3));
    EXPECT_EQ(m.row(2), Vector4(9, 10, 11, 12));
    EXPECT_EQ(Matrix4(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)),
              Matrix4(1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 0, 0, 0, 1));
    EXPECT_EQ(Matrix4::translation(1, 2, 3).homoMul(Vector3(1, 1, 1), 1), Vector3(2, 3, 4));
    // The scale acts on x, y and z but leaves w at 0.5. The result (2, 2, 2) is then divided by
    // that w, which gives 4.
    EXPECT_EQ(Matrix4::scale(2).homoMul(Vector3(1, 1, 1), 0.5f), Vector3(4, 4, 4));
    EXPECT_EQ(m.upper2x2(), Matrix2(1, 2, 5, 6));
    EXPECT_FLOAT_EQ(Matrix3::identity().squaredFrobeniusNorm(), 3.0f);
    // The determinant is -2 and the inverse has rows (-2, 1) and (1.5, -0.5), so (1, 2) maps to
    // (0, 0.5).
    EXPECT_EQ(Matrix2(1, 2, 3, 4).inverse() * CVB::Vector2(1, 2), CVB::Vector2(0, 0.5f));
}

// row() is the row in place: writes through it are seen through the indexing operator and the
// products, and the other way round, on values the optimiser cannot know.
TEST(MatrixProducts, Matrix4RowIsTheRowInPlace) {
    Matrix4 m = mathtest::opaque(Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    const Vector4 v = mathtest::opaque(Vector4(1, -1, 0.5f, 2));
    m.row(1) = v * 2.0f;
    EXPECT_EQ(m[1][0], 2.0f);
    EXPECT_EQ(m[1][3], 4.0f);
    m[2][1] = -3;
    // Reads the -3 just stored through the indexing operator and adds it to the last element: 12 -
    // 3 = 9.
    m.row(2).w += m[2][1];
    EXPECT_EQ(m.row(2), Vector4(9, -3, 11, 9));
    // Swapping works only because row() yields references into the matrix. Afterwards row 0 is
    // (13, 14, 15, 16) and row 3 is (1, 2, 3, 4), which the flat pointer and the index operator
    // must both show.
    std::swap(m.row(0), m.row(3));
    const float* flat = m;
    EXPECT_EQ(flat[0], 13.0f);
    EXPECT_EQ(m[3][3], 4.0f);
    EXPECT_EQ(m * Vector4(0, 0, 1, 0), Vector4(15, 1, 11, 3));
    const int r = mathtest::opaque(3);
    // With r = 3 this stores row 0 plus row 2 in row 3: (13, 14, 15, 16) + (9, -3, 11, 9) = (22,
    // 11, 26, 25).
    m.row(r) = m.row(r - 3) + m.row(r - 1);
    EXPECT_EQ(m, Matrix4(13, 14, 15, 16, 2, -2, 1, 4, 9, -3, 11, 9, 22, 11, 26, 25));
    const Matrix4& c = m;
    EXPECT_EQ(c.row(1), c.transpose().column(1));
    EXPECT_EQ(Vector4(0, 1, 0, 0) * c, c.row(1));
}

TEST(MatrixProducts, NormsAndHandedness) {
    const Matrix3 m(1, -2, 3, -4, 5, -6, 7, -8, 9);
    // The l1 norm is the largest column sum of magnitudes, 3 + 6 + 9 = 18; the infinity norm is
    // the largest row sum, 7 + 8 + 9 = 24.
    EXPECT_EQ(m.l1Norm(), 18.0f);
    EXPECT_EQ(m.lInfNorm(), 24.0f);
    EXPECT_EQ(m.diffOneNorm(m), 0.0f);
    EXPECT_TRUE(Matrix3::fromEulerAnglesZYX(1, 2, 3).isOrthonormal());
    EXPECT_FALSE(Matrix3::diagonal(1, 1, 1.01f).isOrthonormal());
    EXPECT_TRUE(Matrix3::identity().isRightHanded());
    EXPECT_FALSE(Matrix3::diagonal(1, 1, -1).isRightHanded());
    EXPECT_NEAR(Matrix3::diagonal(3, -7, 2).spectralNorm(), 7.0f, 1e-4f);
    // Taking the columns in order, x is scaled to unit length, the second loses its x part and the
    // third its x and y parts, which leaves the identity. Another column order would give another
    // result.
    Matrix3 skewed = Matrix3::fromColumns(Vector3(2, 0, 0), Vector3(1, 1, 0), Vector3(1, 1, 1));
    skewed.orthonormalize();
    EXPECT_TRUE(near(skewed, Matrix3::identity(), 1e-6f));
}

TEST(MatrixDecomposition, SingularValuesRebuildTheMatrix) {
    std::mt19937 rng(3);
    // The fixed inputs cover awkward cases: equal singular values, a negative entry whose sign
    // must move into L or R, a second row that is twice the first and so makes one singular value
    // zero, and values spread from 5 down to 0.01.
    std::vector<Matrix3> inputs = {Matrix3::identity(), Matrix3::diagonal(3, -2, 0.5f), Matrix3(1, 2, 3, 2, 4, 6, 1, 1, 1),
                                   Matrix3::fromEulerAnglesXYZ(0.2f, 0.4f, 0.6f) * Matrix3::diagonal(5, 1, 0.01f)};
    for (int i = 0; i < 30; ++i) {
        inputs.push_back(randomMatrix(rng));
    }
    for (const Matrix3& m : inputs) {
        Matrix3 L, R;
        Vector3 S;
        m.singularValueDecomposition(L, S, R);
        EXPECT_TRUE(isOrthonormal(L, 1e-4f)) << m.toString();
        EXPECT_TRUE(isOrthonormal(R, 1e-4f)) << m.toString();
        EXPECT_GE(S.min(), 0.0f) << m.toString();
        Matrix3 rebuilt;
        rebuilt.singularValueComposition(L, S, R);
        // The allowed error grows with the size of the input, since rounding does too.
        EXPECT_TRUE(near(rebuilt, m, 1e-4f * (1 + m.l1Norm()))) << m.toString() << " rebuilt " << rebuilt.toString();
        EXPECT_NEAR(S.max(), m.spectralNorm(), 1e-3f * (1 + S.max())) << m.toString();
    }
}

TEST(MatrixDecomposition, EigenPolarAndQDU) {
    std::mt19937 rng(5);
    for (int i = 0; i < 30; ++i) {
        const Matrix3 a = randomMatrix(rng);
        // Adding the transpose gives an exactly symmetric matrix, which the solver requires.
        const Matrix3 symmetric = a + a.transpose();
        float values[3];
        Vector3 vectors[3];
        symmetric.eigenSolveSymmetric(values, vectors);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(near(symmetric * vectors[k], vectors[k] * values[k], 1e-4f)) << symmetric.toString();
            EXPECT_TRUE(vectors[k].isUnit());
        }
        // A positive triple product means the three eigenvectors form a right-handed set and can
        // serve as the columns of a rotation.
        EXPECT_GT(vectors[0].dot(vectors[1].cross(vectors[2])), 0.0f);

        if (std::fabs(a.determinant()) < 0.1f) {
            continue;
        }
        Matrix3 R, S;
        a.polarDecomposition(R, S);
        EXPECT_TRUE(isOrthonormal(R, 1e-4f)) << a.toString();
        EXPECT_EQ(S, S.transpose());
        EXPECT_TRUE(near(R * S, a, 1e-4f)) << a.toString();

        Matrix3 Q;
        Vector3 D, U;
        a.qDUDecomposition(Q, D, U);
        EXPECT_TRUE(isOrthonormal(Q, 1e-4f));
        EXPECT_GT(Q.determinant(), 0.0f);
        // U holds the entries above the unit diagonal in the order (0,1), (0,2), (1,2). As Q has a
        // positive determinant, a negative determinant of a has to show up as a negative sign in
        // D.
        const Matrix3 upper(1, U.x, U.y, 0, 1, U.z, 0, 0, 1);
        EXPECT_TRUE(near(Q * Matrix3::diagonal(D) * upper, a, 1e-4f)) << a.toString();
    }
    float values[3];
    Vector3 vectors[3];
    Matrix3::diagonal(2, 5, -1).eigenSolveSymmetric(values, vectors);
    // The sum equals the trace, 2 + 5 - 1, so the check does not depend on the order in which the
    // eigenvalues are returned.
    EXPECT_EQ(values[0] + values[1] + values[2], 6.0f);
}

TEST(MatrixProjection, PerspectiveAndOrthogonal) {
    // With far at infinity the depth row tends to -1 and -2 * near, here -0.2, and far must be
    // read back as infinity, not NaN.
    const Matrix4 p = Matrix4::perspectiveProjection(-1, 1, -0.5, 0.5, 0.1, std::numeric_limits<double>::infinity());
    EXPECT_EQ(p[2][2], -1.0f);
    EXPECT_FLOAT_EQ(p[2][3], -0.2f);
    EXPECT_EQ(p.row(3), Vector4(0, 0, -1, 0));
    double l, r, b, t, n, f;
    p.getPerspectiveProjectionParameters(l, r, b, t, n, f);
    EXPECT_TRUE(std::isinf(f));
    EXPECT_NEAR(n, 0.1, 1e-7);
    const Matrix4 q = Matrix4::perspectiveProjection(-2, 1, -0.5, 1.5, 0.5, 100, 1.0f);
    q.getPerspectiveProjectionParameters(l, r, b, t, n, f, 1.0f);
    EXPECT_NEAR(l, -2, 1e-4);
    EXPECT_NEAR(r, 1, 1e-4);
    EXPECT_NEAR(b, -0.5, 1e-4);
    EXPECT_NEAR(t, 1.5, 1e-4);
    EXPECT_NEAR(n, 0.5, 1e-4);
    // Far is recovered less precisely than the others: at 200 times near, the depth element
    // differs from -1 by only about 0.01, so its rounding error is strongly magnified.
    EXPECT_NEAR(f, 100, 0.05);
    // The near plane's corners land on the corners of the unit cube.
    const Vector3 corner = q.homoMul(Vector3(1, 1.5f, -0.5f), 1);
    EXPECT_TRUE(near(corner, Vector3(1, 1, -1), 1e-5f)) << corner.toString();
    // The default up direction -1 flips y.
    const Matrix4 o = Matrix4::orthogonalProjection(0, 640, 480, 0, -1, 1);
    // Top is 0 and bottom is 480, so y = 0 would normally map to 1; the flip makes it -1. The last
    // call passes 1 as the up direction and gets the unflipped value.
    EXPECT_TRUE(near(o.homoMul(Vector3(640, 0, 0), 1), Vector3(1, -1, 0), 1e-6f));
    EXPECT_TRUE(near(o.homoMul(Vector3(0, 480, 1), 1), Vector3(-1, 1, -1), 1e-6f));
    const Matrix4 up = Matrix4::orthogonalProjection(0, 640, 480, 0, -1, 1, 1.0f);
    EXPECT_TRUE(near(up.homoMul(Vector3(640, 0, 0), 1), Vector3(1, 1, 0), 1e-6f));

    const Matrix4float64 pd = Matrix4float64::perspectiveProjection(-1, 1, -0.5, 0.5, 0.1, 1000);
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) {
            // Every element must survive a trip through float unchanged, so the double matrix
            // carries the same precision as a float one.
            EXPECT_EQ(pd[row][c], static_cast<double>(static_cast<float>(pd[row][c])));
        }
    }
    EXPECT_EQ(Matrix4float64(Matrix4::identity()), Matrix4float64::identity());
    EXPECT_EQ(Matrix4float64::identity() * Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4));
}

TEST(MatrixFrames, ScaleShearAndTheApproximateFrame) {
    const Matrix3 rotation = Matrix3::fromEulerAnglesYXZ(0.5f, -0.3f, 1.2f);
    const CVB::CoordinateFrame frame(rotation, Vector3(1, 2, 3), Vector3(2, 0.5f, 3));
    const CVB::CoordinateFrame back = Matrix4(frame).approxCoordinateFrame();
    EXPECT_TRUE(near(back.rotation, rotation, 1e-5f));
    EXPECT_TRUE(near(back.scale, Vector3(2, 0.5f, 3), 1e-5f));
    EXPECT_EQ(back.translation, Vector3(1, 2, 3));

    // The product has second column (1.5, 3, 0). Its scale is the 3 left once the x part is
    // removed, and the shear is 1.5 / 3 = 0.5. The call also changes the matrix in place, leaving
    // only the rotation, here the identity.
    Matrix4 sheared = Matrix4::shear(0.5f, 0, 0) * Matrix4::scale(2, 3, 4);
    Vector3 scale, shear;
    ASSERT_TRUE(sheared.extractAndRemoveScalingAndShear(scale, shear));
    EXPECT_TRUE(near(scale, Vector3(2, 3, 4), 1e-5f));
    EXPECT_TRUE(near(shear, Vector3(0.5f, 0, 0), 1e-5f));
    EXPECT_TRUE(near(sheared.upper3x3(), Matrix3::identity(), 1e-6f));

    Matrix4 flat = Matrix4::scale(1, 0, 1);
    EXPECT_FALSE(flat.extractAndRemoveScalingAndShear(scale, shear));
    // The fallback keeps the input's block (then orthonormalised) and its last column.
    const CVB::CoordinateFrame fallback = (Matrix4::scale(1, 0, 1) * Matrix4::translation(4, 5, 6)).approxCoordinateFrame();
    // Scaling is applied after the translation, so the zero y scale turns (4, 5, 6) into (4, 0,
    // 6). No scale could be extracted, so the frame reports ones.
    EXPECT_EQ(fallback.translation, Vector3(4, 0, 6));
    EXPECT_EQ(fallback.scale, Vector3(1, 1, 1));
}

TEST(MatrixBinary, StorageOrdersAndRoundTrips) {
    const Matrix3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix4 m4(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(0, 0, 0));
    CVB::BinaryOutput expected3;
    // Matrix3 is stored column by column, while Matrix4 below is stored row by row. Changing
    // either order would make data already written unreadable. The expected bytes use the writer's
    // default byte order, which has to be little-endian for the comparison to hold.
    for (float v : {1, 4, 7, 2, 5, 8, 3, 6, 9}) {
        expected3.writeFloat32(v);
    }
    EXPECT_EQ(bytesOf(m3, CVB::ENDIAN_LITTLE),
              std::vector<std::uint8_t>(expected3.getCArray(), expected3.getCArray() + expected3.bufferLength()));
    CVB::BinaryOutput expected4;
    for (float v : {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}) {
        expected4.writeFloat32(v);
    }
    EXPECT_EQ(bytesOf(m4, CVB::ENDIAN_LITTLE),
              std::vector<std::uint8_t>(expected4.getCArray(), expected4.getCArray() + expected4.bufferLength()));
    for (CVB::CVBEndian endian : kBothOrders) {
        const std::vector<std::uint8_t> b3 = bytesOf(m3, endian);
        const std::vector<std::uint8_t> b4 = bytesOf(m4, endian);
        ASSERT_EQ(b3.size(), 36u);
        ASSERT_EQ(b4.size(), 64u);
        CVB::BinaryInput in3(b3.data(), b3.size(), endian);
        CVB::BinaryInput in4(b4.data(), b4.size(), endian);
        EXPECT_EQ(Matrix3(in3), m3);
        EXPECT_EQ(Matrix4(in4), m4);
    }
    EXPECT_EQ(m3.toString(), "(1, 2, 3,  4, 5, 6,  7, 8, 9)");
    EXPECT_EQ(Matrix2(1, 2, 3, 4).toString(), "(1, 2,  3, 4)");
    EXPECT_EQ(Matrix4::identity().toString(), "(1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1)");
}

// A failure hook that prints what it received and lets the reporting operation go on.
static bool printReportAndGoOn(const char* expression, const std::string&, const char* file, int line, bool) {
    std::fprintf(stderr, "reported [%s] in %s:%d\n", expression, file, line);
    return false;
}

TEST(MatrixDeathTest, RowAndColumnIndicesAreCheckedInEveryBuild) {
    // In this style the child process starts the test program afresh instead of carrying on from a
    // fork, which is more reliable if threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Matrix3 m = Matrix3::identity();
    // The check reports, and the program stops even though the hook lets it go on.
    const auto checked = [](const std::function<void()>& body) {
        // The hook is installed inside the statement under test, so it takes effect in the child
        // process that is expected to die. If body returned normally, the child would survive and
        // EXPECT_DEATH would fail.
        testsupport::ScopedFailureHook hook(&printReportAndGoOn);
        body();
    };
    EXPECT_DEATH(checked([&] { m.row(3); }), "reported \\[\\(0 <= iRow\\) && \\(iRow < 3\\)\\] in CVB/source/Matrix3:");
    EXPECT_DEATH(checked([&] { m.column(-1); }), "reported \\[\\(0 <= iCol\\) && \\(iCol < 3\\)\\]");
    EXPECT_DEATH(checked([&] { m.setRow(-1, Vector3()); }), "iRow < 3");
    EXPECT_DEATH(checked([&] { m.setColumn(3, Vector3()); }), "iCol < 3");
    // The calls with bad indices ran in child processes, so the matrix in this process is still
    // the identity.
    EXPECT_EQ(m.row(2), Vector3(0, 0, 1));
}
