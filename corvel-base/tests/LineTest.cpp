/*
 * Checks lines, segments in three and two dimensions, and rays against points worked out by hand,
 * and random pairs of lines against a solution in double precision. Binary forms are checked from
 * both sides: one helper writes the expected floats one at a time, another rebuilds an object from
 * bytes and makes sure it used them all. Points are widened to double where the check does its own
 * arithmetic, which keeps the rounding of the check well below that of the code under test. Tests
 * that draw random numbers seed the C generator first, so they repeat the same sequence on a given
 * C library.
 */
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Line.h"
#include "CVB/LineSegment.h"
#include "CVB/LineSegment2D.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "TestSupport/DoubleVector.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

using CVB::Line;
using CVB::LineSegment;
using CVB::LineSegment2D;
using CVB::Plane;
using CVB::Ray;
using CVB::Sphere;
using CVB::Vector2;
using CVB::Vector3;
using mathtest::D3;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
// NaN compares unequal even to itself, so results expected to be NaN are tested with isNaN() and
// not with EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The floats written one by one in the given order: the layout a binary form must have.
std::vector<std::uint8_t> floatBytes(const std::vector<float>& values, CVB::CVBEndian endian) {
    CVB::BinaryOutput out;
    // The byte order has to be set before the first write, so that every float is laid out in it.
    out.setEndian(endian);
    for (float f : values) {
        out.writeFloat32(f);
    }
    return std::vector<std::uint8_t>(out.getCArray(), out.getCArray() + out.bufferLength());
}

// T needs a constructor that takes a BinaryInput. The position check catches a constructor that
// reads too little or too much: a type of six floats must end at byte 24.
template <class T>
T readBack(const std::vector<std::uint8_t>& bytes, CVB::CVBEndian endian) {
    CVB::BinaryInput in(bytes.data(), static_cast<std::int64_t>(bytes.size()), endian);
    T value(in);
    EXPECT_EQ(in.getPosition(), static_cast<std::int64_t>(bytes.size()));
    return value;
}

D3 d3(const Vector3& v) { return D3(v); }
double dist(const D3& a, const D3& b) { return (a - b).length(); }

// Both ends can occur, since rand() runs from 0 up to and including RAND_MAX.
float randomIn(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}
Vector3 randomVector(float extent) {
    // x and y are drawn in statements of their own because C++ leaves the order in which arguments
    // are evaluated open. Three calls inside the constructor could swap coordinates from one
    // compiler to another.
    const float x = randomIn(-extent, extent);
    const float y = randomIn(-extent, extent);
    return Vector3(x, y, randomIn(-extent, extent));
}

}  // namespace

TEST(Line, NormalisesTheDirectionAndMeetsPlanes) {
    const Line line(Vector3(0, 0, 0), Vector3(0, 0, 5));
    EXPECT_EQ(line.direction(), Vector3(0, 0, 1));
    EXPECT_TRUE(near(line.intersection(Plane(Vector3(0, 0, 1), Vector3(0, 0, 2))), Vector3(0, 0, 2), 1e-6f));
    // The plane x = 3 runs parallel to the line along z, so there is no crossing, and infinity
    // stands for that.
    EXPECT_EQ(line.intersection(Plane(Vector3(1, 0, 0), Vector3(3, 0, 0))), Vector3::inf());
    EXPECT_TRUE(near(line.closestPoint(Vector3(4, -2, 7)), Vector3(0, 0, 7), 1e-6f));
}

TEST(Line, ClosestPointToAnotherLineMatchesTheWorkedValue) {
    const Line xAxis(Vector3(0, 0, 0), Vector3(1, 0, 0));
    // This line runs at height z = 1 and passes over the x axis at x = 2, hence the point (2, 0,
    // 0) and the distance 1.
    const Line other(Vector3(2, 0, 1), Vector3(1, 1, 0));
    // Starting from -1, which no distance can be, shows whether the call really set its output.
    float minDist = -1;
    EXPECT_TRUE(near(xAxis.closestPoint(other, minDist), Vector3(2, 0, 0), 1e-5f));
    EXPECT_NEAR(minDist, 1.0f, 1e-5f);
}

// Against the normal equations of |P + d s - Q - e t|^2 solved in double.
TEST(Line, ClosestPointToAnotherLineAgreesWithADoubleSolution) {
    std::srand(7);
    for (int i = 0; i < 200; ++i) {
        const Line a(randomVector(10), randomVector(1));
        const Line b(randomVector(10), randomVector(1));
        const D3 P = d3(a.point()), d = d3(a.direction()), Q = d3(b.point()), e = d3(b.direction());
        const D3 w = P - Q;
        const double dd = d.dot(d), de = d.dot(e), ee = e.dot(e), dw = d.dot(w), ew = e.dot(w);
        // With unit directions this is the squared sine of the angle between the lines, so it is
        // zero when they are parallel. Pairs below 1e-3, within about 1.8 degrees, are skipped
        // because dividing by so little would magnify the float rounding past the tolerance.
        const double den = dd * ee - de * de;
        if (den < 1e-3) {
            continue;
        }
        // Both parameters follow from requiring the connecting vector to be perpendicular to d and
        // e. For the pair of the previous test dw = -2, ew = -1.414, de = 0.707 and den = 0.5,
        // which gives s = (-1 + 2) / 0.5 = 2 and t = 0.
        const double s = (de * ew - ee * dw) / den;
        const double t = (dd * ew - de * dw) / den;
        const D3 onA = P + d * s;
        const D3 onB = Q + e * t;
        float minDist = -1;
        const Vector3 got = a.closestPoint(b, minDist);
        EXPECT_LT(dist(d3(got), onA), 2e-3) << i;
        EXPECT_NEAR(minDist, dist(onA, onB), 2e-3) << i;
    }
}

TEST(Line, DegenerateInputGivesFiniteAnswers) {
    // Parallel lines: every point is equally near; the foot of the other line's point.
    const Line a(Vector3(0, 0, 0), Vector3(1, 0, 0));
    // The direction points the opposite way, which still counts as parallel. The distance from (5,
    // 3, 4) to the x axis is the root of 9 + 16, which is 5.
    const Line b(Vector3(5, 3, 4), Vector3(-2, 0, 0));
    float minDist = -1;
    EXPECT_TRUE(near(a.closestPoint(b, minDist), Vector3(5, 0, 0), 1e-6f));
    EXPECT_FLOAT_EQ(minDist, 5.0f);
    // A zero direction makes the line its point.
    const Line point(Vector3(1, 2, 3), Vector3(0, 0, 0));
    // Normalising must leave a zero vector at zero; dividing by its length would turn every later
    // answer into NaN.
    EXPECT_EQ(point.direction(), Vector3::zero());
    EXPECT_EQ(point.closestPoint(Vector3(9, 9, 9)), Vector3(1, 2, 3));
    EXPECT_EQ(point.closestPoint(a, minDist), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(minDist, std::sqrt(13.0f));
    EXPECT_EQ(point.intersection(Plane(Vector3(0, 0, 1), Vector3::zero())), Vector3::inf());
    // The same pair with the roles exchanged: the answer is always a point of the line that is
    // asked, here the foot of (1, 2, 3) on the x axis, while the distance stays the root of 4 + 9.
    EXPECT_EQ(a.closestPoint(point, minDist), Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(minDist, std::sqrt(13.0f));
}

TEST(Line, BinaryFormKeepsTheDirectionAsRead) {
    for (CVB::CVBEndian endian : kBothOrders) {
        const Line line(Vector3(1, -2, 3), Vector3(0, 3, 4));
        const auto bytes = bytesOf(line, endian);
        // The constructor has divided (0, 3, 4) by its length 5, so the unit direction is what
        // gets written.
        EXPECT_EQ(bytes, floatBytes({1, -2, 3, 0, 0.6f, 0.8f}, endian));
        // Reading does not normalise: a stored direction of length 2 comes back with length 2.
        const Line back = readBack<Line>(floatBytes({1, 2, 3, 0, 2, 0}, endian), endian);
        EXPECT_EQ(back.point(), Vector3(1, 2, 3));
        EXPECT_EQ(back.direction(), Vector3(0, 2, 0));
    }
}

TEST(LineSegment, ClosestPointsAlongAndBeyondTheEnds) {
    const LineSegment s = LineSegment::fromTwoPoints(Vector3(0, 0, 0), Vector3(2, 0, 0));
    // The first two points project beyond the ends, at x = 3 and x = -1, and are held to x = 2 and
    // x = 0.
    struct Case {
        Vector3 p, expected;
    } cases[] = {
        {{3, 1, 0}, {2, 0, 0}},
        {{-1, 1, 0}, {0, 0, 0}},
        {{1, 5, 0}, {1, 0, 0}},
        {{2, -7, 1}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(s.closestPoint(c.p), c.expected, 1e-6f)) << c.p.toString();
        EXPECT_FLOAT_EQ(s.distanceSquared(c.p), (c.p - c.expected).squaredLength());
    }
    // A NaN coordinate must come through as NaN and not be clamped to one of the ends.
    EXPECT_TRUE(s.closestPoint(Vector3(kNaN, 0, 0)).isNaN());
    EXPECT_EQ(s.point(0), Vector3(0, 0, 0));
    EXPECT_EQ(s.point(1), Vector3(2, 0, 0));
    // An index other than 0 and 1 is tolerated here and gives the start.
    EXPECT_EQ(s.point(7), Vector3(0, 0, 0));
    // This sphere only touches the segment at (1, 0, 0), and touching counts. The next one comes
    // within 1 of the endless line, but the nearest point of the segment is its end, 1.414 away,
    // just over the radius of 1.4.
    EXPECT_TRUE(s.intersectsSolidSphere(Sphere(Vector3(1, 1, 0), 1)));
    EXPECT_FALSE(s.intersectsSolidSphere(Sphere(Vector3(3, 1, 0), 1.4f)));
}

TEST(LineSegment, ZeroLengthSegmentAnswersWithItsStart) {
    const LineSegment s = LineSegment::fromTwoPoints(Vector3(1, 2, 3), Vector3(1, 2, 3));
    // The first point is the segment's own position, where both the offset and the length are
    // zero.
    for (const Vector3& p : {Vector3(1, 2, 3), Vector3(5, 5, 5), Vector3(-1, 0, 0)}) {
        EXPECT_EQ(s.closestPoint(p), Vector3(1, 2, 3));
        EXPECT_FLOAT_EQ(s.distanceSquared(p), (p - Vector3(1, 2, 3)).squaredLength());
    }
}

TEST(LineSegment, RandomPointsLieOnTheSegment) {
    std::srand(11);
    const LineSegment s = LineSegment::fromTwoPoints(Vector3(-1, 2, 0.5f), Vector3(3, -4, 2));
    const D3 a = d3(s.point(0)), b = d3(s.point(1));
    const double length = dist(a, b);
    for (int i = 0; i < 200; ++i) {
        const D3 p = d3(s.randomPoint());
        // The distances to the two ends add up to the length only for a point between them. A
        // point off the line or past an end gives a larger sum, so one check covers both.
        EXPECT_NEAR(dist(a, p) + dist(p, b), length, 1e-5);
    }
}

TEST(LineSegment, BinaryFormIsStartThenDirection) {
    for (CVB::CVBEndian endian : kBothOrders) {
        const LineSegment s = LineSegment::fromTwoPoints(Vector3(1, 2, 3), Vector3(2, 4, 6));
        const auto bytes = bytesOf(s, endian);
        // The second triple is end minus start, (2, 4, 6) - (1, 2, 3), and is not normalised, so
        // the end can be recovered from it.
        EXPECT_EQ(bytes, floatBytes({1, 2, 3, 1, 2, 3}, endian));
        const LineSegment back = readBack<LineSegment>(bytes, endian);
        EXPECT_EQ(back.point(0), s.point(0));
        EXPECT_EQ(back.point(1), s.point(1));
    }
}

TEST(LineSegment2D, Intersections) {
    const auto seg = [](float ax, float ay, float bx, float by) {
        return LineSegment2D::fromTwoPoints(Vector2(ax, ay), Vector2(bx, by));
    };
    struct Case {
        LineSegment2D a, b;
        Vector2 expected;
    } cases[] = {
        {seg(0, 0, 2, 2), seg(0, 2, 2, 0), {1, 1}},
        {seg(0, 0, 2, 0), seg(0, 1, 2, 1), Vector2::inf()},     // parallel
        {seg(0, 0, 2, 0), seg(1, 0, 3, 0), Vector2::inf()},     // collinear
        {seg(1, -1, 1, 1), seg(0, 0, 2, 0), {1, 0}},            // vertical: solved with swapped axes
        {seg(0, 0, 2, 0), seg(1, -1, 1, 1), {1, 0}},
        {seg(0, 0, 1, 1), seg(2, 0, 3, -1), Vector2::inf()},    // the lines cross outside both
        {seg(0, 0, 4, 0), seg(1, 1, 1, 3), Vector2::inf()},     // outside the other one only
        {seg(0, 0, 1, 1), seg(1, 1, 5, 0), {1, 1}},             // shared end point
        {seg(3, 3, 3, 3), seg(0, 0, 5, 5), Vector2::inf()},     // zero length
        {seg(0, 0, 5, 5), seg(3, 3, 3, 3), Vector2::inf()},
    };
    for (const Case& c : cases) {
        const Vector2 got = c.a.intersection(c.b);
        // Infinity marks the rows without a crossing and is compared exactly; a tolerance has
        // meaning only for the finite points.
        if (c.expected == Vector2::inf()) {
            EXPECT_EQ(got, Vector2::inf()) << got.toString();
        } else {
            EXPECT_NEAR(got.x, c.expected.x, 1e-6f);
            EXPECT_NEAR(got.y, c.expected.y, 1e-6f);
        }
    }
}

TEST(LineSegment2D, ClosestPoints) {
    const LineSegment2D s = LineSegment2D::fromTwoPoints(Vector2(0, 0), Vector2(4, 0));
    EXPECT_FLOAT_EQ(s.length(), 4);
    EXPECT_EQ(s.closestPoint(Vector2(1, 3)), Vector2(1, 0));
    EXPECT_EQ(s.closestPoint(Vector2(-2, 3)), Vector2(0, 0));
    EXPECT_EQ(s.closestPoint(Vector2(9, -3)), Vector2(4, 0));
    // The nearest point is the end (4, 0), so the offset is (4, -3) and the distance 5.
    EXPECT_FLOAT_EQ(s.distance(Vector2(8, -3)), 5);
    EXPECT_EQ(s.point(0), Vector2(0, 0));
    // In two dimensions an index of -1 gives the end, whereas the three-dimensional segment
    // answered its out-of-range index with the start.
    EXPECT_EQ(s.point(-1), Vector2(4, 0));
    const LineSegment2D dot = LineSegment2D::fromTwoPoints(Vector2(1, 1), Vector2(1, 1));
    EXPECT_EQ(dot.closestPoint(Vector2(5, 5)), Vector2(1, 1));
}

// The classification table, written out independently of the enumeration.
TEST(Ray, ClassifiesEverySignTriple) {
    // The letters give the signs of x, y and z in that order: M negative, O zero, P positive. The
    // numbers are spelled out so that reordering the enumerators makes the test fail.
    const std::map<std::string, int> table = {
        {"MMM", 0},  {"MMP", 1},  {"MPM", 2},  {"MPP", 3},  {"PMM", 4},  {"PMP", 5},  {"PPM", 6},
        {"PPP", 7},  {"POO", 8},  {"MOO", 9},  {"OPO", 10}, {"OMO", 11}, {"OOP", 12}, {"OOM", 13},
        {"OMM", 14}, {"OMP", 15}, {"OPM", 16}, {"OPP", 17}, {"MOM", 18}, {"MOP", 19}, {"POM", 20},
        {"POP", 21}, {"MMO", 22}, {"MPO", 23}, {"PMO", 24}, {"PPO", 25}};
    const float values[3] = {-0.5f, 0.0f, 2.0f};
    const char letters[3] = {'M', 'O', 'P'};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            for (int z = 0; z < 3; ++z) {
                const std::string name{letters[x], letters[y], letters[z]};
                // The table has no entry for OOO, and at() would throw for it. A ray without
                // direction is classed as 12, the same as OOP.
                const int expected = name == "OOO" ? 12 : table.at(name);
                const Ray r(Vector3(1, 2, 3), Vector3(values[x], values[y], values[z]));
                EXPECT_EQ(static_cast<int>(r.classification()), expected) << name;
            }
        }
    }
}

TEST(Ray, CachesSlopesAndInterceptsOnEveryWayOfSettingIt) {
    const Vector3 o(1, 2, 3);
    const Vector3 d(0.5f, -0.25f, 2);
    const auto check = [&](const Ray& r) {
        EXPECT_EQ(r.invDirection(), Vector3(2, -4, 0.5f));
        // Each slope is one direction component over another, named in that order with i, j, k for
        // x, y, z: ibyj is 0.5 / -0.25 = -2.
        EXPECT_FLOAT_EQ(r.ibyj(), -2.0f);
        EXPECT_FLOAT_EQ(r.jbyi(), -0.5f);
        EXPECT_FLOAT_EQ(r.kbyj(), -8.0f);
        EXPECT_FLOAT_EQ(r.jbyk(), -0.125f);
        EXPECT_FLOAT_EQ(r.ibyk(), 0.25f);
        EXPECT_FLOAT_EQ(r.kbyi(), 4.0f);
        // An intercept is the second coordinate of the origin less slope times the first: c_xy = 2
        // - (-0.5) * 1 = 2.5, and c_yz = 3 - (-8) * 2 = 19.
        EXPECT_FLOAT_EQ(r.c_xy(), 2.5f);
        EXPECT_FLOAT_EQ(r.c_xz(), -1.0f);
        EXPECT_FLOAT_EQ(r.c_yx(), 5.0f);
        EXPECT_FLOAT_EQ(r.c_yz(), 19.0f);
        EXPECT_FLOAT_EQ(r.c_zx(), 0.25f);
        EXPECT_FLOAT_EQ(r.c_zy(), 2.375f);
        EXPECT_EQ(r.classification(), Ray::PMP);
    };
    check(Ray(o, d));
    check(Ray::fromOriginAndDirection(o, d));
    Ray r;
    EXPECT_EQ(r.origin(), Vector3::zero());
    EXPECT_EQ(r.direction(), Vector3(1, 0, 0));
    EXPECT_EQ(r.classification(), Ray::POO);
    // Starting from the default ray along x, set() has to replace every cached value, not just
    // origin and direction.
    r.set(o, d);
    check(r);
    for (CVB::CVBEndian endian : kBothOrders) {
        const auto bytes = bytesOf(Ray(o, d), endian);
        // Only origin and direction are stored, so the reading constructor must work out the
        // slopes, intercepts and class again.
        EXPECT_EQ(bytes, floatBytes({1, 2, 3, 0.5f, -0.25f, 2}, endian));
        check(readBack<Ray>(bytes, endian));
    }
    // A zero direction is classed OOP and has infinite reciprocals.
    const Ray still(o, Vector3::zero());
    EXPECT_EQ(still.classification(), Ray::OOP);
    EXPECT_EQ(still.invDirection(), Vector3(kInf, kInf, kInf));
    EXPECT_EQ(Ray(o, Vector3(-1, -1, 0)).classification(), Ray::MMO);
}

TEST(Ray, PointQueriesAndBumps) {
    const Ray r(Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(r.closestPoint(Vector3(5, 3, 1)), Vector3(1, 3, 0));
    // The point projects to y = -3, behind the origin, and a ray does not reach back, so its
    // origin is the answer.
    EXPECT_EQ(r.closestPoint(Vector3(5, -3, 1)), Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(r.distance(Vector3(4, -4, 0)), 5);
    // Without an axis the origin moves along the ray's own direction; with one it moves along that
    // axis and the direction stays as it was.
    EXPECT_EQ(r.bumpedRay(0.5f).origin(), Vector3(1, 0.5f, 0));
    EXPECT_EQ(r.bumpedRay(2, Vector3(0, 0, 1)).origin(), Vector3(1, 0, 2));
    EXPECT_EQ(r.bumpedRay(2, Vector3(0, 0, 1)).direction(), r.direction());
    EXPECT_EQ(Ray(Vector3(1, 1, 1), Vector3::zero()).closestPoint(Vector3(4, 4, 4)), Vector3(1, 1, 1));
}

TEST(Ray, ReflectsAndRefractsOffTheSurface) {
    const float h = std::sqrt(0.5f);
    const Ray in(Vector3(-1, 1, 0), Vector3(h, -h, 0));
    const Vector3 n(0, 1, 0);
    const Ray reflected = in.reflect(Vector3::zero(), n);
    EXPECT_TRUE(near(reflected.direction(), Vector3(h, h, 0), 1e-6f));
    // The new origin is shifted off the surface along direction plus normal, here to about
    // (0.0007, 0.0017, 0), which keeps the reflected ray from starting on the surface it just
    // left.
    EXPECT_TRUE(near(reflected.origin(), (Vector3(h, h, 0) + n) * 0.001f, 1e-7f));
    // Equal indices: the ray goes straight on, nudged along its direction and into the surface.
    const Ray refracted = in.refract(Vector3::zero(), n, 1, 1);
    EXPECT_TRUE(near(refracted.direction(), in.direction(), 1e-5f));
    EXPECT_TRUE(near(refracted.origin(), (in.direction() - n) * 0.001f, 1e-7f));
}

TEST(Ray, MeetsAPlaneOnlyTravellingAgainstItsNormal) {
    // The plane is z = 1 with its normal pointing up, so a ray has to travel downwards to meet it;
    // rising and level rays give infinity.
    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 1));
    EXPECT_EQ(Ray(Vector3(2, 3, 5), Vector3(0, 0, -1)).intersection(ground), Vector3(2, 3, 1));
    EXPECT_EQ(Ray(Vector3(2, 3, 5), Vector3(0, 0, 1)).intersection(ground), Vector3::inf());
    EXPECT_EQ(Ray(Vector3(2, 3, 5), Vector3(1, 0, 0)).intersection(ground), Vector3::inf());
    // Below the plane and travelling down: the crossing behind the origin is still returned.
    EXPECT_EQ(Ray(Vector3(0, 0, -1), Vector3(0, 0, -1)).intersection(ground), Vector3(0, 0, 1));
    EXPECT_TRUE(Ray(Vector3(0, 0, 5), Vector3(kNaN, 0, -1)).intersection(ground).isNaN());
}
