// Times of first contact of moving points and spheres, checked on hand-worked cases and against
// an oracle in double precision: the first time the sampled distance from the mover to the
// obstacle reaches zero, refined by bisection.
#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/CollisionDetection.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix3.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "TestSupport/DoubleVector.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using CVB::AABox;
using CVB::Box;
using CVB::Capsule;
using CVB::CollisionDetection;
using CVB::Plane;
using CVB::Ray;
using CVB::Sphere;
using CVB::Triangle;
using CVB::Vector3;
using mathtest::D3;
using mathtest::near;

// A miss is reported as positive infinity. It equals itself exactly, so the tests compare misses
// with EXPECT_EQ; a tolerance check would subtract infinity from infinity and get NaN.
const float kInf = std::numeric_limits<float>::infinity();

// Clamps to [0, 1]. A NaN argument comes out as 0, because std::max returns its first argument
// when the comparison fails.
double clamp01(double t) {
    return std::min(1.0, std::max(0.0, t));
}

// Projects p onto the line through a and b, clamps the parameter to the segment and measures to
// that point. With p = (5, 4, 0), a = (0, 0, 0) and b = (2, 0, 0), t = 10 / 4 = 2.5 is clamped to
// 1, the closest point is (2, 0, 0) and the distance is 5.
double segmentDistance(const D3& p, const D3& a, const D3& b) {
    const D3 ab = b - a;
    const double len2 = ab.dot(ab);
    // A segment of zero length would divide 0 by 0. Taking t = 0 measures to a itself, which makes
    // a capsule with coinciding ends behave as a sphere.
    const double t = len2 > 0 ? clamp01((p - a).dot(ab) / len2) : 0.0;
    return (p - (a + ab * t)).length();
}

// Distance to the flat polygon with the given corners (convex, in order): to the plane when the
// projection lies inside (all edge cross products agree with the normal), else to the nearest edge.
double polygonDistance(const D3& p, const std::vector<D3>& corners) {
    // The first three corners fix the plane, so they must not lie on one line: the cross product
    // would be zero and the scaling below would divide by zero.
    const D3 n0 = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    const D3 n = n0 * (1.0 / n0.length());
    const double h = (p - corners[0]).dot(n);
    const D3 q = p - n * h;
    bool inside = true;
    double edge = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const D3& a = corners[i];
        // The modulo closes the outline: the last corner is paired with the first.
        const D3& b = corners[(i + 1) % corners.size()];
        // The normal comes from the same corners, so the sign test works for either winding. The
        // comparison is strict, which counts a projection exactly on an edge as inside.
        if ((b - a).cross(q - a).dot(n) < 0) {
            inside = false;
        }
        // Measured from p and not from its projection q, so that the height above the plane is
        // part of the result.
        edge = std::min(edge, segmentDistance(p, a, b));
    }
    // For the unit square in z = 0 and p = (1.3, 0.5, 0.4) the projection lies beside the edge x =
    // 1, and the result is sqrt(0.3² + 0.4²) = 0.5. For p = (0.5, 0.5, 0.4) it is the height, 0.4.
    return inside ? std::fabs(h) : edge;
}

// Distance to a solid oriented box given by centre, unit axes and half extents.
struct BoxShape {
    D3 center;
    D3 axis[3];
    double half[3];
    // Copies all it needs from the box, so the shape does not depend on the box's lifetime. The
    // extent is the full edge length, hence the factor 0.5.
    explicit BoxShape(const Box& b) : center(b.center()) {
        for (int i = 0; i < 3; ++i) {
            axis[i] = D3(b.axis(i));
            half[i] = 0.5 * b.extent(i);
        }
    }
    // Negative inside: minus the depth below the nearest face.
    double signedDistance(const D3& p) const {
        double sum = 0;
        double deepest = -std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; ++i) {
            // The coordinate of p along this box axis, measured from the centre. Its absolute
            // value suffices because the box is symmetric about the centre.
            const double c = (p - center).dot(axis[i]);
            const double beyond = std::fabs(c) - half[i];
            deepest = std::max(deepest, beyond);
            // Axes on which p lies between the two faces add nothing, so the sum is the squared
            // distance to the nearest face, edge or corner.
            sum += beyond > 0 ? beyond * beyond : 0.0;
        }
        // With half extents of 1, p at (4, 5, 0) from the centre is beyond by 3, 4 and -1, giving
        // sqrt(9 + 16) = 5. At (0.5, 0, 0) the values are -0.5, -1 and -1, so the result is -0.5,
        // the depth below the nearest face.
        return deepest > 0 ? std::sqrt(sum) : deepest;
    }
};

// What the oracle knows about one path. The time may be used only if decidable is true.
struct Contact {
    // Stays infinite when no sample within the horizon reached the obstacle.
    double time = std::numeric_limits<double>::infinity();
    bool decidable = true;  // false for paths that graze the obstacle or start on it
};

// The first t in [0, horizon] with distance(s + v t) <= radius. Paths whose clearance never goes
// clearly below or stays clearly above zero, that start near the obstacle or that meet it almost
// tangentially are reported undecidable and skipped by the callers.
Contact firstContact(const std::function<double(const D3&)>& distance, const D3& s, const D3& v, double radius,
                     double horizon) {
    // Clearance left between the mover's surface and the obstacle at time t. A point mover has
    // radius 0, a sphere touches when its centre is one radius away.
    const auto f = [&](double t) { return distance(s + v * t) - radius; };
    Contact c;
    // Over a horizon of 20 the samples lie 0.005 apart. At the top speed of 2 used here the mover
    // travels 0.01 between two of them, so the clearance can dip unseen by no more than about
    // 0.005, well below the 0.02 margins used in this function.
    const int steps = 4000;
    // Also rejects starts that overlap the obstacle and, for a plane, starts behind it, since
    // their clearance is negative. The loop can therefore assume a positive clearance at time 0.
    if (f(0) < 0.02) {
        c.decidable = false;
        return c;
    }
    double previous = 0;
    double lowest = f(0);
    for (int k = 1; k <= steps; ++k) {
        const double t = horizon * k / steps;
        const double value = f(t);
        lowest = std::min(lowest, value);
        if (value <= 0) {
            // The contact is bracketed: the clearance is positive at the previous sample and zero
            // or negative at this one.
            double lo = previous, hi = t;
            // Each halving keeps the clearance at hi zero or negative and at lo positive. Sixty of
            // them shrink the bracket of 0.005 far below the resolution of a double.
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                (f(mid) <= 0 ? hi : lo) = mid;
            }
            c.time = hi;
            // The rate at which the clearance shrinks just before contact, in distance per unit of
            // time. A head-on approach at speed 1 gives about -1; anything flatter than -0.05 is
            // near tangential, where a tiny rounding error shifts the contact time a lot.
            const double slope = (f(hi) - f(std::max(0.0, hi - 1e-4))) / 1e-4;
            c.decidable = slope < -0.05;
            if (c.decidable) {
                // Require a clear dip: the path goes well inside before the next sample beyond.
                double deepest = 0;
                // Looks ahead at up to 200 samples, one unit of time. A point mover can only pass
                // the depth test below if the distance function turns negative inside the
                // obstacle, which is why the clearances built for the tables are signed.
                for (int j = k; j <= std::min(steps, k + 200); ++j) {
                    deepest = std::min(deepest, f(horizon * j / steps));
                }
                c.decidable = deepest < -0.02;
            }
            return c;
        }
        previous = t;
    }
    // No sample touched the obstacle. The miss counts only if the closest sample kept more than
    // 0.02 clear, because a smaller gap could close between two samples.
    c.decidable = lowest > 0.02;
    return c;
}

// Source of the random configurations. It is seeded explicitly, so a failing configuration index
// can be reproduced by running the same test again.
struct Rng {
    std::mt19937 engine;
    explicit Rng(unsigned seed) : engine(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    // Draws from a cube about the origin with half edge extent, not from a ball, so distances up
    // to extent times the square root of 3 occur.
    Vector3 point(float extent) { return Vector3(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)); }
    Vector3 unit() {
        for (;;) {
            const Vector3 v = point(1.0f);
            const float len = v.length();
            // Points outside the unit ball are redrawn because the corners of the cube would
            // favour diagonal directions. Very short vectors are redrawn too, so that the division
            // stays accurate.
            if (len > 0.1f && len <= 1.0f) {
                return v / len;
            }
        }
    }
    // A velocity of speed 0.5 to 2 aimed near target from start.
    Vector3 velocityTowards(const Vector3& start, const Vector3& target, float spread) {
        // Each coordinate of the target is shifted by up to spread. A larger spread gives more
        // near misses and misses, a smaller one more hits.
        const Vector3 aim = target + point(spread) - start;
        return aim.direction() * uniform(0.5f, 2.0f);
    }
};

// Length of time the oracle samples. Contacts later than this are unknown to it, so checkTable
// does not judge them.
constexpr double kHorizon = 20.0;
// Trials drawn per table. Undecidable ones count towards this number but are not checked.
constexpr int kConfigurations = 400;

// What every randomized table checks: the time agrees with the oracle; on a hit the location lies
// on the obstacle (at the sphere's surface for a sphere mover) and the normal is a unit vector
// facing the way the mover came from.
struct Expectation {
    const char* what;
    int index;
    // Held by reference, so the function must outlive the check. The callers keep it in a named
    // local for that reason. It has to give an unsigned distance, since it is compared with zero
    // at the contact point.
    const std::function<double(const D3&)>& distance;
    D3 start, velocity;
    double radius;
};

// Judges one query result against a decidable oracle contact. Pass a null normal if the query
// returns none, and normalFacesCentre only where the normal must point to the mover's centre side.
void expectAgreement(const Expectation& e, const Contact& oracle, float time, const Vector3& location,
                     const Vector3* normal, bool normalFacesCentre) {
    SCOPED_TRACE(testing::Message() << e.what << " configuration " << e.index);
    // On a miss only the time is compared; the location and normal are not looked at.
    if (std::isinf(oracle.time)) {
        EXPECT_EQ(time, kInf);
        return;
    }
    // The tolerance grows with the time: a contact at 4 may be off by 2e-3 * 5 = 0.01. This is an
    // ASSERT because the checks below build on the time and would only repeat the failure.
    ASSERT_NEAR(time, oracle.time, 2e-3 * (1.0 + oracle.time));
    // Uses the time under test and not the oracle's, so the location is checked for consistency
    // with the time returned along with it.
    const D3 centre = e.start + e.velocity * time;
    EXPECT_NEAR(e.distance(D3(location)), 0.0, 2e-3);
    // For a point mover the radius is 0, so this demands that the location is the mover's own
    // position at that time.
    EXPECT_NEAR((centre - D3(location)).length(), e.radius, 2e-3);
    if (normal != nullptr) {
        EXPECT_NEAR(D3(*normal).length(), 1.0, 1e-3);
        if (normalFacesCentre) {
            EXPECT_GE(D3(*normal).dot(centre - D3(location)), -1e-3);
        }
        // A mover that has just made contact was approaching, so the normal cannot point along its
        // velocity. The slack covers nearly tangential contacts.
        EXPECT_LE(D3(*normal).dot(e.velocity), 1e-3);
    }
}

// ---------------------------------------------------------------------------------------------
// Worked cases.

TEST(CollisionTimes, PointAgainstPlane) {
    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 0));
    Vector3 location, normal;
    // The values are small whole numbers that floats hold exactly, so exact equality is asked for:
    // height 5 at speed 1 gives 5.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedPlane(Vector3(0, 0, 5), Vector3(0, 0, -1), ground,
                                                                        location, normal),
              5.0f);
    EXPECT_EQ(location, Vector3(0, 0, 0));
    EXPECT_EQ(normal, Vector3(0, 0, 1));

    struct Miss {
        Vector3 start, velocity;
    };
    // In order: moving away in front, moving away behind, crossing from behind, moving parallel to
    // the plane, and standing still. The third shows that the plane is one-sided.
    for (const Miss& m : {Miss{Vector3(0, 0, 5), Vector3(0, 0, 1)}, Miss{Vector3(0, 0, -5), Vector3(0, 0, -1)},
                          Miss{Vector3(0, 0, -5), Vector3(0, 0, 1)}, Miss{Vector3(0, 0, 5), Vector3(1, 0, 0)},
                          Miss{Vector3(0, 0, 5), Vector3(0, 0, 0)}}) {
        EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedPlane(m.start, m.velocity, ground, location,
                                                                            normal),
                  kInf)
            << m.start.toString() << " " << m.velocity.toString();
        // A miss also overwrites the location, so a contact from an earlier call cannot be
        // mistaken for a new one.
        EXPECT_EQ(location, Vector3::inf());
    }
    // A start this close to the plane counts as touching it, even when moving away. The location
    // is then the start itself and not its projection onto the plane.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedPlane(Vector3(0, 0, 0.000001f), Vector3(0, 0, 1),
                                                                        ground, location, normal),
              0.0f);
    EXPECT_EQ(location, Vector3(0, 0, 0.000001f));
}

TEST(CollisionTimes, PointAgainstSphere) {
    const Sphere unit(Vector3(0, 0, 0), 1);
    Vector3 location, normal;
    // The surface is 5 - 1 = 4 away and the speed is 2, so the time is 2. The last argument
    // chooses between a solid sphere (true) and a hollow one (false).
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedSphere(Vector3(0, 0, 5), Vector3(0, 0, -2),
                                                                               unit, location, normal, true),
                    2.0f);
    EXPECT_TRUE(near(location, Vector3(0, 0, 1), 1e-6f));
    EXPECT_TRUE(near(normal, Vector3(0, 0, 1), 1e-6f));

    // In a solid sphere a start inside is a contact at time 0: the location is the start, and the
    // normal points from the centre through it.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedSphere(Vector3(0.5f, 0, 0), Vector3(1, 0, 0), unit,
                                                                         location, normal, true),
              0.0f);
    EXPECT_EQ(location, Vector3(0.5f, 0, 0));
    EXPECT_TRUE(near(normal, Vector3(1, 0, 0), 1e-6f));
    // Hollow: met on the way out.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedSphere(Vector3(0.5f, 0, 0), Vector3(1, 0, 0),
                                                                               unit, location, normal, false),
                    0.5f);
    EXPECT_TRUE(near(location, Vector3(1, 0, 0), 1e-6f));
    // Behind the start, and passing beside.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedSphere(Vector3(0, 0, 5), Vector3(0, 0, 1), unit,
                                                                         location, normal, false),
              kInf);
    EXPECT_EQ(location, Vector3::inf());
    // The path runs along x = 2 and the sphere reaches only to x = 1.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedSphere(Vector3(2, 0, 5), Vector3(0, 0, -1), unit,
                                                                         location, normal, false),
              kInf);
}

TEST(CollisionTimes, PointAgainstAxisAlignedBox) {
    const AABox box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    Vector3 location, normal;
    // Starts as the opposite of the expected answer, so the check fails if the query does not
    // write it.
    bool inside = true;
    EXPECT_TRUE(CollisionDetection::collisionLocationForMovingPointFixedAABox(Vector3(-5, 0.5f, 0.5f),
                                                                               Vector3(1, 0, 0), box, location,
                                                                               inside, normal));
    EXPECT_FALSE(inside);
    EXPECT_EQ(location, Vector3(0, 0.5f, 0.5f));
    EXPECT_EQ(normal, Vector3(-1, 0, 0));
    // The face x = 0 is 5 away from x = -5, and the velocity has length 1, so distance and time
    // agree.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedAABox(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0), box,
                                                                        location, inside, normal),
              5.0f);

    const Vector3 centre(0.5f, 0.5f, 0.5f);
    // A start inside is not a hit for this query. It returns false, but still sets inside and puts
    // the start into location, so callers have to read inside to tell this from a plain miss.
    EXPECT_FALSE(CollisionDetection::collisionLocationForMovingPointFixedAABox(centre, Vector3(1, 0, 0), box, location,
                                                                                inside, normal));
    EXPECT_TRUE(inside);
    EXPECT_EQ(location, centre);
    // The matching time is infinite, although the point is within the box.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedAABox(centre, Vector3(1, 0, 0), box, location, inside,
                                                                        normal),
              kInf);

    const Ray fromInside = Ray::fromOriginAndDirection(centre, Vector3(1, 0, 0));
    Vector3 boundsCentre = box.center();
    // Squared radius of the sphere around the box: the half extents are 0.5 each, which gives
    // 0.75. rayAABox takes it together with the centre for an early rejection.
    const float r2 = (box.extent() * 0.5f).squaredLength();
    // Unlike the moving point query above, the ray form counts an origin inside the box as a hit,
    // located at the origin.
    EXPECT_TRUE(CollisionDetection::rayAABox(fromInside, fromInside.invDirection(), box, boundsCentre, r2, location,
                                             inside));
    EXPECT_TRUE(inside);
    EXPECT_EQ(location, centre);

    const Ray fromOutside = Ray::fromOriginAndDirection(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0));
    EXPECT_TRUE(CollisionDetection::rayAABox(fromOutside, fromOutside.invDirection(), box, boundsCentre, r2, location,
                                             inside));
    EXPECT_FALSE(inside);
    EXPECT_EQ(location, Vector3(0, 0.5f, 0.5f));
    // Pointing away, and passing beside: the bounding sphere or the slabs reject it.
    for (const Vector3& direction : {Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0.6f, 0.8f, 0)}) {
        // The last direction, (0.6, 0.8, 0), does approach the box, but on reaching x = 0 after 5
        // / 0.6 = 8.33 units it has climbed to y = 0.5 + 6.67 = 7.17, far above the top at 1.
        const Ray away = Ray::fromOriginAndDirection(Vector3(-5, 0.5f, 0.5f), direction);
        EXPECT_FALSE(CollisionDetection::rayAABox(away, away.invDirection(), box, boundsCentre, r2, location, inside))
            << direction.toString();
        EXPECT_FALSE(CollisionDetection::collisionLocationForMovingPointFixedAABox(Vector3(-5, 0.5f, 0.5f), direction,
                                                                                    box, location, inside, normal))
            << direction.toString();
    }
}

TEST(CollisionTimes, CapsuleWorkedValues) {
    const Capsule capsule(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    Vector3 location, normal;
    // At height 1 the path meets the cylindrical part at x = 1, so 5 - 1 = 4.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(Vector3(5, 0, 1), Vector3(-1, 0, 0),
                                                                                capsule, location, normal),
                    4.0f);
    EXPECT_TRUE(near(location, Vector3(1, 0, 1), 1e-5f));
    EXPECT_TRUE(near(normal, Vector3(1, 0, 0), 1e-5f));

    // Down the axis onto the upper cap, and a start inside.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(Vector3(0, 0, 10), Vector3(0, 0, -2),
                                                                                capsule, location, normal),
                    3.5f);
    EXPECT_TRUE(near(location, Vector3(0, 0, 3), 1e-5f));
    EXPECT_TRUE(near(normal, Vector3(0, 0, 1), 1e-5f));
    // A point that starts inside the capsule gets no contact, not even on the way out. A sphere
    // that starts in overlap is treated differently and touches at time 0.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(Vector3(0.5f, 0, 1), Vector3(-1, 0, 0),
                                                                          capsule, location, normal),
              kInf);
    EXPECT_EQ(location, Vector3::inf());

    const Sphere ball(Vector3(5, 0, 1), 0.5f);
    // Cleared so that the normal of an earlier case cannot satisfy the check below.
    normal = Vector3::zero();
    // The ball's surface is ahead of its centre by 0.5, so the time is 5 - 1 - 0.5 = 3.5. The
    // location is on the capsule's surface and not at the ball's centre.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedCapsule(ball, Vector3(-1, 0, 0), capsule,
                                                                                 location, normal),
                    3.5f);
    EXPECT_TRUE(near(location, Vector3(1, 0, 1), 1e-5f));
    EXPECT_TRUE(near(normal, Vector3(1, 0, 0), 1e-5f));
}

// The normal is taken at the contact point: off the axis's line the mover's start would give
// another direction, and the sphere's location would then miss the capsule's surface.
TEST(CollisionTimes, CapsuleNormalIsRadialAtTheContact) {
    const Capsule capsule(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    const Sphere ball(Vector3(5, 0, 6), 0.5f);
    // Aims the centre at (0, 0, 2), the upper end of the axis, so the contact is on the cap. That
    // end is sqrt(41), about 6.403, away; less the two radii, 1.5 in all, the time is about 4.903.
    const Vector3 velocity = Vector3(-5, 0, -4).direction();
    Vector3 location, normal;
    const float t = CollisionDetection::collisionTimeForMovingSphereFixedCapsule(ball, velocity, capsule, location,
                                                                                 normal);
    // Without a hit the location would hold no point to measure from, so the test stops here.
    ASSERT_LT(t, kInf);
    // The three checks that follow tie the results together: the location is one capsule radius
    // from the axis, the normal is the direction from the axis to it, and the ball's centre at
    // time t is one ball radius away.
    const Vector3 axisPoint = CollisionDetection::closestPointOnLineSegment(capsule.point(0), capsule.point(1), location);
    EXPECT_NEAR((location - axisPoint).length(), 1.0f, 1e-4f);
    EXPECT_TRUE(near(normal, (location - axisPoint).direction(), 1e-4f));
    EXPECT_NEAR((ball.center + velocity * t - location).length(), 0.5f, 1e-4f);
}

TEST(CollisionTimes, CapsuleNormalSkippedForTheIgnoreSlot) {
    const Capsule capsule(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    const Vector3 marker(7, 7, 7);
    // ignore is shared by all callers, so the marker stays in it after this test. It has to be set
    // before the call: if it is unchanged afterwards, the query wrote no normal there.
    CollisionDetection::ignore = marker;
    Vector3 location;
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(
                        Vector3(5, 0, 1), Vector3(-1, 0, 0), capsule, location, CollisionDetection::ignore),
                    4.0f);
    EXPECT_EQ(CollisionDetection::ignore, marker);
}

TEST(CollisionTimes, SphereAgainstPlane) {
    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 0));
    Vector3 location, normal;
    // Height 5 less radius 1 leaves 4 to travel. The contact is the foot of the centre on the
    // plane.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedPlane(Sphere(Vector3(0, 0, 5), 1),
                                                                               Vector3(0, 0, -1), ground, location,
                                                                               normal),
                    4.0f);
    EXPECT_TRUE(near(location, Vector3(0, 0, 0), 1e-6f));
    EXPECT_EQ(normal, Vector3(0, 0, 1));
    // The sphere already straddles the plane and moves into it: time 0, located at the foot of the
    // centre on the plane. The same start moving away, just below, is a miss.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedPlane(Sphere(Vector3(0, 0, 0.5f), 1),
                                                                         Vector3(0, 0, -1), ground, location, normal),
              0.0f);
    EXPECT_EQ(location, Vector3(0, 0, 0));
    // Moving away, wholly behind, and a radius of exactly zero (the point query).
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedPlane(Sphere(Vector3(0, 0, 0.5f), 1),
                                                                         Vector3(0, 0, 1), ground, location, normal),
              kInf);
    EXPECT_EQ(location, Vector3::inf());
    // A sphere wholly behind the plane does not touch it, just as the point query is one-sided.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedPlane(Sphere(Vector3(0, 0, -5), 1),
                                                                         Vector3(0, 0, -1), ground, location, normal),
              kInf);
    // With radius 0 the result matches the moving point: 5.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedPlane(Sphere(Vector3(0, 0, 5), 0),
                                                                               Vector3(0, 0, -1), ground, location,
                                                                               normal),
                    5.0f);
}

TEST(CollisionTimes, SphereAgainstSphere) {
    const Sphere fixed(Vector3(0, 0, 0), 1);
    Vector3 location, normal;
    // The centres are 5 apart and touch at 1 + 1 = 2, so the time is 3.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedSphere(Sphere(Vector3(5, 0, 0), 1),
                                                                                Vector3(-1, 0, 0), fixed, location,
                                                                                normal),
                    3.0f);
    EXPECT_TRUE(near(location, Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(near(normal, Vector3(1, 0, 0), 1e-6f));
    // Overlapping: time 0, the fixed sphere's surface point facing the mover, normal from the
    // mover's centre towards the fixed centre.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedSphere(Sphere(Vector3(1, 0, 0), 1),
                                                                          Vector3(-1, 0, 0), fixed, location, normal),
              0.0f);
    EXPECT_TRUE(near(location, Vector3(1, 0, 0), 1e-6f));
    // The sign is opposite to that of a contact reached by travelling, where the normal points
    // from the fixed sphere to the mover. Code that uses the normal after an overlap must allow
    // for this.
    EXPECT_TRUE(near(normal, Vector3(-1, 0, 0), 1e-6f));
    // Coincident centres: no direction, so a zero normal and the fixed centre.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedSphere(Sphere(Vector3(0, 0, 0), 1),
                                                                          Vector3(-1, 0, 0), fixed, location, normal),
              0.0f);
    EXPECT_EQ(normal, Vector3::zero());
    EXPECT_EQ(location, Vector3::zero());
}

TEST(CollisionTimes, BounceAndSlide) {
    // The sphere is moved to its centre at the time of contact, (0, 0, 1). The direction from the
    // contact to that centre, +z, is the mirror normal, which turns the velocity (0, 0, -1) into
    // (0, 0, 1).
    EXPECT_TRUE(near(CollisionDetection::bounceDirection(Sphere(Vector3(0, 0, 5), 1), Vector3(0, 0, -1), 4.0f,
                                                         Vector3(0, 0, 0), Vector3(0, 0, 1)),
                     Vector3(0, 0, 1), 1e-6f));
    // A glancing bounce keeps the tangential part and mirrors the normal one.
    EXPECT_TRUE(near(CollisionDetection::bounceDirection(Sphere(Vector3(0, 0, 2), 1), Vector3(1, 0, -1), 1.0f,
                                                         Vector3(1, 0, 0), Vector3(0, 0, 1)),
                     Vector3(1, 0, 1).direction(), 1e-6f));
    // The contact location at the centre: the given normal stands in.
    EXPECT_TRUE(near(CollisionDetection::bounceDirection(Sphere(Vector3(0, 0, 1), 1), Vector3(0, 0, -1), 0.0f,
                                                         Vector3(0, 0, 1), Vector3(0, 0, 1)),
                     Vector3(0, 0, 1), 1e-6f));
    // The velocity is first scaled to unit length, (0.7071, 0, -0.7071), and then loses its normal
    // part. The remainder is not rescaled, so its length tells how much of the motion was
    // tangential.
    EXPECT_TRUE(near(CollisionDetection::slideDirection(Sphere(Vector3(0, 0, 2), 1), Vector3(1, 0, -1), 1.0f,
                                                        Vector3(1, 0, 0)),
                     Vector3(0.70710677f, 0, 0), 1e-6f));
    // Here the centre coincides with the contact, so there is no normal, and this function takes
    // no fallback as bounceDirection does. Callers have to expect NaN.
    EXPECT_TRUE(CollisionDetection::slideDirection(Sphere(Vector3(0, 0, 1), 1), Vector3(1, 0, -1), 0.0f,
                                                   Vector3(0, 0, 1))
                    .isNaN());
}

TEST(CollisionTimes, PassesThrough) {
    const Box box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    const Sphere fixed(Vector3(0, 0, 0), 1);
    // The limit is exclusive: a touch at exactly t = 3 with limit 3.0 does not count. The start at
    // x = 1.5 already overlaps both shapes and counts even with limit 0, while the start at y = 3
    // passes clear of both.
    struct Case {
        Vector3 start;
        double limit;
        bool box, sphere;
    };
    // Starting at x = 5 with radius 1 and velocity (-1, 0, 0): both are touched at t = 3.
    for (const Case& c : {Case{Vector3(5, 0, 0), 3.5, true, true}, Case{Vector3(5, 0, 0), 2.5, false, false},
                          Case{Vector3(5, 0, 0), 3.0, false, false}, Case{Vector3(1.5f, 0, 0), 0.0, true, true},
                          Case{Vector3(5, 3, 0), 100.0, false, false}}) {
        const Sphere mover(c.start, 1);
        EXPECT_EQ(CollisionDetection::movingSpherePassesThroughFixedBox(mover, Vector3(-1, 0, 0), box, c.limit), c.box)
            << c.start.toString() << " " << c.limit;
        EXPECT_EQ(CollisionDetection::movingSpherePassesThroughFixedSphere(mover, Vector3(-1, 0, 0), fixed, c.limit),
                  c.sphere)
            << c.start.toString() << " " << c.limit;
    }
}

TEST(CollisionTimes, RectangleAndTriangle) {
    // The unit square in z = 0 facing +z.
    const Vector3 q0(0, 0, 0), q1(1, 0, 0), q2(1, 1, 0), q3(0, 1, 0);
    Vector3 location, normal;
    // Falling from height 3 at speed 1 onto the middle of the square takes 3.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedRectangle(
                        Vector3(0.5f, 0.5f, 3), Vector3(0, 0, -1), q0, q1, q2, q3, location, normal),
                    3.0f);
    EXPECT_EQ(normal, Vector3(0, 0, 1));
    // Beside it: the plane crossing stays in location.
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedRectangle(Vector3(2, 0.5f, 3), Vector3(0, 0, -1), q0,
                                                                            q1, q2, q3, location, normal),
              kInf);
    EXPECT_TRUE(near(location, Vector3(2, 0.5f, 0), 1e-6f));

    // A sphere falling beside the edge x = 1 touches it when its centre is 0.5 from the edge.
    const Sphere ball(Vector3(1.3f, 0.5f, 3), 0.5f);
    EXPECT_NEAR(CollisionDetection::collisionTimeForMovingSphereFixedRectangle(ball, Vector3(0, 0, -1), q0, q1, q2, q3,
                                                                               location, normal),
                3.0f - 0.4f, 1e-5f);
    EXPECT_TRUE(near(location, Vector3(1, 0.5f, 0), 1e-5f));
    // An edge contact still reports the rectangle's own normal and not the direction from the edge
    // to the centre, which would be (0.6, 0, 0.8).
    EXPECT_EQ(normal, Vector3(0, 0, 1));

    const Triangle triangle(q0, q1, q3);
    // Weights inside a triangle are not negative, so a leftover -1 would show that the query did
    // not write them.
    float b[3] = {-1, -1, -1};
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedTriangle(
                        Sphere(Vector3(0.25f, 0.25f, 3), 0.5f), Vector3(0, 0, -1), triangle, location, b),
                    2.5f);
    EXPECT_TRUE(near(location, Vector3(0.25f, 0.25f, 0), 1e-6f));
    // The weights belong to q0, q1 and q3 in that order. The contact (0.25, 0.25, 0) has weights
    // 0.25 on q1 and on q3, which leaves 0.5 for q0.
    EXPECT_NEAR(b[0], 0.5f, 1e-6f);
    EXPECT_NEAR(b[1], 0.25f, 1e-6f);
    EXPECT_NEAR(b[2], 0.25f, 1e-6f);
    // Beside the hypotenuse from (1,0,0) to (0,1,0): contact at its middle, weights on q1 and q3.
    EXPECT_NEAR(CollisionDetection::collisionTimeForMovingSphereFixedTriangle(Sphere(Vector3(0.7f, 0.7f, 3), 0.5f),
                                                                              Vector3(0, 0, -1), triangle, location, b),
                3.0f - std::sqrt(0.25f - 0.2f * 0.2f * 2), 1e-5f);
    // The path is offset from the hypotenuse's middle by (0.2, 0.2), a squared distance of 0.08.
    // The centre is then sqrt(0.25 - 0.08), about 0.412, above the plane, and the time is about
    // 2.588.
    EXPECT_TRUE(near(location, Vector3(0.5f, 0.5f, 0), 1e-5f));
    EXPECT_NEAR(b[0], 0.0f, 1e-6f);
    EXPECT_NEAR(b[1], 0.5f, 1e-5f);
    EXPECT_NEAR(b[2], 0.5f, 1e-5f);
    // From behind, nothing is touched and the outputs stay as they were.
    location = Vector3(9, 9, 9);
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedTriangle(Sphere(Vector3(0.25f, 0.25f, -3), 0.5f),
                                                                            Vector3(0, 0, 1), triangle, location, b),
              kInf);
    EXPECT_EQ(location, Vector3(9, 9, 9));
}

// Degenerate input gives the documented NaN, +infinity or fallback, never a garbage hit.
TEST(CollisionTimes, DegenerateInput) {
    Vector3 location, normal;
    const Vector3 still(0, 0, 0);
    // The two queries against a sphere answer a zero velocity with NaN, those against a capsule or
    // a box with infinity. A caller that only compares with infinity would take the NaN for a hit.
    EXPECT_TRUE(std::isnan(CollisionDetection::collisionTimeForMovingPointFixedSphere(
        Vector3(0, 0, 5), still, Sphere(Vector3(0, 0, 0), 1), location, normal, false)));
    EXPECT_TRUE(std::isnan(CollisionDetection::collisionTimeForMovingSphereFixedSphere(
        Sphere(Vector3(0, 0, 5), 1), still, Sphere(Vector3(0, 0, 0), 1), location, normal)));
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(
                  Vector3(0, 0, 5), still, Capsule(Vector3(0, 0, 0), Vector3(0, 0, 1), 1), location, normal),
              kInf);
    EXPECT_EQ(CollisionDetection::collisionTimeForMovingPointFixedBox(Vector3(0, 0, 5), still,
                                                                      Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)),
                                                                      location, normal),
              kInf);
    bool inside = false;
    // Negative zero components are zero too: no division, no hit.
    EXPECT_FALSE(CollisionDetection::collisionLocationForMovingPointFixedAABox(
        Vector3(0.5f, 5, 0.5f), Vector3(0, -0.0f, 0), AABox(Vector3(0, 0, 0), Vector3(1, 1, 1)), location, inside,
        normal));
    // A NaN velocity has to end in false here, because this query has no time through which NaN
    // could be passed on.
    EXPECT_FALSE(CollisionDetection::collisionLocationForMovingPointFixedAABox(
        Vector3(0.5f, 5, 0.5f), Vector3::nan(), AABox(Vector3(0, 0, 0), Vector3(1, 1, 1)), location, inside, normal));

    // A capsule whose ends coincide is a sphere.
    EXPECT_FLOAT_EQ(CollisionDetection::collisionTimeForMovingPointFixedCapsule(
                        Vector3(0, 0, 5), Vector3(0, 0, -1), Capsule(Vector3(0, 0, 0), Vector3(0, 0, 0), 1), location,
                        normal),
                    4.0f);
    EXPECT_TRUE(near(normal, Vector3(0, 0, 1), 1e-6f));

    // Collinear and coincident triangles are never touched.
    float b[3];
    // Neither triangle has an area, so there is no normal to approach against. The sphere would
    // pass through (0.5, 0, 0) on the first one and still must report a miss.
    for (const Triangle& flat : {Triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)),
                                 Triangle(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0))}) {
        EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedTriangle(Sphere(Vector3(0.5f, 0, 3), 1),
                                                                                Vector3(0, 0, -1), flat, location, b),
                  kInf);
        EXPECT_EQ(Ray::fromOriginAndDirection(Vector3(0.5f, 0, 3), Vector3(0, 0, -1)).intersectionTime(flat), kInf);
    }

    // NaN anywhere: a miss or NaN, never a finite time.
    const Vector3 nan = Vector3::nan();
    const Box box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    // The negated isfinite accepts NaN as well as infinity, so the cases here do not fix which of
    // the two comes back.
    EXPECT_FALSE(std::isfinite(
        CollisionDetection::collisionTimeForMovingSphereFixedBox(Sphere(nan, 1), Vector3(1, 0, 0), box, location, normal)));
    EXPECT_FALSE(std::isfinite(CollisionDetection::collisionTimeForMovingSphereFixedBox(
        Sphere(Vector3(5, 0, 0), 1), nan, box, location, normal)));
    EXPECT_FALSE(std::isfinite(CollisionDetection::collisionTimeForMovingPointFixedCapsule(
        Vector3(5, 0, 0), nan, Capsule(Vector3(0, 0, 0), Vector3(0, 0, 1), 1), location, normal)));
    EXPECT_FALSE(std::isfinite(CollisionDetection::collisionTimeForMovingSphereFixedPlane(
        Sphere(Vector3(0, 0, 5), std::numeric_limits<float>::quiet_NaN()), Vector3(0, 0, -1),
        Plane(Vector3(0, 0, 1), Vector3(0, 0, 0)), location, normal)));
}

// ---------------------------------------------------------------------------------------------
// Random configurations against the oracle.

// One random configuration of a table: the mover, the obstacle's signed clearance (negative
// inside; for the one-sided plane, negative behind it) and the query under test.
struct Trial {
    // Braced, so that the arguments draw from the generator in the order written.
    Trial(std::function<double(const D3&)> c, const Vector3& s, const Vector3& v = Vector3(), float r = 0)
        : clearance(std::move(c)), start(s), velocity(v), radius(r) {}
    // Signed on purpose: firstContact needs it to turn negative past the surface, otherwise a
    // point mover would be rejected as undecidable.
    std::function<double(const D3&)> clearance;
    Vector3 start, velocity;
    // Zero stands for a point mover; a sphere mover sets its radius here, and start is then its
    // centre.
    float radius = 0;
    // Calls the query under test and returns its time. The lambdas hold copies of what they use,
    // so a trial can be returned by value from the factory.
    std::function<float(Vector3& location, Vector3& normal)> run;
    // A sphere's contact normal points at its centre; a point's only against its velocity.
    bool normalFacesCentre = false;
};

// Runs kConfigurations trials against the oracle and checks that enough of them hit.
void checkTable(const char* what, unsigned seed, const std::function<Trial(Rng&)>& make) {
    // Each table has its own fixed seed, so changing the draws in one table leaves the
    // configurations of the others alone.
    Rng rng(seed);
    int hits = 0;
    for (int i = 0; i < kConfigurations; ++i) {
        const Trial trial = make(rng);
        // The oracle sees only the clearance, start, velocity and radius, not the query under
        // test, so the two results are independent.
        const Contact oracle = firstContact(trial.clearance, D3(trial.start), D3(trial.velocity), trial.radius, kHorizon);
        if (!oracle.decidable) {
            continue;
        }
        // Covers the checks made inside run as well, which execute before expectAgreement adds its
        // own trace.
        SCOPED_TRACE(testing::Message() << what << " configuration " << i);
        Vector3 location, normal;
        const float t = trial.run(location, normal);
        // Skips agreed misses too, since infinity is greater than the horizon. A finite time
        // within the horizon, or a NaN, falls through and fails in expectAgreement.
        if (std::isinf(oracle.time) && t > kHorizon) {
            continue;  // a hit beyond the sampled span
        }
        // The sign is dropped because the location may be off the surface to either side and is
        // compared with zero.
        const std::function<double(const D3&)> distance = [&](const D3& p) { return std::fabs(trial.clearance(p)); };
        expectAgreement({what, i, distance, D3(trial.start), D3(trial.velocity), trial.radius}, oracle, t, location,
                        &normal, trial.normalFacesCentre);
        hits += std::isfinite(oracle.time);
    }
    // Guards against an empty test: with 400 trials more than 40 have to be decidable hits,
    // otherwise the table has checked too little.
    EXPECT_GT(hits, kConfigurations / 10);
}

// Signed height over the plane, negative behind it. It is a true distance only if the normal has
// length 1. Values are captured by copy, so the function may outlive the plane.
std::function<double(const D3&)> planeClearance(const Plane& plane) {
    const D3 n(plane.normal);
    const double d = plane.distance;
    return [n, d](const D3& p) { return p.dot(n) - d; };
}

// Zero on the surface and negative inside, down to -r at the centre.
std::function<double(const D3&)> sphereClearance(const Sphere& sphere) {
    const D3 c(sphere.center);
    const double r = sphere.radius;
    return [c, r](const D3& p) { return (p - c).length() - r; };
}

// A capsule is the set of points within r of its axis segment, so the distance to the segment less
// r gives the signed clearance, caps included.
std::function<double(const D3&)> capsuleClearance(const Capsule& capsule) {
    const D3 a(capsule.point(0)), b(capsule.point(1));
    const double r = capsule.radius();
    return [a, b, r](const D3& p) { return segmentDistance(p, a, b) - r; };
}

// The shape is captured by value and carries the axes and half extents, so turned boxes need no
// special treatment.
std::function<double(const D3&)> boxClearance(const Box& box) {
    const BoxShape shape(box);
    return [shape](const D3& p) { return shape.signedDistance(p); };
}

// Every other box is turned by a random rotation, so that the face planes are not axis-aligned.
Box randomBox(Rng& rng) {
    const Vector3 lo = rng.point(2);
    // Each edge is at least 0.2 long. That keeps hi above lo and the box thick enough for a path
    // to go clearly inside.
    const Vector3 hi = lo + Vector3(rng.uniform(0.2f, 3), rng.uniform(0.2f, 3), rng.uniform(0.2f, 3));
    if (rng.uniform(0, 1) < 0.5f) {
        return Box(lo, hi);
    }
    // The frame also moves the box by up to 1 along each axis, so callers aim at box.center() and
    // not at the middle of lo and hi.
    const CVB::CoordinateFrame frame(CVB::Matrix3::fromAxisAngle(rng.unit(), rng.uniform(0, 3)), rng.point(1));
    return Box(lo, hi, frame);
}

TEST(CollisionTimesOracle, PointAgainstPlane) {
    checkTable("point/plane", 1, [](Rng& rng) {
        const Plane plane(rng.unit(), rng.point(2));
        // Starts behind the plane are drawn too. Their clearance is negative, so the oracle skips
        // them and the one-sided rule is left to the worked cases.
        Trial trial{planeClearance(plane), rng.point(5), rng.unit() * rng.uniform(0.5f, 2)};
        // The trial is copied into the lambda before run is assigned, so the copy holds no run of
        // its own. Start and velocity must have their final values by now; later changes would not
        // reach the query.
        trial.run = [plane, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingPointFixedPlane(trial.start, trial.velocity, plane,
                                                                             location, normal);
        };
        return trial;
    });
}

TEST(CollisionTimesOracle, PointAgainstSphere) {
    checkTable("point/sphere", 2, [](Rng& rng) {
        const Sphere sphere(rng.point(2), rng.uniform(0.3f, 2));
        Trial trial{sphereClearance(sphere), rng.point(6)};
        // Set after construction because it needs trial.start, and before the lambda below, which
        // copies the trial.
        trial.velocity = rng.velocityTowards(trial.start, sphere.center, 3);
        trial.run = [sphere, trial](Vector3& location, Vector3& normal) {
            // Asks for the hollow sphere. Starts inside are skipped by the oracle, so only
            // contacts from outside are compared.
            return CollisionDetection::collisionTimeForMovingPointFixedSphere(trial.start, trial.velocity, sphere,
                                                                              location, normal, false);
        };
        return trial;
    });
}

TEST(CollisionTimesOracle, PointAgainstBox) {
    checkTable("point/box", 3, [](Rng& rng) {
        const Box box = randomBox(rng);
        Trial trial{boxClearance(box), rng.point(6)};
        // The box reaches across less than the spread at times, so aiming within 2 of its centre
        // yields both hits and misses.
        trial.velocity = rng.velocityTowards(trial.start, box.center(), 2);
        trial.run = [box, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingPointFixedBox(trial.start, trial.velocity, box, location,
                                                                           normal);
        };
        return trial;
    });
}

// The time query measures distance travelled, so the directions are unit vectors; the ray forms
// must agree with it.
TEST(CollisionTimesOracle, PointAgainstAxisAlignedBox) {
    checkTable("point/aabox", 4, [](Rng& rng) {
        const Box turned = randomBox(rng);
        // The turned box may have its corners in any order along each axis. Taking the minimum and
        // maximum by component keeps low below high.
        const AABox box(turned.corner(0).min(turned.corner(7)), turned.corner(0).max(turned.corner(7)));
        Trial trial{boxClearance(Box(box.low(), box.high())), rng.point(6)};
        // Normalized because the query returns the distance travelled while the oracle returns a
        // time. The two are equal only at speed 1.
        trial.velocity = rng.velocityTowards(trial.start, box.center(), 2).direction();
        trial.run = [box, trial](Vector3& location, Vector3& normal) {
            bool inside = true;
            const float t = CollisionDetection::collisionTimeForMovingPointFixedAABox(trial.start, trial.velocity, box,
                                                                                      location, inside, normal);
            // Holds for the trials that get here: the oracle has already dropped starts that are
            // inside or closer than 0.02.
            EXPECT_FALSE(inside);
            const Ray ray = Ray::fromOriginAndDirection(trial.start, trial.velocity);
            // Exact equality: the ray's time and the moving point's time must be the same float,
            // infinity included.
            EXPECT_EQ(ray.intersectionTime(box), t);
            Vector3 rayLocation;
            const bool rayHit = CollisionDetection::rayAABox(ray, ray.invDirection(), box, box.center(),
                                                             (box.extent() * 0.5f).squaredLength(), rayLocation, inside);
            // The two forms differ only for starts inside, which do not occur here, so a ray hit
            // must go with a finite time.
            EXPECT_EQ(rayHit, std::isfinite(t));
            if (rayHit) {
                EXPECT_TRUE(near(rayLocation, location, 1e-4f));
            }
            return t;
        };
        return trial;
    });
}

TEST(CollisionTimesOracle, PointAgainstCapsule) {
    checkTable("point/capsule", 5, [](Rng& rng) {
        const Capsule capsule(rng.point(2), rng.point(2), rng.uniform(0.2f, 1.5f));
        Trial trial{capsuleClearance(capsule), rng.point(6)};
        // Aims near the middle of the axis. The spread of 2 sends paths to the caps and past the
        // capsule as well.
        trial.velocity = rng.velocityTowards(trial.start, capsule.center(), 2);
        trial.run = [capsule, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingPointFixedCapsule(trial.start, trial.velocity, capsule,
                                                                               location, normal);
        };
        return trial;
    });
}

// A random flat rectangle or triangle (corners in order) with its unit normal, and a start in front
// of it: a start drawn behind the plane is mirrored to the front.
struct Polygon {
    // Corners go to the query as floats, and exact holds the same points for the oracle. Both
    // lists share their order, so an index means the same corner in each.
    std::vector<Vector3> corners;
    std::vector<D3> exact;
    D3 normal;
    Vector3 aim;  // a point inside it

    Polygon(Rng& rng, int cornerCount) {
        const Vector3 origin = rng.point(2);
        const Vector3 u = rng.unit() * rng.uniform(0.5f, 3);
        // The cross product makes w perpendicular to u. Four corners therefore form a rectangle,
        // and three form a triangle with its right angle at origin.
        const Vector3 w = u.cross(rng.unit()).direction() * rng.uniform(0.5f, 3);
        corners = cornerCount == 3 ? std::vector<Vector3>{origin, origin + u, origin + w}
                                   : std::vector<Vector3>{origin, origin + u, origin + u + w, origin + w};
        for (const Vector3& c : corners) {
            exact.emplace_back(c);
        }
        // Points along u cross w for both shapes, because the third corner is origin + w or origin
        // + u + w and the part along u drops out.
        normal = (exact[1] - exact[0]).cross(exact[2] - exact[0]).unit();
        // Inside both shapes: the triangle needs the two factors to add up to less than 1, and 0.4
        // + 0.4 = 0.8.
        aim = origin + (u + w) * 0.4f;
    }
    double height(const Vector3& p) const { return (D3(p) - exact[0]).dot(normal); }
    Vector3 inFront(const Vector3& p) const {
        const double h = height(p);
        // Going back by twice the signed height mirrors the point. At height -1.5 it moves 3 along
        // the normal and ends at height 1.5.
        return h < 0 ? (D3(p) - normal * (2 * h)).f() : p;
    }
    double distance(const D3& p) const { return polygonDistance(p, exact); }
};

// A flat polygon (rectangle or triangle) hit by a point: the time the point crosses the plane
// from the front, when the crossing lies inside the polygon.
template <class Query>
void checkPointAgainstPolygon(unsigned seed, int cornerCount, const Query& query) {
    // No sampling is needed here: a point meets the plane at a time that follows directly from its
    // height and its speed along the normal.
    Rng rng(seed);
    int hits = 0;
    for (int i = 0; i < kConfigurations; ++i) {
        const Polygon polygon(rng, cornerCount);
        const Vector3 start = polygon.inFront(rng.point(6));
        const Vector3 velocity = rng.velocityTowards(start, polygon.aim, 1);
        const double h = polygon.height(start);
        const double vn = D3(velocity).dot(polygon.normal);
        // The bound on the normal speed also keeps the division below well away from zero.
        if (h < 0.05 || vn > -0.05) {
            continue;  // on or grazing the plane: not a configuration for the oracle
        }
        // A height of 2 and a normal speed of -0.5 give 4. The result is positive because h is
        // positive and vn negative.
        const double crossing = -h / vn;
        const D3 where = D3(start) + D3(velocity) * crossing;
        // Crossings near the border are too close to call.
        double border = std::numeric_limits<double>::infinity();
        for (int k = 0; k < cornerCount; ++k) {
            border = std::min(border, segmentDistance(where, polygon.exact[k], polygon.exact[(k + 1) % cornerCount]));
        }
        if (border < 0.01) {
            continue;
        }
        // The crossing lies in the plane, so its distance is just rounding if it is inside, and at
        // least 0.01 otherwise because of the border check. The limit 1e-9 separates the two.
        const bool inside = polygon.distance(where) < 1e-9;
        Contact oracle;
        oracle.time = inside ? crossing : std::numeric_limits<double>::infinity();
        Vector3 location, normal;
        const float t = query(start, velocity, polygon.corners, location, normal);
        const std::function<double(const D3&)> distance = [&](const D3& p) { return polygon.distance(p); };
        // The triangle query returns weights and no normal, so the normal is checked for
        // rectangles only.
        expectAgreement({"point/polygon", i, distance, D3(start), D3(velocity), 0}, oracle, t, location,
                        cornerCount == 4 ? &normal : nullptr, false);
        hits += inside;
    }
    EXPECT_GT(hits, kConfigurations / 10);
}

TEST(CollisionTimesOracle, PointAgainstRectangle) {
    checkPointAgainstPolygon(6, 4, [](const Vector3& s, const Vector3& v, const std::vector<Vector3>& c,
                                      Vector3& location, Vector3& normal) {
        // The corners are passed in the order in which Polygon lists them, which fixes the side
        // the rectangle faces.
        return CollisionDetection::collisionTimeForMovingPointFixedRectangle(s, v, c[0], c[1], c[2], c[3], location,
                                                                             normal);
    });
}

TEST(CollisionTimesOracle, RayAgainstTriangle) {
    checkPointAgainstPolygon(7, 3, [](const Vector3& s, const Vector3& v, const std::vector<Vector3>& c,
                                      Vector3& location, Vector3&) {
        // The ray's time is in units of its direction, which the ray keeps as given.
        const Ray ray = Ray::fromOriginAndDirection(s, v);
        const Triangle triangle(c[0], c[1], c[2]);
        float w0 = -1, w1 = -1, w2 = -1;
        const float t = ray.intersectionTime(triangle, w0, w1, w2);
        // The overload without weights must give exactly the same time.
        EXPECT_EQ(ray.intersectionTime(c[0], c[1], c[2]), t);
        if (std::isfinite(t)) {
            // The ray query returns a time and weights but no location, so the location is
            // computed here for expectAgreement.
            location = s + v * t;
            // The weights rebuild the hit point.
            EXPECT_TRUE(near(c[0] * w0 + c[1] * w1 + c[2] * w2, location, 1e-4f));
        } else {
            location = Vector3::inf();
        }
        return t;
    });
}

TEST(CollisionTimesOracle, SphereAgainstPlane) {
    checkTable("sphere/plane", 8, [](Rng& rng) {
        const Plane plane(rng.unit(), rng.point(2));
        const Sphere sphere(rng.point(5), rng.uniform(0.1f, 1.5f));
        Trial trial{planeClearance(plane), sphere.center, rng.unit() * rng.uniform(0.5f, 2), sphere.radius};
        // The plane is reached from its front, so the centre is on the side the normal points to.
        trial.normalFacesCentre = true;
        trial.run = [plane, sphere, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingSphereFixedPlane(sphere, trial.velocity, plane, location,
                                                                              normal);
        };
        return trial;
    });
}

TEST(CollisionTimesOracle, SphereAgainstSphere) {
    checkTable("sphere/sphere", 9, [](Rng& rng) {
        const Sphere fixed(rng.point(2), rng.uniform(0.2f, 2));
        const Sphere mover(rng.point(6), rng.uniform(0.1f, 1.5f));
        // The braces evaluate the arguments from left to right. The fixed sphere and the mover are
        // drawn before them, as the aim depends on both.
        Trial trial{sphereClearance(fixed), mover.center, rng.velocityTowards(mover.center, fixed.center, 3),
                    mover.radius};
        trial.normalFacesCentre = true;
        trial.run = [fixed, mover, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingSphereFixedSphere(mover, trial.velocity, fixed, location,
                                                                               normal);
        };
        return trial;
    });
}

TEST(CollisionTimesOracle, SphereAgainstBox) {
    checkTable("sphere/box", 10, [](Rng& rng) {
        const Box box = randomBox(rng);
        const Sphere mover(rng.point(6), rng.uniform(0.1f, 1.5f));
        // The clearance is that of the bare box. The mover's radius is passed separately and
        // subtracted in firstContact, which rounds the edges and corners as a sphere's contact
        // requires.
        Trial trial{boxClearance(box), mover.center, rng.velocityTowards(mover.center, box.center(), 3), mover.radius};
        trial.normalFacesCentre = true;
        trial.run = [box, mover, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingSphereFixedBox(mover, trial.velocity, box, location,
                                                                            normal);
        };
        return trial;
    });
}

// A sphere against a flat polygon, approached from the front of its plane.
template <class Query>
void checkSphereAgainstPolygon(unsigned seed, int cornerCount, const Query& query) {
    Rng rng(seed);
    int hits = 0;
    int edgeHits = 0;
    for (int i = 0; i < kConfigurations; ++i) {
        const Polygon polygon(rng, cornerCount);
        const Sphere mover(polygon.inFront(rng.point(6)), rng.uniform(0.1f, 1.5f));
        const Vector3 velocity = rng.velocityTowards(mover.center, polygon.aim, 3);
        // The margin exceeds the 0.02 that firstContact asks for, and it also drops spheres that
        // cross the plane's extension beside the polygon.
        if (polygon.height(mover.center) < mover.radius + 0.05) {
            continue;  // the polygons are one-sided: the oracle only covers approaches from the front
        }
        const std::function<double(const D3&)> distance = [&](const D3& p) { return polygon.distance(p); };
        // The polygon's distance is not signed, yet the oracle's dip test can pass: with a radius
        // of at least 0.1 the clearance falls to -0.1 or lower when the centre crosses the face.
        const Contact oracle = firstContact(distance, D3(mover.center), D3(velocity), mover.radius, kHorizon);
        if (!oracle.decidable) {
            continue;
        }
        Vector3 location, normal;
        const float t = query(mover, velocity, polygon.corners, location, normal);
        expectAgreement({"sphere/polygon", i, distance, D3(mover.center), D3(velocity), mover.radius}, oracle, t,
                        location, cornerCount == 4 ? &normal : nullptr, false);
        if (std::isfinite(oracle.time)) {
            ++hits;
            const D3 centre = D3(mover.center) + D3(velocity) * oracle.time;
            // In a face contact the centre is a full radius above the contact, measured along the
            // normal. On an edge or corner it is less: 0.4 against 0.5 * 0.99 = 0.495 in the
            // worked rectangle case.
            edgeHits += (centre - D3(location)).dot(polygon.normal) < mover.radius * 0.99;
        }
    }
    // Like checkTable, fails if too few configurations were decidable hits.
    EXPECT_GT(hits, kConfigurations / 10);
    EXPECT_GT(edgeHits, 5);  // the perimeter is exercised, not only the face
}

TEST(CollisionTimesOracle, SphereAgainstRectangle) {
    checkSphereAgainstPolygon(11, 4, [](const Sphere& s, const Vector3& v, const std::vector<Vector3>& c,
                                        Vector3& location, Vector3& normal) {
        return CollisionDetection::collisionTimeForMovingSphereFixedRectangle(s, v, c[0], c[1], c[2], c[3], location,
                                                                              normal);
    });
}

TEST(CollisionTimesOracle, SphereAgainstTriangle) {
    checkSphereAgainstPolygon(12, 3, [](const Sphere& s, const Vector3& v, const std::vector<Vector3>& c,
                                        Vector3& location, Vector3&) {
        float b[3] = {-1, -1, -1};
        // The time and location are judged by the caller; only the weights, which it does not see,
        // are checked here.
        const float t =
            CollisionDetection::collisionTimeForMovingSphereFixedTriangle(s, v, Triangle(c[0], c[1], c[2]), location, b);
        if (std::isfinite(t)) {
            // The barycentric coordinates rebuild the contact point.
            EXPECT_TRUE(near(c[0] * b[0] + c[1] * b[1] + c[2] * b[2], location, 1e-3f));
        }
        return t;
    });
}

TEST(CollisionTimesOracle, SphereAgainstCapsule) {
    checkTable("sphere/capsule", 13, [](Rng& rng) {
        const Capsule capsule(rng.point(2), rng.point(2), rng.uniform(0.2f, 1.5f));
        const Sphere mover(rng.point(6), rng.uniform(0.1f, 1.5f));
        Trial trial{capsuleClearance(capsule), mover.center, rng.velocityTowards(mover.center, capsule.center(), 3),
                    mover.radius};
        // The normal is radial at the contact, so it points from the capsule's axis towards the
        // mover's centre.
        trial.normalFacesCentre = true;
        trial.run = [capsule, mover, trial](Vector3& location, Vector3& normal) {
            return CollisionDetection::collisionTimeForMovingSphereFixedCapsule(mover, trial.velocity, capsule,
                                                                                location, normal);
        };
        return trial;
    });
}

// A sphere that already overlaps the capsule touches it now: time 0 at the capsule's surface point
// nearest the centre, whichever way it moves.
TEST(CollisionTimes, SphereStartingInsideCapsule) {
    const Capsule capsule(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    // The centre is outside the capsule but within 0.5 of its surface and moving away; inside the
    // capsule and moving across the axis; and within reach of the upper cap, moving in. The
    // velocity affects neither the location nor the normal.
    struct Case {
        Vector3 centre, velocity, location, normal;
    };
    for (const Case& c : {Case{Vector3(1.2f, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 0 + 1), Vector3(1, 0, 0)},
                          Case{Vector3(0, 0.5f, 1), Vector3(0, -1, 0), Vector3(0, 1, 1), Vector3(0, 1, 0)},
                          Case{Vector3(0, 0, 2.6f), Vector3(0, 0, -1), Vector3(0, 0, 3), Vector3(0, 0, 1)}}) {
        Vector3 location, normal;
        EXPECT_EQ(CollisionDetection::collisionTimeForMovingSphereFixedCapsule(Sphere(c.centre, 0.5f), c.velocity,
                                                                               capsule, location, normal),
                  0.0f)
            << c.centre.toString();
        EXPECT_TRUE(near(location, c.location, 1e-6f)) << c.centre.toString();
        EXPECT_TRUE(near(normal, c.normal, 1e-6f)) << c.centre.toString();
    }
}

// ---------------------------------------------------------------------------------------------
// Capsule pairs at rest.

// Distance between two segments: the distance from a point moving along the first segment to the
// second is convex in its parameter, so a ternary search finds the minimum.
double segmentSegmentDistance(const D3& a0, const D3& a1, const D3& b0, const D3& b1) {
    const auto g = [&](double s) { return segmentDistance(a0 + (a1 - a0) * s, b0, b1); };
    // The bounds are fractions of the first segment, 0 at a0 and 1 at a1.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        // Of the two inner points, the one with the larger distance becomes the new bound, since a
        // convex function has its minimum on the other side of it. A step keeps two thirds of the
        // range, and 200 steps reduce it to rounding.
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (g(m1) < g(m2) ? hi : lo) = (g(m1) < g(m2) ? m2 : m1);
    }
    return g(0.5 * (lo + hi));
}

TEST(CapsulePair, WorkedValues) {
    CVB::Array<Vector3> points, normals;
    // Crossing at right angles 1.5 apart with radii 1: overlap 0.5, contact midway.
    const Capsule a(Vector3(-2, 0, 0), Vector3(2, 0, 0), 1);
    const Capsule b(Vector3(0, -2, 1.5f), Vector3(0, 2, 1.5f), 1);
    // The depth is the sum of the radii less the distance of the axes: 2 - 1.5 = 0.5. The lower
    // capsule reaches up to z = 1 and the upper one down to 0.5, so the contact is midway at 0.75.
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(a, b, points, normals), 0.5f);
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_TRUE(near(points[0], Vector3(0, 0, 0.75f), 1e-6f));
    EXPECT_TRUE(near(normals[0], Vector3(0, 0, 1), 1e-6f));
    // Apart: minus the gap, and the arrays emptied.
    const Capsule far(Vector3(0, -2, 3.5f), Vector3(0, 2, 3.5f), 1);
    // The axes are 3.5 apart and the radii add up to 2, which leaves a gap of 1.5. The arrays
    // still hold the previous contact, so this also shows that they are cleared.
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(a, far, points, normals), -1.5f);
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(normals.size(), 0u);
    // Axes that cross: the normal is across both axes, never NaN.
    const Capsule through(Vector3(0, -2, 0), Vector3(0, 2, 0), 1);
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(a, through, points, normals), 2.0f);
    ASSERT_EQ(normals.size(), 1u);
    // With the axes along x and y the normal is along z. Either sign separates the two, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(normals[0].z), 1.0f, 1e-6f);
    // Identical point capsules (spheres at one place).
    const Capsule dot(Vector3(1, 1, 1), Vector3(1, 1, 1), 0.5f);
    // One capsule passed as both arguments: the distance is 0 and the depth 0.5 + 0.5 = 1. No
    // direction is better than another, so the normal only has to be finite.
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(dot, dot, points, normals), 1.0f);
    EXPECT_TRUE(normals[0].isFinite());
}

TEST(CapsulePair, AgreesWithOracle) {
    Rng rng(14);
    CVB::Array<Vector3> points, normals;
    int overlaps = 0;
    for (int i = 0; i < 1000; ++i) {
        const Capsule a(rng.point(3), rng.point(3), rng.uniform(0.1f, 1.5f));
        const Capsule b(rng.point(3), rng.point(3), rng.uniform(0.1f, 1.5f));
        const D3 a0(a.point(0)), a1(a.point(1)), b0(b.point(0)), b1(b.point(1));
        const double distance = segmentSegmentDistance(a0, a1, b0, b1);
        // Positive for an overlap, negative for a gap, the same convention as the returned depth.
        const double expected = a.radius() + b.radius() - distance;
        const float depth = CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(a, b, points, normals);
        SCOPED_TRACE(testing::Message() << "configuration " << i);
        EXPECT_NEAR(depth, expected, 1e-4 * (1 + std::fabs(expected)));
        if (expected <= 1e-4) {
            // A clear gap must leave the array empty. Within 1e-4 of touching, rounding decides
            // whether there is a contact, and comparing the size with itself accepts either
            // answer.
            EXPECT_EQ(points.size(), expected < -1e-4 ? 0u : points.size());
            continue;
        }
        ++overlaps;
        ASSERT_EQ(points.size(), 1u);
        ASSERT_EQ(normals.size(), 1u);
        const D3 n(normals[0]);
        EXPECT_NEAR(n.length(), 1.0, 1e-5);
        // The contact is the middle of the overlap along the normal: depth / 2 inside each surface.
        EXPECT_LE(segmentDistance(D3(points[0]), a0, a1), std::fabs(a.radius() - depth / 2) + 1e-4);
        // The absolute value covers a middle that lies past a thin capsule's axis. With radii 0.1
        // and 1.5 and axes 0.2 apart the depth is 1.4, and the contact is |0.1 - 0.7| = 0.6 from
        // the thin axis. An upper bound is used because another part of the axis may be nearer.
        EXPECT_LE(segmentDistance(D3(points[0]), b0, b1), std::fabs(b.radius() - depth / 2) + 1e-4);
        // Moving B by depth along the normal (from A towards B) leaves the two just touching.
        const D3 shift = n * depth;
        // Checks direction and depth together: a wrong sign or a skewed normal would leave a
        // different distance.
        EXPECT_NEAR(segmentSegmentDistance(a0, a1, b0 + shift, b1 + shift), a.radius() + b.radius(), 1e-5);
    }
    // Ensures that enough of the 1000 pairs overlapped, as only those have their contact and
    // normal checked.
    EXPECT_GT(overlaps, 100);
}

// The same where the closest points of the axes are as good as one point, so that the gap between
// them is only rounding and carries no direction: axes that cross, an axis that ends on the other,
// axes that meet end to end, and overlapping axes along one line (which need a normal across it).
TEST(CapsulePair, AxesThatMeetStillGiveASeparatingNormal) {
    struct Pair {
        Capsule a, b;
        const char* kind;
    };
    // Two fixed pairs come first. In the second the axes share the stretch from x = 1 to x = 4, so
    // their distance is 0 and the depth is the sum of the radii, 1.5.
    std::vector<Pair> pairs = {
        {Capsule(Vector3(-1.42203164f, 1.32802105f, -1.03441656f), Vector3(-1.37282932f, 0.168528318f, -1.97516251f),
                 0.8140167f),
         Capsule(Vector3(-1.09234989f, 0.866419077f, -2.30030346f), Vector3(-1.67837f, 0.0612286292f, -1.17084968f),
                 0.568241298f),
         "crossing, as reported"},
        {Capsule(Vector3(0, 0, 0), Vector3(4, 0, 0), 1), Capsule(Vector3(1, 0, 0), Vector3(6, 0, 0), 0.5f), "one line"},
    };
    Rng rng(16);
    for (int i = 0; i < 200; ++i) {
        const Vector3 meet = rng.point(3);
        const Vector3 u = rng.unit(), v = rng.unit();
        const float ra = rng.uniform(0.1f, 1.5f), rb = rng.uniform(0.1f, 1.5f);
        // Returns a point at a random signed distance along d; with negative bounds it lies on the
        // other side of the starting point.
        const auto along = [&](const Vector3& from, const Vector3& d, float lo, float hi) {
            return from + d * rng.uniform(lo, hi);
        };
        // Both axes extend at least 0.1 to each side of meet, so they cross away from their ends.
        pairs.push_back({Capsule(along(meet, u, -2, -0.1f), along(meet, u, 0.1f, 2), ra),
                         Capsule(along(meet, v, -2, -0.1f), along(meet, v, 0.1f, 2), rb), "crossing"});
        // The second axis starts at meet, which lies within the first.
        pairs.push_back({Capsule(along(meet, u, -2, -0.1f), along(meet, u, 0.1f, 2), ra),
                         Capsule(meet, along(meet, v, 0.1f, 2), rb), "ending on the other axis"});
        pairs.push_back({Capsule(along(meet, u, -2, -0.1f), meet, ra), Capsule(meet, along(meet, v, 0.1f, 2), rb),
                         "end to end"});
        // The first axis covers at least -1 to 0 along u, and the second starts between -0.9 and
        // -0.1. They therefore share at least 0.1 of the line whatever is drawn.
        pairs.push_back({Capsule(along(meet, u, -2, -1), along(meet, u, 0, 1), ra),
                         Capsule(along(meet, u, -0.9f, -0.1f), along(meet, u, 1, 2), rb), "overlapping along one line"});
    }
    CVB::Array<Vector3> points, normals;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.kind << ": " << p.a.point(0).toString() << " " << p.a.point(1).toString()
                                        << " " << p.b.point(0).toString() << " " << p.b.point(1).toString());
        const D3 a0(p.a.point(0)), a1(p.a.point(1)), b0(p.b.point(0)), b1(p.b.point(1));
        // The radii are added in double, so that rounding in the reference value does not use up
        // the 1e-5 tolerance.
        const double reach = double(p.a.radius()) + p.b.radius();
        const float depth = CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(p.a, p.b, points, normals);
        EXPECT_NEAR(depth, reach - segmentSegmentDistance(a0, a1, b0, b1), 1e-5);
        // The axes meet and the radii are positive, so each pair must produce a contact.
        ASSERT_EQ(normals.size(), 1u);
        const D3 n(normals[0]);
        EXPECT_NEAR(n.length(), 1.0, 1e-6);
        const D3 shift = n * depth;
        EXPECT_NEAR(segmentSegmentDistance(a0, a1, b0 + shift, b1 + shift), reach, 1e-5);
        const D3 axisA = a1 - a0, axisB = b1 - b0;
        // The length of the cross product is the product of the lengths times the sine of the
        // angle, so this selects axes parallel to within about 1e-4 radians. A normal along such
        // axes would slide one capsule along the other, so it has to be perpendicular.
        if (axisA.cross(axisB).length() < 1e-4 * axisA.length() * axisB.length()) {
            EXPECT_NEAR(n.dot(axisA.unit()), 0.0, 1e-5);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Ray intersection times.

TEST(RayIntersectionTime, Shapes) {
    const Ray down = Ray::fromOriginAndDirection(Vector3(0, 0, 5), Vector3(0, 0, -1));
    const Vector3 q0(0, 0, 0), q1(1, 0, 0), q2(0, 1, 0);
    // The ray goes exactly through the corner q0, so a hit on the border of the triangle counts.
    EXPECT_EQ(down.intersectionTime(q0, q1, q2), 5.0f);
    EXPECT_EQ(down.intersectionTime(Triangle(q0, q1, q2)), 5.0f);
    // Back-facing: the reversed winding is not hit.
    EXPECT_EQ(down.intersectionTime(q0, q2, q1), kInf);
    EXPECT_EQ(down.intersectionTime(Triangle(q0, q2, q1)), kInf);
    float w0 = -1, w1 = -1, w2 = -1;
    const Ray offCentre = Ray::fromOriginAndDirection(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1));
    EXPECT_EQ(offCentre.intersectionTime(Triangle(q0, q1, q2), w0, w1, w2), 1.0f);
    // The hit (0.25, 0.25, 0) has weight 0.25 on q1 and on q2, which leaves 0.5 for q0.
    EXPECT_FLOAT_EQ(w0, 0.5f);
    EXPECT_FLOAT_EQ(w1, 0.25f);
    EXPECT_FLOAT_EQ(w2, 0.25f);
    // A miss leaves the weights alone.
    w0 = w1 = w2 = -1;
    EXPECT_EQ(Ray::fromOriginAndDirection(Vector3(2, 2, 1), Vector3(0, 0, -1)).intersectionTime(q0, q1, q2, w0, w1, w2),
              kInf);
    // Lets callers keep the weights of an earlier, nearer hit while they test further triangles
    // with the same variables.
    EXPECT_EQ(w0, -1.0f);
    // Behind the origin.
    EXPECT_EQ(Ray::fromOriginAndDirection(Vector3(0.25f, 0.25f, -1), Vector3(0, 0, -1)).intersectionTime(q0, q1, q2),
              kInf);

    // The plane goes through z = 1, so the ray from z = 5 travels 4.
    EXPECT_EQ(down.intersectionTime(Plane(Vector3(0, 0, 1), Vector3(0, 0, 1))), 4.0f);
    // The sphere's top is at z = 1, again 4 away. The second argument selects a solid sphere, as
    // in the moving point query.
    EXPECT_FLOAT_EQ(down.intersectionTime(Sphere(Vector3(0, 0, 0), 1), true), 4.0f);
    const Ray fromCentre = Ray::fromOriginAndDirection(Vector3(0, 0, 0), Vector3(0, 0, -1));
    EXPECT_EQ(fromCentre.intersectionTime(Sphere(Vector3(0, 0, 0), 1), true), 0.0f);
    // From the centre of a hollow sphere the ray first meets the surface one radius away; the
    // solid sphere above gives 0.
    EXPECT_FLOAT_EQ(fromCentre.intersectionTime(Sphere(Vector3(0, 0, 0), 1), false), 1.0f);

    // Boxes: from inside the time is 0, from outside the distance to the surface.
    const Box box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    const AABox aabox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(down.intersectionTime(box), 4.0f);
    EXPECT_FLOAT_EQ(down.intersectionTime(aabox), 4.0f);
    EXPECT_EQ(fromCentre.intersectionTime(box), 0.0f);
    // Differs from collisionTimeForMovingPointFixedAABox, which answers infinity for a start
    // inside. The two cannot be exchanged where starts inside are possible.
    EXPECT_EQ(fromCentre.intersectionTime(aabox), 0.0f);
    // Runs along x = 3, beyond the face at x = 1, in the direction that hits when centred.
    const Ray beside = Ray::fromOriginAndDirection(Vector3(3, 0, 5), Vector3(0, 0, -1));
    EXPECT_EQ(beside.intersectionTime(box), kInf);
    EXPECT_EQ(beside.intersectionTime(aabox), kInf);
}

}  // namespace
