/*
 * Checks how a coordinate frame moves shapes between object and world space: planes, spheres,
 * boxes, frustums, rays, triangles, cylinders and capsules. The usual pattern is to move a shape
 * out, compare it with its points moved one by one, then bring it back and compare it with the
 * start. A tolerance of 0 marks results that must match the point transform bit for bit, while
 * return trips are allowed rounding error. Several tests loop over one table of seeded rigid
 * frames, and infinite planes and boxes have cases of their own.
 */
#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Cylinder.h"
#include "CVB/Frustum.h"
#include "CVB/Matrix3.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "CVB/Vector4.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using CVB::AABox;
using CVB::Array;
using CVB::Box;
using CVB::Capsule;
using CVB::CoordinateFrame;
using CVB::Cylinder;
using CVB::Frustum;
using CVB::Matrix3;
using CVB::Plane;
using CVB::Ray;
using CVB::Sphere;
using CVB::Triangle;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::near;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Rigid frames (unit scale) of a seeded table.
std::vector<CoordinateFrame> randomFrames(int count) {
    // The fixed seed repeats the same frames on each call within a build. Other standard libraries
    // or compilers may produce different ones, since the distribution's algorithm and the order in
    // which arguments are evaluated are not fixed, so expectations must hold for any rigid frame.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<CoordinateFrame> frames;
    for (int i = 0; i < count; ++i) {
        frames.emplace_back(Matrix3::fromAxisAngle(Vector3(u(rng), u(rng), u(rng) + 0.01f), 3.0f * u(rng)),
                            Vector3(10 * u(rng), 10 * u(rng), 10 * u(rng)));
    }
    return frames;
}

::testing::AssertionResult samePlane(const Plane& a, const Plane& b, float tolerance) {
    // The distance gets ten times the normal's tolerance, as it also takes up rounding from
    // translations of up to 10 units per axis. Two infinite distances never match here, because
    // infinity minus infinity is NaN; such planes need a direct comparison.
    if (near(a.normal, b.normal, tolerance) && std::fabs(a.distance - b.distance) <= tolerance * 10) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
}

}  // namespace

TEST(ShapeFrames, PlaneMovesWithTheFrame) {
    const Plane y5(Vector3(0, 1, 0), Vector3(0, 5, 0));
    const CoordinateFrame up2(Vector3(0, 2, 0));
    // The frame's origin sits at y = 2, so a plane at y = 5 is 5 - 2 = 3 away in its own space.
    const Plane local = up2.toObjectSpace(y5);
    EXPECT_EQ(local.normal, Vector3(0, 1, 0));
    EXPECT_EQ(local.distance, 3.0f);
    EXPECT_EQ(up2.toWorldSpace(local).distance, 5.0f);

    // Turned a quarter about z: the plane y = 5 becomes x = -5 + 1 after the shift.
    const CoordinateFrame turned(Matrix3::fromAxisAngle(Vector3(0, 0, 1), static_cast<float>(M_PI / 2)),
                                 Vector3(1, 0, 0));
    // The normal (0, 1, 0) turns to (-1, 0, 0), and the point (0, 5, 0) goes to (-5, 0, 0) and
    // then (-4, 0, 0), so the distance is 4.
    const Plane world = turned.toWorldSpace(y5);
    EXPECT_TRUE(samePlane(world, Plane(Vector3(-1, 0, 0), Vector3(-4, 0, 0)), 1e-6f)) << world.toString();

    // A plane at infinity keeps its constant and only turns.
    Plane far = Plane::fromEquation(0, 1, 0, kInf);
    // This plane cannot be moved through a point on it, because normal * distance multiplies 0 by
    // infinity and gives NaN. The equation's constant is +infinity and the distance has the
    // opposite sign, hence -infinity below.
    const Plane farWorld = turned.toWorldSpace(far);
    EXPECT_TRUE(near(farWorld.normal, Vector3(-1, 0, 0), 1e-6f));
    EXPECT_EQ(farWorld.distance, -kInf);

    for (const CoordinateFrame& f : randomFrames(50)) {
        const Plane p(Vector3(1, -2, 0.5f), Vector3(3, 1, -2));
        EXPECT_TRUE(samePlane(f.toObjectSpace(f.toWorldSpace(p)), p, 1e-5f));
        // A point on the plane stays on the moved plane.
        const Vector3 onPlane = p.normal * p.distance;
        const Plane w = f.toWorldSpace(p);
        // normal * distance lies on the plane only while the normal has unit length, so this also
        // relies on the constructor scaling (1, -2, 0.5).
        EXPECT_NEAR(w.normal.dot(f.pointToWorldSpace(onPlane)), w.distance, 1e-4f);
    }
}

TEST(ShapeFrames, SpheresAndBoxesRoundTrip) {
    const Sphere s(Vector3(1, 2, 3), 1.5f);
    const Box box(Vector3(-1, -2, -3), Vector3(2, 1, 0));
    for (const CoordinateFrame& f : randomFrames(50)) {
        const Sphere w = f.toWorldSpace(s);
        // Rigid frames do not scale, so the radius must come through unchanged, without even a
        // rounding error.
        EXPECT_EQ(w.radius, 1.5f);
        EXPECT_TRUE(near(w.center, f.pointToWorldSpace(s.center), 0));
        EXPECT_TRUE(near(f.toObjectSpace(w).center, s.center, 1e-5f));

        const Box bw = f.toWorldSpace(box);
        // Exact equality: values recomputed from the turned edges could differ in the last bits.
        EXPECT_EQ(bw.volume(), box.volume());
        EXPECT_EQ(bw.area(), box.area());
        for (int c = 0; c < 8; ++c) {
            // Corner numbers must survive the move: corner c of the moved box is the image of
            // corner c, not merely one of the eight.
            EXPECT_TRUE(near(bw.corner(c), f.pointToWorldSpace(box.corner(c)), 1e-4f));
        }
        const Box back = f.toObjectSpace(bw);
        for (int c = 0; c < 8; ++c) {
            EXPECT_TRUE(near(back.corner(c), box.corner(c), 1e-4f));
        }

        const AABox aabox(Vector3(-1, -2, -3), Vector3(2, 1, 0));
        AABox bounds;
        f.toWorldSpace(aabox, bounds);
        for (int c = 0; c < 8; ++c) {
            // There is no tolerance here, so the axis-aligned bounds must not round to just inside
            // a corner of the turned box.
            EXPECT_TRUE(bounds.contains(f.toWorldSpace(aabox).corner(c)));
        }
        const Box aback = f.toObjectSpace(f.toWorldSpace(aabox));
        // The trip returns a general Box, so it is compared by corners: 0 is the low one and 7 the
        // high one.
        EXPECT_TRUE(near(aback.corner(0), aabox.lo, 1e-4f));
        EXPECT_TRUE(near(aback.corner(7), aabox.hi, 1e-4f));
        EXPECT_TRUE(near(f.toObjectSpace(aabox).center(), f.pointToObjectSpace(aabox.center()), 1e-4f));
    }
}

TEST(ShapeFrames, UnboundedBoxes) {
    const CoordinateFrame f(Matrix3::fromAxisAngle(Vector3(1, 0, 0), 1.0f), Vector3(1, 2, 3));
    const Box slab(Vector3(-kInf, 0, 0), Vector3(kInf, 1, 1));
    const Box moved = f.toWorldSpace(slab);
    // A box with an infinite side comes back where it was. Turning it would multiply infinity by
    // the zeros of the rotation matrix and fill the corners with NaN.
    EXPECT_EQ(moved.center(), slab.center());
    EXPECT_EQ(moved.corner(0), slab.corner(0));

    // The output starts as a real box, so a call that left it untouched for empty input would fail
    // the check.
    AABox out(Vector3(5, 5, 5));
    f.toWorldSpace(AABox(), out);
    EXPECT_TRUE(out.isEmpty());
    // One infinite side is enough to widen the bounds to all of space, even though the other two
    // are finite.
    f.toWorldSpace(AABox(Vector3(0, 0, 0), Vector3(kInf, 1, 1)), out);
    EXPECT_EQ(out, AABox::inf());
}

TEST(ShapeFrames, FrustumMovesVerticesAndPlanes) {
    // A unit cube as a six-faced frustum with inward planes, its far face at infinity.
    Frustum f;
    // Bit 0 of i picks the sign of x and bit 1 that of y, giving the four near corners at z = -1.
    for (int i = 0; i < 4; ++i) {
        f.vertexPos.append(Vector4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, -1.0f, 1.0f));
    }
    // With w = 0 these are directions, not positions: a frame turns them but its translation must
    // not shift them.
    for (int i = 0; i < 4; ++i) {
        f.vertexPos.append(Vector4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, -1.0f, 0.0f));
    }
    const Vector3 normals[6] = {Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(1, 0, 0),
                                Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0)};
    for (int i = 0; i < 6; ++i) {
        Frustum::Face face;
        // Each plane passes through the point one unit against its normal, which puts the cube on
        // the positive side. For the last normal, (0, -1, 0), the plane goes through (0, 1, 0) and
        // keeps y <= 1.
        face.plane = Plane(normals[i], -normals[i]);
        for (int k = 0; k < 4; ++k) {
            // The indices do not trace the real faces; they differ from face to face so that a
            // mixed-up or lost index shows.
            face.vertexIndex[k] = (i + k) % 8;
        }
        f.faceArray.append(face);
    }
    const CoordinateFrame frame(Matrix3::fromAxisAngle(Vector3(0, 1, 0), 0.3f), Vector3(4, 5, 6));
    const Frustum w = frame.toWorldSpace(f);
    ASSERT_EQ(w.vertexPos.size(), 8);
    ASSERT_EQ(w.faceArray.size(), 6);
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(w.vertexPos[v], frame.toWorldSpace(f.vertexPos[v]));
    }
    // Vertex 5 is one of the directions and must still be one after the move.
    EXPECT_EQ(w.vertexPos[5].w, 0.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(samePlane(w.faceArray[i].plane, frame.toWorldSpace(f.faceArray[i].plane), 0));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(w.faceArray[i].vertexIndex[k], f.faceArray[i].vertexIndex[k]);
        }
    }
    Array<Plane> planes;
    w.getPlanes(planes);
    ASSERT_EQ(planes.size(), 6u);
    int index = 0;
    // The frame's translation is the image of the cube's centre, so a box there lies inside all
    // six planes.
    EXPECT_FALSE(AABox(frame.translation).culledBy(planes, index));
    // The frame turns about y, so 3 units up in world space is also y = 3 in object space. That is
    // beyond y <= 1 and within the other five planes, so the culling index must be 5.
    EXPECT_TRUE(AABox(frame.translation + Vector3(0, 3, 0)).culledBy(planes, index));
    EXPECT_EQ(index, 5);
}

TEST(ShapeFrames, RaysTrianglesAndSolidsRoundTrip) {
    const Ray ray(Vector3(1, 2, 3), Vector3(0, 0.6f, -0.8f));
    const Triangle tri(Vector3(0, 0, 0), Vector3(2, 0, 1), Vector3(0, 3, -1));
    const Cylinder cylinder(Vector3(1, 0, 0), Vector3(1, 4, 0), 0.5f);
    const Capsule capsule(Vector3(-1, 0, 2), Vector3(3, 1, 2), 0.25f);
    for (const CoordinateFrame& f : randomFrames(50)) {
        const Ray w = f.toWorldSpace(ray);
        EXPECT_TRUE(near(w.origin(), f.pointToWorldSpace(ray.origin()), 0));
        // Only the rotation applies to a direction; adding the translation would bend the ray.
        EXPECT_TRUE(near(w.direction(), f.rotation * ray.direction(), 0));
        // The cached data follows the new direction.
        EXPECT_TRUE(near(w.invDirection(), Vector3(1, 1, 1) / w.direction(), 1e-3f));
        const Ray back = f.toObjectSpace(w);
        EXPECT_TRUE(near(back.origin(), ray.origin(), 1e-5f));
        EXPECT_TRUE(near(back.direction(), ray.direction(), 1e-6f));

        const Triangle tw = f.toWorldSpace(tri);
        const Triangle tb = f.toObjectSpace(tw);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(near(tw.vertex(i), f.pointToWorldSpace(tri.vertex(i)), 0));
            EXPECT_TRUE(near(tb.vertex(i), tri.vertex(i), 1e-5f));
        }
        // The cached plane is rebuilt in world space.
        EXPECT_TRUE(near(tw.normal(), f.rotation * tri.normal(), 1e-5f));
        EXPECT_NEAR(tw.area(), tri.area(), 1e-5f);

        const Cylinder cw = f.toWorldSpace(cylinder);
        // Cylinders and capsules return through the inverse frame's toWorldSpace, which also
        // checks that inverse() undoes the frame.
        const Cylinder cb = f.inverse().toWorldSpace(cw);
        const Capsule kw = f.toWorldSpace(capsule);
        const Capsule kb = f.inverse().toWorldSpace(kw);
        for (int i = 0; i < 2; ++i) {
            // Points are compared by index, so the two ends must not trade places.
            EXPECT_TRUE(near(cw.point(i), f.pointToWorldSpace(cylinder.point(i)), 0));
            EXPECT_TRUE(near(cb.point(i), cylinder.point(i), 1e-5f));
            EXPECT_TRUE(near(kw.point(i), f.pointToWorldSpace(capsule.point(i)), 0));
            EXPECT_TRUE(near(kb.point(i), capsule.point(i), 1e-5f));
        }
        EXPECT_EQ(cw.radius(), 0.5f);
        EXPECT_EQ(kw.radius(), 0.25f);

        // The look ray starts at the frame's origin and runs along its look vector, both matched
        // exactly.
        const Ray look = f.lookRay();
        EXPECT_EQ(look.origin(), f.translation);
        EXPECT_EQ(look.direction(), f.lookVector());
    }
}
