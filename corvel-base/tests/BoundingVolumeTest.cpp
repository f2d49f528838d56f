/*
 * Tests the library's planes, axis-aligned boxes, oriented boxes and spheres: construction,
 * measures, containment, merging, culling against plane lists, random points, and the text and
 * binary forms. Worked cases pin exact numbers. The randomized culling and containment tests draw
 * shapes from a generator with a fixed seed and compare each answer with an oracle computed in
 * double precision from the definition. For culling, sideOf classifies a shape's corners against
 * one plane and expectedCull folds those sides into the verdict, plane index and child mask that
 * culledBy has to return. Cases too close to a boundary are skipped, and counters check that
 * enough cases remain.
 */
#include "CVB/AABox.h"
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Box.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix3.h"
#include "CVB/ParseError.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Vector4.h"
#include "TestSupport/DoubleVector.h"
#include "TestSupport/MathTestSupport.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using CVB::AABox;
using CVB::Any;
using CVB::Array;
using CVB::Box;
using CVB::CoordinateFrame;
using CVB::Matrix3;
using CVB::ParseError;
using CVB::Plane;
using CVB::Ray;
using CVB::Sphere;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::D3;
using mathtest::bytesOf;
using mathtest::throughAnyText;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Appends the planes in the order given, so a plane's position in the braces is both its bit in
// the masks and the index that culledBy reports.
Array<Plane> planeList(std::initializer_list<Plane> planes) {
    Array<Plane> out;
    for (const Plane& p : planes) {
        out.append(p);
    }
    return out;
}

// The plane x >= d.
Plane xAtLeast(float d) {
    // The normal is already of unit length and the point lies d along it, so distance comes out as
    // d. A shape is behind the plane when its largest x is below d.
    return Plane(Vector3(1, 0, 0), Vector3(d, 0, 0));
}

// Behind culls the shape, Straddles sets the plane's bit in the child mask, and InFront
// contributes nothing. TooClose means the oracle gives no answer at all.
enum class Side { Behind, Straddles, InFront, TooClose };

// Where a set of points lies relative to a plane; TooClose when one of them is within the
// margin of it, where float and double may honestly disagree.
Side sideOf(const Plane& plane, const std::vector<D3>& points, double margin) {
    // The points are classified by their signed distance, normal . p - distance, computed in
    // double from the plane's float values. That way the oracle and the library judge exactly the
    // same plane.
    const D3 n(plane.normal);
    int in = 0;
    for (const D3& p : points) {
        const double s = n.dot(p) - plane.distance;
        // A NaN distance fails this comparison and also s > 0 below, so a point with a NaN
        // coordinate counts as not in front. UntidyBoxesMatchTheCornerOracle relies on that.
        if (std::fabs(s) <= margin) {
            return Side::TooClose;
        }
        in += s > 0 ? 1 : 0;
    }
    // The order of these two returns matters for an empty list: in is then 0 and equals the size
    // as well, and the answer is Behind.
    if (in == 0) {
        return Side::Behind;
    }
    return in == static_cast<int>(points.size()) ? Side::InFront : Side::Straddles;
}

// The defaults are the answer for a shape in front of every tested plane: not culled, index -1 and
// no bits for its children. The other fields mean something only while decidable is true.
struct CullExpectation {
    bool culled = false;
    int index = -1;
    std::uint32_t childMask = 0;
    bool decidable = true;
};

// What culling with a mask must answer, from the side of each tested plane.
CullExpectation expectedCull(const Array<Plane>& planes, std::uint32_t testMask,
                             const std::function<Side(const Plane&)>& side) {
    // Planes are visited in index order and the first one with the shape behind it decides, so
    // when several planes would cull, the lowest tested index is the expected one.
    CullExpectation e;
    for (int p = 0; p < static_cast<int>(planes.size()); ++p) {
        // Bit p of the mask belongs to plane p whether or not earlier planes are tested. The shift
        // needs p below 32, which the six planes of a frustum satisfy.
        if (((testMask >> p) & 1u) == 0) {
            continue;
        }
        const Side s = side(planes[p]);
        if (s == Side::TooClose) {
            // One close call leaves the whole answer open, since verdict, index and mask all
            // depend on it. A close call on a plane after the culling one does no harm, because
            // the loop has returned by then.
            e.decidable = false;
            return e;
        }
        if (s == Side::Behind) {
            e.culled = true;
            e.index = p;
            // This assigns instead of adding, so bits collected from earlier straddled planes are
            // dropped. With plane 0 straddled and plane 1 culling, the mask is 2, not 3.
            e.childMask = 1u << p;
            return e;
        }
        if (s == Side::Straddles) {
            e.childMask |= 1u << p;
        }
    }
    return e;
}

// A view frustum with inward planes (near, far, left, right, bottom, top) of a camera at a
// random place looking a random way, built in double precision.
Array<Plane> randomFrustum(std::mt19937& rng) {
    // The calls of u(rng) inside one argument list may run in an order the compiler chooses, and
    // the distributions are up to the library, so one seed can give different shapes on another
    // platform. Don't write tests that depend on particular drawn values.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.2f, 1.2f);
    const Matrix3 R = Matrix3::fromAxisAngle(Vector3(u(rng), u(rng), u(rng) + 0.01f), 3.0f * u(rng));
    const Vector3 eye(5 * u(rng), 5 * u(rng), 5 * u(rng));
    const float nearZ = 0.1f + std::fabs(u(rng));
    const float farZ = nearZ + 2.0f + 10.0f * std::fabs(u(rng));
    const float a = angle(rng);
    const float b = angle(rng);
    // In camera space the view runs along -z. The near plane demands -z >= nearZ and the far plane
    // z >= -farZ, which is why its distance is negative. The four side planes pass through the
    // eye, so their distance is 0. At depth 1 the left plane keeps x >= -tan(a), which makes a and
    // b half angles of the view.
    const Vector3 cameraNormals[6] = {Vector3(0, 0, -1),
                                      Vector3(0, 0, 1),
                                      Vector3(std::cos(a), 0, -std::sin(a)),
                                      Vector3(-std::cos(a), 0, -std::sin(a)),
                                      Vector3(0, std::cos(b), -std::sin(b)),
                                      Vector3(0, -std::cos(b), -std::sin(b))};
    const float cameraDistances[6] = {nearZ, -farZ, 0, 0, 0, 0};
    Array<Plane> planes;
    for (int i = 0; i < 6; ++i) {
        Plane p;
        p.normal = (R * cameraNormals[i]).direction();
        // Moving a plane n . x >= d by the eye position adds n . eye to d. The product uses the
        // normal after rotation and rounding, so the distance fits the stored normal. It also
        // means the fields have to be set in this order.
        p.distance = static_cast<float>(cameraDistances[i] + D3(p.normal).dot(D3(eye)));
        planes.append(p);
    }
    return planes;
}

// The sizes are at least 0.01, so lo stays strictly below hi on each axis. The untidy-box test
// starts from that and swaps components on purpose.
AABox randomBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-8.0f, 8.0f);
    std::uniform_real_distribution<float> size(0.01f, 4.0f);
    const Vector3 lo(u(rng), u(rng), u(rng));
    return AABox(lo, lo + Vector3(size(rng), size(rng), size(rng)));
}

// The box is first moved so that its center is the local origin. The frame then turns it about its
// own center, and the translation becomes the center in world space.
Box randomOrientedBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const AABox b = randomBox(rng);
    const CoordinateFrame frame(Matrix3::fromAxisAngle(Vector3(u(rng), u(rng), u(rng) + 0.01f), 3.0f * u(rng)),
                                Vector3(4 * u(rng), 4 * u(rng), 4 * u(rng)));
    return Box(b.lo - b.center(), b.hi - b.center(), frame);
}

// Bits 0, 1 and 2 of i choose hi over lo for x, y and z, so i = 5 gives (hi.x, lo.y, hi.z). This
// is not the numbering of AABox::corner, which does not matter because sideOf only looks at the
// set. The fields are read as they are, so swapped or NaN components come through unchanged.
std::vector<D3> cornersOf(const AABox& b) {
    std::vector<D3> out;
    for (int i = 0; i < 8; ++i) {
        out.emplace_back((i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 4) ? b.hi.z : b.lo.z);
    }
    return out;
}

// This takes its corners from Box::corner, so the culling oracle for oriented boxes is only as
// good as that method. The Box tests further down check it separately.
std::vector<D3> cornersOf(const Box& b) {
    std::vector<D3> out;
    for (int i = 0; i < 8; ++i) {
        out.emplace_back(b.corner(i));
    }
    return out;
}

}  // namespace

TEST(Plane, ConstructionAndEquationForms) {
    // The normal is scaled from (0, 2, 0) to unit length before the distance is taken, so the
    // distance is 1 * 5 = 5 and not 10. The x and z of the point play no part.
    const Plane fromNormal(Vector3(0, 2, 0), Vector3(7, 5, -3));
    EXPECT_EQ(fromNormal.normal, Vector3(0, 1, 0));
    EXPECT_EQ(fromNormal.distance, 5.0f);

    // Counter-clockwise seen from +z.
    const Plane fromPoints(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2));
    EXPECT_EQ(fromPoints.normal, Vector3(0, 0, 1));
    EXPECT_EQ(fromPoints.distance, 2.0f);
    EXPECT_TRUE(fromPoints.halfSpaceContains(Vector3(0, 0, 2)));
    EXPECT_FALSE(fromPoints.halfSpaceContains(Vector3(0, 0, 1.9f)));

    // The equation -2z + 6 = 0 is divided by the normal's length 2, giving normal (0, 0, -1) and
    // constant 3. The stored distance is the negated constant, -3, because the plane keeps points
    // with n . p >= distance, here z <= 3.
    const Plane eq = Plane::fromEquation(0, 0, -2, 6);
    EXPECT_EQ(eq.normal, Vector3(0, 0, -1));
    EXPECT_EQ(eq.distance, -3.0f);
    Vector3 n;
    float d = 0;
    double dd = 0;
    // getEquation hands back the constant of the equation form, so its sign is opposite to the
    // distance field: 3 here against -3 above. The overloads for float and double have to agree on
    // this.
    eq.getEquation(n, d);
    EXPECT_EQ(n, Vector3(0, 0, -1));
    EXPECT_EQ(d, 3.0f);
    eq.getEquation(n, dd);
    EXPECT_EQ(dd, 3.0);
    double a, b, c, e;
    eq.getEquation(a, b, c, e);
    EXPECT_EQ((std::array<double, 4>{a, b, c, e}), (std::array<double, 4>{0, 0, -1, 3}));
    float fa, fb, fc, fe;
    eq.getEquation(fa, fb, fc, fe);
    EXPECT_EQ((std::array<float, 4>{fa, fb, fc, fe}), (std::array<float, 4>{0, 0, -1, 3}));

    // Flipping negates normal and distance together. The surface z = 3 stays where it is and only
    // the side that counts as inside changes.
    Plane flipped = eq;
    flipped.flip();
    EXPECT_EQ(flipped.normal, Vector3(0, 0, 1));
    EXPECT_EQ(flipped.distance, 3.0f);
    EXPECT_EQ(Plane(Vector3(0, 1, 0), Vector3(0, 2.5f, 0)).toString(), "(0, 1, 0, 2.5)");

    // Collinear points are not reported: the normal is NaN.
    EXPECT_TRUE(std::isnan(Plane(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)).normal.x));
}

TEST(Plane, FromHomogeneousPoints) {
    struct Case {
        Vector4 a, b, c;
        Vector3 normal;
        float distance;
    };
    // The plane z = 1 (normal +z) reached with zero, one and two points at infinity, in every
    // rotation of the arguments.
    const Vector4 p0(0, 0, 1, 1), p1(1, 0, 1, 1), p2(0, 1, 1, 1);
    // With w = 0 these are directions, not positions. The plane through p0 and both of them is
    // spanned by x and y, and x cross y gives the normal +z.
    const Vector4 dx(1, 0, 0, 0), dy(0, 1, 0, 0);
    // Each row is a rotation of its three points, which keeps the winding. Swapping two of them
    // instead would turn the normal to -z, so keep the cyclic order when adding rows.
    const Case cases[] = {
        {p0, p1, p2, Vector3(0, 0, 1), 1},  {p1, p2, p0, Vector3(0, 0, 1), 1},
        {p0, dx, dy, Vector3(0, 0, 1), 1},  {dx, dy, p0, Vector3(0, 0, 1), 1},
        {dy, p0, dx, Vector3(0, 0, 1), 1},  {p0, p1, dy, Vector3(0, 0, 1), 1},
        {dy, p0, p1, Vector3(0, 0, 1), 1},  {p1, dy, p0, Vector3(0, 0, 1), 1},
    };
    for (const Case& c : cases) {
        const Plane p(c.a, c.b, c.c);
        EXPECT_TRUE(near(p.normal, c.normal, 1e-6f)) << c.a.toString() << c.b.toString() << c.c.toString();
        EXPECT_NEAR(p.distance, c.distance, 1e-6f);
    }
    // Three directions have no plane; the constructor returns instead of turning for ever.
    const Plane none(dx, dy, Vector4(0, 0, 1, 0));
    EXPECT_TRUE(std::isnan(none.normal.x));
}

TEST(AABox, EmptyBoxAndMeasures) {
    // A default-constructed box is the empty one. It contains nothing, yet it counts as finite and
    // measures zero.
    const AABox empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isFinite());
    EXPECT_EQ(empty.volume(), 0.0f);
    EXPECT_EQ(empty.area(), 0.0f);
    EXPECT_EQ(empty.extent(), Vector3::zero());
    // Comparison has to treat two empty boxes as equal and still tell an empty box from the zero
    // box. The merge and text round-trip checks compare boxes with ==, so they depend on this.
    EXPECT_TRUE(AABox::empty() == AABox::empty());
    EXPECT_FALSE(AABox::empty() != AABox::empty());
    EXPECT_FALSE(AABox::empty() == AABox::zero());
    EXPECT_FALSE(AABox::inf().isFinite());
    EXPECT_TRUE(AABox::maxFinite().isFinite());
    EXPECT_EQ(AABox::large().hi, Vector3::maxFinite() * 0.5f);

    // The empty box is the neutral element of merge. Merging a point into it gives just that
    // point, without pulling in the origin, and merging it into another box changes nothing.
    AABox merged;
    merged.merge(Vector3(1, 2, 3));
    EXPECT_EQ(merged, AABox(Vector3(1, 2, 3)));
    merged.merge(AABox());
    EXPECT_EQ(merged, AABox(Vector3(1, 2, 3)));
    // The result takes the smaller lo and the larger hi on each axis: y runs from min(2, 5) = 2 to
    // max(2, 6) = 6.
    merged.merge(AABox(Vector3(-1, 5, 3), Vector3(0, 6, 4)));
    EXPECT_EQ(merged, AABox(Vector3(-1, 2, 3), Vector3(1, 6, 4)));
    AABox fromEmpty;
    fromEmpty.merge(merged);
    EXPECT_EQ(fromEmpty, merged);
    // The frame puts the oriented box at (10, 0, 0) to (11, 1, 1). The merge therefore has to use
    // its world-space bounds, which stretch x to 11 and bring the lower y and z down to 0.
    fromEmpty.merge(Box(Vector3(0, 0, 0), Vector3(1, 1, 1), CoordinateFrame(Vector3(10, 0, 0))));
    EXPECT_EQ(fromEmpty, AABox(Vector3(-1, 0, 0), Vector3(11, 6, 4)));

    const AABox b(Vector3(1, 2, 3), Vector3(2, 4, 6));
    EXPECT_EQ(b.center(), Vector3(1.5f, 3, 4.5f));
    EXPECT_EQ(b.extent(), Vector3(1, 2, 3));
    EXPECT_EQ(b.extent(2), 3.0f);
    EXPECT_EQ(b.volume(), 6.0f);
    // Sides 1, 2 and 3 give 2 * (1*2 + 2*3 + 1*3) = 22.
    EXPECT_EQ(b.area(), 22.0f);
    // Corners 0 to 3 lie on the hi.z face and 4 to 7 on the lo.z face, going around each face.
    // Box::corner numbers its corners differently, so an index can't be carried from one class to
    // the other.
    EXPECT_EQ(b.corner(0), Vector3(1, 2, 6));
    EXPECT_EQ(b.corner(2), Vector3(2, 4, 6));
    EXPECT_EQ(b.corner(6), Vector3(2, 4, 3));
    EXPECT_EQ(b.corner(7), Vector3(1, 4, 3));
    // An index outside 0 to 7 gives the zero vector and no failure. That can't be told from a real
    // corner at the origin, so callers have to keep to the range themselves.
    EXPECT_EQ(b.corner(8), Vector3::zero());
    EXPECT_EQ(b.corner(-1), Vector3::zero());

    const AABox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // A negative factor turns lo into the larger corner, so the product has to sort the components
    // again: 0 and 1 times -2 become the range -2 to 0.
    EXPECT_EQ(unit * -2, AABox(Vector3(-2, -2, -2), Vector3(0, 0, 0)));
    EXPECT_EQ(unit * 3, AABox(Vector3(0, 0, 0), Vector3(3, 3, 3)));
    EXPECT_EQ(unit / 2, AABox(Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(unit + Vector3(1, 0, 0), AABox(Vector3(1, 0, 0), Vector3(2, 1, 1)));
    EXPECT_EQ(unit - Vector3(1, 0, 0), AABox(Vector3(-1, 0, 0), Vector3(0, 1, 1)));
    EXPECT_EQ(unit.hashCode(), Vector3(0, 0, 0).hashCode() + Vector3(1, 1, 1).hashCode());

    Sphere s;
    unit.getBounds(s);
    EXPECT_EQ(s.center, Vector3(0.5f, 0.5f, 0.5f));
    // The bounding sphere passes through the corners, so its radius is half the diagonal, sqrt(3)
    // / 2 for a unit cube.
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(3.0f) / 2);
}

TEST(AABox, ContainmentAndOverlap) {
    const AABox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // The bounds are closed: a point exactly on hi is inside. The same holds for a box that shares
    // faces with its container, as checked below.
    EXPECT_TRUE(unit.contains(Vector3(1, 1, 1)));
    EXPECT_TRUE(unit.contains(Vector3(0, 0.5f, 0)));
    EXPECT_FALSE(unit.contains(Vector3(0, 1.001f, 0)));
    EXPECT_FALSE(AABox().contains(Vector3(0, 0, 0)));
    EXPECT_TRUE(unit.contains(AABox(Vector3(0, 0, 0), Vector3(1, 0.5f, 1))));
    EXPECT_FALSE(unit.contains(AABox(Vector3(0, 0, 0), Vector3(1, 1.5f, 1))));

    // Touching along a face counts.
    const AABox right(Vector3(1, 0, 0), Vector3(2, 1, 1));
    EXPECT_TRUE(unit.intersects(right));
    EXPECT_TRUE(right.intersects(unit));
    EXPECT_FALSE(unit.intersects(right + Vector3(0.001f, 0, 0)));
    EXPECT_FALSE(unit.intersects(AABox(Vector3(0, 2, 0), Vector3(1, 3, 1))));

    // The sphere test measures from the center to the nearest point of the box. Here that point is
    // (1, 0.5, 0.5) at distance 1, equal to the radius, and touching counts.
    EXPECT_TRUE(unit.intersects(Sphere(Vector3(2, 0.5f, 0.5f), 1.0f)));
    // The nearest point is on the edge at (1, 1, 0.5), sqrt(2) away. Testing the sphere's bounding
    // box instead would report a hit, since its ranges do reach the box.
    EXPECT_FALSE(unit.intersects(Sphere(Vector3(2, 2, 0.5f), 1.0f)));
    EXPECT_TRUE(unit.intersects(Sphere(Vector3(0.5f, 0.5f, 0.5f), 0.1f)));

    EXPECT_EQ(unit.intersect(AABox(Vector3(0.5f, -1, 0.25f), Vector3(3, 0.5f, 0.75f))),
              AABox(Vector3(0.5f, 0, 0.25f), Vector3(1, 0.5f, 0.75f)));
    // Boxes that touch share a flat box, here the face x = 1. It has zero volume but is not empty,
    // which agrees with intersects returning true.
    EXPECT_EQ(unit.intersect(right), AABox(Vector3(1, 0, 0), Vector3(1, 1, 1)));
    // Boxes apart have nothing in common.
    EXPECT_TRUE(unit.intersect(AABox(Vector3(3, 3, 3), Vector3(4, 4, 4))).isEmpty());
    EXPECT_TRUE(unit.intersect(AABox()).isEmpty());
    EXPECT_TRUE(AABox().intersect(unit).isEmpty());
}

// The slab test against stepping along the ray in double precision: a ray meets the box
// when some point origin + t * direction, t >= 0, lies inside it.
TEST(AABox, RayContainmentMatchesAnIntervalOracle) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int hits = 0, decided = 0;
    for (int i = 0; i < 5000; ++i) {
        const AABox box = randomBox(rng);
        const Vector3 origin(10 * u(rng), 10 * u(rng), 10 * u(rng));
        // Aimed near the box, so that about half hit; some run parallel to an axis plane.
        Vector3 d = box.center() + Vector3(u(rng), u(rng), u(rng)) * 4.0f - origin;
        // Every fifth ray loses one direction component, and i % 3 spreads that over all three
        // axes. These rays run inside the slab's planes, where a division by the direction would
        // give infinities or NaN.
        if (i % 5 == 0) {
            d[i % 3] = 0.0f;
        }
        d = d.direction();
        const Ray ray(origin, d);
        // The parameter interval of each slab, intersected; undecided near its ends.
        double t0 = 0, t1 = std::numeric_limits<double>::infinity();
        bool decidable = true;
        for (int a = 0; a < 3; ++a) {
            const double o = ray.origin()[a], dir = d[a];
            // A ray parallel to a slab is within it for all t or for none. Setting t1 to -1 makes
            // the interval empty for good, because t0 starts at 0 and only grows while t1 only
            // shrinks.
            if (dir == 0) {
                if (o < box.lo[a] || o > box.hi[a]) {
                    t1 = -1;
                }
                decidable = decidable && std::fabs(o - box.lo[a]) > 1e-4 && std::fabs(o - box.hi[a]) > 1e-4;
                continue;
            }
            // Which face is reached first depends on the sign of dir, so min and max sort the two
            // parameters. Starting t0 at 0 cuts off everything behind the origin.
            const double ta = (box.lo[a] - o) / dir, tb = (box.hi[a] - o) / dir;
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
        }
        // For the unit box and a ray from z = 2 along +z, the z slab gives -2 and -1. Then t1 is
        // at most -1 while t0 is 0, so the ray misses.
        const bool expected = t0 <= t1;
        // The skipped cases are rays that graze an edge, where the interval is almost a point, and
        // boxes that end almost exactly at the ray's origin. A parallel miss is still decided,
        // because there t1 - t0 is -1 or less.
        if (!decidable || std::fabs(t1 - t0) < 1e-4 || std::fabs(t1) < 1e-4) {
            continue;
        }
        ++decided;
        hits += expected;
        EXPECT_EQ(box.contains(ray), expected) << i;
    }
    // These bounds keep the test from passing emptily, for instance if a change to the drawing
    // made nearly all cases undecided or nearly all rays miss.
    EXPECT_GT(decided, 4500);
    EXPECT_GT(hits, 400);
    // A ray starting inside always meets the box; one pointing away from it never does.
    const AABox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(unit.contains(Ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 1))));
    EXPECT_FALSE(unit.contains(Ray(Vector3(0.5f, 0.5f, 2), Vector3(0, 0, 1))));
    EXPECT_TRUE(unit.contains(Ray(Vector3(0.5f, 0.5f, 2), Vector3(0, 0, -1))));
}

TEST(AABox, SplitAtAnyLocation) {
    const AABox b(Vector3(0, 0, 0), Vector3(4, 2, 2));
    struct Case {
        float location;
        float lowLo, lowHi, highLo, highHi;
    };
    // A location outside the box does not fail: the part on that side spans the gap from the
    // location to the box, and the other part is the whole box. At -2, low covers -2 to 0 and high
    // covers 0 to 4. At 4, on the face itself, high is a flat box.
    const Case cases[] = {{1, 0, 1, 1, 4}, {-2, -2, 0, 0, 4}, {6, 0, 4, 4, 6}, {4, 0, 4, 4, 4}};
    for (const Case& c : cases) {
        AABox low, high;
        b.split(0, c.location, low, high);
        EXPECT_EQ(low, AABox(Vector3(c.lowLo, 0, 0), Vector3(c.lowHi, 2, 2))) << c.location;
        EXPECT_EQ(high, AABox(Vector3(c.highLo, 0, 0), Vector3(c.highHi, 2, 2))) << c.location;
    }
}

TEST(AABox, RandomPointsStayInsideAndOnTheSurface) {
    std::srand(7);
    const AABox b(Vector3(-1, 2, 3), Vector3(1, 6, 3.5f));
    int onFace[3] = {0, 0, 0};
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(b.contains(b.randomInteriorPoint()));
        const Vector3 p = b.randomSurfacePoint();
        ASSERT_TRUE(b.contains(p)) << p.toString();
        bool surface = false;
        for (int a = 0; a < 3; ++a) {
            // The comparison is exact on purpose. A surface point must have one coordinate set to
            // lo or hi itself, since one computed and rounded could land just beside the face. A
            // point on an edge counts for two axes.
            if (p[a] == b.lo[a] || p[a] == b.hi[a]) {
                ++onFace[a];
                surface = true;
            }
        }
        EXPECT_TRUE(surface) << p.toString();
    }
    // Faces are drawn by area: the x faces (4 x 0.5) least, the z faces (2 x 4) most.
    EXPECT_LT(onFace[0], onFace[1]);
    EXPECT_LT(onFace[1], onFace[2]);
}

TEST(Culling, WorkedPlanesAgainstTheUnitBox) {
    const AABox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    const Box unitBox(unit);
    const Sphere ball(Vector3(0.5f, 0.5f, 0.5f), 0.5f);
    struct Case {
        float planeX;
        bool culled;
        int index;
        std::uint32_t childMask;
    };
    // The unit box and the ball both span x from 0 to 1. Against x >= 2 they are wholly behind and
    // plane 0 is reported; x >= 0.5 cuts them, which sets bit 0; x >= -1 has them in front, so no
    // bit is set.
    const Case cases[] = {{2, true, 0, 1}, {0.5f, false, -1, 1}, {-1, false, -1, 0}};
    for (const Case& c : cases) {
        const Array<Plane> planes = planeList({xAtLeast(c.planeX)});
        // 99 is a value no call here returns, so a culledBy that left an output unwritten would be
        // noticed. Both outputs are set again before each shape for the same reason.
        int index = 99;
        std::uint32_t childMask = 99;
        EXPECT_EQ(unit.culledBy(planes, index, 0xFFFFFFFFu, childMask), c.culled) << c.planeX;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(childMask, c.childMask);
        index = 99;
        childMask = 99;
        EXPECT_EQ(unitBox.culledBy(planes, index, 0xFFFFFFFFu, childMask), c.culled) << c.planeX;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(childMask, c.childMask);
        index = 99;
        childMask = 99;
        EXPECT_EQ(ball.culledBy(planes, index, 0xFFFFFFFFu, childMask), c.culled) << c.planeX;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(childMask, c.childMask);
        // The overloads without a child mask, and culledByFast, must give the same verdict as the
        // full form.
        EXPECT_EQ(unit.culledBy(planes, index), c.culled);
        EXPECT_EQ(unit.culledByFast(planes), c.culled);
        EXPECT_EQ(unitBox.culledBy(planes, index), c.culled);
        EXPECT_EQ(ball.culledBy(planes, index), c.culled);
    }

    // A plane left out of the mask is not tested, and the mask shifts past it.
    const Array<Plane> two = planeList({xAtLeast(2), xAtLeast(0.5f)});
    // Plane 0 alone would cull the box. Mask 2 leaves it out, so only plane 1 is tested and
    // straddled, and its bit stays at position 1, giving 2. Mask 3 brings plane 0 back, and mask 0
    // tests nothing, so nothing can be culled.
    int index = 0;
    std::uint32_t childMask = 0;
    EXPECT_FALSE(unit.culledBy(two, index, 2u, childMask));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(childMask, 2u);
    EXPECT_TRUE(unit.culledBy(two, index, 3u, childMask));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(unit.culledBy(two, index, 0u, childMask));
    EXPECT_EQ(childMask, 0u);
}

TEST(Culling, InfiniteBoundsAgainstFinitePlanes) {
    // Clamping keeps a zero normal component from meeting an infinity (0 * inf = NaN).
    const AABox halfSpace(Vector3(0, 0, 0), Vector3(kInf, kInf, kInf));
    // This plane keeps y >= 10. The box runs in y from 0 to infinity and so straddles it, while
    // the plane's x and z components are the zeros that would meet the infinite bounds.
    const Plane ahead = Plane(Vector3(0, 1, 0), Vector3(0, 10, 0));
    // The normal points along -x, so the plane keeps x <= -5. The box starts at x = 0 and lies
    // wholly behind it.
    const Plane behind = Plane(Vector3(-1, 0, 0), Vector3(-5, 0, 0));
    int index = 0;
    std::uint32_t childMask = 0;
    EXPECT_FALSE(halfSpace.culledBy(planeList({ahead}), index, 0xFFFFFFFFu, childMask));
    EXPECT_EQ(childMask, 1u);
    EXPECT_TRUE(halfSpace.culledBy(planeList({behind}), index, 0xFFFFFFFFu, childMask));
    // An unbounded box reaches to both sides of any plane, so it is not culled, and the oriented
    // form below reports both planes as straddled: bits 0 and 1, mask 3.
    EXPECT_FALSE(AABox::inf().culledBy(planeList({ahead, behind}), index));
    EXPECT_FALSE(Box::inf().culledBy(planeList({ahead, behind}), index, 0xFFFFFFFFu, childMask));
    EXPECT_EQ(childMask, 3u);

    // An infinite sphere is never culled and leaves the outputs alone.
    index = 42;
    childMask = 42;
    EXPECT_FALSE(Sphere::inf().culledBy(planeList({behind}), index, 0xFFFFFFFFu, childMask));
    EXPECT_EQ(index, 42);
    EXPECT_EQ(childMask, 42u);
    // A NaN radius is handled like an infinite one: the sphere is not culled and index keeps its
    // earlier value. Callers must not read the outputs as fresh after such a call.
    EXPECT_FALSE(Sphere(Vector3(), std::nanf("")).culledBy(planeList({behind}), index));
    EXPECT_EQ(index, 42);
}

// Every box and frustum of a seeded table against the corner-by-corner answer computed in
// double precision. Cases with a corner within a hair of a plane are skipped: there float
// and double may both be right.
TEST(Culling, MatchesTheCornerOracleOverRandomBoxesAndFrusta) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<std::uint32_t> masks(0, 63);
    int culled = 0, straddling = 0, checked = 0;
    for (int f = 0; f < 40; ++f) {
        const Array<Plane> planes = randomFrustum(rng);
        for (int i = 0; i < 250; ++i) {
            // Every third case tests all planes, the others a random subset of the six, which can
            // be empty. The full mask also has bits beyond the last plane, and those must have no
            // effect.
            const std::uint32_t testMask = (i % 3 == 0) ? 0xFFFFFFFFu : masks(rng);
            const AABox a = randomBox(rng);
            const std::vector<D3> ac = cornersOf(a);
            const CullExpectation ea =
                expectedCull(planes, testMask, [&](const Plane& p) { return sideOf(p, ac, 1e-4); });
            const Box b = randomOrientedBox(rng);
            const std::vector<D3> bc = cornersOf(b);
            const CullExpectation eb =
                expectedCull(planes, testMask, [&](const Plane& p) { return sideOf(p, bc, 1e-4); });
            const Sphere s(a.center(), a.extent().length() * 0.3f);
            const CullExpectation es = expectedCull(planes, testMask, [&](const Plane& p) {
                // For a sphere one number is enough: c is the signed distance of the center, and
                // the sphere covers c - radius to c + radius.
                const double c = D3(p.normal).dot(D3(s.center)) - p.distance;
                // Taking the absolute value twice catches both tangent positions, c near +radius
                // and c near -radius, with one comparison.
                if (std::fabs(std::fabs(c) - s.radius) <= 1e-4) {
                    return Side::TooClose;
                }
                return c + s.radius < 0 ? Side::Behind : (c - s.radius < 0 ? Side::Straddles : Side::InFront);
            });

            int index = 0;
            std::uint32_t childMask = 0;
            if (ea.decidable) {
                ++checked;
                culled += ea.culled;
                straddling += !ea.culled && ea.childMask != 0;
                // A wrong verdict ends the test through ASSERT, so a broken routine does not print
                // thousands of failures. The streamed f and i tell which case it was.
                ASSERT_EQ(a.culledBy(planes, index, testMask, childMask), ea.culled) << f << " " << i;
                EXPECT_EQ(index, ea.index);
                EXPECT_EQ(childMask, ea.childMask);
                EXPECT_EQ(a.culledBy(planes, index, testMask), ea.culled);
                EXPECT_EQ(index, ea.index);
                // culledByFast takes no mask and tests every plane, so it can only be compared
                // when the oracle did the same.
                if (testMask == 0xFFFFFFFFu) {
                    EXPECT_EQ(a.culledByFast(planes), ea.culled);
                }
            }
            if (eb.decidable) {
                ASSERT_EQ(b.culledBy(planes, index, testMask, childMask), eb.culled) << f << " " << i;
                EXPECT_EQ(index, eb.index);
                EXPECT_EQ(childMask, eb.childMask);
                EXPECT_EQ(b.culledBy(planes, index, testMask), eb.culled);
                EXPECT_EQ(index, eb.index);
            }
            if (es.decidable) {
                ASSERT_EQ(s.culledBy(planes, index, testMask, childMask), es.culled) << f << " " << i;
                EXPECT_EQ(index, es.index);
                EXPECT_EQ(childMask, es.childMask);
                EXPECT_EQ(s.culledBy(planes, index, testMask), es.culled);
                EXPECT_EQ(index, es.index);
            }
        }
    }
    // The table exercises all three outcomes.
    EXPECT_GT(checked, 9000);
    // Only the axis-aligned boxes are counted, 40 * 250 = 10000 in all, so fewer than a tenth may
    // be skipped as undecided.
    EXPECT_GT(culled, 1000);
    EXPECT_GT(straddling, 1000);
}

// Boxes no constructor tidies up: corners passed the wrong way round, and a NaN on one side
// (such a corner is in front of nothing). The corner oracle decides them too.
TEST(Culling, UntidyBoxesMatchTheCornerOracle) {
    std::mt19937 rng(77);
    const float nan = std::nanf("");
    int checked = 0;
    for (int f = 0; f < 30; ++f) {
        const Array<Plane> planes = randomFrustum(rng);
        for (int i = 0; i < 100; ++i) {
            const AABox tidy = randomBox(rng);
            // The first box has x and z swapped, the second all three axes. The corner set is the
            // same as that of the tidy box, so the expected answers are too, and culledBy may not
            // assume that lo is below hi.
            AABox untidy[4] = {AABox(Vector3(tidy.hi.x, tidy.lo.y, tidy.hi.z), Vector3(tidy.lo.x, tidy.hi.y, tidy.lo.z)),
                               AABox(tidy.hi, tidy.lo), tidy, tidy};
            // A NaN in hi.y spoils the four corners that use it, even against a plane whose normal
            // has no y part, since 0 * NaN is NaN. They count as not in front, so such a box can
            // straddle or be behind but can't be wholly in front.
            untidy[2].hi.y = nan;
            untidy[3].lo.z = nan;
            for (const AABox& box : untidy) {
                const std::vector<D3> corners = cornersOf(box);
                const CullExpectation e =
                    expectedCull(planes, 0xFFFFFFFFu, [&](const Plane& p) { return sideOf(p, corners, 1e-4); });
                if (!e.decidable) {
                    continue;
                }
                ++checked;
                int index = 0;
                std::uint32_t childMask = 0;
                ASSERT_EQ(box.culledBy(planes, index, 0xFFFFFFFFu, childMask), e.culled) << f << " " << i;
                EXPECT_EQ(index, e.index);
                EXPECT_EQ(childMask, e.childMask);
                EXPECT_EQ(box.culledBy(planes, index), e.culled);
                EXPECT_EQ(box.culledByFast(planes), e.culled);
            }
        }
    }
    // Up to 30 * 100 * 4 = 12000 boxes are looked at, so at least three quarters have to be
    // decided.
    EXPECT_GT(checked, 9000);
}

// A child inside its parent, tested only against the planes the parent straddles, gets the
// same verdict as when tested against them all: that is what the child mask is for.
TEST(Culling, ChildMaskIsEnoughForChildren) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int f = 0; f < 20; ++f) {
        const Array<Plane> planes = randomFrustum(rng);
        for (int i = 0; i < 200; ++i) {
            const AABox parent = randomBox(rng);
            int index = 0;
            std::uint32_t parentMask = 0;
            // A culled parent is dropped along with its children, and its mask then names only the
            // culling plane. Passing that mask on to a child would be meaningless, so these cases
            // are left out.
            if (parent.culledBy(planes, index, 0xFFFFFFFFu, parentMask)) {
                continue;
            }
            // One corner is drawn in the lower half of the parent and the other in the upper half.
            // The child is therefore inside the parent and has its corners in order, which the
            // claim of this test requires.
            AABox child(parent.lo + parent.extent() * Vector3(u(rng), u(rng), u(rng)) * 0.5f);
            child.merge(parent.hi - parent.extent() * Vector3(u(rng), u(rng), u(rng)) * 0.5f);
            std::uint32_t childMask = 0;
            std::uint32_t fullMask = 0;
            // If the parent straddles planes 0 and 3, parentMask is 9 and the child is tested
            // against those two only. It lies in front of the remaining planes because its parent
            // does, so they can neither cull it nor add a bit.
            const bool withMask = child.culledBy(planes, index, parentMask, childMask);
            EXPECT_EQ(withMask, child.culledBy(planes, index, 0xFFFFFFFFu, fullMask));
            if (!withMask) {
                EXPECT_EQ(childMask, fullMask);
            }
        }
    }
}

// A failure hook that prints what it received and lets the reporting operation go on.
static bool printReportAndGoOn(const char* expression, const std::string&, const char* file, int line, bool) {
    // The report goes to stderr because that is the stream EXPECT_DEATH matches its pattern
    // against. The order of expression, file and line is what the patterns below spell out.
    std::fprintf(stderr, "reported [%s] in %s:%d\n", expression, file, line);
    return false;
}

TEST(CullingDeathTest, MoreThanThirtyPlanesStopInEveryBuild) {
    // In this style each death statement runs in a freshly started copy of the test program, which
    // goes through the test body again up to that statement. The setup must therefore be
    // repeatable, and what the statement changes is not seen by the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Array<Plane> planes;
    for (int i = 0; i < 31; ++i) {
        // All these planes lie at x <= -100, with the shapes well in front of them. None of them
        // could cull, so only the limit on the count can end the call.
        planes.append(xAtLeast(-100.0f - i));
    }
    const AABox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
    const Box unitBox(unit);
    const Sphere ball(Vector3(0, 0, 0), 1);
    // The hook is installed only for the body, inside the dying process. As it lets the reporting
    // operation go on, each call must still stop by itself after the report has been printed.
    const auto checked = [](const std::function<void()>& body) {
        testsupport::ScopedFailureHook hook(&printReportAndGoOn);
        body();
    };
    int index = 0;
    std::uint32_t childMask = 0;
    EXPECT_DEATH(checked([&] { unit.culledBy(planes, index, 0xFFFFFFFFu, childMask); }),
                 "reported \\[plane.size\\(\\) < 31\\] in CVB/source/AABox:");
    EXPECT_DEATH(checked([&] { unit.culledBy(planes, index); }), "reported \\[plane.size\\(\\) < 31\\]");
    // The mask selects a single plane, and the call must stop all the same: the limit applies to
    // the size of the list, not to the number of planes tested.
    EXPECT_DEATH(checked([&] { unitBox.culledBy(planes, index, 1u, childMask); }),
                 "reported \\[plane.size\\(\\) < 31\\] in CVB/source/Box:");
    EXPECT_DEATH(checked([&] { unitBox.culledBy(planes, index); }), "plane.size\\(\\) < 31");
    EXPECT_DEATH(checked([&] { ball.culledBy(planes, index, 0xFFFFFFFFu, childMask); }),
                 "reported \\[numPlanes < 31\\] in CVB/source/Sphere:");
    EXPECT_DEATH(checked([&] { ball.culledBy(planes.begin(), 31, index); }), "numPlanes < 31");

    // Thirty planes are fine, and the thirtieth still counts.
    planes.resize(30, false);
    // Index 29 is the last one allowed. The plane keeps x >= 5 while both shapes end at x = 1, so
    // it alone culls, and its bit is the highest a child mask can have here.
    planes[29] = xAtLeast(5);
    EXPECT_TRUE(unit.culledBy(planes, index, 0xFFFFFFFFu, childMask));
    EXPECT_EQ(index, 29);
    EXPECT_EQ(childMask, 1u << 29);
    EXPECT_TRUE(ball.culledBy(planes, index, 0xFFFFFFFFu, childMask));
    EXPECT_EQ(index, 29);
}

TEST(Box, ConstructionCornersAndMeasures) {
    // The corners are given in reverse and the constructor sorts them, so corner 0 is the smallest
    // point. This differs from AABox, whose swapped corners stay swapped.
    const Box b(Vector3(1, 2, 3), Vector3(0, 0, 0));
    EXPECT_EQ(b.center(), Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(b.extent(), Vector3(1, 2, 3));
    EXPECT_EQ(b.axis(1), Vector3(0, 1, 0));
    EXPECT_EQ(b.volume(), 6.0f);
    EXPECT_EQ(b.area(), 22.0f);
    EXPECT_TRUE(b.isFinite());
    EXPECT_EQ(b.corner(0), Vector3(0, 0, 0));
    EXPECT_EQ(b.corner(1), Vector3(1, 0, 0));
    // Bits 0, 1 and 2 of the index choose the far end along x, y and z: 6 is binary 110, so x is
    // at its low end while y and z are high.
    EXPECT_EQ(b.corner(6), Vector3(0, 2, 3));
    EXPECT_EQ(b.corner(7), Vector3(1, 2, 3));
    // An index out of range gives corner 7. It is not wrapped around, or 12 would give corner 4,
    // and it is not the zero vector that AABox returns.
    EXPECT_EQ(b.corner(12), Vector3(1, 2, 3));
    EXPECT_EQ(b.corner(-3), Vector3(1, 2, 3));

    // Scaling works about the world origin, not about the center, so corner 7 moves from (1, 2, 3)
    // to (2, 4, 6). The area grows with the square of the factor and the volume with its cube.
    const Box doubled = b * 2;
    EXPECT_EQ(doubled.area(), 4 * b.area());
    EXPECT_EQ(doubled.volume(), 8 * b.volume());
    EXPECT_EQ(doubled.corner(7), Vector3(2, 4, 6));

    Vector3 v[4] = {Vector3(9, 9, 9), Vector3(9, 9, 9), Vector3(9, 9, 9), Vector3(9, 9, 9)};
    // Faces are numbered 0 to 5. For any other number the four outputs keep what they held, which
    // the 9s make visible.
    b.getFaceCorners(6, v[0], v[1], v[2], v[3]);
    EXPECT_EQ(v[0], Vector3(9, 9, 9));
    // Every face is a planar quad, wound counter-clockwise seen from outside.
    for (int face = 0; face < 6; ++face) {
        b.getFaceCorners(face, v[0], v[1], v[2], v[3]);
        // The vector from the box center to the face center points outward, so a positive dot
        // product with the cross product of two face edges means the winding is right.
        const Vector3 outward = (v[0] + v[1] + v[2] + v[3]) * 0.25f - b.center();
        const Vector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
        EXPECT_GT(n.dot(outward), 0.0f) << face;
        // n is perpendicular to the plane of the first three corners, so a zero product puts the
        // fourth in the same plane.
        EXPECT_FLOAT_EQ(n.dot(v[3] - v[0]), 0.0f) << face;
    }

    const Box point(Vector3(1, 1, 1));
    EXPECT_EQ(point.volume(), 0.0f);
    EXPECT_EQ(point.corner(3), Vector3(1, 1, 1));

    EXPECT_FALSE(Box::inf().isFinite());
    // Averaging the infinite corners would add opposite infinities and give NaN. The center has to
    // be reported as 0 on each unbounded axis, also when only one is unbounded, as for the slab.
    EXPECT_EQ(Box::inf().center(), Vector3::zero());
    EXPECT_EQ(Box::inf().volume(), kInf);
    const Box slab(Vector3(-kInf, 0, 0), Vector3(kInf, 1, 1));
    EXPECT_EQ(slab.center(), Vector3(0, 0.5f, 0.5f));
    EXPECT_FALSE(slab.isFinite());

    const CoordinateFrame frame(Matrix3::fromAxisAngle(Vector3(0, 0, 1), 0.5f), Vector3(3, 4, 5));
    const Box rotated(Vector3(-1, -2, -3), Vector3(1, 2, 3), frame);
    EXPECT_TRUE(near(rotated.center(), Vector3(3, 4, 5), 1e-6f));
    EXPECT_TRUE(near(rotated.localFrame().rotation, frame.rotation, 1e-6f));
    // The local box is symmetric about its origin, so its center is exactly the frame's
    // translation. For a box off the local origin the two frames would differ.
    EXPECT_EQ(rotated.localFrame().translation, rotated.center());
    EXPECT_FLOAT_EQ(rotated.volume(), 48.0f);
    AABox bounds;
    rotated.getBounds(bounds);
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(bounds.contains(rotated.corner(c)));
    }
    // The rotation is about z, so the z range is not affected by it: 5 + 3 = 8. The x and y bounds
    // do grow, and the loop above checks them through the corners.
    EXPECT_NEAR(bounds.hi.z, 8.0f, 1e-6f);
}

TEST(Box, ContainsMatchesTheEdgeBasisOracle) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int inside = 0;
    for (int i = 0; i < 3000; ++i) {
        // Scales from 1e-3 to 1e3: the small boxes once fell back to an undivided inverse.
        const float scale = std::pow(10.0f, 3.0f * u(rng));
        const Box b = randomOrientedBox(rng) * scale;
        const Vector3 p = b.center() + Vector3(u(rng), u(rng), u(rng)) * (1.5f * scale);
        // Containment is decided in the basis of the three edges that leave corner 0. This is
        // independent of how the class stores its frame.
        const D3 v = D3(p) - D3(b.corner(0));
        bool expected = true;
        bool decidable = true;
        for (int k = 0; k < 3; ++k) {
            // 1 << k gives corners 1, 2 and 4, each one bit away from corner 0, so e is the edge
            // along axis k.
            const D3 e = D3(b.corner(1 << k)) - D3(b.corner(0));
            // c is the position along the edge as a fraction, 0 at corner 0 and 1 at the far end.
            // The three fractions can be taken one by one only because the edges are at right
            // angles.
            const double c = v.dot(e) / e.dot(e);
            // The margin applies to the fraction and not to a length, so it means the same for a
            // box a thousand times smaller or larger.
            decidable = decidable && std::fabs(c) > 1e-3 && std::fabs(c - 1) > 1e-3;
            expected = expected && c >= 0 && c <= 1;
        }
        if (decidable) {
            inside += expected;
            EXPECT_EQ(b.contains(p), expected) << i << " scale " << scale;
        }
    }
    EXPECT_GT(inside, 100);
}

TEST(Box, SmallBoxDoesNotContainFarPoints) {
    // The determinant, 1.25e-7, is far from zero and must still be divided by.
    const Box tiny(Vector3(0, 0, 0), Vector3(0.005f, 0.005f, 0.005f));
    EXPECT_TRUE(tiny.contains(Vector3(0.0025f, 0.0025f, 0.0025f)));
    // The point is within the box in x and y and only 0.001 beyond it in z, so a test with a
    // coarse absolute tolerance would accept it.
    EXPECT_FALSE(tiny.contains(Vector3(0.0025f, 0.0025f, 0.006f)));
    EXPECT_FALSE(tiny.contains(Vector3(0.25f, 0.25f, 0.25f)));
}

TEST(Box, FlatBoxesContainOnlyTheirOwnPoints) {
    struct Case {
        Box box;
        Vector3 point;
        bool inside;
    };
    const CoordinateFrame turned(Matrix3::fromAxisAngle(Vector3(1, 2, 3), 0.8f), Vector3(1, 1, 1));
    // A box without thickness has zero volume, so its three edges form no invertible basis and
    // containment can't come from an inverse matrix. The square, the segment and the single point
    // lack one, two and three edges.
    const Box square(Vector3(0, 0, 0), Vector3(1, 1, 0));
    const Box tiltedSquare(Vector3(0, 0, 0), Vector3(2, 1, 0), turned);
    const Box segment(Vector3(0, 0, 0), Vector3(0, 3, 0));
    // The rotated rows limit the tolerance from both sides: a point of the square must pass
    // despite the rounding of the transform, while one 0.01 off its plane must not. The row with
    // (100, 100, -0.5) is far away in every direction that counts.
    const Case cases[] = {
        {square, Vector3(0.5f, 0.5f, 0), true},
        {square, Vector3(1, 1, 0), true},
        {square, Vector3(0.5f, 0.5f, -0.5f), false},
        {square, Vector3(100, 100, -0.5f), false},
        {square, Vector3(1.5f, 0.5f, 0), false},
        {tiltedSquare, turned.pointToWorldSpace(Vector3(1.5f, 0.25f, 0)), true},
        {tiltedSquare, turned.pointToWorldSpace(Vector3(1.5f, 0.25f, 0.01f)), false},
        {tiltedSquare, turned.pointToWorldSpace(Vector3(2.5f, 0.25f, 0)), false},
        {segment, Vector3(0, 2, 0), true},
        {segment, Vector3(0.1f, 2, 0), false},
        {Box(Vector3(1, 2, 3)), Vector3(1, 2, 3), true},
        {Box(Vector3(1, 2, 3)), Vector3(1, 2, 3.1f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.contains(c.point), c.inside) << c.point.toString();
    }
}

TEST(Box, RandomPointsStayInsideAndOnTheSurface) {
    std::srand(11);
    const CoordinateFrame frame(Matrix3::fromAxisAngle(Vector3(1, 1, 0), 0.7f), Vector3(1, -2, 3));
    const Box b(Vector3(-1, -2, -0.5f), Vector3(1, 2, 0.5f), frame);
    // This frame has its origin at the box center, so in its coordinates the box runs from -half
    // to +half, here (1, 2, 0.5). The tolerances below cover the rounding on the way to world
    // space and back.
    const CoordinateFrame local = b.localFrame();
    const Vector3 half = b.extent() * 0.5f;
    for (int i = 0; i < 1000; ++i) {
        const Vector3 q = local.pointToObjectSpace(b.randomInteriorPoint());
        EXPECT_LE(std::fabs(q.x), half.x + 1e-5f);
        EXPECT_LE(std::fabs(q.y), half.y + 1e-5f);
        EXPECT_LE(std::fabs(q.z), half.z + 1e-5f);
        Vector3 P, N;
        b.getRandomSurfacePoint(P, N);
        const Vector3 s = local.pointToObjectSpace(P);
        const Vector3 n = local.vectorToObjectSpace(N);
        // The normal is a unit axis of the box, and P lies on the face it points out of.
        int axis = 0;
        // Finds the axis along which the normal mostly points. The two checks after the loop then
        // make sure that it really is a unit axis.
        for (int a = 1; a < 3; ++a) {
            if (std::fabs(n[a]) > std::fabs(n[axis])) {
                axis = a;
            }
        }
        EXPECT_NEAR(std::fabs(n[axis]), 1.0f, 1e-5f);
        // The sign of the normal picks the face: with normal -x the point must have x = -half.x. A
        // normal that pointed inward would put it on the opposite face and fail here.
        EXPECT_NEAR(s[axis], n[axis] * half[axis], 1e-4f) << s.toString() << n.toString();
        for (int a = 0; a < 3; ++a) {
            // Lying in the plane of a face is not enough. The other two coordinates must keep the
            // point within the face's edges.
            EXPECT_LE(std::fabs(s[a]), half[a] + 1e-4f);
        }
    }
}

TEST(Sphere, ContainmentMergeAndMeasures) {
    const Sphere unit(Vector3(0, 0, 0), 1);
    EXPECT_TRUE(unit.contains(Vector3(1, 0, 0)));
    EXPECT_FALSE(unit.contains(Vector3(1, 0.01f, 0)));
    // One sphere contains another when the center distance plus the inner radius does not exceed
    // the outer radius: 0.5 + 0.5 passes and 0.5 + 0.6 does not.
    EXPECT_TRUE(unit.contains(Sphere(Vector3(0.5f, 0, 0), 0.5f)));
    EXPECT_FALSE(unit.contains(Sphere(Vector3(0.5f, 0, 0), 0.6f)));
    EXPECT_FALSE(unit.contains(Sphere(Vector3(0, 0, 0), 2)));
    // The centers are 3 apart and the radii add up to 3, so the spheres just touch, and that
    // counts as with boxes.
    EXPECT_TRUE(unit.intersects(Sphere(Vector3(3, 0, 0), 2)));
    EXPECT_FALSE(unit.intersects(Sphere(Vector3(3, 0, 0), 1.9f)));
    EXPECT_FLOAT_EQ(Sphere(Vector3(), 2).volume(), 33.510323f);
    EXPECT_FLOAT_EQ(Sphere(Vector3(), 2).area(), 50.265484f);
    EXPECT_EQ(Sphere::inf().radius, kInf);
    EXPECT_EQ(Sphere(Vector3(1, 2, 3), 0.5f).toString(), "(1, 2, 3, 0.5)");

    AABox bounds;
    Sphere(Vector3(1, 2, 3), 2).getBounds(bounds);
    EXPECT_EQ(bounds, AABox(Vector3(-1, 0, 1), Vector3(3, 4, 5)));

    // The merge rule takes the full distance between the far points as the radius.
    Sphere merged = unit;
    // The far points are x = -1 and x = 5. The center goes to their midpoint, 2, and the radius is
    // 5 - (-1) = 6.
    merged.merge(Sphere(Vector3(4, 0, 0), 1));
    EXPECT_EQ(merged.center, Vector3(2, 0, 0));
    EXPECT_EQ(merged.radius, 6.0f);
    Sphere big(Vector3(0, 0, 0), 5);
    // When one sphere already contains the other, the larger one is the result unchanged. The rule
    // for far points is not applied, whichever of the two is the argument.
    big.merge(unit);
    EXPECT_EQ(big.radius, 5.0f);
    Sphere small = unit;
    small.merge(Sphere(Vector3(1, 0, 0), 5));
    EXPECT_EQ(small.center, Vector3(1, 0, 0));
    EXPECT_EQ(small.radius, 5.0f);
}

TEST(Sphere, RandomPointsInsideAndOnTheSurface) {
    std::srand(3);
    const Sphere s(Vector3(1, 2, 3), 2);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LT((s.randomInteriorPoint() - s.center).length(), 2.0f);
    }
    // Surface points come from the shared generator: drawn in a child, so that tests of that
    // generator's fixed start still see it untouched.
    const testsupport::ChildResult child = testsupport::runInChild("", [&s] {
        for (int i = 0; i < 1000; ++i) {
            // Written as a negated <= so that a NaN length, which fails every comparison, is also
            // treated as a failure. Assertions inside the child would not reach this process, so
            // the result is carried by the exit code.
            if (!(std::fabs((s.randomSurfacePoint() - s.center).length() - 2.0f) <= 1e-5f)) {
                return 1;
            }
        }
        return 0;
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.err;
}

namespace {

// Writes the value and builds a new one from the bytes in the same byte order. The bytes are held
// in a named vector so that they outlive the reader, which is given only a pointer to them.
template <class T>
T throughBinary(const T& value, CVB::CVBEndian endian) {
    const std::vector<std::uint8_t> bytes = bytesOf(value, endian);
    CVB::BinaryInput in(bytes.data(), bytes.size(), endian);
    return T(in);
}

}  // namespace

TEST(ShapeForms, AnyTextRoundTrips) {
    // The normal has length 3 and becomes (1/3, 2/3, 2/3), which neither float nor decimal text
    // holds exactly. So this round trip is compared with a tolerance, unlike the boxes and spheres
    // below with their exact values.
    const Plane plane(Vector3(1, 2, 2), Vector3(0, 0, 3));
    const Plane p2 = throughAnyText(plane);
    EXPECT_TRUE(near(p2.normal, plane.normal, 1e-6f));
    EXPECT_NEAR(p2.distance, plane.distance, 1e-5f);
    EXPECT_EQ(plane.toAny().name(), "Plane");

    for (const AABox& b : {AABox(), AABox(Vector3(1, 2, 3)), AABox(Vector3(-1, 0, 0), Vector3(2, 3, 4))}) {
        EXPECT_EQ(throughAnyText(b), b) << b.toAny().unparse();
    }
    EXPECT_EQ(throughAnyText(AABox::inf()), AABox::inf()) << AABox::inf().toAny().unparse();
    EXPECT_EQ(AABox::inf().toAny().size(), 0);
    EXPECT_EQ(AABox().toAny().name(), "AABox::empty");
    EXPECT_EQ(AABox().toAny().size(), 0);
    // One infinite bound is enough for the whole box to be written as AABox::inf, without
    // arguments. The finite bounds are not in the text, so such a box does not come back as it
    // was.
    EXPECT_EQ(AABox(Vector3(0, 0, 0), Vector3(kInf, 1, 1)).toAny().name(), "AABox::inf");
    // A box that is a single point is written with that one point instead of two equal corners.
    EXPECT_EQ(AABox(Vector3(1, 2, 3)).toAny().size(), 1);
    // Reading goes by the name AABox::empty alone and ignores whatever arguments follow.
    EXPECT_EQ(AABox(Any::parse("AABox::empty(1, 2)")), AABox());

    for (const Sphere& s : {Sphere(Vector3(), 2), Sphere(Vector3(1, -2, 3), 0.5f)}) {
        const Sphere back = throughAnyText(s);
        EXPECT_EQ(back.center, s.center);
        EXPECT_EQ(back.radius, s.radius);
    }
    // A sphere at the origin writes only its radius. Any other center adds an argument, as the
    // next line shows.
    EXPECT_EQ(Sphere(Vector3(), 2).toAny().size(), 1);
    EXPECT_EQ(Sphere(Vector3(0, 0, 1), 2).toAny().size(), 2);

    // An axis-aligned box is written as an AABox; a rotated one with its frame.
    const Box aligned(Vector3(0, 0, 0), Vector3(1, 2, 3));
    EXPECT_EQ(aligned.toAny().name(), "AABox");
    // The Box constructor also accepts the name AABox, so a box written in the shorter form can
    // still be read back as a Box.
    EXPECT_EQ(throughAnyText(aligned).corner(7), aligned.corner(7));
    const CoordinateFrame frame = CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 30, 20, 10);
    const Box rotated(Vector3(-1, -2, -3), Vector3(1, 2, 3), frame);
    const Any rotatedAny = rotated.toAny();
    EXPECT_EQ(rotatedAny.name(), "Box");
    EXPECT_EQ(rotatedAny.size(), 3);
    const Box back = throughAnyText(rotated);
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(near(back.corner(c), rotated.corner(c), 1e-4f)) << c;
    }
    EXPECT_NEAR(back.volume(), rotated.volume(), 1e-3f);
    EXPECT_EQ(Box::inf().toAny().name(), "Box::inf");
    EXPECT_FALSE(throughAnyText(Box::inf()).isFinite()) << Box::inf().toAny().unparse();
    EXPECT_EQ(Box(Any::parse("Point3(1, 2, 3)")).corner(0), Vector3(1, 2, 3));
    EXPECT_EQ(Box(Any::parse("Box(Vector3(1, 2, 3))")).volume(), 0.0f);
    // The corners come in reverse here as well and are sorted while reading, so the volume is 1 *
    // 2 * 3 = 6.
    EXPECT_EQ(Box(Any::parse("AABox(Vector3(1, 2, 3), Vector3(0, 0, 0))")).volume(), 6.0f);
}

TEST(ShapeForms, AnyErrorsCarryTheCheckMessage) {
    struct Case {
        const char* text;
        std::function<void(const Any&)> read;
        std::string message;
    };
    // Each reader only constructs the shape from the parsed value. All that can throw inside them
    // is the constructor being tested.
    const auto plane = [](const Any& a) { Plane p(a); };
    const auto aabox = [](const Any& a) { AABox b(a); };
    const auto box = [](const Any& a) { Box b(a); };
    const auto sphere = [](const Any& a) { Sphere s(a); };
    const Case cases[] = {
        {"Plane(Vector3(0, 1, 0))", plane, "Parse error while reading the contents of Plane: Size must be 2"},
        {"Plan(Vector3(0, 1, 0), Vector3(0, 0, 0))", plane, "Parse error while reading the contents of Plan: Name must be Plane"},
        {"AABox(Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, 0, 0))", aabox,
         "Parse error while reading the contents of AABox: AABox must recieve exactly 1 or two arguments."},
        {"AABox()", aabox, "Parse error while reading the contents of AABox: AABox must recieve exactly 1 or two arguments."},
        {"Box3(Vector3(0, 1, 0))", aabox, "Parse error while reading the contents of Box3: Name must be AABox"},
        {"Sphere(1, 2, 3)", sphere, "Parse error while reading the contents of Sphere: Sphere must recieve exactly 1 or two arguments."},
        {"Ball(1)", sphere, "Parse error while reading the contents of Ball: Name must be Sphere"},
        {"Box()", box, "Parse error while reading the contents of Box: Size must be between 1 and 3"},
        {"AABox(Vector3(0, 0, 0), Vector3(1, 1, 1), CFrame())", box,
         "Parse error while reading the contents of AABox: Size must be between 1 and 2"},
        {"OBox(1)", box, "Parse error while reading the contents of OBox: Name must be Box, AABox, or Point3"},
    };
    for (const Case& c : cases) {
        // Parsing stays outside the try block. Every text is well-formed, and a ParseError raised
        // here would otherwise be taken for the constructor's own.
        const Any any = Any::parse(c.text);
        try {
            c.read(any);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const ParseError& e) {
            // The whole message is compared, with the name from the text and the exact spelling,
            // so any change of wording in the library has to be repeated in the table.
            EXPECT_EQ(e.message, c.message) << c.text;
        }
    }
}

TEST(ShapeForms, BinaryFormsInBothByteOrders) {
    const Plane plane(Vector3(0, 0, 1), Vector3(0, 0, 2.5f));
    const AABox aabox(Vector3(1, 2, 3), Vector3(4, 5, 6));
    const Box box(Vector3(-1, -2, -3), Vector3(1, 2, 3), CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 40));
    const Sphere sphere(Vector3(1, 2, 3), 0.75f);
    for (CVB::CVBEndian endian : kBothOrders) {
        const std::vector<std::uint8_t> pb = bytesOf(plane, endian);
        // Three floats of 4 bytes and one double of 8 make 20. Files written earlier depend on
        // this layout, so the size is checked before the offset 12 is used below.
        ASSERT_EQ(pb.size(), 20u);
        // The distance is a double after the three floats of the normal.
        CVB::BinaryInput tail(pb.data() + 12, 8, endian);
        // 2.5 is exact in both float and double, so widening the distance for writing and
        // narrowing it on reading lose nothing.
        EXPECT_EQ(tail.readFloat64(), 2.5);
        const Plane p = throughBinary(plane, endian);
        EXPECT_EQ(p.normal, plane.normal);
        EXPECT_EQ(p.distance, plane.distance);

        EXPECT_EQ(bytesOf(aabox, endian).size(), 24u);
        EXPECT_EQ(throughBinary(aabox, endian), aabox);

        EXPECT_EQ(bytesOf(box, endian).size(), 48u);
        const Box b = throughBinary(box, endian);
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(b.corner(c), box.corner(c));
        }
        // The sides are 2, 4 and 6, giving volume 48 and area 2 * (8 + 24 + 12) = 88. Both are
        // checked on the box read back, so whatever they are computed from must be restored along
        // with the corners.
        EXPECT_NEAR(b.volume(), 48.0f, 1e-4f);
        EXPECT_NEAR(b.area(), 88.0f, 1e-4f);

        const std::vector<std::uint8_t> sb = bytesOf(sphere, endian);
        // The sphere has the same layout as the plane: three floats for the center, then the
        // radius as a double at offset 12.
        ASSERT_EQ(sb.size(), 20u);
        CVB::BinaryInput radius(sb.data() + 12, 8, endian);
        EXPECT_EQ(radius.readFloat64(), 0.75);
        const Sphere s = throughBinary(sphere, endian);
        EXPECT_EQ(s.center, sphere.center);
        EXPECT_EQ(s.radius, sphere.radius);
    }
    // The byte orders differ: each writes its own.
    EXPECT_NE(bytesOf(aabox, CVB::ENDIAN_LITTLE), bytesOf(aabox, CVB::ENDIAN_BIG));
}
