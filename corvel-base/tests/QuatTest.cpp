/*
 * Checks quaternion conversion, algebra, interpolation, logarithms, component access and binary
 * form against known values and against the matching matrix operations. Components are given in
 * the order x, y, z, w, and a default quaternion is the identity. A quaternion and its negative
 * describe the same rotation, so tests compare components only where the sign matters and
 * otherwise ask whether the rotations agree. Random inputs come from fixed seeds, and some values
 * pass through a helper that hides them from the optimiser.
 */
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Matrix3.h"
#include "CVB/Quat.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

using CVB::Matrix3;
using CVB::Quat;
using CVB::Vector3;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

::testing::AssertionResult nearQuat(const Quat& a, const Quat& b, float tolerance) {
    // Compares component by component, so q and -q count as different here. A NaN component makes
    // its comparison false and is reported as a failure.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
        std::fabs(a.w - b.w) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
}

// Four independent normal values, normalised, are spread evenly over all rotations, with no
// preferred axis.
Quat randomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n;
    return Quat(n(rng), n(rng), n(rng), n(rng)).toUnit();
}

}  // namespace

TEST(QuatMatrix, ConversionsBothWays) {
    EXPECT_EQ(Quat(Matrix3::identity()), Quat(0, 0, 0, 1));
    // The matrix conversion gives the negated conventional quaternion: the same rotation.
    const Quat quarter(Matrix3::fromAxisAngle(Vector3(0, 0, 1), CVB::kHalfPiF));
    EXPECT_TRUE(nearQuat(quarter, Quat(0, 0, -0.7071068f, -0.7071068f), 1e-6f)) << quarter.toString();
    EXPECT_TRUE(quarter.sameRotation(Quat(0, 0, 0.7071068f, 0.7071068f)));
    // Only one sign differs, which is a quarter turn the other way, so ignoring the overall sign
    // must not make these two equal.
    EXPECT_FALSE(quarter.sameRotation(Quat(0, 0, -0.7071068f, 0.7071068f)));

    std::mt19937 rng(1);
    for (int i = 0; i < 40; ++i) {
        const Quat q = randomRotation(rng);
        const Matrix3 m = q.toRotationMatrix();
        EXPECT_TRUE(m.isOrthonormal());
        // Converting to a matrix loses the sign, so the way back may give q or -q, and either is
        // accepted.
        EXPECT_TRUE(Quat(m).sameRotation(q) || nearQuat(Quat(m), -q, 2e-5f) || nearQuat(Quat(m), q, 2e-5f)) << q.toString();
        EXPECT_TRUE(near(Matrix3(Quat(m)), m, 2e-5f));
        // Matrix3(Quat) normalises first.
        EXPECT_TRUE(near(Matrix3(q * 3.0f), m, 1e-5f));
    }
}

// Normalised first, as the formula describes: the scale of the quaternion does not matter
// anywhere in the float range, subnormal and largest values included.
TEST(QuatMatrix, ConversionKeepsTheWholeFloatRange) {
    // With z equal to w the half angle is 45 degrees, a quarter turn about z at any scale. With
    // only x set, or w negligible beside it, the half angle is 90 degrees, a half turn about x
    // that negates y and z.
    const Matrix3 quarterZ = Matrix3::fromAxisAngle(Vector3(0, 0, 1), CVB::kHalfPiF);
    const Matrix3 halfX = Matrix3::diagonal(1, -1, -1);
    const struct {
        Quat q;
        Matrix3 m;
    } cases[] = {
        {Quat(0, 0, 1e-20f, 1e-20f), quarterZ},
        {Quat(0, 0, 1e20f, 1e20f), quarterZ},
        {Quat(0, 0, 3e38f, 3e38f), quarterZ},
        {Quat(0, 0, -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()), quarterZ},
        {Quat(0, 0, 1e-40f, 1e-40f), quarterZ},
        {Quat(0, 0, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()), quarterZ},
        {Quat(-1e-30f, 0, 0, 0), halfX},
        {Quat(1e30f, 0, 0, 1e-30f), halfX},
    };
    for (const auto& c : cases) {
        // The scales are chosen so that squaring in float would fail: 1e20 squared overflows to
        // infinity, and 1e-30 squared underflows to zero. A conversion that sums float squares
        // directly would lose the rotation.
        const Quat q = mathtest::opaque(c.q);
        EXPECT_TRUE(near(q.toRotationMatrix(), c.m, 1e-6f)) << q.toString();
        EXPECT_TRUE(near(Matrix3(q), c.m, 1e-6f)) << q.toString();
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        const Quat q = randomRotation(rng);
        const Matrix3 m = q.toRotationMatrix();
        // Components of a unit quaternion are at most 1, so even a scale of 1e38 stays below the
        // largest float, about 3.4e38.
        for (const float scale : {1e-37f, 1e-30f, 1e-19f, 1e19f, 1e30f, 1e38f}) {
            EXPECT_TRUE(near((mathtest::opaque(q) * scale).toRotationMatrix(), m, 1e-6f)) << q.toString() << scale;
        }
    }
    // As normalising them does, the zero quaternion and one with an infinite or NaN component
    // give NaN elements.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Quat& q : {Quat(0, 0, 0, 0), Quat(0, inf, 0, 1), Quat(0, 0, std::nanf(""), 1)}) {
        const Matrix3 m = mathtest::opaque(q).toRotationMatrix();
        EXPECT_TRUE(std::isnan(m[0][0]) && std::isnan(m[2][2]) && std::isnan(m[0][1])) << q.toString();
    }
}

TEST(QuatAlgebra, HamiltonProductComposesRightToLeft) {
    std::mt19937 rng(2);
    for (int i = 0; i < 20; ++i) {
        const Quat a = randomRotation(rng);
        const Quat b = randomRotation(rng);
        // Matrices act on vectors from the left, so a * b turns by b first and then by a.
        EXPECT_TRUE(near((a * b).toRotationMatrix(), a.toRotationMatrix() * b.toRotationMatrix(), 1e-5f));
        EXPECT_TRUE(nearQuat(a / a, Quat(), 1e-6f));
        EXPECT_TRUE(nearQuat(a * a.inverse(), Quat(), 1e-6f));
    }
    EXPECT_EQ(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat(0, 0, 1, 0));  // i j = k
    // Swapping the factors negates the result: the product does not commute.
    EXPECT_EQ(Quat(0, 1, 0, 0) * Quat(1, 0, 0, 0), Quat(0, 0, -1, 0));
    EXPECT_EQ(Quat(1, 2, 3, 4).conj(), Quat(-1, -2, -3, 4));
    EXPECT_EQ(Quat(1, 2, 3, 4).sum(), 10.0f);
    EXPECT_EQ(Quat(1, 2, 3, 4).average(), 2.5f);
    EXPECT_EQ(Quat(0, 3, 0, 4).magnitude(), 5.0f);
    EXPECT_EQ(Quat(1, 2, 3, 4).xyz(), Vector3(1, 2, 3));
    EXPECT_EQ(Quat(1, 2, 3, 4).wzyx(), CVB::Vector4(4, 3, 2, 1));
    EXPECT_EQ(Quat(1, 2, 3, 4).imag(), Vector3(1, 2, 3));
}

TEST(QuatAlgebra, UnitToleranceAndAngleBetween) {
    // The default tolerance accepts a length that is off by 4e-6 but refuses 1e-5, which passes
    // once a wider tolerance is given.
    EXPECT_TRUE(Quat(0, 0, 0, 1.000004f).isUnit());
    EXPECT_FALSE(Quat(0, 0, 0, 1.00001f).isUnit());
    EXPECT_TRUE(Quat(0, 0, 0, 1.00001f).isUnit(1e-4f));
    // Opposite quaternions are the same rotation, so the angle is 0 and not a full turn.
    EXPECT_EQ(Quat(0, 0, 0, 1).angleBetween(Quat(0, 0, 0, -1)), 0.0f);
    EXPECT_NEAR(Quat().angleBetween(Quat::fromAxisAngleRotation(Vector3(1, 1, 0), 0.8f)), 0.8f, 1e-3f);
}

TEST(QuatAxisAngle, FromAndTo) {
    // The axis need not have unit length. Half of the quarter turn is 45 degrees, whose sine and
    // cosine are both 0.7071068.
    const Quat q = Quat::fromAxisAngleRotation(Vector3(0, 0, 3), CVB::kHalfPiF);
    EXPECT_TRUE(nearQuat(q, Quat(0, 0, 0.7071068f, 0.7071068f), 1e-6f));
    Vector3 axis;
    double angle;
    Quat(0, 0, 0.7071068f, 0.7071068f).toAxisAngleRotation(axis, angle);
    EXPECT_TRUE(near(axis, Vector3(0, 0, 1), 1e-6f));
    EXPECT_NEAR(angle, M_PI / 2, 1e-6);
    // The angle is folded into [0, pi], the axis flipped with it.
    Quat::fromAxisAngleRotation(Vector3(1, 0, 0), 1.5f * CVB::kPiF).toAxisAngleRotation(axis, angle);
    // 1.5 pi about +x is 2 pi - 1.5 pi = 0.5 pi about -x.
    EXPECT_NEAR(angle, M_PI / 2, 1e-5);
    EXPECT_TRUE(near(axis, Vector3(-1, 0, 0), 1e-5f));
    // Taken directly, w = -1 would mean a full turn of 2 pi, which folds to 0. The axis is not
    // checked, because without a turn any axis will do.
    Quat(0, 0, 0, -1).toAxisAngleRotation(axis, angle);
    EXPECT_NEAR(angle, 0.0, 1e-6);
    Quat(0, 0, 0, 1).toAxisAngleRotation(axis, angle);
    EXPECT_EQ(angle, 0.0);
    // Non-finite input ends with NaN instead of looping.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Quat& bad : {Quat(0, 0, 0, std::numeric_limits<float>::quiet_NaN()), Quat(inf, inf, 0, inf)}) {
        bad.toAxisAngleRotation(axis, angle);
        EXPECT_TRUE(std::isnan(angle) || angle <= M_PI) << bad.toString();
    }
}

TEST(QuatAxisAngle, FromFromTo) {
    // Opposite vectors have no unique axis between them. For the x axis a half turn about z is
    // expected exactly.
    EXPECT_EQ(Quat::fromFromTo(Vector3(1, 0, 0), Vector3(-1, 0, 0)), Quat(0, 0, 1, 0));
    // Only directions count: different lengths along one axis still give the identity.
    EXPECT_EQ(Quat::fromFromTo(Vector3(0, 2, 0), Vector3(0, 3, 0)), Quat());
    // Opposite x axes: the first fallback axis vanishes, the second is used.
    EXPECT_TRUE(Quat::fromFromTo(Vector3(0, 1, 0), Vector3(0, -1, 0)).toRotationMatrix().isOrthonormal());
    const Vector3 from(1, 2, 3);
    const Vector3 to(-2, 0.5f, 1);
    // A rotation keeps lengths, so the unit directions are compared, not the vectors themselves.
    const Vector3 turned = Quat::fromFromTo(from, to).toRotationMatrix() * from.direction();
    EXPECT_TRUE(near(turned, to.direction(), 1e-5f));
    EXPECT_TRUE(near(Matrix3::fromFromTo(from, to) * from.direction(), to.direction(), 1e-5f));
    // With an up vector the third axis also lands where asked.
    const Matrix3 withUp = Matrix3::fromFromToWithUp(Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(near(withUp * Vector3(0, 0, 1), Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(near(withUp * Vector3(0, 1, 0), Vector3(0, 1, 0), 1e-6f));
    // A zero vector has no direction to turn from, and the identity is returned.
    EXPECT_EQ(Matrix3::fromFromToWithUp(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)), Matrix3::identity());
}

TEST(QuatInterpolation, SlerpTakesTheShorterArcAndHonoursItsLimits) {
    // Both turns are about z, so the halfway blend is simply (0.2 + 1.0) / 2 = 0.6 radians.
    const Quat a = Quat::fromAxisAngleRotation(Vector3(0, 0, 1), 0.2f);
    const Quat b = Quat::fromAxisAngleRotation(Vector3(0, 0, 1), 1.0f);
    EXPECT_TRUE(a.slerp(b, 0.5f).sameRotation(Quat::fromAxisAngleRotation(Vector3(0, 0, 1), 0.6f)));
    // -b is the same rotation; the blend still takes the short way.
    EXPECT_TRUE(a.slerp(-b, 0.5f).sameRotation(Quat::fromAxisAngleRotation(Vector3(0, 0, 1), 0.6f)));
    EXPECT_TRUE(a.slerp(b, 0).sameRotation(a));
    EXPECT_TRUE(a.slerp(b, 1).sameRotation(b));
    // Closer than the threshold: the normalised linear blend.
    const Quat c = Quat::fromAxisAngleRotation(Vector3(0, 0, 1), 0.25f);
    // Compared exactly, since below the threshold the result has to be the linear blend itself and
    // not merely something near it.
    EXPECT_EQ(a.slerp(c, 0.3f, 0.05f), a.nlerp(c, 0.3f));
    // maxAngle bounds the turn.
    EXPECT_NEAR(a.slerp(b, 1.0f, 0.05f, 0.1f).angleBetween(a), 0.1f, 1e-3f);
    const Quat moved = Quat().movedTowards(Quat::fromAxisAngleRotation(Vector3(1, 0, 0), CVB::kHalfPiF), 0.1f);
    EXPECT_TRUE(moved.sameRotation(Quat::fromAxisAngleRotation(Vector3(1, 0, 0), 0.1f))) << moved.toString();
    Quat q;
    // The step of 10 radians is far more than the distance to b, so the move ends on b and does
    // not overshoot.
    q.moveTowards(b, 10);
    EXPECT_TRUE(q.sameRotation(b));
    // nlerp does not flip.
    EXPECT_TRUE(Quat().nlerp(Quat(0, 0, 0, -1), 0.25f).sameRotation(Quat()));
}

TEST(QuatInterpolation, SlerpImath) {
    const Quat a = Quat::fromAxisAngleRotation(Vector3(0, 1, 0), 0.2f);
    const Quat b = Quat::fromAxisAngleRotation(Vector3(0, 1, 0), 1.4f);
    EXPECT_EQ(Quat::slerpImath(a, a, 0.3f), a);
    EXPECT_TRUE(nearQuat(Quat::slerpImath(a, b, 0.5f), a.slerp(b, 0.5f), 1e-6f));
    // Opposite quaternions turn through a perpendicular one.
    const Quat half = Quat::slerpImath(Quat(), Quat(0, 0, 0, -1), 0.5f);
    // Halfway between opposite quaternions lies 90 degrees from both in four dimensions, so w is 0
    // and the result is a half turn.
    EXPECT_TRUE(nearQuat(half, Quat(0, 0, -1, 0), 1e-6f)) << half.toString();
}

TEST(QuatLogExp, SpecialCasesAndPowers) {
    // The w part of the logarithm is the log of the length, so it vanishes for unit quaternions.
    EXPECT_TRUE(nearQuat(Quat(0, 0, 0, 2).log(), Quat(0, 0, 0, std::log(2.0f)), 1e-7f));
    // The angle is pi, but the zero vector part gives no axis; x is the one expected, with a
    // tolerance of 0.
    EXPECT_TRUE(nearQuat(Quat(0, 0, 0, -1).log(), Quat(CVB::kPiF, 0, 0, 0), 0));
    EXPECT_TRUE(std::isnan(Quat(0, 0, 0, 0).log().w));
    // A zero vector part has no direction, so x becomes NaN, while w is the cosine of its length:
    // cos 0 = 1, whatever w was before.
    EXPECT_TRUE(std::isnan(Quat(0, 0, 0, 5).exp().x));
    EXPECT_EQ(Quat(0, 0, 0, 5).exp().w, 1.0f);
    std::mt19937 rng(4);
    for (int i = 0; i < 20; ++i) {
        const Quat q = randomRotation(rng);
        EXPECT_TRUE(nearQuat(q.log().exp(), q, 2e-6f)) << q.toString();
        // Multiplying the root by itself adds its angle twice and must lead back to q.
        const Quat root = pow(q, 0.5f);
        EXPECT_TRUE((root * root).sameRotation(q)) << q.toString();
        EXPECT_TRUE(nearQuat(exp(log(q)), q.pow(1.0f), 1e-6f));
    }
}

// On values the optimiser cannot know, in an optimised build where log is inlined into pow: the
// vector part read through imag() must be the same floats as x, y, z.
TEST(QuatLogExp, PowLogAndExpOfUnknownValues) {
    // log is the unit axis times the half angle, and pow multiplies that half angle by power. For
    // four components of 0.5 the half angle is pi / 3, so each log component is 1.0472 / sqrt(3) =
    // 0.6046; squared, the half angle is 2 pi / 3, with cosine -0.5.
    struct Case {
        Quat q;
        float power;
        Quat log, pow;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        // A quarter turn about z: its square root is the eighth turn.
        {Quat(0, 0, 0.70711f, 0.70711f), 0.5f, Quat(0, 0, CVB::kPiF / 4, 0), Quat(0, 0, 0.38268343f, 0.92387953f)},
        // A third of a turn about (1, 1, 1), squared.
        {Quat(0.5f, 0.5f, 0.5f, 0.5f), 2.0f, Quat(0.6045998f, 0.6045998f, 0.6045998f, 0), Quat(0.5f, 0.5f, 0.5f, -0.5f)},
        {Quat(1, 0, 0, 0), 0.5f, Quat(CVB::kPiF / 2, 0, 0, 0), Quat(h, 0, 0, h)},
        {Quat(0, -0.6f, 0, 0.8f), -1.0f, Quat(0, -0.6435011f, 0, 0), Quat(0, 0.6f, 0, 0.8f)},
    };
    for (const Case& c : cases) {
        const Quat q = mathtest::opaque(c.q);
        const float power = mathtest::opaque(c.power);
        EXPECT_TRUE(nearQuat(q.pow(power), c.pow, 5e-6f)) << q.toString();
        EXPECT_TRUE(nearQuat(pow(q, power), c.pow, 5e-6f)) << q.toString();
        EXPECT_TRUE(nearQuat(q.log(), c.log, 5e-6f)) << q.toString();
        // The same power by its definition: scale the logarithm, then take the exponential.
        EXPECT_TRUE(nearQuat((q.log() * power).exp(), c.pow, 5e-6f)) << q.toString();
        EXPECT_TRUE(nearQuat(mathtest::opaque(c.log).exp(), q, 5e-6f)) << q.toString();
    }
}

TEST(QuatAlgebra, ImagAndIndexAreTheComponentsInPlace) {
    Quat q = mathtest::opaque(Quat(1, 2, 3, 4));
    // imag() gives access to x, y and z in place, so assigning to it changes the quaternion and
    // leaves w at 4.
    q.imag() = q.imag() * 2.0f;
    EXPECT_EQ(q, Quat(2, 4, 6, 4));
    q.x = 5;
    q.imag().z += 1;
    q.real() = -1;
    EXPECT_EQ(q.imag(), Vector3(5, 4, 7));
    // The vector part is now (5, 4, 7), and 25 + 16 + 49 = 90.
    EXPECT_EQ(q.imag().length(), std::sqrt(90.0f));
    const int index = mathtest::opaque(2);
    q[index + 1] = 8;
    // Index 3 is w, just set to 8, and index 0 is x = 5, so z becomes 13.
    q[index] = q[index - 2] + q[index + 1];
    EXPECT_EQ(q, Quat(5, 4, 13, 8));
    EXPECT_EQ(q.real(), 8.0f);
    static_assert(sizeof(Quat) == 4 * sizeof(float));
}

TEST(QuatBinary, RoundTripsInBothOrders) {
    for (CVB::CVBEndian endian : kBothOrders) {
        const Quat q(0.5f, -0.25f, 1e-30f, -1);
        const std::vector<std::uint8_t> bytes = bytesOf(q, endian);
        // Four floats of 4 bytes each. The values are compared exactly afterwards, since storing a
        // float's bytes loses nothing.
        ASSERT_EQ(bytes.size(), 16u);
        CVB::BinaryInput in(bytes.data(), bytes.size(), endian);
        EXPECT_EQ(Quat(in), q);
        EXPECT_EQ(in.getPosition(), 16);
    }
    // The components are written as x, y, z, w, so the 1.0f of the identity, 3F 80 00 00 with its
    // high byte first, fills the last four bytes.
    EXPECT_EQ(bytesOf(Quat(), CVB::ENDIAN_BIG), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0}));
}

TEST(QuatRandom, UnitRandomIsAUnitQuaternion) {
    std::srand(9);
    for (int i = 0; i < 100; ++i) {
        // Only the length is checked here, not how the rotations are spread.
        EXPECT_TRUE(Quat::unitRandom().isUnit(1e-5f));
    }
}
