/*
 * Checks frames of position and orientation, held either as a rotation matrix with translation and
 * scale or as a quaternion with translation, against hand-worked values and against each other.
 * Several tests send one point through two routes that must agree, such as a product of frames and
 * the two frames applied in turn. Comparisons carry a tolerance where rounding may differ between
 * the routes. Scale is the recurring special case: some operations apply it, others ignore it or
 * reset it to one, and neither binary form stores it.
 */
#include "CVB/Array.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/PhysicsFrame.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using CVB::CoordinateFrame;
using CVB::Matrix3;
using CVB::Matrix4;
using CVB::PhysicsFrame;
using CVB::Quat;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::bytesOf;
using mathtest::kBothOrders;
using mathtest::near;

namespace {

// Seed 0.5 gives translation (0.5, -1, 3), yaw 0.35, pitch -0.4 and roll 0.6. No scale is set,
// which the round trips through object space rely on, because pointToObjectSpace does not undo
// one.
CoordinateFrame someFrame(float seed) {
    return CoordinateFrame::fromXYZYPRRadians(seed, -2 * seed, 3, 0.7f * seed, -0.4f, 1.1f - seed);
}

}  // namespace

TEST(CoordinateFrameAxes, YawPitchRoll) {
    // A frame looks along its own -z. A quarter turn about y carries -z to -x and x to -z, which
    // gives the look and right vectors below. The y axis is the axis of the turn, so up can be
    // compared exactly.
    const CoordinateFrame yawed = CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 90, 0, 0);
    EXPECT_TRUE(near(yawed.lookVector(), Vector3(-1, 0, 0), 1e-6f)) << yawed.lookVector().toString();
    EXPECT_TRUE(near(yawed.rightVector(), Vector3(0, 0, -1), 1e-6f));
    EXPECT_TRUE(near(yawed.leftVector(), Vector3(0, 0, 1), 1e-6f));
    EXPECT_EQ(yawed.upVector(), Vector3(0, 1, 0));
    EXPECT_NEAR(yawed.getHeading(), CVB::kHalfPiF, 1e-6f);
    EXPECT_EQ(yawed.translation, Vector3(1, 2, 3));

    float x, y, z, yaw, pitch, roll;
    // The angles are recovered from the rotation, which gives back the same three numbers only for
    // a pitch between -90 and 90 degrees; -20 is well inside.
    EXPECT_TRUE(CoordinateFrame::fromXYZYPRDegrees(4, 5, 6, 30, -20, 10).getXYZYPRDegrees(x, y, z, yaw, pitch, roll));
    EXPECT_EQ(Vector3(x, y, z), Vector3(4, 5, 6));
    EXPECT_NEAR(yaw, 30, 1e-3f);
    EXPECT_NEAR(pitch, -20, 1e-3f);
    EXPECT_NEAR(roll, 10, 1e-3f);
    EXPECT_EQ(CoordinateFrame::fromXYZYPRRadians(0, 0, 0, 0.3f, 0.2f, 0.1f).rotation,
              Matrix3::fromEulerAnglesYXZ(0.3f, 0.2f, 0.1f));
}

TEST(CoordinateFrameText, DegreesStringAndXML) {
    // Numbers are padded to five characters with one decimal, and the zero pitch is printed with a
    // minus sign.
    EXPECT_EQ(CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 90, 0, 0).toXYZYPRDegreesString(),
              "CFrame::fromXYZYPRDegrees(  1.0f,   2.0f,   3.0f,  90.0f,  -0.0f,   0.0f)");
    // A number wider than the padding is not cut: -1234.56 becomes -1234.6, seven characters long,
    // while 0.04 rounds to 0.0.
    EXPECT_EQ(CoordinateFrame::fromXYZYPRDegrees(-1234.56f, 0, 0.04f, -45, 0, 0).toXYZYPRDegreesString(),
              "CFrame::fromXYZYPRDegrees(-1234.6f,   0.0f,   0.0f, -45.0f,  -0.0f,   0.0f)");
    // The text holds the rows of the 4x4 matrix, so the translation is spread over the last
    // column, and no comma follows the final number.
    EXPECT_EQ(CoordinateFrame(Vector3(1, 2, 3)).toXML(),
              "<COORDINATEFRAME>\n  1.000000,0.000000,0.000000,1.000000,\n  0.000000,1.000000,0.000000,2.000000,\n"
              "  0.000000,0.000000,1.000000,3.000000,\n  0.000000,0.000000,0.000000,1.000000\n</COORDINATEFRAME>\n");
}

TEST(CoordinateFrameTransform, PointsVectorsAndNormals) {
    CoordinateFrame scaled(Matrix3::identity(), Vector3(10, 0, 0), Vector3(2, 2, 2));
    // The scale acts before the translation: 1 * 2 + 10 = 12, where the other order would give 22.
    EXPECT_EQ(scaled.pointToWorldSpace(Vector3(1, 0, 0)), Vector3(12, 0, 0));
    // The scale is not undone on the way back.
    EXPECT_EQ(scaled.pointToObjectSpace(Vector3(12, 0, 0)), Vector3(2, 0, 0));
    // The matrix form must carry the scale as well; both routes take (1, 2, 3) to (12, 4, 6).
    EXPECT_EQ(scaled.pointToWorldSpace(Vector3(1, 2, 3)), (scaled.toMatrix4() * Vector4(1, 2, 3, 1)).xyz());

    const CoordinateFrame f = someFrame(0.5f);
    const Vector3 p(1, -2, 0.5f);
    EXPECT_TRUE(near(f.pointToObjectSpace(f.pointToWorldSpace(p)), p, 1e-5f));
    EXPECT_TRUE(near(f.vectorToObjectSpace(f.vectorToWorldSpace(p)), p, 1e-5f));
    EXPECT_TRUE(near(f.normalToWorldSpace(p), f.rotation * p, 0));
    EXPECT_EQ(f.vectorToWorldSpace(p), f.rotation * p);
    // The fourth component picks the meaning: 1 adds the translation, as for a point, and 0 leaves
    // it out, as for a direction.
    const Vector4 world = f.toWorldSpace(Vector4(p, 1));
    EXPECT_TRUE(near(world.xyz(), f.pointToWorldSpace(p), 1e-6f));
    EXPECT_EQ(f.toWorldSpace(Vector4(p, 0)).xyz(), f.vectorToWorldSpace(p));
    EXPECT_TRUE(near(f.toObjectSpace(world).xyz(), p, 1e-5f));

    CVB::Array<Vector3> in;
    in.append(Vector3(1, 0, 0));
    in.append(Vector3(0, 1, 0));
    in.append(Vector3(0, 0, 1));
    CVB::Array<Vector3> out;
    out.append(Vector3());  // resized to the input's size
    f.pointToWorldSpace(in, out);
    ASSERT_EQ(out.size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i], f.pointToWorldSpace(in[i]));
    }
    // out still holds the three points from the call before, so a version that appended would
    // leave an old value at index 1.
    f.normalToObjectSpace(in, out);
    EXPECT_EQ(out[1], f.normalToObjectSpace(in[1]));
}

TEST(CoordinateFrameAlgebra, CompositionInverseAndComparison) {
    const CoordinateFrame a = someFrame(0.3f);
    const CoordinateFrame b = someFrame(-1.2f);
    const Vector3 p(0.5f, 1, -3);
    // The right-hand factor acts first, so a * b takes a point from b's space through a.
    EXPECT_TRUE(near((a * b).pointToWorldSpace(p), a.pointToWorldSpace(b.pointToWorldSpace(p)), 1e-5f));
    EXPECT_TRUE((a.inverse() * a).fuzzyIsIdentity());
    // a.toObjectSpace(b) is b as seen from a: applying it equals going to the world through b and
    // then back into a.
    EXPECT_TRUE(near(a.toObjectSpace(b).pointToWorldSpace(p), a.pointToObjectSpace(b.pointToWorldSpace(p)), 1e-5f));
    EXPECT_EQ((a + Vector3(1, 1, 1)).translation, a.translation + Vector3(1, 1, 1));
    EXPECT_EQ((a - Vector3(1, 1, 1)).rotation, a.rotation);
    EXPECT_TRUE(CoordinateFrame().isIdentity());
    // The exact test looks at the scale and the fuzzy one does not, so fuzzyIsIdentity cannot be
    // used to rule out a scale.
    EXPECT_FALSE(CoordinateFrame(Matrix3::identity(), Vector3(), Vector3(1, 1, 2)).isIdentity());
    EXPECT_TRUE(CoordinateFrame(Matrix3::identity(), Vector3(), Vector3(1, 1, 2)).fuzzyIsIdentity());
    EXPECT_FALSE(CoordinateFrame(Vector3(0, 0.001f, 0)).fuzzyIsIdentity());
    CoordinateFrame nudged = a;
    // A step of 1e-6 is large enough to change a float near 0.3, yet within the tolerance of
    // fuzzyEq.
    nudged.translation.x += 1e-6f;
    EXPECT_NE(nudged, a);
    EXPECT_TRUE(nudged.fuzzyEq(a));
    // Scaled frames compose through the matrix and keep their scale.
    const CoordinateFrame s(Matrix3::identity(), Vector3(), Vector3(2, 3, 4));
    EXPECT_TRUE(near((s * s).scale, Vector3(4, 9, 16), 1e-5f));
}

TEST(CoordinateFrameAlgebra, LerpAndMoveTowards) {
    const CoordinateFrame a(Matrix3::identity(), Vector3(0, 0, 0), Vector3(2, 2, 2));
    const CoordinateFrame c(Matrix3::fromAxisAngle(Vector3(0, 1, 0), 1.0f), Vector3(10, 0, 0), Vector3(3, 3, 3));
    // At 0 and 1 the result is the end frame itself, with that frame's own scale.
    EXPECT_EQ(a.lerp(c, 1).scale, Vector3(3, 3, 3));
    EXPECT_EQ(a.lerp(c, 0), a);
    const CoordinateFrame mid = a.lerp(c, 0.5f);
    // Between the ends the scale is one and not the average 2.5, while the translation is halfway
    // to 10 and the angle half of one radian.
    EXPECT_EQ(mid.scale, Vector3(1, 1, 1));
    EXPECT_EQ(mid.translation, Vector3(5, 0, 0));
    EXPECT_TRUE(near(mid.rotation, Matrix3::fromAxisAngle(Vector3(0, 1, 0), 0.5f), 1e-5f));

    CoordinateFrame moving = a;
    // The last two arguments are limits for this step: at most 1 of the 10 units and 0.25 of the 1
    // radian. The scale is not moved.
    moving.moveTowards(c, 1.0f, 0.25f);
    EXPECT_TRUE(near(moving.translation, Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(near(moving.rotation, Matrix3::fromAxisAngle(Vector3(0, 1, 0), 0.25f), 1e-5f));
    EXPECT_EQ(moving.scale, Vector3(2, 2, 2));
}

TEST(CoordinateFrameAlgebra, LookAtAndItsFallbacks) {
    struct Case {
        Vector3 from, target, up;
    };
    // The second up has length 2, so the result must not depend on its length. In the last two the
    // look direction is parallel or almost parallel to up, where their cross product is too short
    // to give a dependable right vector.
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector3(0, 0, -5), Vector3(0, 1, 0)},
        {Vector3(1, 2, 3), Vector3(-4, 0, 2), Vector3(0, 2, 0)},
        {Vector3(0, 0, 0), Vector3(0, 10, 0), Vector3(0, 1, 0)},   // straight up: x axis taken as up
        {Vector3(0, 0, 0), Vector3(10, 0.01f, 0), Vector3(1, 0, 0)},  // both fallbacks needed
    };
    for (const Case& c : cases) {
        CoordinateFrame frame(c.from);
        frame.lookAt(c.target, c.up);
        EXPECT_TRUE(near(frame.lookVector(), (c.target - c.from).direction(), 1e-5f)) << c.target.toString();
        EXPECT_TRUE(frame.rotation.isOrthonormal()) << frame.rotation.toString();
        // A mirrored basis is orthonormal too, so handedness needs its own check.
        EXPECT_TRUE(frame.rotation.isRightHanded());
        EXPECT_EQ(frame.translation, c.from);
    }
    CoordinateFrame camera;
    camera.lookAt(Vector3(3, 0, -3));
    EXPECT_TRUE(near(camera.upVector(), Vector3(0, 1, 0), 1e-6f));
    // keepRight: the right vector stays as far as the new look direction allows.
    CoordinateFrame rolled(Matrix3::fromAxisAngle(Vector3(0, 0, 1), 0.3f));
    // After the turn of 0.3 about z, right is about (0.955, 0.296, 0). It is already square to the
    // new look direction and can stay whole; following the given up instead would pull it to (1,
    // 0, 0).
    const Vector3 right = rolled.rightVector();
    rolled.lookAt(Vector3(0, 0, -1), Vector3(0, 1, 0), true);
    EXPECT_TRUE(near(rolled.rightVector(), right, 1e-6f));
    EXPECT_TRUE(near(rolled.lookVector(), Vector3(0, 0, -1), 1e-6f));
}

TEST(CoordinateFrameBinary, FortyEightBytesThatReadBackUnchanged) {
    // Nine rotation floats and three translation floats make 48 bytes. The scale of 5 is there to
    // show that it is not written: the frame read back has scale 1.
    const CoordinateFrame f(someFrame(0.8f).rotation, Vector3(1, 2, 3), Vector3(5, 5, 5));
    for (CVB::CVBEndian endian : kBothOrders) {
        const std::vector<std::uint8_t> bytes = bytesOf(f, endian);
        ASSERT_EQ(bytes.size(), 48u);
        CVB::BinaryInput in(bytes.data(), bytes.size(), endian);
        const CoordinateFrame read(in);
        EXPECT_EQ(read.rotation, f.rotation);
        EXPECT_EQ(read.translation, f.translation);
        EXPECT_EQ(read.scale, Vector3(1, 1, 1));
        EXPECT_EQ(bytesOf(read, endian), bytes);
        // deserialize on an existing frame keeps its scale.
        CoordinateFrame existing(Matrix3::identity(), Vector3(), Vector3(7, 7, 7));
        CVB::BinaryInput again(bytes.data(), bytes.size(), endian);
        existing.deserialize(again);
        EXPECT_EQ(existing.scale, Vector3(7, 7, 7));
        EXPECT_EQ(existing.rotation, f.rotation);
    }
    // The rotation comes first, column-major.
    CVB::BinaryOutput expected;
    // The entries are all different and need not form a rotation, so swapped rows and columns
    // would change the bytes.
    Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).serialize(expected);
    Vector3(10, 11, 12).serialize(expected);
    EXPECT_EQ(bytesOf(CoordinateFrame(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), CVB::ENDIAN_LITTLE),
              std::vector<std::uint8_t>(expected.getCArray(), expected.getCArray() + expected.bufferLength()));
}

TEST(PhysicsFrameTest, ConversionCompositionAndInterpolation) {
    const CoordinateFrame a = someFrame(0.3f);
    const CoordinateFrame b = someFrame(-0.9f);
    const PhysicsFrame pa(a);
    const PhysicsFrame pb(b);
    // The rotation goes through a quaternion and back and is compared with a tolerance, while the
    // translation must survive exactly.
    EXPECT_TRUE(near(pa.toCoordinateFrame().rotation, a.rotation, 1e-5f));
    EXPECT_EQ(CoordinateFrame(pa).translation, a.translation);
    const Vector3 p(1, 2, 3);
    EXPECT_TRUE(near(CoordinateFrame(pa * pb).pointToWorldSpace(p), (a * b).pointToWorldSpace(p), 1e-4f));
    const PhysicsFrame half = pa.lerp(pb, 0.5f);
    EXPECT_EQ(half.translation, a.translation.lerp(b.translation, 0.5f));
    EXPECT_TRUE(near(CoordinateFrame(half).rotation, a.lerp(b, 0.5f).rotation, 1e-5f));
    // A frame with a scale loses it.
    EXPECT_EQ(PhysicsFrame(CoordinateFrame(Matrix3::identity(), Vector3(), Vector3(2, 2, 2))).toCoordinateFrame().scale,
              Vector3(1, 1, 1));
}

TEST(PhysicsFrameTest, TwentyEightBytesTranslationFirst) {
    PhysicsFrame f;
    f.translation = Vector3(1, 2, 3);
    // 0.6 * 0.6 + 0.8 * 0.8 = 1, so this is a unit quaternion. Three translation floats and these
    // four make the 28 bytes.
    f.rotation = Quat(0, 0.6f, 0, 0.8f);
    for (CVB::CVBEndian endian : kBothOrders) {
        const std::vector<std::uint8_t> bytes = bytesOf(f, endian);
        ASSERT_EQ(bytes.size(), 28u);
        CVB::BinaryInput in(bytes.data(), bytes.size(), endian);
        EXPECT_EQ(in.readVector3(), f.translation);
        // Without the rewind the frame would be read from byte 12, where the rotation starts.
        in.setPosition(0);
        const PhysicsFrame read(in);
        EXPECT_EQ(read.translation, f.translation);
        EXPECT_EQ(read.rotation, f.rotation);
    }
}
