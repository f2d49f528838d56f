/*
 * Checks how the vector, matrix, quaternion and frame types convert to and from CVB::Any. A round
 * trip writes a value with toAny, passes it through text or the binary form, and rebuilds it with
 * the constructor that takes an Any. Further tests pin the exact written form, the alternative
 * spellings and foreign types a reader accepts, and the message and position reported for a
 * rejected value. The final test checks that a failed assignment keeps the old value. The tests
 * share no state, and the longer ones loop over a local table of inputs and expected results.
 */
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix3.h"
#include "CVB/Matrix4.h"
#include "CVB/ParseError.h"
#include "CVB/PhysicsFrame.h"
#include "CVB/Quat.h"
#include "CVB/UprightFrame.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using CVB::Any;
using CVB::CoordinateFrame;
using CVB::Matrix3;
using CVB::Matrix4;
using CVB::ParseError;
using CVB::PhysicsFrame;
using CVB::Quat;
using CVB::Vector2;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::kBothOrders;
using mathtest::throughAnyText;
using mathtest::near;

namespace {

// value -> toAny -> binary Any form -> constructor.
template <class T>
T throughBinary(const T& value, CVB::CVBEndian endian) {
    // The reader is given the writer's buffer, so out must stay alive until deserialize has
    // finished. Both ends get the same endian, since a mismatch would read multi-byte fields with
    // their bytes reversed.
    CVB::BinaryOutput out;
    out.setEndian(endian);
    value.toAny().serialize(out);
    CVB::BinaryInput in(out.getCArray(), out.bufferLength(), endian);
    Any any;
    any.deserialize(in);
    return T(any);
}

}  // namespace

TEST(MathAny, RoundTripsThroughTextAndBinaryForms) {
    const Vector2 v2(1.5f, -2);
    const Vector3 v3(0.25f, 1e6f, -7);
    const Vector4 v4(1, 2, 3, -4.5f);
    const Matrix3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9.5f);
    const Matrix4 m4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16);
    const Quat q(0, 0.6f, 0, 0.8f);
    const CoordinateFrame cf = CoordinateFrame::fromXYZYPRDegrees(1, -2, 3, 30, -20, 10);
    PhysicsFrame pf(cf);
    EXPECT_EQ(throughAnyText(v2), v2);
    EXPECT_EQ(throughAnyText(v3), v3);
    EXPECT_EQ(throughAnyText(v4), v4);
    EXPECT_EQ(throughAnyText(m3), m3);
    EXPECT_EQ(throughAnyText(m4), m4);
    EXPECT_EQ(throughAnyText(q), q);
    // This frame is written as a position plus yaw, pitch and roll in degrees, so its rotation
    // passes through trigonometry and returns only approximately. The vectors, matrices and
    // quaternion above are written element by element and have to match exactly.
    EXPECT_TRUE(near(throughAnyText(cf).rotation, cf.rotation, 1e-4f));
    EXPECT_TRUE(near(throughAnyText(cf).translation, cf.translation, 1e-5f));
    // Passes if the quaternions describe the same rotation or, failing that, if the matrix made
    // from the returned frame is within 1e-4 of the one the frame was built from.
    EXPECT_TRUE(throughAnyText(pf).rotation.sameRotation(pf.rotation) ||
                near(CoordinateFrame(throughAnyText(pf)).rotation, cf.rotation, 1e-4f));
    for (CVB::CVBEndian endian : kBothOrders) {
        EXPECT_EQ(throughBinary(v3, endian), v3);
        EXPECT_EQ(throughBinary(m4, endian), m4);
        EXPECT_EQ(throughBinary(q, endian), q);
        EXPECT_TRUE(near(throughBinary(cf, endian).translation, cf.translation, 1e-5f));
    }
}

TEST(MathAny, WrittenForms) {
    EXPECT_EQ(Vector3(1, 2, 3).toAny(), Any::parse("Vector3(1, 2, 3)"));
    EXPECT_EQ(Vector3(1, 2, 3).toAny("Point3").name(), "Point3");
    EXPECT_EQ(Vector2(1, 2).toAny().name(), "Vector2");
    EXPECT_EQ(Vector4(1, 2, 3, 4).toAny().size(), 4);
    EXPECT_EQ(Quat().toAny(), Any::parse("Quat(0, 0, 0, 1)"));
    EXPECT_EQ(Matrix3::identity().toAny(), Any::parse("Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1)"));
    // Elements are written row by row, so index 3 is row 0, column 3, which holds the x
    // translation.
    EXPECT_EQ(Matrix4::translation(1, 2, 3).toAny()[3].number(), 1.0);
    EXPECT_EQ(Matrix4::translation(1, 2, 3).toAny().size(), 16);
    // The expected count is three for the position plus the angles up to the last non-zero one, in
    // the order yaw, pitch, roll. Pitch 20 alone gives 3 + 2 = 5, because the zero yaw must be
    // written to keep pitch in its place; roll 10 alone gives 6, even with a zero position.
    struct Case {
        CoordinateFrame frame;
        int entries;
    };
    const Case frames[] = {
        {CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 0, 0, 0), 3},
        {CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 45, 0, 0), 4},
        {CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 0, 20, 0), 5},
        {CoordinateFrame::fromXYZYPRDegrees(0, 0, 0, 0, 0, 10), 6},
    };
    for (const Case& c : frames) {
        const Any any = c.frame.toAny();
        EXPECT_EQ(any.name(), "CFrame::fromXYZYPRDegrees");
        EXPECT_EQ(any.size(), c.entries) << any.unparse();
    }
    // A PhysicsFrame is written in the CoordinateFrame form and not under a name of its own. The
    // rotation is left at its default, so the two results agree only if that default is the
    // identity.
    PhysicsFrame p;
    p.translation = Vector3(4, 5, 6);
    EXPECT_EQ(p.toAny(), CoordinateFrame(Vector3(4, 5, 6)).toAny());
}

TEST(MathAny, AcceptedForms) {
    EXPECT_EQ(Vector2(Any::parse("Point2(3, 4)")), Vector2(3, 4));
    EXPECT_EQ(Vector2(Any::parse("Vector2{ y = 2; x = 1 }")), Vector2(1, 2));
    // "nan" and "inf" are numbers on their own but part of the name after "::".
    EXPECT_TRUE(Vector3(Any::parse("Point3::nan()")).isNaN());
    EXPECT_EQ(Vector3(Any::parse("Vector3::inf{}")), Vector3::inf());
    EXPECT_EQ(Any::parse("Vector3::inf()").name(), "Vector3::inf");
    EXPECT_TRUE(std::isinf(Any::parse("Foo(inf)")[0].number()));
    // A named constant does not look at its arguments: the 1 is accepted and dropped, just as the
    // 5 and 6 are in Matrix3::identity(5, 6) below.
    EXPECT_EQ(Vector3(Any::parse("Vector3::zero(1)")), Vector3::zero());
    EXPECT_EQ(Vector3(Any::parse("Vector3{ z = 3; x = 1; y = 2 }")), Vector3(1, 2, 3));
    EXPECT_EQ(Vector4(Any::parse("Vector4(x = 1, y = 2, z = 3, w = 4)")), Vector4(1, 2, 3, 4));
    Vector3 assigned;
    assigned = Any::parse("Point3(7, 8, 9)");
    EXPECT_EQ(assigned, Vector3(7, 8, 9));

    // The axis has length 2 but serves only as a direction: a quarter turn about z takes x to y
    // without scaling it. The mixed capitals show that this name is matched without regard to
    // case, unlike matrix4::scale in the error table of the next test.
    EXPECT_TRUE(near(Matrix3(Any::parse("matrix3::FROMAXISANGLE(Vector3(0, 0, 2), 1.5707964)")) * Vector3(1, 0, 0),
                     Vector3(0, 1, 0), 1e-6f));
    EXPECT_EQ(Matrix3(Any::parse("Matrix3::diagonal(1, 2, 3)")), Matrix3::diagonal(1, 2, 3));
    EXPECT_EQ(Matrix3(Any::parse("Matrix3::identity(5, 6)")), Matrix3::identity());

    EXPECT_EQ(Matrix4(Any::parse("Matrix4::scale(2)")), Matrix4::scale(2));
    EXPECT_EQ(Matrix4(Any::parse("Matrix4::scale(1, 2, 3)")), Matrix4::scale(1, 2, 3));
    EXPECT_EQ(Matrix4(Any::parse("Matrix4::translation(1, 2, 3)")), Matrix4::translation(1, 2, 3));
    EXPECT_EQ(Matrix4(Any::parse("Matrix4::yawDegrees(90)")), Matrix4::yawDegrees(90));
    EXPECT_EQ(Matrix4(Any::parse("Matrix4::diagonal(1, 2, 3, 4)")).column(3), Vector4(0, 0, 0, 4));
    EXPECT_EQ(Matrix4(Any::parse("Matrix4::identity()")), Matrix4::identity());
    // A Matrix4 can also be read from a frame's text. The omitted angles count as zero, which
    // leaves a pure translation.
    EXPECT_EQ(Matrix4(Any::parse("CFrame::fromXYZYPRDegrees(1, 2, 3)")), Matrix4::translation(1, 2, 3));

    // A Matrix3 given where a Quat is expected; extra Quat elements are ignored.
    EXPECT_EQ(Quat(Any::parse("Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1)")), Quat());
    EXPECT_EQ(Quat(Any::parse("Quat(0, 0, 1, 0, 99)")), Quat(0, 0, 1, 0));

    // Texts of several types that a CoordinateFrame can be read from. The look vector is the
    // rotated -z axis, so (0, 0, -1) means no rotation and (-1, 0, 0) means a quarter turn about
    // y. Parts that a text leaves out take identity values, as "CFrame{}" shows.
    struct FrameCase {
        const char* text;
        Vector3 translation;
        Vector3 lookVector;
    };
    const FrameCase frames[] = {
        {"Vector3(1, 2, 3)", Vector3(1, 2, 3), Vector3(0, 0, -1)},
        {"Matrix3::fromAxisAngle(Vector3(0, 1, 0), 1.5707964)", Vector3(), Vector3(-1, 0, 0)},
        {"Matrix4::translation(4, 5, 6)", Vector3(4, 5, 6), Vector3(0, 0, -1)},
        {"CFrame(Matrix3::identity(), Point3(1, 1, 1))", Vector3(1, 1, 1), Vector3(0, 0, -1)},
        {"CoordinateFrame{ translation = Vector3(1, 2, 3) }", Vector3(1, 2, 3), Vector3(0, 0, -1)},
        {"CFrame{ rotation = Matrix3::fromAxisAngle(Vector3(0, 1, 0), 1.5707964); translation = Vector3(1, 0, 0) }",
         Vector3(1, 0, 0), Vector3(-1, 0, 0)},
        {"CFrame{}", Vector3(), Vector3(0, 0, -1)},
        {"PFrame(Quat(0, 0, 0, 1), Vector3(3, 2, 1))", Vector3(3, 2, 1), Vector3(0, 0, -1)},
        {"CoordinateFrame::fromXYZYPRDegrees(1, 2, 3, 90)", Vector3(1, 2, 3), Vector3(-1, 0, 0)},
    };
    for (const FrameCase& c : frames) {
        const CoordinateFrame f{Any::parse(c.text)};
        EXPECT_TRUE(near(f.translation, c.translation, 1e-6f)) << c.text;
        EXPECT_TRUE(near(f.lookVector(), c.lookVector, 1e-6f)) << c.text;
        EXPECT_EQ(f.scale, Vector3(1, 1, 1)) << c.text;
    }

    // Table keys are matched without regard to case, so Rotation and TRANSLATION both find their
    // fields.
    const PhysicsFrame p{Any::parse("PhysicsFrame{ Rotation = Quat(0, 0.6, 0, 0.8); TRANSLATION = Vector3(1, 2, 3) }")};
    EXPECT_EQ(p.rotation, Quat(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(p.translation, Vector3(1, 2, 3));
    EXPECT_EQ(PhysicsFrame(Any::parse("Point3(1, 2, 3)")).translation, Vector3(1, 2, 3));
    EXPECT_EQ(PhysicsFrame(Any::parse("Matrix3::identity()")).rotation, Quat());
    EXPECT_EQ(PhysicsFrame(Any::parse("CFrame::fromXYZYPRDegrees(7, 8, 9)")).translation, Vector3(7, 8, 9));

    // An UprightFrame goes through its CoordinateFrame: pitch 0.5 looks up, yaw 90 degrees turns to -x.
    const Vector3 upAndLeft(-std::cos(0.5f), std::sin(0.5f), 0);
    // The expected vector follows from the unturned look direction (0, 0, -1): pitch 0.5 makes it
    // (0, sin 0.5, -cos 0.5), and the quarter turn about y then carries its -z part to -x.
    const PhysicsFrame upright{Any::parse("UprightFrame{ translation = Vector3(1, 2, 3); pitch = 0.5; yaw = 1.5707964 }")};
    EXPECT_EQ(upright.translation, Vector3(1, 2, 3));
    EXPECT_TRUE(near(upright.toCoordinateFrame().lookVector(), upAndLeft, 1e-6f));
    const CoordinateFrame fromUpright(CVB::UprightFrame(Vector3(1, 2, 3), 0.5f, 1.5707964f));
    EXPECT_TRUE(near(fromUpright.lookVector(), upAndLeft, 1e-6f));
    EXPECT_EQ(fromUpright.translation, Vector3(1, 2, 3));
    EXPECT_EQ(fromUpright.scale, Vector3(1, 1, 1));
}

TEST(MathAny, ErrorsCarryTheCheckMessageAndTheValuePosition) {
    struct Case {
        const char* text;
        std::function<void(const Any&)> read;
        std::string message;
        int line;
        int character;
    };
    // These readers build a value and discard it; only the exception thrown by the constructor
    // matters. They give the different target types one signature, so that a single table can hold
    // them.
    const auto vector2 = [](const Any& a) { Vector2 v(a); };
    const auto vector3 = [](const Any& a) { Vector3 v(a); };
    const auto vector4 = [](const Any& a) { Vector4 v(a); };
    const auto matrix3 = [](const Any& a) { Matrix3 m(a); };
    const auto matrix4 = [](const Any& a) { Matrix4 m(a); };
    const auto quat = [](const Any& a) { Quat q(a); };
    const auto frame = [](const Any& a) { CoordinateFrame c(a); };
    const auto physics = [](const Any& a) { PhysicsFrame p(a); };
    const Case cases[] = {
        {"Vector3(1, 2)", vector3, "Parse error while reading the contents of Vector3: Size must be 3", 1, 8},
        {"Vector2(1, 2)", vector3, "Parse error while reading the contents of Vector2: Name must be Vector3 or Point3", 1, 8},
        {"vector2(1, 2)", vector2, "Parse error while reading the contents of vector2: Name must be Vector2 or Point2", 1, 8},
        {"\n  Point2(1, 2, 3)", vector2, "Parse error while reading the contents of Point2: Size must be 2", 2, 9},
        {"Vector3(1, \"a\", 3)", vector3, "Parse error: Must have type NUMBER", 1, 12},
        {"Vector4{ x = 1; y = 2; z = 3; q = 4 }", vector4, "Key not found in operator[] lookup.", 1, 8},
        {"Matrix3(1, 2, 3)", matrix3, "Parse error while reading the contents of Matrix3: Size must be 9", 1, 8},
        {"Matrix3::rotate(1)", matrix3, "Parse error while reading the contents of Matrix3::rotate: Name must be Matrix3", 1, 16},
        {"Matrix3::diagonal{ a = 1 }", matrix3, "Parse error while reading the contents of Matrix3::diagonal: Must have type ARRAY", 1, 18},
        {"Matrix4::scale(1, 2)", matrix4,
         "Parse error while reading the contents of Matrix4::scale: Matrix4::scale() takes either 1 or 3 arguments", 1, 15},
        {"matrix4::scale(1)", matrix4,
         "Parse error while reading the contents of matrix4::scale: Name must be Matrix4, CFrame, or CoordinateFrame", 1, 15},
        {"Matrix4::rotate(1)", matrix4, "Parse error while reading the contents of Matrix4::rotate: Expected Matrix4 constructor", 1, 16},
        {"Matrix4::translation(1, 2)", matrix4,
         "Parse error while reading the contents of Matrix4::translation: Matrix4::translation() requires 3 arguments", 1, 21},
        {"Matrix4::yawDegrees()", matrix4, "Parse error while reading the contents of Matrix4::yawDegrees: Size must be 1", 1, 20},
        {"Quat(1, 2, 3)", quat, "Index out of bounds: index = 3, array size = 3", 1, 5},
        {"Quaternion(1, 2, 3, 4)", quat, "Parse error while reading the contents of Quaternion: Name must be Quat", 1, 11},
        {"CFrame{ translation = Vector3(1, 2, 3); position = Vector3(1, 2, 3) }", frame,
         "Parse error while reading the contents of Vector3: Unread Any table key \"position\"", 1, 59},
        {"CFrame(Matrix3::identity())", frame, "Parse error while reading the contents of CFrame: Size must be 2", 1, 7},
        {"CFrame::fromXYZYPRDegrees(1, 2)", frame,
         "Parse error while reading the contents of CFrame::fromXYZYPRDegrees: Size must be between 3 and 6", 1, 26},
        {"Thing(1, 2, 3)", frame,
         "Parse error while reading the contents of Thing: Name must be CFrame::fromXYZYPRDegrees or "
         "CoordinateFrame::fromXYZYPRDegrees",
         1, 6},
        {"PFrame{ orientation = Quat(0, 0, 0, 1) }", physics,
         "Parse error while reading the contents of PFrame: Illegal table key: orientation", 1, 7},
        {"PhysicsFrame(Quat(0, 0, 0, 1))", physics, "Parse error while reading the contents of PhysicsFrame: Size must be 2", 1, 13},
        {"uprightframe{ translation = Vector3(1, 2, 3); pitch = 0; yaw = 0 }", physics,
         "Parse error while reading the contents of uprightframe: Name must be UprightFrame", 1, 13},
        {"Foo(1, 2, 3)", physics,
         "Parse error while reading the contents of Foo: Unrecognized class name where a PhysicsFrame or equivalent was "
         "expected.",
         1, 4},
    };
    for (const Case& c : cases) {
        // Parsing stays outside the try block because these texts are well formed and only the
        // conversion may fail. A syntax error here would escape the loop and fail the test, not
        // pass for the expected error.
        const Any any = Any::parse(c.text);
        try {
            c.read(any);
            // Reached only if the read did not throw. A missing key or an index out of bounds must
            // also arrive as a ParseError, as the "Vector4{" and "Quat(1, 2, 3)" cases need the
            // handler below to catch them.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.message, c.message) << c.text;
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_EQ(e.character, c.character) << c.text;
        }
    }
}

TEST(MathAny, AFailedReadLeavesTheTargetUnchanged) {
    Vector3 v(5, 6, 7);
    // The first two elements are valid and the third is not, so a read that stored components as
    // it went would leave (1, 2, 7).
    EXPECT_THROW(v = Any::parse("Vector3(1, 2, \"x\")"), ParseError);
    EXPECT_EQ(v, Vector3(5, 6, 7));
    Vector2 w(1, 1);
    // Here x is present and y is missing. Writing x before looking up y would leave (3, 1).
    EXPECT_THROW(w = Any::parse("Vector2{ x = 3; z = 4 }"), Any::KeyNotFound);
    EXPECT_EQ(w, Vector2(1, 1));
}
