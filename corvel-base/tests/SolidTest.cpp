// Cylinder and Capsule: measures, containment, frames, random points and binary forms.
#include "CVB/AABox.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Capsule.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Cylinder.h"
#include "TestSupport/MathTestSupport.h"
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using CVB::AABox;
using CVB::Capsule;
using CVB::CoordinateFrame;
using CVB::Cylinder;
using CVB::Vector3;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

const double kPi = 3.14159265358979;

// Where a point lies relative to the segment a-b, in double: its parameter along the axis
// (0 at a, 1 at b) and its distance from the infinite axis line.
struct AxisPosition {
    double along;
    double radial;
};

AxisPosition axisPosition(const Vector3& a, const Vector3& b, const Vector3& p) {
    const double ax = b.x - a.x, ay = b.y - a.y, az = b.z - a.z;
    const double px = p.x - a.x, py = p.y - a.y, pz = p.z - a.z;
    const double len2 = ax * ax + ay * ay + az * az;
    const double t = (ax * px + ay * py + az * pz) / len2;
    const double rx = px - ax * t, ry = py - ay * t, rz = pz - az * t;
    return {t, std::sqrt(rx * rx + ry * ry + rz * rz)};
}

double segmentDistance(const Vector3& a, const Vector3& b, const Vector3& p) {
    const AxisPosition q = axisPosition(a, b, p);
    if (q.along >= 0 && q.along <= 1) {
        return q.radial;
    }
    const Vector3& end = q.along < 0 ? a : b;
    const double dx = p.x - end.x, dy = p.y - end.y, dz = p.z - end.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Runs checks that draw capsule surface points in a child: those draw from the shared
// generator, whose fixed start other tests look at. The child's failures come back in its
// output.
template <class Checks>
void inChild(Checks checks) {
    const testsupport::ChildResult child = testsupport::runInChild("", [&checks] {
        checks();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.out << child.err;
}

// A tilted solid off the origin, so that the reference frame really moves the points.
const Vector3 kP0(1, 2, -1);
const Vector3 kP1(3, -1, 2);
const float kRadius = 0.75f;

}  // namespace

TEST(Capsule, VolumeAndAreaOfTheWorkedExample) {
    const Capsule c(Vector3(0, 0, 0), Vector3(0, 2, 0), 1);
    EXPECT_NEAR(c.volume(), 2 * kPi + 4.0 / 3.0 * kPi, 1e-5);
    EXPECT_NEAR(c.volume(), 10.472, 1e-3);
    EXPECT_NEAR(c.area(), 8 * kPi, 1e-5);
    EXPECT_NEAR(c.area(), 25.133, 1e-3);
    EXPECT_FLOAT_EQ(c.height(), 2);
    EXPECT_EQ(c.center(), Vector3(0, 1, 0));
}

TEST(Cylinder, VolumeAndArea) {
    const Cylinder c(Vector3(0, 0, 0), Vector3(0, 0, 3), 2);
    EXPECT_NEAR(c.volume(), kPi * 4 * 3, 1e-4);
    EXPECT_NEAR(c.area(), 3 * 2 * kPi * 2 + 2 * kPi * 4, 1e-4);
    const Cylinder flat;
    EXPECT_EQ(flat.radius(), 0);
    EXPECT_EQ(flat.volume(), 0);
    EXPECT_EQ(Capsule().radius(), 0);
}

TEST(SweptSolids, ContainmentBoundsAndAxis) {
    const Cylinder cyl(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    const Capsule cap(Vector3(0, 0, 0), Vector3(0, 0, 2), 1);
    // The cylinder's containment is the capsule's test around the same segment.
    for (const Vector3& p : {Vector3(0, 0, 2.5f), Vector3(0, 0, -1), Vector3(1, 0, 1), Vector3(0.6f, 0.6f, 2.3f)}) {
        EXPECT_TRUE(cyl.contains(p)) << p.toString();
        EXPECT_TRUE(cap.contains(p)) << p.toString();
    }
    for (const Vector3& p : {Vector3(0, 0, 3.01f), Vector3(1.01f, 0, 1), Vector3(0.8f, 0.8f, 2.3f)}) {
        EXPECT_FALSE(cyl.contains(p)) << p.toString();
        EXPECT_FALSE(cap.contains(p)) << p.toString();
    }
    AABox box;
    Capsule(Vector3(1, 5, -2), Vector3(-1, 2, 0), 0.5f).getBounds(box);
    EXPECT_EQ(box.lo, Vector3(-1.5f, 1.5f, -2.5f));
    EXPECT_EQ(box.hi, Vector3(1.5f, 5.5f, 0.5f));
    Cylinder(Vector3(1, 5, -2), Vector3(-1, 2, 0), 0.5f).getBounds(box);
    EXPECT_EQ(box.hi, Vector3(1.5f, 5.5f, 0.5f));
    EXPECT_EQ(cap.axis().point(), Vector3(0, 0, 0));
    EXPECT_EQ(cap.axis().direction(), Vector3(0, 0, 1));
    EXPECT_EQ(cyl.point(0), Vector3(0, 0, 0));
    EXPECT_EQ(cyl.point(5), Vector3(0, 0, 2));
}

TEST(SweptSolids, ReferenceFrameIsOrthonormalAlongTheAxis) {
    const Vector3 ends[][2] = {{kP0, kP1}, {Vector3(0, 0, 0), Vector3(5, 0, 0)}, {Vector3(0, 3, 0), Vector3(0, 0, 0)},
                               {Vector3(2, 2, 2), Vector3(2, 2, 2)}};
    for (const auto& e : ends) {
        CoordinateFrame f;
        f.scale = Vector3(2, 2, 2);
        Capsule(e[0], e[1], 1).getReferenceFrame(f);
        const Vector3 x = f.rotation.column(0), y = f.rotation.column(1), z = f.rotation.column(2);
        EXPECT_TRUE(f.rotation.isOrthonormal()) << f.rotation.toString();
        EXPECT_TRUE(near(x.cross(y), z, 1e-5f));
        EXPECT_EQ(f.translation, (e[0] + e[1]) * 0.5f);
        EXPECT_EQ(f.scale, Vector3(1, 1, 1));
        if (e[0] != e[1]) {
            EXPECT_TRUE(near(y, (e[0] - e[1]).direction(), 1e-6f));
        }
        CoordinateFrame g;
        Cylinder(e[0], e[1], 1).getReferenceFrame(g);
        EXPECT_EQ(g.rotation, f.rotation);
    }
}

TEST(Cylinder, RandomPointsLieOnAndInTheSolid) {
    std::srand(5);
    const Cylinder c(kP0, kP1, kRadius);
    const double h = c.height();
    int caps = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        Vector3 P, N;
        c.getRandomSurfacePoint(P, N);
        const AxisPosition q = axisPosition(kP0, kP1, P);
        EXPECT_NEAR(N.length(), 1, 1e-5);
        const bool onSide = std::fabs(q.radial - kRadius) < 1e-4 && q.along > -1e-5 && q.along < 1 + 1e-5;
        const bool onCap = (std::fabs(q.along) < 1e-5 || std::fabs(q.along - 1) < 1e-5) && q.radial < kRadius + 1e-4;
        ASSERT_TRUE(onSide || onCap) << P.toString() << " along " << q.along << " radial " << q.radial;
        if (!onSide) {
            ++caps;
            // The cap's normal points away from the body, along the axis.
            const Vector3 outward = q.along < 0.5 ? (kP0 - kP1).direction() : (kP1 - kP0).direction();
            EXPECT_TRUE(near(N, outward, 1e-5f));
        } else {
            // The side's normal is radial: P - N * r lies on the axis.
            EXPECT_NEAR(axisPosition(kP0, kP1, P - N * kRadius).radial, 0, 1e-4);
        }
        const AxisPosition inside = axisPosition(kP0, kP1, c.randomInteriorPoint());
        EXPECT_LE(inside.radial, kRadius + 1e-4);
        EXPECT_GE(inside.along, -1e-5);
        EXPECT_LE(inside.along, 1 + 1e-5);
    }
    // Caps take 2 pi r^2 of the area 2 pi r (r + h).
    EXPECT_NEAR(caps / double(n), kRadius / (kRadius + h), 0.03);
}

TEST(Capsule, RandomPointsLieOnAndInTheSolidUniformly) {
    inChild([] {
        std::srand(9);
        const Capsule c(kP0, kP1, kRadius);
        const double h = c.height();
        int caps = 0;
        double radialSum = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            Vector3 P, N;
            c.getRandomSurfacePoint(P, N);
            EXPECT_NEAR(segmentDistance(kP0, kP1, P), kRadius, 1e-4) << P.toString();
            EXPECT_NEAR(N.length(), 1, 1e-5);
            // The normal points away from the nearest axis point.
            EXPECT_NEAR(segmentDistance(kP0, kP1, P + N * 0.25f), kRadius + 0.25, 1e-4);
            const double along = axisPosition(kP0, kP1, P).along;
            caps += along < 0 || along > 1;
            const Vector3 inside = c.randomInteriorPoint();
            const double d = segmentDistance(kP0, kP1, inside);
            EXPECT_LE(d, kRadius + 1e-4);
            radialSum += d;
        }
        // The caps form a whole sphere: 4 pi r^2 of the area 4 pi r^2 + 2 pi r h.
        EXPECT_NEAR(caps / double(n), 2 * kRadius / (2 * kRadius + h), 0.02);
        // Uniform in volume: a typical interior point lies well away from the axis (the mean
        // distance is about 0.68 r for these proportions), not bunched at its middle.
        EXPECT_NEAR(radialSum / n / kRadius, 0.68, 0.05);
    });
}

TEST(SweptSolids, CoincidentEndPointsStillGiveFinitePoints) {
    inChild([] {
        std::srand(1);
        const Capsule ball(Vector3(1, 1, 1), Vector3(1, 1, 1), 2);
        const Cylinder disc(Vector3(1, 1, 1), Vector3(1, 1, 1), 2);
        for (int i = 0; i < 100; ++i) {
            Vector3 P, N;
            ball.getRandomSurfacePoint(P, N);
            EXPECT_NEAR((P - Vector3(1, 1, 1)).length(), 2, 1e-5);
            EXPECT_LE((ball.randomInteriorPoint() - Vector3(1, 1, 1)).length(), 2 + 1e-5);
            disc.getRandomSurfacePoint(P, N);
            EXPECT_TRUE(P.isFinite() && N.isFinite());
            EXPECT_LE((P - Vector3(1, 1, 1)).length(), 2 + 1e-5);
            EXPECT_LE((disc.randomInteriorPoint() - Vector3(1, 1, 1)).length(), 2 + 1e-5);
        }
    });
}

TEST(SweptSolids, BinaryFormStoresTheRadiusAsADouble) {
    for (CVB::CVBEndian endian : kBothOrders) {
        CVB::BinaryOutput expected;
        expected.setEndian(endian);
        for (float f : {1.0f, 2.0f, -1.0f, 3.0f, -1.0f, 2.0f}) {
            expected.writeFloat32(f);
        }
        expected.writeFloat64(0.75);
        const std::vector<std::uint8_t> layout(expected.getCArray(), expected.getCArray() + expected.bufferLength());
        ASSERT_EQ(layout.size(), 32u);

        const Capsule cap(kP0, kP1, kRadius);
        EXPECT_EQ(bytesOf(cap, endian), layout);
        CVB::BinaryInput in(layout.data(), 32, endian);
        const Capsule capBack(in);
        EXPECT_EQ(capBack.point(0), kP0);
        EXPECT_EQ(capBack.point(1), kP1);
        EXPECT_EQ(capBack.radius(), kRadius);

        const Cylinder cyl(kP0, kP1, kRadius);
        EXPECT_EQ(bytesOf(cyl, endian), layout);
        CVB::BinaryInput in2(layout.data(), 32, endian);
        const Cylinder cylBack(in2);
        EXPECT_EQ(cylBack.point(1), kP1);
        EXPECT_EQ(cylBack.radius(), kRadius);
    }
}
