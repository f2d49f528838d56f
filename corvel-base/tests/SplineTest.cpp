/*
 * Checks keyed curves from lookup to storage: finding the key interval for a time, evaluating
 * inside and beyond the keys, and passing splines, their modes and upright frames through text,
 * Any tables and bytes. The float curves come from splineOf, whose values are ten times the key
 * time, so an expected result can be read off the sample time; expectIndices feeds tables of such
 * times to computeIndex. Round trips of upright frames go through throughText and throughBinary
 * and are compared exactly. Where a failed check should surface as an exception, the test swaps
 * continueAfterFailure into the shared failure hook around the calls concerned.
 */
#include "CVB/Any.h"
#include "CVB/AnyTableReader.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Color3.h"
#include "CVB/Spline.h"
#include "CVB/SplineModes.h"
#include "CVB/UprightSpline.h"
#include "CVB/debugAssert.h"

#include "TestSupport/MathTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace CVB;
using testsupport::thrown;

namespace {

class FloatSpline : public Spline<float> {};

// Leaves finalInterval at its default, so a cyclic spline built here works out its own closing
// gap. Times are appended in the order given, which lets one test pass an unsorted list.
FloatSpline splineOf(std::vector<float> times, SplineExtrapolationMode mode) {
    FloatSpline s;
    for (float t : times) {
        s.append(t, t * 10.0f);
    }
    s.extrapolationMode = mode;
    return s;
}

// One lookup: the sample time s, the key index i it should give, and the fraction u of the way
// from key i to the next. Outside the keys i may be negative or beyond the last key.
struct IndexCase {
    float s;
    int i;
    float u;
};

void expectIndices(const SplineBase& spline, std::initializer_list<IndexCase> cases) {
    for (const IndexCase& c : cases) {
        // Neither -99 is an expected result, so a computeIndex that returned without setting its
        // outputs would fail here.
        int i = -99;
        float u = -99.0f;
        spline.computeIndex(c.s, i, u);
        EXPECT_EQ(i, c.i) << "s = " << c.s;
        EXPECT_NEAR(u, c.u, 1e-5f) << "s = " << c.s;
    }
}

// Lets the failure check return so that the exception after it can be observed.
bool continueAfterFailure(const char*, const std::string&, const char*, int, bool) {
    return false;
}

}  // namespace

TEST(Spline, ModesTextAnyAndBinary) {
    // Names are case-sensitive. Building a mode from a plain string falls back to CYCLIC when the
    // name is unknown, while building one from an Any throws ParseError, as the SPIRAL case shows.
    EXPECT_EQ(SplineExtrapolationMode(std::string("clamp")), SplineExtrapolationMode::CYCLIC);
    EXPECT_EQ(SplineExtrapolationMode(std::string("CLAMP")), SplineExtrapolationMode::CLAMP);
    EXPECT_EQ(SplineInterpolationMode(std::string("CUBIC")), SplineInterpolationMode::CUBIC);
    // A number outside the named modes can be held, but it has no text: toAny gives nil and
    // toString gives a null pointer, so callers must check before using the result as a string.
    EXPECT_TRUE(SplineExtrapolationMode(7).toAny().isNil());
    EXPECT_EQ(SplineExtrapolationMode(7).toString(), nullptr);
    EXPECT_EQ(std::string(SplineExtrapolationMode(SplineExtrapolationMode::LINEAR).toString()), "LINEAR");
    EXPECT_EQ(SplineExtrapolationMode(Any::parse("CLAMP")), SplineExtrapolationMode::CLAMP);
    EXPECT_TRUE(thrown<ParseError>([] { SplineExtrapolationMode m(Any::parse("SPIRAL")); }));
    EXPECT_TRUE(thrown<ParseError>([] { SplineInterpolationMode m(Any(3)); }));
    for (const CVBEndian endian : mathtest::kBothOrders) {
        BinaryOutput out;
        out.setEndian(endian);
        SplineExtrapolationMode(SplineExtrapolationMode::CLAMP).serialize(out);
        // Follows the valid mode in the same buffer, so the second deserialize reads 9 and must
        // reject it, unlike the constructor, which accepts 7.
        out.writeUInt32(9);
        BinaryInput in(out.getCArray(), out.bufferLength(), endian, false, true);
        SplineExtrapolationMode m;
        m.deserialize(in);
        EXPECT_EQ(m, SplineExtrapolationMode::CLAMP);
        EXPECT_TRUE(thrown<ParseError>([&] { m.deserialize(in); }));
    }
}

TEST(Spline, FinalIntervalDurationAndBasis) {
    FloatSpline s = splineOf({0, 1, 3}, SplineExtrapolationMode::CYCLIC);
    // With no explicit final interval, a cyclic spline closes with the mean of the gaps 1 and 2,
    // which is 1.5. The duration is then 3 + 1.5 = 4.5.
    EXPECT_EQ(s.getFinalInterval(), 1.5f);
    EXPECT_EQ(s.duration(), 4.5f);
    s.finalInterval = 2.0f;
    EXPECT_EQ(s.getFinalInterval(), 2.0f);
    // Clamping has no closing gap, so even the explicit 2.0 set above is ignored and the duration
    // is just last key minus first.
    s.extrapolationMode = SplineExtrapolationMode::CLAMP;
    EXPECT_EQ(s.getFinalInterval(), 0.0f);
    EXPECT_EQ(s.duration(), 3.0f);
    EXPECT_EQ(FloatSpline().duration(), 0.0f);
    // One key has no gap to average, yet the cyclic period still comes out as 1 rather than 0.
    EXPECT_EQ(splineOf({2}, SplineExtrapolationMode::CYCLIC).duration(), 1.0f);
    const Matrix4 expected(0.5f, 2, -2, 0.5f, -1, -3, 3, -0.5f, 0.5f, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(SplineBase::computeBasis(), expected);
}

TEST(Spline, ComputeIndexInEveryMode) {
    // The period is 4.5 and each full turn shifts the index by 3, the number of keys. Time 5 wraps
    // to 0.5, giving index 0 + 3 and u 0.5. Time -0.5 wraps to 4, which is 1 into the closing gap
    // of 1.5, giving index 2 - 3 = -1 and u 2/3.
    expectIndices(splineOf({0, 1, 3}, SplineExtrapolationMode::CYCLIC),
                  {{0, 0, 0}, {0.5f, 0, 0.5f}, {1, 1, 0}, {2, 1, 0.5f}, {3.75f, 2, 0.5f}, {5, 3, 0.5f},
                   {-0.5f, -1, 2.0f / 3.0f}, {-4.5f, -3, 0}, {9.75f, 6, 0.75f}});
    const auto clamp = splineOf({0, 1}, SplineExtrapolationMode::CLAMP);
    // The index is not clamped even in CLAMP mode: it keeps counting past the ends in steps of the
    // end gap, so 2.5 is one and a half gaps past key 1 and gives index 2, u 0.5. Holding the end
    // value is left to evaluate.
    expectIndices(clamp, {{-0.5f, -1, 0.5f}, {2.5f, 2, 0.5f}, {0.25f, 0, 0.25f}, {1, 1, 0}});
    // Each end uses its own gap. Before the keys the gap is 1, so -2 gives index -2; after them it
    // is 2, so 5 lies half a gap past key 3.
    expectIndices(splineOf({0, 1, 2, 4}, SplineExtrapolationMode::LINEAR),
                  {{-2, -2, 0}, {5, 3, 0.5f}, {3, 2, 0.5f}, {1.5f, 1, 0.5f}});
    // A single key has no interval to measure against, so the result is index 0 and u 0 whatever
    // the time.
    expectIndices(splineOf({7}, SplineExtrapolationMode::CYCLIC), {{-100, 0, 0}, {7, 0, 0}, {1e9f, 0, 0}});
}

TEST(Spline, ComputeIndexDegenerateInputsReturnPromptly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto mode : {SplineExtrapolationMode::CYCLIC, SplineExtrapolationMode::LINEAR, SplineExtrapolationMode::CLAMP}) {
        // NaN and both infinities must give index 0 and u 0 in all three modes, since no interval
        // can be found for them.
        expectIndices(splineOf({0, 1, 3}, mode), {{nan, 0, 0}, {inf, 0, 0}, {-inf, 0, 0}});
    }
    // A cyclic curve whose period is not positive behaves as clamped.
    FloatSpline flat = splineOf({2, 2}, SplineExtrapolationMode::CYCLIC);
    // A finalInterval of -1 asks for the derived gap. Both keys are at time 2, so that gap is 0
    // and so is the period. With no gap to step by, times beyond the keys stay on the nearest end
    // key.
    flat.finalInterval = -1.0f;
    expectIndices(flat, {{5, 1, 0}, {-5, 0, 0}});
    // Far-off times: the index saturates instead of overflowing n * k.
    int i;
    float u;
    splineOf({0, 1, 3}, SplineExtrapolationMode::CYCLIC).computeIndex(1e30f, i, u);
    // 1e30 / 4.5 periods of 3 keys is far beyond the range of int, so the index stops at 2 to the
    // power 30 while u must still be a valid fraction.
    EXPECT_EQ(i, 1 << 30);
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    // Unsorted times set by hand: the search still ends with an index inside the keys.
    FloatSpline unsorted = splineOf({0, 5, 1, 2, 6}, SplineExtrapolationMode::CLAMP);
    // The samples stay from the first key time up to just below the last, so the index must name
    // an interval start, 0 to 3 for five keys. Which interval is found is not checked, because
    // unsorted times have no single right answer.
    for (float s = 0.0f; s < 6.0f; s += 0.25f) {
        unsorted.computeIndex(s, i, u);
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 3);
    }
}

TEST(Spline, EvaluateInterpolatesAndExtrapolates) {
    FloatSpline s = splineOf({0, 1, 2, 3}, SplineExtrapolationMode::CLAMP);
    s.interpolationMode = SplineInterpolationMode::LINEAR;
    EXPECT_FLOAT_EQ(s.evaluate(1.5f), 15.0f);
    EXPECT_FLOAT_EQ(s.evaluate(-4.0f), 0.0f);
    EXPECT_FLOAT_EQ(s.evaluate(9.0f), 30.0f);
    // Outside the keys the end slope of 10 per unit carries on, so -1.5 gives -15 and 4.5 gives
    // 45, where CLAMP held 0 and 30.
    s.extrapolationMode = SplineExtrapolationMode::LINEAR;
    EXPECT_FLOAT_EQ(s.evaluate(-1.5f), -15.0f);
    EXPECT_FLOAT_EQ(s.evaluate(4.5f), 45.0f);
    // Catmull-Rom reproduces a straight line and passes through the keys.
    s.interpolationMode = SplineInterpolationMode::CUBIC;
    EXPECT_NEAR(s.evaluate(1.3f), 13.0f, 1e-4f);
    FloatSpline c = splineOf({0, 1, 2, 3}, SplineExtrapolationMode::CYCLIC);
    // Bends the curve away from a straight line, so that hitting 25 at time 1 shows it passes
    // through the key. The period is 3 + 1 = 4, so time 5 must give the same value.
    c.control[1] = 25.0f;
    EXPECT_NEAR(c.evaluate(1.0f), 25.0f, 1e-4f);
    EXPECT_NEAR(c.evaluate(1.0f + c.duration()), 25.0f, 1e-3f);
    EXPECT_EQ(FloatSpline().evaluate(3.0f), 0.0f);
}

TEST(Spline, InitFromTableAndToAny) {
    Spline<Color3> s;
    // The table has no times, so init numbers the keys 0, 1, 2. It also leaves out
    // interpolationMode and finalInterval, which keep their defaults, CUBIC and -1.
    const Any table = Any::parse("{ control = (Color3(1, 0, 0), Color3(0, 1, 0), Color3(0, 0, 1)); extrapolationMode = CLAMP; }");
    AnyTableReader reader(table);
    s.init(reader);
    reader.verifyDone();
    EXPECT_EQ(s.time.size(), 3u);
    EXPECT_EQ(s.time[2], 2.0f);
    EXPECT_EQ(s.extrapolationMode, SplineExtrapolationMode::CLAMP);
    const Any written = s.toAny("ColorSpline");
    EXPECT_EQ(written.name(), "ColorSpline");
    Spline<Color3> back;
    AnyTableReader again(Any::parse(written.unparse()));
    back.init(again);
    again.verifyDone();
    EXPECT_EQ(back.control[1], Color3::green());
    EXPECT_EQ(back.interpolationMode, SplineInterpolationMode::CUBIC);
    EXPECT_EQ(back.finalInterval, -1.0f);

    // Kept so that it can be put back once the unsorted case is done. The mismatched case below
    // then runs with the previous hook in place.
    const AssertionHookFn previous = failureHook();
    setFailureHook(&continueAfterFailure);
    const Any unsorted = Any::parse("{ control = (Color3(1), Color3(2)); time = (1, 0); }");
    EXPECT_TRUE(thrown<ParseError>([&] {
        AnyTableReader r(unsorted);
        Spline<Color3>().init(r);
    }));
    setFailureHook(previous);
    const Any mismatched = Any::parse("{ control = (Color3(1), Color3(2)); time = (0); }");
    EXPECT_TRUE(thrown<ParseError>([&] {
        AnyTableReader r(mismatched);
        Spline<Color3>().init(r);
    }));
}

TEST(UprightFrame, UnwrapYawAndConversions) {
    // The middle yaw is almost a full turn from its neighbours, although the heading is close to
    // theirs.
    UprightFrame frames[3] = {UprightFrame(Vector3(), 0, 0.1f), UprightFrame(Vector3(), 0, 6.2f),
                              UprightFrame(Vector3(), 0, 0.2f)};
    // Works in place, moving each yaw by whole turns to lie near the already unwrapped one before
    // it. 6.2 becomes about -0.083, and 0.2 then stays as it is; measured against the raw 6.2 it
    // would have become about 6.48.
    UprightFrame::unwrapYaw(frames, 3);
    EXPECT_FLOAT_EQ(frames[0].yaw, 0.1f);
    EXPECT_NEAR(frames[1].yaw, 6.2 - 2 * M_PI, 1e-5);
    EXPECT_NEAR(frames[2].yaw, 0.2f, 1e-5);

    const UprightFrame f(Vector3(1, 2, 3), 0.3f, 1.2f);
    const CoordinateFrame c = f.toCoordinateFrame();
    EXPECT_EQ(c.translation, Vector3(1, 2, 3));
    const UprightFrame back(c);
    EXPECT_NEAR(back.pitch, 0.3f, 1e-5f);
    // Yaw recovered from a rotation is known only up to whole turns, so the difference is reduced
    // by 2 pi before it is compared.
    EXPECT_NEAR(std::remainder(back.yaw - 1.2, 2 * M_PI), 0.0, 1e-5);
    // Sums and multiples work on the plain numbers: yaw becomes 1.2 + 2.4 = 3.6 and is not
    // wrapped, although it exceeds pi. Blending between keys relies on this.
    const UprightFrame sum = f + f * 2.0f;
    EXPECT_EQ(sum.translation, Vector3(3, 6, 9));
    EXPECT_FLOAT_EQ(sum.yaw, 3.6f);
}

TEST(UprightSpline, BinaryFormInBothByteOrders) {
    UprightSpline s;
    s.extrapolationMode = SplineExtrapolationMode::LINEAR;
    s.append(0.5f, UprightFrame(Vector3(1, 2, 3), 0.1f, 0.2f));
    s.append(2.0f, UprightFrame(Vector3(4, 5, 6), 0.3f, 6.0f));
    for (const CVBEndian endian : mathtest::kBothOrders) {
        const std::vector<std::uint8_t> bytes = mathtest::bytesOf(s, endian);
        // The layout is mode, key count, 20 bytes for each frame (three floats of translation,
        // then pitch and yaw), time count and one float per time, 60 bytes in all.
        ASSERT_EQ(bytes.size(), 4u + 4 + 2 * 20 + 4 + 2 * 4);
        BinaryInput in(bytes.data(), static_cast<std::int64_t>(bytes.size()), endian, false, true);
        UprightSpline back;
        back.deserialize(in);
        EXPECT_EQ(back.extrapolationMode, SplineExtrapolationMode::LINEAR);
        ASSERT_EQ(back.control.size(), 2u);
        EXPECT_EQ(back.control[1].translation, Vector3(4, 5, 6));
        // Yaw is stored as it was appended. Unwrapping to the short way round affects evaluation,
        // not the stored keys.
        EXPECT_EQ(back.control[1].yaw, 6.0f);
        EXPECT_EQ(back.time[0], 0.5f);

        // Without the times the keys are numbered.
        BinaryInput noTimes(bytes.data(), static_cast<std::int64_t>(bytes.size()) - 12, endian, false, true);
        // The 12 bytes cut off are the time count and two floats. The times left in back by the
        // previous read, 0.5 and 2, must give way to 0 and 1.
        back.deserialize(noTimes);
        EXPECT_EQ(back.time.size(), 2u);
        EXPECT_EQ(back.time[1], 1.0f);

        // A count beyond the bytes left is refused before anything is allocated.
        std::vector<std::uint8_t> huge = bytes;
        // Bytes 4 to 7 hold the key count. Its top byte comes last in little-endian order and
        // first in big-endian, so either way the count becomes 0x7F000002.
        huge[endian == ENDIAN_LITTLE ? 7 : 4] = 0x7F;
        BinaryInput bad(huge.data(), static_cast<std::int64_t>(huge.size()), endian, false, true);
        EXPECT_TRUE(thrown<ParseError>([&] { back.deserialize(bad); }));
        EXPECT_EQ(back.control.size(), 2u);
    }
}

namespace {

// value -> toAny -> text -> parse, and value -> toAny -> binary Any form in one byte order.
Any throughText(const Any& any) {
    return Any::parse(any.unparse());
}

Any throughBinary(const Any& any, CVBEndian endian) {
    BinaryOutput out;
    out.setEndian(endian);
    any.serialize(out);
    BinaryInput in(out.getCArray(), out.bufferLength(), endian);
    Any back;
    back.deserialize(in);
    return back;
}

// Compares without a tolerance, so the text and binary forms must bring back the same float
// values.
void expectSameFrame(const UprightFrame& a, const UprightFrame& b) {
    EXPECT_EQ(a.translation, b.translation);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.yaw, b.yaw);
}

}  // namespace

TEST(UprightFrame, AnyFormRoundTripsAndIgnoresOtherKeys) {
    const UprightFrame f(Vector3(1.5f, -2, 1e6f), 0.1f, -3.0001f);
    const Any written = f.toAny();
    EXPECT_EQ(written.type(), Any::TABLE);
    EXPECT_EQ(written.name(), "UprightFrame");
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(Vector3(written["translation"]), f.translation);
    expectSameFrame(UprightFrame(throughText(written)), f);
    for (const CVBEndian endian : mathtest::kBothOrders) {
        expectSameFrame(UprightFrame(throughBinary(written, endian)), f);
    }

    UprightFrame assigned;
    // Keys may come in any order, the translation may be written as a Point3, and the unknown key
    // roll is skipped.
    assigned = Any::parse("UprightFrame { yaw = 2; pitch = -1; translation = Point3(1, 2, 3); roll = 9 }");
    expectSameFrame(assigned, UprightFrame(Vector3(1, 2, 3), -1, 2));
}

TEST(UprightFrame, AnyErrorsCarryTheCheckMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule. The name check is case-sensitive, and an error inside a nested
    // value names that value, so a short translation is reported against Vector3 and not
    // UprightFrame.
    const Case cases[] = {
        {"uprightframe { translation = Vector3(0, 0, 0); pitch = 0; yaw = 0 }",
         "Parse error while reading the contents of uprightframe: Name must be UprightFrame"},
        {"UprightFrame(Vector3(0, 0, 0), 0, 0)", "Parse error while reading the contents of UprightFrame: Must have type TABLE"},
        {"UprightFrame { translation = Vector3(0, 0, 0); pitch = 0 }", "Key not found in operator[] lookup."},
        {"UprightFrame { translation = Vector3(0, 0); pitch = 0; yaw = 0 }",
         "Parse error while reading the contents of Vector3: Size must be 3"},
        {"UprightFrame { translation = Vector3(0, 0, 0); pitch = \"up\"; yaw = 0 }", "Parse error: Must have type NUMBER"},
    };
    for (const Case& c : cases) {
        const Any any = Any::parse(c.text);
        // Distinctive values would reveal a partial assignment: in the last case the translation
        // is readable and only pitch fails, yet the target must keep 7, 8, 9.
        UprightFrame target(Vector3(7, 8, 9), 1, 2);
        const auto e = thrown<ParseError>([&] { target = any; });
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->message, c.message) << c.text;
        expectSameFrame(target, UprightFrame(Vector3(7, 8, 9), 1, 2));
    }
    EXPECT_TRUE(thrown<Any::KeyNotFound>([] { UprightFrame f(Any::parse("UprightFrame { pitch = 0; yaw = 0 }")); }));
}

TEST(UprightSpline, AnyFormRoundTripsWithoutInterpolationModeOrFinalInterval) {
    UprightSpline s;
    s.extrapolationMode = SplineExtrapolationMode::CLAMP;
    s.interpolationMode = SplineInterpolationMode::LINEAR;
    s.finalInterval = 2.5f;
    s.append(0.25f, UprightFrame(Vector3(1, 2, 3), 0.1f, 0.2f));
    // The same time as the key before it is allowed, because times need only be non-decreasing.
    s.append(0.25f, UprightFrame(Vector3(4, 5, 6), -0.3f, 6.1f));
    s.append(4.0f, UprightFrame(Vector3(), 0, -1));

    const Any written = s.toAny();
    EXPECT_EQ(written.name(), "UprightSpline");
    EXPECT_EQ(written.size(), 3);
    EXPECT_FALSE(written.containsKey("interpolationMode"));
    EXPECT_FALSE(written.containsKey("finalInterval"));
    EXPECT_EQ(written["extrapolationMode"].string(), "CLAMP");
    EXPECT_EQ(s.toAny("Path").name(), "Path");
    // Through the base class the same form is written.
    EXPECT_EQ(static_cast<const Spline<UprightFrame>&>(s).toAny("UprightSpline"), written);

    std::vector<Any> copies = {throughText(written)};
    for (const CVBEndian endian : mathtest::kBothOrders) {
        copies.push_back(throughBinary(written, endian));
    }
    for (const Any& copy : copies) {
        UprightSpline back;
        // Both fields start away from their defaults, so a value that survived the assignment
        // would show up below.
        back.interpolationMode = SplineInterpolationMode::LINEAR;
        back.finalInterval = 9.0f;
        back = copy;
        EXPECT_EQ(back.extrapolationMode, SplineExtrapolationMode::CLAMP);
        // Assignment replaces every field: what the form leaves out takes its default.
        EXPECT_EQ(back.interpolationMode, SplineInterpolationMode::CUBIC);
        EXPECT_EQ(back.finalInterval, -1.0f);
        ASSERT_EQ(back.size(), 3);
        for (int k = 0; k < 3; ++k) {
            expectSameFrame(back.control[k], s.control[k]);
            EXPECT_EQ(back.time[k], s.time[k]);
        }
    }

    // Empty lists make a valid spline with no keys, and the unknown key extra is ignored.
    const UprightSpline empty{Any::parse("UprightSpline { extrapolationMode = LINEAR; control = (); time = (); extra = 1 }")};
    EXPECT_EQ(empty.extrapolationMode, SplineExtrapolationMode::LINEAR);
    EXPECT_EQ(empty.size(), 0);
}

TEST(UprightSpline, AnyErrorsLeaveTheSplineUnchanged) {
    const std::string frame = "UprightFrame { translation = Vector3(0, 0, 0); pitch = 0; yaw = 0 }";
    struct Case {
        std::string text;
        std::string message;
    };
    // The cases cover the outer name and type, missing keys, wrong list types, a wrong element, an
    // unknown mode and bad times. A lower-case clamp is an error here, while the plain string
    // constructor turns it into CYCLIC.
    const Case cases[] = {
        {"Spline { extrapolationMode = CLAMP; control = (); time = () }",
         "Parse error while reading the contents of Spline: Name must be UprightSpline"},
        {"UprightSpline(CLAMP, (), ())", "Parse error while reading the contents of UprightSpline: Must have type TABLE"},
        {"UprightSpline { extrapolationMode = CLAMP; control = (" + frame + ") }", "Key not found in operator[] lookup."},
        {"UprightSpline { control = (); time = () }", "Key not found in operator[] lookup."},
        {"UprightSpline { extrapolationMode = CLAMP; time = () }", "Key not found in operator[] lookup."},
        {"UprightSpline { extrapolationMode = CLAMP; control = { a = 1 }; time = () }", "Parse error: Must have type ARRAY"},
        {"UprightSpline { extrapolationMode = CLAMP; control = (" + frame + "); time = 0 }",
         "Parse error: Must have type ARRAY"},
        {"UprightSpline { extrapolationMode = CLAMP; control = (Vector3(0, 0, 0)); time = (0) }",
         "Parse error while reading the contents of Vector3: Name must be UprightFrame"},
        {"UprightSpline { extrapolationMode = clamp; control = (); time = () }",
         "Parse error: Unknown SplineExtrapolationMode \"clamp\""},
        {"UprightSpline { extrapolationMode = CLAMP; control = (" + frame + "); time = (0, 1) }",
         "Spline needs one time per control value"},
        {"UprightSpline { extrapolationMode = CLAMP; control = (" + frame + ", " + frame + "); time = (1, 0) }",
         "Spline key times must be non-decreasing"},
    };
    const AssertionHookFn previous = failureHook();
    setFailureHook(&continueAfterFailure);
    for (const Case& c : cases) {
        const Any any = Any::parse(c.text);
        UprightSpline target;
        // One key at time 5 marks the old contents. Even the last two cases, whose lists parse and
        // fail only on the times, must leave it in place.
        target.append(5.0f, UprightFrame(Vector3(1, 1, 1), 0, 0));
        const auto e = thrown<ParseError>([&] { target = any; });
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->message, c.message) << c.text;
        ASSERT_EQ(target.size(), 1) << c.text;
        EXPECT_EQ(target.time[0], 5.0f) << c.text;
    }
    setFailureHook(previous);
}

TEST(UprightSpline, EvaluationTakesTheShortWayRound) {
    UprightSpline s;
    s.extrapolationMode = SplineExtrapolationMode::CLAMP;
    s.interpolationMode = SplineInterpolationMode::LINEAR;
    s.append(0, UprightFrame(Vector3(), 0, 0.1f));
    s.append(1, UprightFrame(Vector3(), 0, 6.2f));
    // 6.2 is taken as about -0.083, so the midpoint with 0.1 is about 0.008. A plain average would
    // give 3.15, facing almost the opposite way.
    EXPECT_NEAR(s.evaluate(0.5f).yaw, (0.1 + 6.2 - 2 * M_PI) / 2, 1e-5);
}

TEST(Spline, ModeArithmeticIsOnTheNumber) {
    SplineExtrapolationMode m(SplineExtrapolationMode::LINEAR);
    ++m;
    EXPECT_EQ(m, SplineExtrapolationMode::CLAMP);
    // Arithmetic is not limited to the named modes: CLAMP plus 5 is 7, which has no text. Taking 6
    // off again gives 1, and the hash is that number.
    m += 5;
    EXPECT_EQ(static_cast<int>(m), 7);
    EXPECT_EQ(m.toString(), nullptr);
    EXPECT_LT(SplineInterpolationMode(SplineInterpolationMode::LINEAR), SplineInterpolationMode::CUBIC);
    EXPECT_EQ((m - 6).hashCode(), 1u);
}
