// The queries between shapes at rest: worked values, the box-pair machinery, degenerate input,
// and tables of random configurations checked against oracles written here in double
// precision (support functions minimised over sampled directions, clamping in each shape's own
// frame, constrained minimisation over a triangle).
#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/CollisionDetection.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Line.h"
#include "CVB/Matrix3.h"
#include "CVB/Plane.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "CVB/Vector3.h"
#include "TestSupport/DoubleVector.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using CVB::AABox;
using CVB::Array;
using CVB::Box;
using CVB::CollisionDetection;
using CVB::CoordinateFrame;
using CVB::Line;
using CVB::Matrix3;
using CVB::Plane;
using CVB::Sphere;
using CVB::Triangle;
using CVB::Vector3;
using mathtest::D3;
using mathtest::near;

namespace {

// A quiet NaN compares unequal to everything, itself included, so the tests that use it look for
// std::isnan, isNaN() or a false verdict instead of comparing values.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An oriented box as the oracle sees it (unit axes and half extents in double) and as the
// library builds it.
struct OBox {
    // The members down to half restate the rotation, centre and half extents in double without
    // reading anything back from box, so an error made while the library builds box shows up as a
    // disagreement. axis must stay orthonormal and in the order of the rotation's columns, because
    // the methods below invert the frame with dot products alone.
    D3 center;
    D3 axis[3];
    double half[3];
    Box box;

    // Largest projection of the box on u: its support function.
    double support(const D3& u) const {
        // u need not be of unit length; the result scales with it, which the edge axes of the
        // box-pair test rely on. The smallest projection is minus the support along -u: with
        // centre (2, 0, 0) and half extents of 1 along the coordinate axes, u = (1, 0, 0) gives 2
        // + 1 = 3, and -u gives -2 + 1 = -1, so the box spans 1 to 3.
        double s = center.dot(u);
        for (int k = 0; k < 3; ++k) {
            s += half[k] * std::fabs(axis[k].dot(u));
        }
        return s;
    }
    D3 local(const D3& p) const {
        const D3 d = p - center;
        return {d.dot(axis[0]), d.dot(axis[1]), d.dot(axis[2])};
    }
    D3 closest(const D3& p) const {
        // Clamping each local coordinate on its own gives the nearest point because the axes are
        // perpendicular. A point already inside comes back unchanged apart from rounding.
        const D3 l = local(p);
        D3 q = center;
        for (int k = 0; k < 3; ++k) {
            q = q + axis[k] * std::clamp(l[k], -half[k], half[k]);
        }
        return q;
    }
    // Distance from p to the solid box, negative inside (minus the distance to the nearest face).
    double signedDistance(const D3& p) const {
        const D3 l = local(p);
        double outside = 0, inside = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            // e is how far p lies beyond the pair of faces on axis k, negative between them.
            // Outside, the positive parts combine as a Euclidean length; inside, the face with the
            // smallest margin decides. With half extents of 1, the local point (2, 2, 0) gives
            // sqrt(1 + 1), and (0.5, 0, 0) gives margins 0.5, 1, 1 and so -0.5.
            const double e = std::fabs(l[k]) - half[k];
            outside += e > 0 ? e * e : 0;
            inside = std::min(inside, -e);
        }
        return outside > 0 ? std::sqrt(outside) : -inside;
    }
};

// Builds the library's box and the oracle's description from the same inputs, so the two can be
// compared. rotation has to be a pure rotation: its columns become the box axes, and a scale in
// them would be removed from axis but would still reach box.
OBox makeBox(const Matrix3& rotation, const Vector3& center, const Vector3& half) {
    OBox o;
    o.box = CoordinateFrame(rotation, center).toWorldSpace(Box(-half, half));
    o.center = D3(center);
    for (int k = 0; k < 3; ++k) {
        // Normalising again in double removes the float rounding left in the column's length.
        o.axis[k] = D3(rotation.column(k)).unit();
        o.half[k] = half[k];
    }
    return o;
}

// Source of the random configurations. Each test seeds its own, so no test depends on which others
// ran first. The engine's sequence is fixed by the C++ standard, but the distribution's algorithm
// and the order in which constructor arguments are evaluated are not, so another toolchain may see
// other configurations.
class Rng {
public:
    explicit Rng(unsigned seed) : engine(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    Vector3 point(float range) {
        return Vector3(uniform(-range, range), uniform(-range, range), uniform(-range, range));
    }
    Vector3 unit() {
        // Draws from the cube until a point falls inside the unit ball, which makes all directions
        // equally likely; normalising every cube point would favour the diagonals. Points within
        // 0.1 of the origin are refused too, so the normalisation never divides by a tiny length.
        for (;;) {
            const Vector3 v = point(1.0f);
            const float l = v.squaredLength();
            if (l > 0.01f && l <= 1.0f) {
                return v.direction();
            }
        }
    }
    Matrix3 rotation() { return Matrix3::fromUnitAxisAngle(unit(), uniform(-3.14159f, 3.14159f)); }
    OBox box(float range) {
        // Half extents stay at 0.1 or above, so random boxes always have a real thickness; flat
        // and point-like boxes have their own degenerate test.
        const Vector3 half(uniform(0.1f, 1.0f), uniform(0.1f, 1.0f), uniform(0.1f, 1.0f));
        return makeBox(rotation(), point(range), half);
    }

private:
    std::mt19937 engine;
};

// Minimum over unit directions u of (max of A along u) - (min of B along u): the overlap depth
// when positive, minus the distance between the boxes when negative. Dense sampling of the
// sphere, then a shrinking grid search around the best few samples; the result can only be
// above the true minimum.
double signedBoxBoxOverlap(const OBox& A, const OBox& B) {
    // The support along -u is minus the smallest projection of B, so the sum is A's maximum minus
    // B's minimum along u.
    const auto g = [&](const D3& u) { return A.support(u) + B.support(u * -1.0); };
    struct Sample {
        double value;
        D3 u;
    };
    std::vector<Sample> samples;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cut the sphere into bands of equal area, one sample in each. z runs
        // from 1 - 1/n to -1 + 1/n, so no sample sits on a pole and r stays above zero.
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = i * 2.399963229728653;
        const D3 u(r * std::cos(phi), r * std::sin(phi), z);
        samples.push_back({g(u), u});
    }
    // Only the four smallest values are put in order; the rest of the vector is left in no
    // particular order. Refining several starts guards against the lowest sample lying in a dip
    // that is not the deepest one.
    std::partial_sort(samples.begin(), samples.begin() + 4, samples.end(),
                      [](const Sample& a, const Sample& b) { return a.value < b.value; });
    Sample best = samples[0];
    for (int start = 0; start < 4; ++start) {
        Sample s = samples[start];
        double step = 0.05;
        for (int round = 0; round < 200 && step > 1e-7; ++round) {
            // t1 and t2 span the plane tangent to the sphere at s.u and are rebuilt every round
            // because s.u moves. The helper axis changes to y once u comes close to x, since the
            // cross product of nearly parallel vectors would be too short to normalise well.
            const D3 t1 = (std::fabs(s.u.x) < 0.9 ? D3(1, 0, 0) : D3(0, 1, 0)).cross(s.u).unit();
            const D3 t2 = s.u.cross(t1);
            Sample next = s;
            for (int i = -4; i <= 4; ++i) {
                for (int j = -4; j <= 4; ++j) {
                    const D3 u = (s.u + t1 * (i * step) + t2 * (j * step)).unit();
                    const double v = g(u);
                    if (v < next.value) {
                        next = {v, u};
                    }
                }
            }
            // The step is kept while the 9 by 9 grid still finds something lower and is halved
            // once it does not. From 0.05 it takes 19 halvings to fall below 1e-7, so the limit of
            // 200 rounds leaves plenty for moving across the sphere.
            if (next.value < s.value) {
                s = next;
            } else {
                step *= 0.5;
            }
        }
        if (s.value < best.value) {
            best = s;
        }
    }
    return best.value;
}

// Closest point of the triangle to p: the unconstrained minimum over the plane when it lies
// inside, otherwise the best of the three clamped edges.
D3 closestOnSegment(const D3& a, const D3& b, const D3& p) {
    const D3 e = b - a;
    const double ee = e.dot(e);
    // A segment of zero length would divide 0 by 0 below and return NaN; its one point is the
    // answer.
    if (ee == 0) {
        return a;
    }
    // The unclamped ratio is the position of p's projection along the segment, 0 at a and 1 at b.
    // For a = (0, 0, 0), b = (2, 0, 0) and p = (3, 1, 0) it is 6 / 4 = 1.5, clamped to 1, which
    // gives b.
    return a + e * std::clamp((p - a).dot(e) / ee, 0.0, 1.0);
}

// Solves the two normal equations for the weights s and t of the edges leaving a. For a = (0, 0,
// 0), b = (1, 0, 0), c = (0, 1, 0) and p = (0.25, 0.5, 7), det is 1, s = 0.25 and t = 0.5; their
// sum is at most 1, so (0.25, 0.5, 0) is returned. When the projection falls outside, the nearest
// point must be on an edge because the triangle is convex.
D3 closestOnTriangle(const D3& a, const D3& b, const D3& c, const D3& p) {
    const D3 e1 = b - a, e2 = c - a, d = p - a;
    const double m11 = e1.dot(e1), m12 = e1.dot(e2), m22 = e2.dot(e2);
    const double det = m11 * m22 - m12 * m12;
    // det divided by m11 * m22 is the squared sine of the angle between the two edges, so the
    // limit does not depend on the triangle's size. Needle-like triangles, and those with a zero
    // edge at a (0 > 0 is false), go straight to the edges.
    if (det > 1e-12 * m11 * m22) {
        const double r1 = d.dot(e1), r2 = d.dot(e2);
        const double s = (r1 * m22 - r2 * m12) / det;
        const double t = (r2 * m11 - r1 * m12) / det;
        if (s >= 0 && t >= 0 && s + t <= 1) {
            return a + e1 * s + e2 * t;
        }
    }
    const D3 candidates[3] = {closestOnSegment(a, b, p), closestOnSegment(b, c, p), closestOnSegment(c, a, p)};
    D3 best = candidates[0];
    for (const D3& q : candidates) {
        if ((q - p).length() < (best - p).length()) {
            best = q;
        }
    }
    return best;
}

// Distance between an axis-aligned box and a triangle by alternating projections, which
// converge to a closest pair of two convex sets.
double boxTriangleDistance(const D3& lo, const D3& hi, const D3& a, const D3& b, const D3& c) {
    D3 t = (a + b + c) * (1.0 / 3.0);
    D3 q;
    // q is computed from t and t then from q, so both points always lie in their own shape and the
    // result can overestimate the distance but not underestimate it, apart from rounding.
    // Convergence may be slow, so the caller must not take a small positive result as proof of a
    // gap.
    for (int i = 0; i < 4000; ++i) {
        q = D3(std::clamp(t.x, lo.x, hi.x), std::clamp(t.y, lo.y, hi.y), std::clamp(t.z, lo.z, hi.z));
        t = closestOnTriangle(a, b, c, q);
    }
    return (t - q).length();
}

double boxBoxDistance(const OBox& A, const OBox& B) {
    D3 b = B.center;
    D3 a;
    for (int i = 0; i < 2000; ++i) {
        a = A.closest(b);
        const D3 next = B.closest(a);
        // Once b has stopped moving, a and b are as close as the iteration will bring them.
        // Leaving before b is replaced changes the result by less than 1e-12. As a lies in A and b
        // in B throughout, a result near zero shows that the boxes meet or come that close.
        if ((next - b).length() < 1e-12) {
            break;
        }
        b = next;
    }
    return (a - b).length();
}

// The vertices scatter around a shared centre, each coordinate by at most size. Nothing stops them
// from being nearly collinear, so a test that needs a real area checks it itself.
Triangle randomTriangle(Rng& rng, float range, float size) {
    const Vector3 c = rng.point(range);
    return Triangle(c + rng.point(size), c + rng.point(size), c + rng.point(size));
}

// Output arrays for the contact queries. The tests reuse one instance over many calls and check
// its size after each, so a query has to empty the arrays before it adds anything, and has to
// leave them empty when it finds no contact.
struct Contacts {
    Array<Vector3> points;
    Array<Vector3> normals;
};

}  // namespace

// Worked values

TEST(CollisionWorkedValues, TwoUnitCubesAlongX) {
    // The case values follow from the intervals on x. A covers -0.5 to 0.5; at offset 0.5, B
    // covers 0 to 1 and the overlap is 0.5; at 1.0 they share a face, which still counts as
    // intersecting with one contact; at 1.5 the gap of 0.5 is reported as depth -0.5.
    struct Case {
        float offset;
        bool intersects;
        float depth;
        int contacts;
    };
    const Case cases[] = {
        {0.5f, true, 0.5f, 1},
        {1.0f, true, 0.0f, 1},  // touching
        {1.5f, false, -0.5f, 0},
    };
    const Box A(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    for (const Case& c : cases) {
        const Box B(Vector3(c.offset - 0.5f, -0.5f, -0.5f), Vector3(c.offset + 0.5f, 0.5f, 0.5f));
        EXPECT_EQ(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(A, B), c.intersects) << c.offset;
        Contacts out;
        EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedBoxFixedBox(A, B, out.points, out.normals),
                        c.depth)
            << c.offset;
        // ASSERT leaves the test here on a wrong count, so the indexing below never reads past the
        // end of an array.
        ASSERT_EQ(out.points.size(), std::uint64_t(c.contacts));
        ASSERT_EQ(out.normals.size(), std::uint64_t(c.contacts));
        if (c.contacts == 1) {
            // Face axis 0 of A wins the tie with axis 3; B's corner 0 is the first deepest.
            EXPECT_TRUE(near(out.normals[0], Vector3(1, 0, 0), 1e-6f));
            EXPECT_TRUE(near(out.points[0], Vector3(c.offset - 0.5f + 0.5f * c.depth, -0.5f, -0.5f), 1e-6f));
        }
    }
    // The first case again with literal corners: B's corner at x = 0 moves along the normal by
    // half the depth of 0.5, to 0.25.
    Contacts out;
    CollisionDetection::penetrationDepthForFixedBoxFixedBox(
        A, Box(Vector3(0, -0.5f, -0.5f), Vector3(1, 0.5f, 0.5f)), out.points, out.normals);
    EXPECT_TRUE(near(out.points[0], Vector3(0.25f, -0.5f, -0.5f), 1e-6f));
}

TEST(CollisionWorkedValues, SpheresPlanesAndBoxes) {
    Contacts out;
    const Sphere unit(Vector3(0, 0, 0), 1);
    const Sphere beside(Vector3(2, 0, 0), 1);
    // Centres 2 apart with radii adding up to 2 only touch. The yes/no query for spheres answers
    // no, while the depth query reports 0 together with a contact. For boxes, touching counts as
    // intersecting, so the two conventions must not be mixed up.
    EXPECT_FALSE(CollisionDetection::fixedSolidSphereIntersectsFixedSolidSphere(unit, beside));
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedSphere(unit, beside, out.points, out.normals), 0);
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0], Vector3(1, 0, 0));
    EXPECT_EQ(out.normals[0], Vector3(1, 0, 0));

    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 0));
    // Depth against a plane is the radius minus the height of the centre: 1 - 3 = -2 here, without
    // a contact, and 1 - 0.5 = 0.5 in the next call, where the contact is the centre dropped onto
    // the plane.
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedPlane(Sphere(Vector3(0, 0, 3), 1), ground,
                                                                          out.points, out.normals),
              -2);
    EXPECT_EQ(out.points.size(), 0u);
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedPlane(Sphere(Vector3(0, 0, 0.5f), 1), ground,
                                                                          out.points, out.normals),
              0.5f);
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0], Vector3(0, 0, 0));
    EXPECT_EQ(out.normals[0], Vector3(0, 0, 1));

    const Box cube(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    // Half of the cube is below the ground, and each of its four lower corners becomes a contact,
    // expected in corner order. The normals point against the plane's normal, the opposite sign to
    // the sphere's contact with the same plane.
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedBoxFixedPlane(cube, ground, out.points, out.normals), 0.5f);
    ASSERT_EQ(out.points.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.points[i], cube.corner(i));
        EXPECT_EQ(out.normals[i], Vector3(0, 0, -1));
    }

    // The sphere has radius 1 in every case and the box is centred on the origin. At (1.5, 0, 0)
    // the box surface is 0.5 away, so the depth is 1 - 0.5. At the centre of the box with half
    // extents 2, 3, 4 the nearest face is 2 away, so the depth is 1 + 2 = 3 and the contact is the
    // sphere's own centre. A miss gives a plain -1: at (2.5, 0, 0) the gap itself would be 0.5.
    struct SphereBoxCase {
        Vector3 center;
        Vector3 half;
        float depth;
        int contacts;
        Vector3 point;
        Vector3 normal;
    };
    // Centred inside, the depth is the whole way out: the radius plus the distance to the face.
    const SphereBoxCase cases[] = {
        {Vector3(1.5f, 0, 0), Vector3(1, 1, 1), 0.5f, 1, Vector3(1, 0, 0), Vector3(-1, 0, 0)},
        {Vector3(2.5f, 0, 0), Vector3(1, 1, 1), -1.0f, 0, Vector3(), Vector3()},
        {Vector3(0, 0, 0), Vector3(2, 3, 4), 3.0f, 1, Vector3(0, 0, 0), Vector3(1, 0, 0)},
        {Vector3(0, 0, 3.5f), Vector3(2, 3, 4), 1.5f, 1, Vector3(0, 0, 3.5f), Vector3(0, 0, -1)},
        {Vector3(1.5f, 1.5f, 0), Vector3(1, 1, 1), 1 - std::sqrt(0.5f), 1, Vector3(1, 1, 0),
         Vector3(-1, -1, 0).direction()},
        {Vector3(1.5f, 1.5f, 1.5f), Vector3(1, 1, 1), 1 - std::sqrt(0.75f), 1, Vector3(1, 1, 1),
         Vector3(-1, -1, -1).direction()},
    };
    for (const SphereBoxCase& c : cases) {
        const Box box(-c.half, c.half);
        EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedBox(Sphere(c.center, 1), box,
                                                                                   out.points, out.normals),
                        c.depth)
            << c.center.toString();
        ASSERT_EQ(out.points.size(), std::uint64_t(c.contacts));
        if (c.contacts == 1) {
            EXPECT_TRUE(near(out.points[0], c.point, 1e-6f)) << c.center.toString();
            EXPECT_TRUE(near(out.normals[0], c.normal, 1e-6f)) << c.center.toString();
        }
    }
}

TEST(CollisionWorkedValues, ClosestPointsAndTriangles) {
    const Vector3 v(1, 2, 3);
    EXPECT_EQ(CollisionDetection::closestPointOnLineSegment(v, v, Vector3(5, 5, 5)), v);

    // The -7 values are a marker that no barycentric weight would take, so a write to b can be
    // noticed.
    float b[3] = {-7, -7, -7};
    const Vector3 q0(0, 0, 0), q1(1, 1, 0), q2(2, 2, 0);
    // The three points lie on one line, so there is no area to be inside of. The expected answers
    // are yes at the first vertex and no at the second, even though that one is also on the line.
    EXPECT_TRUE(CollisionDetection::isPointInsideTriangle(q0, q1, q2, Vector3(0, 0, 1), q0, b));
    EXPECT_FALSE(CollisionDetection::isPointInsideTriangle(q0, q1, q2, Vector3(0, 0, 1), q1, b));
    EXPECT_EQ(b[0], -7);  // not written for a degenerate triangle

    EXPECT_TRUE(CollisionDetection::isPointInsideTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                                          Vector3(0, 0, 1), Vector3(0.25f, 0.5f, 0), b));
    // The weights come in vertex order. The point is 0.25 of the way to the second vertex and 0.5
    // of the way to the third, which leaves 1 - 0.25 - 0.5 = 0.25 for the first.
    EXPECT_FLOAT_EQ(b[0], 0.25f);
    EXPECT_FLOAT_EQ(b[1], 0.25f);
    EXPECT_FLOAT_EQ(b[2], 0.5f);

    // A triangle lying in the plane of a box face touches the box.
    const AABox box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(CollisionDetection::fixedSolidBoxIntersectsFixedTriangle(
        box, Triangle(Vector3(0.2f, 0.2f, 1), Vector3(3, 0.2f, 1), Vector3(0.2f, 3, 1))));
    // The same triangle lifted by 0.01 has to miss, so any tolerance in the touching case must be
    // finer than that.
    EXPECT_FALSE(CollisionDetection::fixedSolidBoxIntersectsFixedTriangle(
        box, Triangle(Vector3(0.2f, 0.2f, 1.01f), Vector3(3, 0.2f, 1.01f), Vector3(0.2f, 3, 1.01f))));

    // Ties between rectangle edges go to the later edge; the rectangle's centre is equally near
    // all four, so the last edge (q3 to q0) gives the answer.
    const Vector3 r0(0, 0, 0), r1(2, 0, 0), r2(2, 2, 0), r3(0, 2, 0);
    EXPECT_EQ(CollisionDetection::closestPointToRectanglePerimeter(r0, r1, r2, r3, Vector3(1, 1, 0)), Vector3(0, 1, 0));
    // The projection falls inside the rectangle, so the answer is that projection and not a
    // perimeter point as in the line above. In the next call it falls beyond x = 2, and the
    // nearest edge supplies the answer.
    EXPECT_EQ(CollisionDetection::closestPointToRectangle(r0, r1, r2, r3, Vector3(1, 1, 5)), Vector3(1, 1, 0));
    EXPECT_EQ(CollisionDetection::closestPointToRectangle(r0, r1, r2, r3, Vector3(3, 1, -5)), Vector3(2, 1, 0));
    EXPECT_EQ(CVB::abs(Vector3(-1, 2, -0.0f)), Vector3(1, 2, 0));
}

// The box-pair machinery

TEST(CollisionBoxPair, TableAxesAndDistancesMatchTheBoxes) {
    Rng rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        const OBox A = rng.box(1.5f), B = rng.box(1.5f);
        Vector3 a, b, D;
        // These are the tables shared by the pair functions: half extents a and b, centre offset
        // D, the axis dot products c with their absolute values ca, and D measured along the axes
        // of A (ad) and of B (bd). In c, rows belong to A and columns to B, so c[5] is A's axis 1
        // against B's axis 2.
        double c[9], ca[9], ad[3], bd[3];
        CollisionDetection::fillSolidBoxSolidBoxInfo(A.box, B.box, a, b, D, c, ca, ad, bd);
        EXPECT_TRUE(near(D, (B.center - A.center).f(), 1e-5f));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a[i], A.half[i], 1e-5);
            EXPECT_NEAR(b[i], B.half[i], 1e-5);
            EXPECT_NEAR(ad[i], A.axis[i].dot(B.center - A.center), 1e-5);
            EXPECT_NEAR(bd[i], B.axis[i].dot(B.center - A.center), 1e-5);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(c[3 * i + j], A.axis[i].dot(B.axis[j]), 1e-6);
                EXPECT_EQ(ca[3 * i + j], std::fabs(c[3 * i + j]));
            }
        }
        // Every axis: the gap is the distance between the projections, scaled by the axis length.
        for (int k = 0; k < 15; ++k) {
            const D3 L(CollisionDetection::separatingAxisForSolidBoxSolidBox(k, A.box, B.box));
            // Axes 0 to 2 are A's face normals, 3 to 5 are B's, and 6 to 14 are edge cross
            // products counted row by row. For k = 11, (11 - 6) / 3 = 1 and (11 - 6) % 3 = 2, so
            // it is A's axis 1 crossed with B's axis 2.
            const D3 expectedAxis = k < 3 ? A.axis[k]
                                          : (k < 6 ? B.axis[k - 3] : A.axis[(k - 6) / 3].cross(B.axis[(k - 6) % 3]));
            EXPECT_LT((L - expectedAxis).length(), 1e-5) << k;
            // Each sum is the overlap when the boxes are pushed apart one way along L; the smaller
            // one, negated, is positive for a gap. With A over -0.5 to 0.5 and B over 1 to 2 the
            // sums are -0.5 and 2.5, giving 0.5. L is not normalised, so for an edge axis the
            // value shrinks with the sine of the angle between the edges.
            const double expected = -std::min(A.support(L) + B.support(L * -1.0), B.support(L) + A.support(L * -1.0));
            EXPECT_NEAR(CollisionDetection::projectedDistanceForSolidBoxSolidBox(k, a, b, D, c, ca, ad, bd), expected,
                        1e-4)
                << k;
        }
        // An axis number outside 0 to 14 gives 0, which is not a positive gap and so cannot make a
        // pair look separated.
        EXPECT_EQ(CollisionDetection::projectedDistanceForSolidBoxSolidBox(15, a, b, D, c, ca, ad, bd), 0.0f);
        EXPECT_EQ(CollisionDetection::projectedDistanceForSolidBoxSolidBox(-1, a, b, D, c, ca, ad, bd), 0.0f);
        // The sum of the half diagonals, which are the radii of the spheres around the boxes. The
        // conservative test compares these spheres, so false proves the boxes apart while true
        // only means that they may meet. Pairs within rounding of the limit are left out below.
        const double radii = std::sqrt(A.half[0] * A.half[0] + A.half[1] * A.half[1] + A.half[2] * A.half[2]) +
                             std::sqrt(B.half[0] * B.half[0] + B.half[1] * B.half[1] + B.half[2] * B.half[2]);
        const double between = (B.center - A.center).length();
        if (std::fabs(radii - between) > 1e-4) {
            EXPECT_EQ(CollisionDetection::conservativeBoxBoxTest(a, b, D), radii > between);
        }
    }
}

TEST(CollisionBoxPair, ParallelAxisIsTheFirstNearlyParallelEdgePair) {
    // The entry at position 3 * i + j belongs to A's axis i and B's axis j. Entries 4 and 6 are
    // near 1, but neither comes within 0.00001 of it, so the first call fails and must leave both
    // outputs at -5. With 0.0001 both qualify, and entry 4 wins for being first although entry 6
    // is closer to 1.
    double ca[9] = {0.2, 0.3, 0.5, 0.1, 0.9999, 0.1, 0.99995, 0.0, 0.0};
    int axis1 = -5, axis2 = -5;
    EXPECT_FALSE(CollisionDetection::parallelAxisForSolidBoxSolidBox(ca, 0.00001, axis1, axis2));
    EXPECT_EQ(axis1, -5);
    EXPECT_EQ(axis2, -5);
    EXPECT_TRUE(CollisionDetection::parallelAxisForSolidBoxSolidBox(ca, 0.0001, axis1, axis2));
    EXPECT_EQ(axis1, 1);
    EXPECT_EQ(axis2, 1);
    // With entry 4 out of the way the search reaches entry 6, which is row 6 / 3 = 2 and column 6
    // % 3 = 0.
    ca[4] = 0.5;
    EXPECT_TRUE(CollisionDetection::parallelAxisForSolidBoxSolidBox(ca, 0.0001, axis1, axis2));
    EXPECT_EQ(axis1, 2);
    EXPECT_EQ(axis2, 0);
}

TEST(CollisionBoxPair, HintChangesNothingButTheOrder) {
    Rng rng(11);
    Contacts plain, hinted;
    for (int trial = 0; trial < 200; ++trial) {
        const OBox A = rng.box(1.5f), B = rng.box(1.5f);
        const bool overlap = CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(A.box, B.box);
        const float depth = CollisionDetection::penetrationDepthForFixedBoxFixedBox(A.box, B.box, plain.points,
                                                                                    plain.normals);
        // The range runs past both ends of the axis numbers 0 to 14, so a hint that names no axis
        // has to be harmless too.
        for (int hint = -2; hint <= 15; ++hint) {
            EXPECT_EQ(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(A.box, B.box, hint), overlap);
            const float hintedDepth = CollisionDetection::penetrationDepthForFixedBoxFixedBox(
                A.box, B.box, hinted.points, hinted.normals, hint);
            // Apart, the hint may report its own axis's gap; overlapping, the answer is the same.
            EXPECT_EQ(hintedDepth > 0, depth > 0);
            if (depth > 0) {
                // The comparison is exact, so a hint may change the order in which axes are tried
                // but not which axis wins, nor the arithmetic that gives its depth.
                EXPECT_EQ(hintedDepth, depth);
                EXPECT_EQ(hinted.points[0], plain.points[0]);
            }
        }
    }
}

// Random configurations against the oracles

TEST(CollisionOracle, BoxBox) {
    Rng rng(1);
    int overlapping = 0, apart = 0;
    Contacts out;
    for (int trial = 0; trial < 300; ++trial) {
        OBox A = rng.box(1.2f);
        OBox B = rng.box(1.2f);
        if (trial % 4 == 0) {
            // A pair with parallel edges: B turned about A's third axis.
            const Matrix3 R = Matrix3::fromColumns(A.axis[0].f(), A.axis[1].f(), A.axis[2].f());
            // R * turn applies the turn first, in the box's own frame, so its third column is
            // still A's third axis. The cross product of the two third axes (axis 14) then has
            // almost no length, and the library must not mistake it for a direction of least
            // overlap.
            const Matrix3 turn = Matrix3::fromUnitAxisAngle(Vector3(0, 0, 1), rng.uniform(-3.0f, 3.0f));
            B = makeBox(R * turn, B.center.f(), Vector3(float(B.half[0]), float(B.half[1]), float(B.half[2])));
        }
        // Two certificates: alternating projections reaching a common point prove an overlap, a
        // sampled direction with a gap proves separation; anything in between is skipped.
        const double distance = boxBoxDistance(A, B);
        // Sampling can only come out above the true minimum. A clearly negative value therefore
        // proves a gap, but a positive one does not prove an overlap, which is why overlap below
        // also asks that the projections meet. Shallow overlaps up to 2e-3 are skipped.
        const double sampledOverlap = signedBoxBoxOverlap(A, B);
        const bool overlap = distance < 1e-7 && sampledOverlap > 2e-3;
        const bool separated = sampledOverlap < -1e-3;
        if (!overlap && !separated) {
            continue;
        }
        EXPECT_EQ(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(A.box, B.box), overlap) << trial;
        const float depth = CollisionDetection::penetrationDepthForFixedBoxFixedBox(A.box, B.box, out.points,
                                                                                    out.normals);
        if (overlap) {
            ++overlapping;
            ASSERT_EQ(out.points.size(), 1u);
            ASSERT_EQ(out.normals.size(), 1u);
            const D3 n(out.normals[0]);
            EXPECT_NEAR(n.length(), 1.0, 1e-5);
            // From A towards B; pushing B along it by the depth just separates the boxes, and no
            // sampled direction needs less.
            EXPECT_GE(n.dot(B.center - A.center), 0.0) << trial;
            EXPECT_NEAR(A.support(n) + B.support(n * -1.0), depth, 1e-4) << trial;
            EXPECT_LE(depth, sampledOverlap + 1e-4) << trial;
            // The contact lies halfway through the overlap along the normal.
            const double middle = 0.5 * (A.support(n) - B.support(n * -1.0));
            // A's far end along n is A.support(n) and B's near end is -B.support(-n); middle is
            // their average. For cubes with these ends at 0.5 and 0 it is 0.25, as in the worked
            // values.
            EXPECT_NEAR(n.dot(D3(out.points[0])), middle, 1e-3) << trial;
        } else {
            ++apart;
            // Apart, the gap along the first separating axis found: positive, at most the distance.
            EXPECT_LT(depth, 0.0f) << trial;
            EXPECT_LE(-depth, distance + 1e-5) << trial;
            EXPECT_EQ(out.points.size(), 0u);
            EXPECT_EQ(out.normals.size(), 0u);
        }
    }
    // Skipped trials check nothing, so these counts make sure that both outcomes were really
    // exercised.
    EXPECT_GT(overlapping, 60);
    EXPECT_GT(apart, 60);
}

TEST(CollisionOracle, SphereBox) {
    Rng rng(2);
    Contacts out;
    int inside = 0, touching = 0, apart = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const OBox B = rng.box(0.5f);
        const Sphere s(rng.point(1.5f), rng.uniform(0.0f, 1.0f));
        const D3 c(s.center);
        const double d = B.signedDistance(c);
        // Two borders are left out. Near d = radius, rounding could decide the verdict; near d =
        // 0, the centre is almost on the surface, where the expected contact changes from the
        // closest surface point to the centre itself.
        if (std::fabs(d - s.radius) < 1e-4 || std::fabs(d) < 1e-4) {
            continue;
        }
        EXPECT_EQ(CollisionDetection::fixedSolidSphereIntersectsFixedSolidBox(s, B.box), d <= s.radius) << trial;
        const float depth = CollisionDetection::penetrationDepthForFixedSphereFixedBox(s, B.box, out.points,
                                                                                       out.normals);
        if (d > s.radius) {
            ++apart;
            // Separated from a box, a sphere gets exactly -1 whatever the gap is, unlike the
            // sphere, plane and box pairs, whose negative depth measures a gap. Callers cannot
            // read a distance from it.
            EXPECT_EQ(depth, -1.0f);
            EXPECT_EQ(out.points.size(), 0u);
            EXPECT_EQ(out.normals.size(), 0u);
            continue;
        }
        ++(d < 0 ? inside : touching);
        // d is negative for a centre inside, so the subtraction adds the way out: radius 1 with
        // the centre 0.5 below a face gives 1.5.
        EXPECT_NEAR(depth, s.radius - d, 1e-4) << trial;
        ASSERT_EQ(out.points.size(), 1u);
        const D3 n(out.normals[0]);
        EXPECT_NEAR(n.length(), 1.0, 1e-5);
        // Moving the sphere back along the normal by the depth leaves it just touching.
        EXPECT_NEAR(B.signedDistance(c - n * depth), s.radius, 1e-4) << trial;
        const D3 expectedContact = d < 0 ? c : B.closest(c);
        EXPECT_LT((D3(out.points[0]) - expectedContact).length(), 1e-4) << trial;
    }
    EXPECT_GT(inside, 15);
    EXPECT_GT(touching, 100);
    EXPECT_GT(apart, 100);
}

TEST(CollisionOracle, SphereSphereAndPlanes) {
    Rng rng(3);
    Contacts out;
    for (int trial = 0; trial < 500; ++trial) {
        const Sphere A(rng.point(1.0f), rng.uniform(0.0f, 1.0f));
        const Sphere B(rng.point(1.0f), rng.uniform(0.0f, 1.0f));
        const D3 between = D3(B.center) - D3(A.center);
        const double gap = between.length() - A.radius - B.radius;
        if (std::fabs(gap) < 1e-5) {
            continue;
        }
        EXPECT_EQ(CollisionDetection::fixedSolidSphereIntersectsFixedSolidSphere(A, B), gap < 0);
        const float depth =
            CollisionDetection::penetrationDepthForFixedSphereFixedSphere(A, B, out.points, out.normals);
        EXPECT_NEAR(depth, -gap, 1e-5);
        ASSERT_EQ(out.points.size(), gap <= 0 ? 1u : 0u);
        if (gap <= 0) {
            const D3 n(out.normals[0]);
            EXPECT_NEAR(n.dot(between.unit()), 1.0, 1e-5);
            // The middle of the overlap along the line of centres: equally deep in both spheres.
            const D3 contact(out.points[0]);
            // With both radii 1 and centres 1.5 apart, the depth is 0.5 and the contact lies 1 -
            // 0.25 = 0.75 from either centre.
            EXPECT_NEAR((contact - D3(A.center)).dot(n), A.radius - depth / 2, 1e-5);
            EXPECT_NEAR((D3(B.center) - contact).dot(n), B.radius - depth / 2, 1e-5);
            EXPECT_LT((contact - D3(A.center)).cross(n).length(), 1e-5);
        }

        const D3 normal(rng.unit());
        const Plane plane(normal.f(), rng.point(1.0f));
        Vector3 pn;
        float pe;
        // The heights use the equation as the library returns it, pn . x + pe = 0, instead of the
        // normal passed in, so they refer to exactly the plane the queries are given.
        plane.getEquation(pn, pe);
        const double height = D3(A.center).dot(D3(pn)) + pe;
        const float sphereDepth = CollisionDetection::penetrationDepthForFixedSphereFixedPlane(A, plane, out.points,
                                                                                               out.normals);
        // The plane bounds a half-space and is not a thin sheet: a centre 1 below it with radius
        // 0.5 has depth 1.5, not a miss.
        EXPECT_NEAR(sphereDepth, A.radius - height, 1e-5);
        // The expected count follows the returned depth and not the oracle's, so a depth that
        // rounds to either side of zero is still judged consistently.
        ASSERT_EQ(out.points.size(), sphereDepth >= 0 ? 1u : 0u);
        if (sphereDepth >= 0) {
            EXPECT_NEAR(D3(out.points[0]).dot(D3(pn)) + pe, 0.0, 1e-5);
            EXPECT_EQ(out.normals[0], pn);
        }

        const OBox box = rng.box(1.0f);
        // The lowest point of the box below the plane, from its support function.
        const double lowest = -box.support(D3(pn) * -1.0) + pe;
        const float boxDepth = CollisionDetection::penetrationDepthForFixedBoxFixedPlane(box.box, plane, out.points,
                                                                                         out.normals);
        EXPECT_NEAR(boxDepth, -lowest, 1e-5);
        for (std::uint64_t i = 0; i < out.points.size(); ++i) {
            EXPECT_LE(D3(out.points[i]).dot(D3(pn)) + pe, 1e-6);
            EXPECT_EQ(out.normals[i], -pn);
            EXPECT_LT(box.signedDistance(D3(out.points[i])), 1e-5);  // a corner of the box
        }
        // Contacts exist exactly when the box reaches the plane, touching included. Without this
        // check, the loop above would pass on an empty array.
        EXPECT_EQ(out.points.size() > 0, boxDepth >= 0);
    }
}

TEST(CollisionOracle, SphereAndBoxAgainstTriangles) {
    Rng rng(4);
    int sphereHits = 0, boxHits = 0, cases = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const Triangle t = randomTriangle(rng, 1.0f, 1.0f);
        const D3 a(t.vertex(0)), b(t.vertex(1)), c(t.vertex(2));
        const Sphere s(rng.point(1.5f), rng.uniform(0.0f, 1.0f));
        const double d = (closestOnTriangle(a, b, c, D3(s.center)) - D3(s.center)).length();
        // Within 1e-4 of touching, float rounding may settle the verdict, so such pairs are not
        // judged.
        if (std::fabs(d - s.radius) > 1e-4) {
            const bool hit = CollisionDetection::fixedSolidSphereIntersectsFixedTriangle(s, t);
            EXPECT_EQ(hit, d <= s.radius) << trial;
            sphereHits += hit;
        }

        const Vector3 lo = rng.point(1.0f);
        const AABox box(lo, lo + Vector3(rng.uniform(0.05f, 1.0f), rng.uniform(0.05f, 1.0f), rng.uniform(0.05f, 1.0f)));
        const double distance = boxTriangleDistance(D3(box.low()), D3(box.high()), a, b, c);
        // The projection oracle never underestimates the distance, so a value under 1e-6 stands
        // for contact. Between the two limits it may simply not have converged yet, and the trial
        // is skipped; the check on cases at the end limits how often that may happen.
        if (distance < 1e-6 || distance > 1e-3) {
            ++cases;
            const bool hit = CollisionDetection::fixedSolidBoxIntersectsFixedTriangle(box, t);
            EXPECT_EQ(hit, distance < 1e-6) << trial << " " << distance;
            boxHits += hit;
        }
    }
    EXPECT_GT(sphereHits, 30);
    EXPECT_GT(boxHits, 30);
    EXPECT_GT(cases, 450);
}

TEST(CollisionOracle, ClosestPointsOnSegmentsTrianglesAndRectangles) {
    Rng rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        const Vector3 p = rng.point(2.0f);
        const D3 P(p);
        const Vector3 v0 = rng.point(1.0f), v1 = rng.point(1.0f), v2 = rng.point(1.0f);

        const D3 onSegment = closestOnSegment(D3(v0), D3(v1), P);
        EXPECT_LT((D3(CollisionDetection::closestPointOnLineSegment(v0, v1, p)) - onSegment).length(), 1e-5);

        const double perimeter = std::min({(closestOnSegment(D3(v0), D3(v1), P) - P).length(),
                                           (closestOnSegment(D3(v1), D3(v2), P) - P).length(),
                                           (closestOnSegment(D3(v2), D3(v0), P) - P).length()});
        const Vector3 q = CollisionDetection::closestPointOnTrianglePerimeter(v0, v1, v2, p);
        // Distances are compared here and not points, because two edges can be almost equally near
        // while their closest points lie far apart.
        EXPECT_NEAR((D3(q) - P).length(), perimeter, 1e-5);
        const Triangle t(v0, v1, v2);
        // Starts outside the valid range so that a missing write to edge is caught. This overload
        // takes the triangle's stored edge directions and lengths and also names the edge it
        // chose; edge i runs from vertex i to vertex (i + 1) % 3, so edge 2 closes the triangle
        // back to vertex 0.
        int edge = -1;
        const Vector3 cached = CollisionDetection::closestPointOnTrianglePerimeter(t.vertices(), t.edgeDirections(),
                                                                                   t.edgeLengths(), p, edge);
        EXPECT_TRUE(near(cached, q, 1e-5f));
        ASSERT_GE(edge, 0);
        ASSERT_LE(edge, 2);
        const D3 e0(t.vertex(edge)), e1(t.vertex((edge + 1) % 3));
        EXPECT_LT((closestOnSegment(e0, e1, D3(cached)) - D3(cached)).length(), 1e-5);  // on the reported edge

        // A rectangle: a corner, two perpendicular sides, in order around it.
        const D3 side1 = D3(rng.unit()) * rng.uniform(0.1f, 2.0f);
        // The cross product makes the second side perpendicular to the first, whatever the random
        // direction is. Both the rectangle queries and the clamping below depend on that right
        // angle.
        const D3 side2 = side1.cross(D3(rng.unit())).unit() * rng.uniform(0.1f, 2.0f);
        const D3 r0(v0), r1 = r0 + side1, r2 = r1 + side2, r3 = r0 + side2;
        const D3 local = P - r0;
        // With perpendicular sides the two coordinates can be clamped separately, and the height
        // above the plane drops out. For sides of length 2 and 1, a point at (3, 0.4, 5) in this
        // frame ends at (2, 0.4).
        const double x = std::clamp(local.dot(side1.unit()), 0.0, side1.length());
        const double y = std::clamp(local.dot(side2.unit()), 0.0, side2.length());
        const D3 onRectangle = r0 + side1.unit() * x + side2.unit() * y;
        EXPECT_LT((D3(CollisionDetection::closestPointToRectangle(r0.f(), r1.f(), r2.f(), r3.f(), p)) - onRectangle)
                      .length(),
                  1e-4)
            << trial;
        const double rectanglePerimeter =
            std::min({(closestOnSegment(r0, r1, P) - P).length(), (closestOnSegment(r1, r2, P) - P).length(),
                      (closestOnSegment(r2, r3, P) - P).length(), (closestOnSegment(r3, r0, P) - P).length()});
        EXPECT_NEAR(
            (D3(CollisionDetection::closestPointToRectanglePerimeter(r0.f(), r1.f(), r2.f(), r3.f(), p)) - P).length(),
            rectanglePerimeter, 1e-4);

        // Points in the triangle's plane: inside exactly when the barycentric weights are in [0, 1].
        const double w1 = rng.uniform(-0.3f, 1.0f), w2 = rng.uniform(-0.3f, 1.0f);
        const D3 inPlane = D3(v0) + (D3(v1) - D3(v0)) * w1 + (D3(v2) - D3(v0)) * w2;
        const double w0 = 1 - w1 - w2;
        if (std::min({std::fabs(w0), std::fabs(w1), std::fabs(w2)}) > 1e-3 && t.area() > 0.01f) {
            float bary[3];
            const bool inside = CollisionDetection::isPointInsideTriangle(v0, v1, v2, t.normal(), inPlane.f(), bary);
            EXPECT_EQ(inside, w0 > 0 && w1 > 0 && w2 > 0) << trial;
            if (inside) {
                EXPECT_NEAR(bary[0], w0, 1e-3);
                EXPECT_NEAR(bary[1], w1, 1e-3);
                EXPECT_NEAR(bary[2], w2, 1e-3);
            }
            // The same weights now measure along the rectangle's sides, where each has to lie in
            // (0, 1) with no limit on the sum: 0.7 and 0.6 are inside the rectangle but outside
            // the triangle, whose remaining weight would be -0.3.
            const bool inRectangle = CollisionDetection::isPointInsideRectangle(
                r0.f(), r1.f(), r2.f(), r3.f(), side1.cross(side2).unit().f(), (r0 + side1 * w1 + side2 * w2).f());
            EXPECT_EQ(inRectangle, w1 > 0 && w1 < 1 && w2 > 0 && w2 < 1) << trial;
        }
    }
}

TEST(CollisionOracle, ClosestPointsOfTwoLines) {
    Rng rng(6);
    for (int trial = 0; trial < 300; ++trial) {
        const Line l1(rng.point(2.0f), rng.unit());
        // Every tenth pair is parallel with opposite directions, where the usual two-by-two system
        // for the closest points has no unique solution.
        const Line l2(rng.point(2.0f), trial % 10 == 0 ? -l1.direction() : rng.unit());
        Vector3 c1, c2;
        CollisionDetection::closestPointsBetweenLineAndLine(l1, l2, c1, c2);
        const D3 d1(l1.direction()), d2(l2.direction());
        // On their lines, and the connecting segment is perpendicular to both (for parallel lines
        // any perpendicular pair is closest).
        EXPECT_LT((D3(c1) - D3(l1.point())).cross(d1).length(), 1e-4);
        EXPECT_LT((D3(c2) - D3(l2.point())).cross(d2).length(), 1e-4);
        const D3 between = D3(c2) - D3(c1);
        EXPECT_NEAR(between.dot(d1), 0.0, 1e-4) << trial;
        EXPECT_NEAR(between.dot(d2), 0.0, 1e-4) << trial;
    }
}

// Degenerate input never turns into a confident wrong answer.

TEST(CollisionDegenerate, NaNAndZeroSizedShapes) {
    Contacts out;
    const Box unit(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    const Box nanBox = CoordinateFrame(Matrix3::identity(), Vector3(kNaN, 0, 0)).toWorldSpace(unit);
    // Every ordered comparison with NaN is false, so a search that merely looks for a gap would
    // find none and call the boxes overlapping. The queries must answer no, give a NaN depth and
    // leave no contact.
    EXPECT_FALSE(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(unit, nanBox));
    EXPECT_TRUE(std::isnan(CollisionDetection::penetrationDepthForFixedBoxFixedBox(unit, nanBox, out.points,
                                                                                   out.normals)));
    EXPECT_EQ(out.points.size(), 0u);

    // Zero radii: touching points are in contact, with a NaN normal only for coincident centres.
    const Sphere point(Vector3(0, 0, 0), 0);
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedSphere(point, Sphere(Vector3(1, 0, 0), 1),
                                                                            out.points, out.normals),
              0.0f);
    EXPECT_EQ(out.normals[0], Vector3(1, 0, 0));
    // Two points in the same place touch at depth 0, but no direction leads from one to the other,
    // so the normal is NaN and a caller has to check it before use.
    EXPECT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedSphere(point, point, out.points, out.normals),
              0.0f);
    EXPECT_TRUE(out.normals[0].isNaN());
    // The two yes/no queries differ at zero size: sphere against sphere needs a real overlap,
    // while sphere against box accepts a bare point inside the box.
    EXPECT_FALSE(CollisionDetection::fixedSolidSphereIntersectsFixedSolidSphere(point, point));
    EXPECT_TRUE(CollisionDetection::fixedSolidSphereIntersectsFixedSolidBox(point, unit));

    // A sphere centred exactly on a box edge or corner gets the region's unit normal.
    const Box two(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedBox(Sphere(Vector3(1, 1, 1), 0.5f), two,
                                                                               out.points, out.normals),
                    0.5f);
    EXPECT_TRUE(near(out.normals[0], Vector3(-1, -1, -1).direction(), 1e-6f));
    EXPECT_EQ(out.points[0], Vector3(1, 1, 1));

    // Boxes without thickness (or without any extent) still have three face axes.
    const Box flat(Vector3(-1, -1, 0), Vector3(1, 1, 0));
    // A box of a single point at height 0.2: inside the unit cube, which reaches 0.5, but above
    // the flat box, which lies at z = 0.
    const Box dot(Vector3(0.2f, 0.2f, 0.2f));
    EXPECT_TRUE(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(unit, flat));
    EXPECT_TRUE(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(unit, dot));
    EXPECT_FALSE(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(flat, dot));
    EXPECT_FALSE(CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(
        flat, Box(Vector3(-0.5f, -0.5f, 0.1f), Vector3(0.5f, 0.5f, 0.3f))));
    // The flat box lies across the middle of the cube, so the shortest way out is along z: 0.5 - 0
    // = 0.5, against 0.5 + 1 = 1.5 along x or y.
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedBoxFixedBox(unit, flat, out.points, out.normals), 0.5f);
    // The centre is 0.25 above the plate, so the depth is 0.5 - 0.25, with the contact straight
    // below the centre.
    EXPECT_FLOAT_EQ(CollisionDetection::penetrationDepthForFixedSphereFixedBox(Sphere(Vector3(0, 0, 0.25f), 0.5f), flat,
                                                                               out.points, out.normals),
                    0.25f);
    EXPECT_TRUE(near(out.normals[0], Vector3(0, 0, -1), 1e-6f));
    EXPECT_TRUE(near(out.points[0], Vector3(0, 0, 0), 1e-6f));

    // A triangle with a zero-length edge: the edge's closest point is its vertex, not NaN.
    const Vector3 a(0, 0, 0), b(1, 0, 0);
    EXPECT_EQ(CollisionDetection::closestPointOnTrianglePerimeter(a, a, b, Vector3(0.5f, 1, 0)), Vector3(0.5f, 0, 0));
    const Triangle sliver(a, a, b);
    // The triangle has collapsed to the segment from a to b, which is 0.5 from the sphere's
    // centre: radius 0.6 reaches it and radius 0.4 does not.
    EXPECT_TRUE(CollisionDetection::fixedSolidSphereIntersectsFixedTriangle(Sphere(Vector3(0.5f, 0.5f, 0), 0.6f),
                                                                            sliver));
    EXPECT_FALSE(CollisionDetection::fixedSolidSphereIntersectsFixedTriangle(Sphere(Vector3(0.5f, 0.5f, 0), 0.4f),
                                                                             sliver));

    // A rectangle without area (two corners coincide) is its perimeter.
    EXPECT_EQ(CollisionDetection::closestPointToRectangle(a, a, b, b, Vector3(0.5f, 2, 0)), Vector3(0.5f, 0, 0));

    // An axis value outside 0..2 is derived from the normal rather than used as an index.
    float w[3];
    EXPECT_TRUE(CollisionDetection::isPointInsideTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                                          Vector3(0, 0, 1), Vector3(0.2f, 0.2f, 0), w,
                                                          static_cast<Vector3::Axis>(-7)));
    // A NaN coordinate must end in a refusal, so the inside test cannot be written as a search for
    // a reason to reject.
    EXPECT_FALSE(CollisionDetection::isPointInsideTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
                                                           Vector3(0, 0, 1), Vector3(kNaN, 0.2f, 0), w));
}

// The sentinels: one set per thread, usable wherever an output goes.

TEST(CollisionSentinels, ConcurrentCallersEachWriteTheirOwn) {
    // The threads count failures here instead of using EXPECT, and the total is checked once they
    // are joined. Each thread writes its own element of slots, so the vector, whose size is fixed
    // beforehand, needs no lock.
    std::atomic<int> failures{0};
    std::vector<const void*> slots(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. failures and
        // slots are captured by reference and stay alive until the joins below.
        threads.emplace_back([t, &failures, &slots] {
            slots[t] = &CollisionDetection::ignoreArray;
            const float offset = 0.1f * float(t + 1);
            const Box A(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
            // Each thread has its own overlap, so a contact written by another thread would show.
            // B's near face is at 0.5 - offset and the contact half the overlap further, at 0.5 -
            // 0.5 * offset: 0.45 for thread 0 and 0.3 for thread 3.
            const Box B(Vector3(0.5f - offset, -0.5f, -0.5f), Vector3(1.5f - offset, 0.5f, 0.5f));
            for (int i = 0; i < 2000; ++i) {
                // Passing one array for both outputs still has to leave exactly two entries, so
                // the query must empty both outputs before adding to either; clearing the second
                // one later would erase the contact.
                CollisionDetection::penetrationDepthForFixedBoxFixedBox(A, B, CollisionDetection::ignoreArray,
                                                                        CollisionDetection::ignoreArray);
                // Both outputs went to this thread's one array: the contact, then the normal.
                if (CollisionDetection::ignoreArray.size() != 2 ||
                    !(std::fabs(CollisionDetection::ignoreArray[0].x - (0.5f - 0.5f * offset)) < 1e-5f)) {
                    // The negated comparison above also leads here when the coordinate is NaN.
                    ++failures;
                }
                // The first line runs along y at x = t and the second along x at height 1, so
                // their closest points are (t, 0, 0) and (t, 0, 1). Both go to the same variable,
                // and the value expected below is the second, which must therefore be written
                // last.
                CollisionDetection::closestPointsBetweenLineAndLine(Line(Vector3(float(t), 0, 0), Vector3(0, 1, 0)),
                                                                    Line(Vector3(0, 0, 1), Vector3(1, 0, 0)),
                                                                    CollisionDetection::ignore,
                                                                    CollisionDetection::ignore);
                if (!(CollisionDetection::ignore == Vector3(float(t), 0, 1))) {
                    ++failures;
                }
                CollisionDetection::ignoreBool = (t % 2) == 0;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // By now the threads have ended and so has the life of their arrays, so the stored addresses
    // are compared but never followed. The first check sets them against this thread's own array.
    for (int t = 0; t < 4; ++t) {
        EXPECT_NE(slots[t], &CollisionDetection::ignoreArray);
        for (int u = t + 1; u < 4; ++u) {
            EXPECT_NE(slots[t], slots[u]);
        }
    }
}
