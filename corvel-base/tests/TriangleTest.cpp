/*
 * Checks how a triangle derives its cached edges, plane, axis and area from three vertices, and
 * how ray intersection, random sampling and binary reading rely on that data. Expected values are
 * worked out by hand or recomputed independently in double, so the tests do not repeat the class's
 * own arithmetic. The ray tests share one contract: intersect takes the current nearest distance
 * as a limit, and it overwrites the distance and weights only on a hit. Infinity as the starting
 * distance means that nothing has been hit yet.
 */
#include "CVB/AABox.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Ray.h"
#include "CVB/Triangle.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using CVB::AABox;
using CVB::Ray;
using CVB::Triangle;
using CVB::Vector3;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// With legs of length 1 along x and y in the plane z = 0, the weights of a hit can be read off its
// position: b[1] is x, b[2] is y and b[0] is 1 - x - y.
const Triangle kUnit(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

}  // namespace

TEST(Triangle, CachesEdgesPlaneAxisAndArea) {
    const Triangle t(Vector3(1, 1, 1), Vector3(4, 1, 1), Vector3(1, 1, 5));
    EXPECT_EQ(t.vertex(2), Vector3(1, 1, 5));
    EXPECT_EQ(t.vertices()[1], Vector3(4, 1, 1));
    const float lengths[3] = {3, 5, 4};
    // Edge i runs from vertex i to the next one, wrapping round: edge 1 is (1,1,5) - (4,1,1) =
    // (-3,0,4), with length 5 and direction (-0.6,0,0.8). Edge 2 therefore points back to vertex
    // 0.
    const Vector3 directions[3] = {Vector3(1, 0, 0), Vector3(-0.6f, 0, 0.8f), Vector3(0, 0, -1)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(t.edgeLength(i), lengths[i]);
        EXPECT_FLOAT_EQ(t.edgeLengths()[i], lengths[i]);
        EXPECT_TRUE(near(t.edgeDirection(i), directions[i], 1e-6f));
        // Comparing addresses shows that both accessors expose the same stored array rather than
        // separate copies.
        EXPECT_EQ(&t.edgeDirections()[i], &t.edgeDirection(i));
    }
    // These two edges keep their full length and both start at vertex 0, so edge02 points the
    // opposite way to edge direction 2.
    EXPECT_EQ(t.edge01(), Vector3(3, 0, 0));
    EXPECT_EQ(t.edge02(), Vector3(0, 0, 4));
    // Counter-clockwise seen from -y.
    EXPECT_TRUE(near(t.normal(), Vector3(0, -1, 0), 1e-6f));
    // The distance is the normal dotted with a vertex: (0,-1,0) . (1,1,1) = -1. The area below is
    // half the length of edge01 x edge02 = (0,-12,0), which is 6.
    EXPECT_FLOAT_EQ(t.plane().distance, -1);
    EXPECT_EQ(t.primaryAxis(), Vector3::Y_AXIS);
    EXPECT_FLOAT_EQ(t.area(), 6);
    EXPECT_TRUE(near(t.center(), Vector3(2, 1, 7.0f / 3.0f), 1e-6f));
    AABox box;
    t.getBounds(box);
    EXPECT_EQ(box.lo, Vector3(1, 1, 1));
    EXPECT_EQ(box.hi, Vector3(4, 1, 5));
}

// Covers a repeated vertex, three distinct points on one line, and a default-constructed triangle.
// A zero-length edge must give a zero direction instead of NaN, while the default triangle does
// have a NaN normal, so intersect has to reject that too.
TEST(Triangle, DegenerateTrianglesHaveZeroAreaAndNeverHit) {
    const Triangle twoEqual(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(2, 2, 3));
    EXPECT_EQ(twoEqual.edgeDirection(0), Vector3::zero());
    EXPECT_EQ(twoEqual.edgeLength(0), 0);
    EXPECT_EQ(twoEqual.area(), 0);
    const Triangle collinear(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(3, 3, 0));
    EXPECT_NEAR(collinear.area(), 0, 1e-6);
    const Triangle none;
    EXPECT_EQ(none.area(), 0);
    EXPECT_TRUE(none.normal().isNaN());
    for (const Triangle* t : {&twoEqual, &collinear, &none}) {
        // The rays are aimed at the degenerate shapes: the first meets the segment of twoEqual at
        // (1.5,2,3), the second crosses the line of collinear at (0.5,0.5,0), and the third runs
        // along that line.
        for (const Ray& r : {Ray(Vector3(1.5f, 1, 3), Vector3(0, 1, 0)), Ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1)),
                             Ray(Vector3(0, 0, 0), Vector3(1, 1, 0).direction())}) {
            // Those crossings lie at distances 1 and 5, both below 7, so the distance limit cannot
            // be what causes the miss.
            float distance = 7;
            float b[3] = {-1, -1, -1};
            EXPECT_FALSE(t->intersect(r, distance, b));
            EXPECT_EQ(distance, 7);
            EXPECT_EQ(b[0], -1);
        }
    }
}

TEST(Triangle, RayHitsWithBarycentricWeights) {
    float distance = kInf;
    float b[3] = {0, 0, 0};
    ASSERT_TRUE(kUnit.intersect(Ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1)), distance, b));
    EXPECT_FLOAT_EQ(distance, 1);
    EXPECT_FLOAT_EQ(b[0], 0.5f);
    EXPECT_FLOAT_EQ(b[1], 0.25f);
    EXPECT_FLOAT_EQ(b[2], 0.25f);

    // Both faces are hit.
    distance = kInf;
    // Here x and y differ, so b[1] = 0.5 and b[2] = 0.25 could not be swapped unnoticed, as they
    // could with the first ray.
    ASSERT_TRUE(kUnit.intersect(Ray(Vector3(0.5f, 0.25f, -2), Vector3(0, 0, 1)), distance, b));
    EXPECT_FLOAT_EQ(distance, 2);
    EXPECT_FLOAT_EQ(b[1], 0.5f);
}

// A caller can loop over many triangles with one distance and one weight array, which works only
// if a miss leaves the previous best hit intact. The NaN rays must count as misses too, although
// comparisons with NaN are false whichever way they are written.
TEST(Triangle, RayMissesLeaveTheOutputsAlone) {
    struct Case {
        Ray ray;
        float distance;
    } cases[] = {
        {Ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1)), 0.5f},   // farther than the current distance
        {Ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, 1)), kInf},    // pointing away
        {Ray(Vector3(0.75f, 0.75f, 1), Vector3(0, 0, -1)), kInf},   // outside the hypotenuse
        {Ray(Vector3(-0.1f, 0.5f, 1), Vector3(0, 0, -1)), kInf},    // outside edge 2
        {Ray(Vector3(-1, 0.25f, 0), Vector3(1, 0, 0)), kInf},       // in the plane
        {Ray(Vector3(0.25f, 0.25f, 1), Vector3(kNaN, 0, -1)), kInf},
        {Ray(Vector3(kNaN, 0.25f, 1), Vector3(0, 0, -1)), kInf},
    };
    for (const Case& c : cases) {
        // intersect writes through its argument, so it gets a copy and the case keeps the original
        // value to compare with.
        float distance = c.distance;
        float b[3] = {9, 9, 9};
        EXPECT_FALSE(kUnit.intersect(c.ray, distance, b)) << c.ray.origin().toString();
        EXPECT_EQ(distance, c.distance);
        EXPECT_EQ(b[0], 9);
    }
}

// The plane-parallel threshold follows the triangle's size: a ray straight through the middle
// of a millimetre-sized triangle hits, as it does for the same triangle scaled up.
TEST(Triangle, SmallTrianglesAreHitLikeLargeOnes) {
    for (float scale : {1e-3f, 1.0f, 1e3f}) {
        const Triangle t(Vector3(0, 0, 0) * scale, Vector3(1, 0, 0) * scale, Vector3(0, 1, 0) * scale);
        float distance = kInf;
        float b[3];
        // The origin scales with the triangle but the direction stays a unit vector, so the
        // expected distance equals scale. The assertion also ends the test on a miss, before the
        // uninitialised b is read.
        ASSERT_TRUE(t.intersect(Ray(Vector3(0.25f, 0.25f, 1) * scale, Vector3(0, 0, -1)), distance, b)) << scale;
        EXPECT_NEAR(distance, scale, scale * 1e-5f);
        EXPECT_NEAR(b[0], 0.5f, 1e-5f);
    }
}

TEST(Triangle, RandomPointsLieInTheTriangle) {
    // A fixed seed makes draws from rand() repeat from run to run.
    std::srand(13);
    const Triangle t(Vector3(1, -2, 0.5f), Vector3(4, 0, 1), Vector3(-1, 3, 2));
    // Barycentric coordinates in double by Cramer's rule on the two edges.
    const double e1[3] = {3, 2, 0.5}, e2[3] = {-2, 5, 1.5};
    const double d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const double d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    const double d22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    // The determinant of the 2x2 system: 13.25 * 31.25 - 4.75 * 4.75 = 391.5. It is nonzero
    // because the edges are not parallel.
    const double den = d11 * d22 - d12 * d12;
    double meanV = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const Vector3 p = t.randomPoint();
        const double w[3] = {p.x - 1.0, p.y + 2.0, p.z - 0.5};
        const double w1 = w[0] * e1[0] + w[1] * e1[1] + w[2] * e1[2];
        const double w2 = w[0] * e2[0] + w[1] * e2[1] + w[2] * e2[2];
        const double u = (d22 * w1 - d12 * w2) / den;
        const double v = (d11 * w2 - d12 * w1) / den;
        // u and v describe the projection of the point onto the plane, so a point off the plane
        // leaves a remainder along the normal (0.5,-5.5,19). Its x part is nonzero and shows up
        // here.
        const double off = w[0] - u * e1[0] - v * e2[0];
        EXPECT_NEAR(off, 0, 1e-4);
        EXPECT_GE(u, -1e-5);
        EXPECT_GE(v, -1e-5);
        EXPECT_LE(u + v, 1 + 1e-5);
        meanV += v;
    }
    // Uniform over the area: each barycentric coordinate averages 1/3.
    EXPECT_NEAR(meanV / n, 1.0 / 3.0, 0.02);
}

TEST(Triangle, BinaryFormIsTheVerticesAndReadingRebuildsTheCache) {
    const Triangle t(Vector3(1, 1, 1), Vector3(4, 1, 1), Vector3(1, 1, 5));
    for (CVB::CVBEndian endian : kBothOrders) {
        CVB::BinaryOutput expected;
        expected.setEndian(endian);
        // The nine floats are the vertices in order, x, y, z each, which makes 9 * 4 = 36 bytes
        // with no room for cached values.
        for (float f : {1.0f, 1.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 1.0f, 5.0f}) {
            expected.writeFloat32(f);
        }
        const auto bytes = bytesOf(t, endian);
        ASSERT_EQ(bytes.size(), 36u);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(expected.getCArray(), expected.getCArray() + 36));
        CVB::BinaryInput in(bytes.data(), 36, endian);
        const Triangle back(in);
        EXPECT_EQ(back.vertex(1), t.vertex(1));
        // Exact equality is justified because the floats survive the trip bit for bit and the
        // cache is derived again from the same vertices.
        EXPECT_EQ(back.edgeDirection(1), t.edgeDirection(1));
        EXPECT_EQ(back.edgeLength(2), t.edgeLength(2));
        EXPECT_EQ(back.normal(), t.normal());
        EXPECT_EQ(back.primaryAxis(), t.primaryAxis());
        EXPECT_EQ(back.edge02(), t.edge02());
        EXPECT_EQ(back.area(), t.area());
    }
}
