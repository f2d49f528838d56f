/*
 * Pins down the behaviour of the 2, 3 and 4 component float vectors: comparison, hashing,
 * arithmetic, directions, conversions, binary and text forms, and random sampling. Several tests
 * exist because the types differ on purpose, for instance in tolerance and in division by zero, so
 * one type's rule must not be carried over to another. The serialisation tests write through an
 * output object and read the result back in the same order. The random tests either step two
 * equally seeded generators in parallel or feed scripted values.
 */
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/IntegerVectors.h"
#include "CVB/Matrix3.h"
#include "CVB/Random.h"
#include "CVB/Table.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>
#include <type_traits>
#include <vector>

using CVB::Vector2;
using CVB::Vector3;
using CVB::Vector4;
using mathtest::bytesOf;
using mathtest::kBothOrders;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Standard layout, trivial copying and no virtual functions, together with the exact sizes below,
// mean that a vector is just its floats side by side. Adding a virtual method or another data
// member would stop the build here.
template <class V>
constexpr bool isPackedFloats = std::is_standard_layout_v<V> && std::is_trivially_copyable_v<V> &&
                                !std::is_polymorphic_v<V>;

static_assert(sizeof(Vector2) == 8 && isPackedFloats<Vector2>);
static_assert(sizeof(Vector3) == 12 && isPackedFloats<Vector3>);
static_assert(sizeof(Vector4) == 16 && isPackedFloats<Vector4>);
static_assert(sizeof(Vector3::Axis) == sizeof(int) && static_cast<int>(Vector3::NO_AXIS) == -1);

}  // namespace

// The limit applies to the squared distance, so the allowed distance is about 0.00316. The case at
// 1.003 gives 9e-6 and passes, while 1.004 gives 1.6e-5 and fails.
TEST(VectorComparison, FuzzyEqualityTestsTheSquaredDistance) {
    struct Case {
        Vector3 a, b;
        bool fuzzyEq;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), Vector3(1.003f, 0, 0), true},  // 0.003^2 is below 1e-5
        {Vector3(1, 0, 0), Vector3(1.004f, 0, 0), false},
        {Vector3(1, 2, 3), Vector3(1, 2, 3), true},
        {Vector3(kInf, 0, 0), Vector3(kInf, 0, 0), false},  // inf - inf is NaN
        {Vector3(kNaN, 0, 0), Vector3(kNaN, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.fuzzyEq(c.b), c.fuzzyEq) << c.a.toString() << " " << c.b.toString();
        // In each case both z values agree, so dropping z leaves the distance unchanged and
        // Vector2 must give the same answer.
        EXPECT_EQ(c.a.xy().fuzzyEq(c.b.xy()), c.fuzzyEq) << c.a.toString() << " " << c.b.toString();
    }
    // fuzzyNe is the tighter 64-bit test, not the negation of fuzzyEq.
    const Vector3 a(1, 0, 0);
    const Vector3 b(1.001f, 0, 0);
    // The squared distance is 1e-6, which is inside the limit of fuzzyEq but outside that of
    // fuzzyNe. Both return true for the same pair, so neither can stand in for the other's
    // negation.
    EXPECT_TRUE(a.fuzzyEq(b));
    EXPECT_TRUE(a.fuzzyNe(b));
    EXPECT_FALSE(a.fuzzyNe(a));
    EXPECT_FALSE(Vector3(kNaN, 0, 0) == Vector3(kNaN, 0, 0));
    EXPECT_TRUE(Vector3(kNaN, 0, 0) != Vector3(kNaN, 0, 0));
}

TEST(VectorComparison, Predicates) {
    EXPECT_TRUE(Vector3(0.000001f, 0, 0).isZero());
    EXPECT_FALSE(Vector3(0.001f, 0, 0).isZero());
    EXPECT_FALSE(Vector4(0.000001f, 0, 0, 0).isZero());  // exact for Vector4
    EXPECT_TRUE(Vector3(1.000001f, 0, 0).isUnit());
    EXPECT_FALSE(Vector4(1.000001f, 0, 0, 0).isUnit());
    EXPECT_TRUE(Vector4(0, 1, 0, 0).isUnit());
    // nonZero is exact, unlike isZero. Squaring 1e-30 underflows to 0 in float, so a test on the
    // squared length would miss this component. Negative zero still counts as zero.
    EXPECT_TRUE(Vector3(0, -0.0f, 1e-30f).nonZero());
    EXPECT_FALSE(Vector3(0, -0.0f, 0).nonZero());
    EXPECT_FALSE(Vector2(kInf, 0).isFinite());
    EXPECT_FALSE(Vector4(0, 0, 0, kNaN).isFinite());
    EXPECT_TRUE(Vector2(0, kNaN).isNaN());
    EXPECT_FALSE(Vector3(kInf, 0, 0).isNaN());
}

TEST(VectorHash, FollowsTheBitPatternsAndServesAsTableKey) {
    // With 32-bit unsigned arithmetic the product wraps: 0x40000000 * 37 leaves 0x40000000, and
    // adding the bits of 1.0f gives 0x7F800000. The order of the components matters because only y
    // is multiplied.
    EXPECT_EQ(Vector2(1, 2).hashCode(), 0x40000000u * 37u + 0x3F800000u);
    // Works out as 0x7F800000 ^ 0x4080 = 0x7F804080; z contributes only its upper 16 bits.
    EXPECT_EQ(Vector3(1, 2, 4).hashCode(), 0x3F800000u ^ 0x40000000u ^ (0x40800000u >> 16));
    EXPECT_EQ(Vector4(1, 2, 3, 4).hashCode(), Vector4(1, 2, 3, 4).hashCode());
    EXPECT_NE(Vector4(1, 2, 3, 4).hashCode(), Vector4(1, 2, 4, 3).hashCode());
    // Hashes follow the bits, so +0 and -0 differ although they compare equal.
    EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(-0.0f, 0, 0));
    // Equal keys with unequal hashes mean that a hash table may not find an entry stored under the
    // other sign of zero. Callers who use computed vectors as keys have to settle on one sign
    // first.
    EXPECT_NE(Vector3(0, 0, 0).hashCode(), Vector3(-0.0f, 0, 0).hashCode());

    CVB::Table<Vector3, int> table;
    for (int i = 0; i < 50; ++i) {
        table.set(Vector3(static_cast<float>(i), 0.5f, -1), i);
    }
    ASSERT_EQ(table.size(), 50u);
    EXPECT_EQ(table[Vector3(17, 0.5f, -1)], 17);
    // Differs from a stored key only in the sign of z, so it must be told apart by the full
    // comparison or the hash.
    EXPECT_FALSE(table.containsKey(Vector3(17, 0.5f, 1)));
}

TEST(VectorArithmetic, DivisionByZero) {
    EXPECT_EQ(Vector4(1, 2, 3, 4) / 0.0f, Vector4::inf());
    // Vector4 turns division by zero into infinity in each component, even for 0 / 0. Vector3
    // follows plain float division, where 1 / 0 is infinity but 0 / 0 is NaN.
    EXPECT_EQ(Vector4::zero() / 0.0f, Vector4::inf());
    EXPECT_EQ(Vector3(1, 2, 3) / 0.0f, Vector3::inf());
    EXPECT_TRUE((Vector3::zero() / 0.0f).isNaN());
    Vector4 v(1, 1, 1, 1);
    v /= 0.0f;
    EXPECT_EQ(v, Vector4::inf());
}

TEST(VectorArithmetic, ComponentwiseOperations) {
    EXPECT_EQ(Vector3(1, 2, 3).cross(Vector3(4, 5, 6)), Vector3(-3, 6, -3));
    const Vector3 a(1, -2, 0.5f);
    const Vector3 b(0.25f, 3, -4);
    // cross() without an argument returns a matrix, and multiplying it by b must give the same
    // result as the direct cross product.
    EXPECT_EQ(a.cross() * b, a.cross(b));
    EXPECT_EQ(-Vector3(0, 1, 2), Vector3(-0.0f, -1, -2));
    // Equality treats -0 and +0 as the same, so only the sign bit shows that negation flips the
    // sign. Computing 0 - x would give +0 here.
    EXPECT_TRUE(std::signbit((-Vector3(0, 1, 2)).x));
    EXPECT_EQ(Vector3(1, 5, 3).min(), 1);
    EXPECT_EQ(Vector3(1, 5, 3).max(), 5);
    EXPECT_EQ(Vector3(1, 5, 3).min(Vector3(2, 4, 3)), Vector3(1, 4, 3));
    EXPECT_FLOAT_EQ(Vector3(1, 5, 3).average(), 3);
    EXPECT_EQ(Vector3(0, 10, 20).lerp(Vector3(10, 20, 40), 0.5f), Vector3(5, 15, 30));
    EXPECT_EQ(Vector3(-1, 0.5f, 9).clamp(0, 1), Vector3(0, 0.5f, 1));
    EXPECT_EQ(Vector2(-1, 0.5f).clamp(Vector2(0, 0.6f), Vector2(1, 1)), Vector2(0, 0.6f));
    // Ties of magnitude take the argument's component (with its sign).
    EXPECT_EQ(Vector2(-3, 2).maxAbs(Vector2(3, -1)), Vector2(3, 2));
    // In x the magnitudes tie at 3, so the argument's 3 wins as it does for maxAbs; in y, -1 is
    // smaller in magnitude than 2 and keeps its sign.
    EXPECT_EQ(Vector2(-3, 2).minAbs(Vector2(3, -1)), Vector2(3, -1));
    // Halves round towards positive infinity: 1.5 becomes 2, but -1.5 becomes -1, unlike
    // std::round, which gives -2.
    EXPECT_EQ(Vector3(1.5f, -1.5f, 2.49f).round(), Vector3(2, -1, 2));
    EXPECT_EQ(Vector2(-1.5f, 1.5f).abs().floor(), Vector2(1, 1));
    EXPECT_EQ(Vector2(1, 2) * Vector2(3, 4) / Vector2(1, 2), Vector2(3, 4));
}

TEST(VectorDirection, NormalisationAndItsGuards) {
    EXPECT_TRUE(Vector3(0, 0, 0).direction().isNaN());
    EXPECT_EQ(Vector3(0, 0, 0).directionOrZero(), Vector3::zero());
    EXPECT_TRUE(Vector2(3, 4).directionOrZero().fuzzyEq(Vector2(0.6f, 0.8f)));
    const Vector3 almostUnit(1.000005f, 0, 0);
    // A vector whose length is already close enough to 1 comes back unchanged, hence the exact
    // comparison. At the other end, a length of 3e-8 counts as zero and is not scaled up.
    EXPECT_EQ(almostUnit.directionOrZero(), almostUnit);
    EXPECT_EQ(Vector3(3e-8f, 0, 0).directionOrZero(), Vector3::zero());
    EXPECT_EQ(Vector3(0, 0, 2).unit(), Vector3(0, 0, 1));
    EXPECT_EQ(Vector2(0, -4).direction(), Vector2(0, -1));
}

TEST(VectorDirection, Angles) {
    // Parallel vectors must give exactly 0. Rounding can push a cosine slightly above 1, where
    // acos returns NaN.
    EXPECT_EQ(Vector3(2, 0, 0).angle(Vector3(2, 0, 0)), 0.0f);
    EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle(Vector3(-1, 0, 0)), CVB::kPiF);
    EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle(Vector3(0, 1, 0)), CVB::kHalfPiF);
    EXPECT_FLOAT_EQ(Vector2(1, 0).angle(Vector2(0, 1)), CVB::kHalfPiF);
    // The Vector2 angle is signed, positive when turning counter-clockwise from this vector to the
    // argument, so swapping the two flips the sign. The Vector3 angle carries no such sign.
    EXPECT_FLOAT_EQ(Vector2(0, 1).angle(Vector2(1, 0)), -CVB::kHalfPiF);
    EXPECT_TRUE(Vector2::normalFromAngle(CVB::kHalfPiF).fuzzyEq(Vector2(0, 1)));
}

// Components are compared by magnitude, so (-5,1,2) gives X. A zero vector is a three-way tie and
// gives Z, not NO_AXIS.
TEST(VectorDirection, PrimaryAxisTiesGoToTheLaterAxis) {
    struct Case {
        Vector3 v;
        Vector3::Axis axis;
    };
    const Case cases[] = {
        {Vector3(1, 1, 0), Vector3::Y_AXIS}, {Vector3(1, 0, 1), Vector3::Z_AXIS},
        {Vector3(-5, 1, 2), Vector3::X_AXIS}, {Vector3(0, 0, 0), Vector3::Z_AXIS},
        {Vector3(0, -3, 2), Vector3::Y_AXIS}, {Vector3(1, 1, 1), Vector3::Z_AXIS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.primaryAxis(), c.axis) << c.v.toString();
    }
}

TEST(VectorDirection, ReflectionAndRefraction) {
    const Vector3 n(0, 1, 0);
    // The axis has length 3 here, so reflectAbout must not depend on its length: 2(v . n)n - v
    // with the unit axis gives (-1,1,0).
    EXPECT_TRUE(Vector3(1, 1, 0).reflectAbout(n * 3).fuzzyEq(Vector3(-1, 1, 0)));
    // A ray going down and right leaves a floor going up and right.
    EXPECT_TRUE(Vector3(1, -1, 0).reflectionDirection(n).fuzzyEq(Vector3(1, 1, 0).direction()));
    // Equal indices: straight through.
    const Vector3 down = Vector3(1, -2, 0).direction();
    EXPECT_TRUE(down.refractionDirection(n, 1.0f, 1.0f).fuzzyEq(down));
    // From glass (1.5) out into air beyond the critical angle: total internal reflection.
    const Vector3 grazingUp = Vector3(1, 0.2f, 0).direction();
    // The first index belongs to the side behind the normal and the second to the side it points
    // into. The sine here is about 0.98, and 1.5 * 0.98 exceeds 1, so no refracted ray exists and
    // the result is the zero vector. Callers must check for that.
    EXPECT_EQ(grazingUp.refractionDirection(n, 1.5f, 1.0f), Vector3::zero());
    // Into glass the ray bends towards the normal: sin(out) = sin(in) / 1.5.
    const Vector3 in = Vector3(1, -1, 0).direction();
    const Vector3 out = in.refractionDirection(n, 1.5f, 1.0f);
    // With the normal along y, x is the sine of the angle: 0.7071 / 1.5 is about 0.471. The
    // negative y below shows that the ray continues into the surface.
    EXPECT_NEAR(out.x, std::sqrt(0.5f) / 1.5f, 1e-5f);
    EXPECT_LT(out.y, 0);
    EXPECT_TRUE(out.isUnit());
}

TEST(VectorDirection, TangentsCompleteARightHandedFrame) {
    // The directions on or near the x axis matter because a frame built by crossing n with a fixed
    // x axis would collapse to zero length there.
    const Vector3 normals[] = {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0.95f, 0.1f, 0.2f).direction(),
                               Vector3(1, 2, 3).direction()};
    for (const Vector3& n : normals) {
        Vector3 t1, t2;
        n.getTangents(t1, t2);
        EXPECT_TRUE(t1.isUnit() && t2.isUnit()) << n.toString();
        EXPECT_NEAR(t1.dot(n), 0, 1e-6f);
        EXPECT_NEAR(t2.dot(n), 0, 1e-6f);
        // t1 x t2 must give n itself, not -n, so swapping the two outputs would break the frame.
        EXPECT_TRUE(mathtest::near(t1.cross(t2), n, 1e-5f));
    }
    Vector3 basis[3] = {Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(1, 1, 5)};
    // Each vector loses its parts along the earlier ones and is then normalised, so the order
    // matters and the first keeps its direction. For example, (1,3,0) loses its x part and becomes
    // (0,1,0).
    Vector3::orthonormalize(basis);
    EXPECT_TRUE(mathtest::near(basis[0], Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(mathtest::near(basis[1], Vector3(0, 1, 0), 1e-6f));
    EXPECT_TRUE(mathtest::near(basis[2], Vector3(0, 0, 1), 1e-6f));
}

TEST(VectorDirection, MoveTowards) {
    // The goal is 5 away and the step is 10, so the result is the goal itself, with no overshoot.
    EXPECT_EQ(Vector3(0, 0, 0).movedTowards(Vector3(3, 4, 0), 10), Vector3(3, 4, 0));
    // A gap of about 1e-6 counts as arrived: the result is exactly the goal even though the step
    // is 0.
    EXPECT_EQ(Vector3(1, 1, 1).movedTowards(Vector3(1, 1, 1.000001f), 0), Vector3(1, 1, 1.000001f));
    EXPECT_TRUE(Vector3(0, 0, 0).movedTowards(Vector3(3, 4, 0), 2).fuzzyEq(Vector3(1.2f, 1.6f, 0)));
    Vector3 v(0, 0, 0);
    v.moveTowards(Vector3(0, 0, -10), 2.5f);
    EXPECT_EQ(v, Vector3(0, 0, -2.5f));
}

TEST(VectorConstruction, ConversionsAndConstants) {
    EXPECT_EQ(Vector2(CVB::Vector2unorm16(65535, 0)), Vector2(1, 0));
    // The int8 form divides by 127, so 127 and -127 map exactly to 1 and -1. The int16 and int32
    // forms below keep their integer value without scaling.
    EXPECT_EQ(Vector4(CVB::Vector4int8(127, -127, 0, 64)), Vector4(1, -1, 0, 64 / 127.0f));
    EXPECT_EQ(Vector3(CVB::Vector4int8(127, -127, 0, 64)), Vector3(1, -1, 0));
    EXPECT_EQ(Vector2(CVB::Vector2int16(-32768, 7)), Vector2(-32768, 7));
    EXPECT_EQ(Vector3(CVB::Vector3int32(1 << 24, -3, 0)), Vector3(16777216, -3, 0));
    const double d[] = {0.1, 1e300, -2.5, 4};
    // Narrowing from double rounds 0.1 to the nearest float and takes 1e300, which is beyond the
    // float range, to infinity.
    EXPECT_EQ(Vector4(d), Vector4(0.1f, kInf, -2.5f, 4));
    EXPECT_EQ(Vector4(Vector2(1, 2), Vector2(3, 4)), Vector4(1, 2, 3, 4));
    EXPECT_EQ(Vector4(Vector2(1, 2), 3, 4), Vector4(Vector3(1, 2, 3), 4));
    EXPECT_EQ(Vector3::minFinite().x, -3.4028235e38f);
    EXPECT_EQ(Vector2::maxFinite().y, 3.4028235e38f);
    EXPECT_TRUE(Vector4::nan().x != Vector4::nan().x);
    EXPECT_EQ(Vector3::unitZ(), Vector3(0, 0, 1));
    EXPECT_EQ(Vector2::one(), Vector2(1, 1));
}

// Converting an out-of-range or NaN float to an integer with a plain cast is undefined in C++, so
// these constructors have to clamp first and choose 0 for NaN.
TEST(VectorConstruction, IntegerRecordsSaturateAndMapNaNToZero) {
    const CVB::Vector2int16 a(Vector2(kNaN, 1e10f));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 32767);
    const CVB::Vector3int32 b(Vector3(-kInf, 3e9f, -7.9f));
    EXPECT_EQ(b.x, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(b.y, std::numeric_limits<std::int32_t>::max());
    // Plain integer records truncate towards zero, so -7.9 becomes -7. The unorm16 record rounds
    // instead: 0.5 * 65535 = 32767.5 is stored as 32768.
    EXPECT_EQ(b.z, -7);
    const CVB::Vector2unorm16 c(Vector2(-1, 2));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 65535);
    const CVB::Vector2unorm16 half(Vector2(kNaN, 0.5f));
    EXPECT_EQ(half.x, 0);
    EXPECT_EQ(half.y, 32768);
    const CVB::Vector4int8 d(Vector4(1, -1, kNaN, 5));
    EXPECT_EQ(d.x, 127);
    // -1 maps to -127 and not to -128, which keeps the scale symmetric about zero.
    EXPECT_EQ(d.y, -127);
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(d.w, 127);
    // Back and forth through the packed form keeps representable values.
    EXPECT_EQ(Vector4(CVB::Vector4int8(Vector4(CVB::Vector4int8(5, -6, 7, -8)))), Vector4(CVB::Vector4int8(5, -6, 7, -8)));
}

TEST(VectorSwizzle, SelectsComponentsInTheOrderOfTheName) {
    const Vector2 v2(1, 2);
    const Vector3 v3(1, 2, 3);
    const Vector4 v4(1, 2, 3, 4);
    EXPECT_EQ(v2.yx(), Vector2(2, 1));
    EXPECT_EQ(v2.yxy(), Vector3(2, 1, 2));
    EXPECT_EQ(v2.xxyy(), Vector4(1, 1, 2, 2));
    EXPECT_EQ(v3.zzx(), Vector3(3, 3, 1));
    EXPECT_EQ(v3.zy(), Vector2(3, 2));
    EXPECT_EQ(v3.xyzz(), Vector4(1, 2, 3, 3));
    EXPECT_EQ(v4.wzyx(), Vector4(4, 3, 2, 1));
    EXPECT_EQ(v4.xyz(), v3);
    EXPECT_EQ(v4.ww(), Vector2(4, 4));
}

TEST(VectorIgnore, IsOneSlotPerThread) {
    Vector3* mine = &Vector3::ignore();
    Vector3* other = nullptr;
    // join() makes the write to other visible here before it is read. The main thread's slot stays
    // alive meanwhile, so two live slots must have different addresses. The stored pointer is only
    // compared, because its thread has ended.
    std::thread([&other] { other = &Vector3::ignore(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, &Vector3::ignore());
}

TEST(VectorBinary, Vector2BytesInBothOrders) {
    EXPECT_EQ(bytesOf(Vector2(1, -2), CVB::ENDIAN_LITTLE),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(bytesOf(Vector2(1, -2), CVB::ENDIAN_BIG),
              (std::vector<std::uint8_t>{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}));
}

TEST(VectorBinary, RoundTripsInBothOrders) {
    for (CVB::CVBEndian endian : kBothOrders) {
        CVB::BinaryOutput out;
        out.setEndian(endian);
        const Vector2 a(1.5f, -kInf);
        // Negative zero and the subnormal 1e-40 would be lost by code that normalises or flushes
        // small values on the way.
        const Vector3 b(-0.0f, 3.25f, 1e-40f);
        const Vector4 c(7, 8, 9, -10);
        a.serialize(out);
        // The member function, the free function and the stream's own method are mixed
        // deliberately: they must agree on a bare run of floats, so the total is 36 bytes with no
        // header or padding.
        serialize(b, out);
        out.writeVector4(c);
        ASSERT_EQ(out.bufferLength(), 8 + 12 + 16);
        CVB::BinaryInput in(out.getCArray(), out.bufferLength(), endian);
        EXPECT_EQ(Vector2(in), a);
        Vector3 readB;
        deserialize(readB, in);
        EXPECT_EQ(readB, b);
        EXPECT_TRUE(std::signbit(readB.x));
        EXPECT_EQ(in.readVector4(), c);
        // Nothing may be left over, which shows that the reads consumed exactly as much as was
        // written.
        EXPECT_FALSE(in.hasMore());
    }
}

TEST(VectorBinary, ShortDataThrowsAndLeavesTheVectorAlone) {
    // Two little-endian floats, 1 and 2, with the third missing. A reader that stored each
    // component as it arrived would leave (1,2,5) behind instead of the untouched (5,5,5).
    const std::uint8_t bytes[8] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};
    CVB::BinaryInput in(bytes, sizeof bytes, CVB::ENDIAN_LITTLE);
    Vector3 v(5, 5, 5);
    // The exception is a plain C string, so a handler for std::exception would not catch it.
    EXPECT_THROW(v.deserialize(in), const char*);
    EXPECT_EQ(v, Vector3(5, 5, 5));
}

TEST(VectorText, WritesSymbolsAndNumbersThatReadBack) {
    CVB::TextOutput out;
    Vector2(1.5f, -2).serialize(out);
    Vector3(0.25f, 1e6f, -7).serialize(out);
    const std::string text = out.commitString();
    // Each symbol and number is followed by a space, including the last, so consecutive vectors
    // stay separate tokens for the reader below.
    EXPECT_EQ(text, "( 1.5 , -2 ) ( 0.25 , 1e+06 , -7 ) ");
    CVB::TextInput in(CVB::TextInput::FROM_TEXT, text);
    EXPECT_EQ(Vector2(in), Vector2(1.5f, -2));
    EXPECT_EQ(Vector3(in), Vector3(0.25f, 1e6f, -7));
}

TEST(VectorText, MalformedTextRaisesTheTokenizerError) {
    // In order: a missing comma, the wrong kind of bracket, input that ends early, and a name
    // where a number belongs. Some fail only after valid numbers were read, yet the target must
    // stay unchanged.
    const char* texts[] = {"(1, 2 3)", "[1, 2, 3]", "(1, 2,", "(1, x, 3)"};
    for (const char* text : texts) {
        CVB::TextInput in(CVB::TextInput::FROM_TEXT, text);
        Vector3 v(9, 9, 9);
        EXPECT_THROW(v.deserialize(in), CVB::ParseError) << text;
        EXPECT_EQ(v, Vector3(9, 9, 9)) << text;
    }
}

TEST(VectorText, StringForms) {
    EXPECT_EQ(Vector2(1, 0.5f).toString(), "(1, 0.5)");
    EXPECT_EQ(Vector3(1e-7f, -2, 3).toString(), "(1e-07, -2, 3)");
    EXPECT_EQ(Vector4(1, 2, 3, 4).toString(), "(1, 2, 3, 4)");
    std::ostringstream os;
    os << Vector3(1, 2, 3);
    EXPECT_EQ(os.str(), "(1, 2, 3)");
}

namespace {

// Hands out scripted uniform values, so a test can steer the rejection loop.
class ScriptedRandom : public CVB::Random {
public:
    explicit ScriptedRandom(std::vector<float> values) : CVB::Random(nullptr), m_values(std::move(values)) {}
    // Ignores the requested range, so scripted values must already lie in the range the caller
    // expects. at() throws once the script runs out, so a loop that draws too often fails instead
    // of reading past the end.
    float uniform(float, float) override { return m_values.at(m_next++); }
    std::size_t used() const { return m_next; }

private:
    std::vector<float> m_values;
    std::size_t m_next = 0;
};

}  // namespace

TEST(VectorRandom, DirectionsComeFromTheGeneratorAndAreUnit) {
    CVB::Random r(1234, false);
    // The same seed gives the same sequence, so the twin predicts what Vector3::random should
    // return. That holds only while both generators draw equally: a sampling call added for r in
    // the loop needs its counterpart on twin, or the next comparison fails.
    CVB::Random twin(1234, false);
    const Vector3 n = Vector3(1, 2, -2).direction();
    for (int i = 0; i < 200; ++i) {
        const Vector3 v = Vector3::random(r);
        float x, y, z;
        twin.sphere(x, y, z);
        EXPECT_EQ(v, Vector3(x, y, z));
        EXPECT_TRUE(v.isUnit());
        EXPECT_GE(Vector3::hemiRandom(n, r).dot(n), 0.0f);
        const Vector3 cosine = Vector3::cosHemiRandom(n, r);
        EXPECT_TRUE(cosine.isUnit()) << cosine.toString();
        // Rounding can put a direction at the rim slightly below the plane, hence the small
        // negative bound.
        EXPECT_GE(cosine.dot(n), -1e-6f);
        EXPECT_TRUE(Vector3::cosSphereRandom(n, r).isUnit());
        EXPECT_GE(Vector3::cosPowHemiRandom(n, 20, r).dot(n), -1e-6f);
        EXPECT_TRUE(Vector2::random(r).isUnit());
        twin.hemi(x, y, z);  // keep the twin in step: hemiRandom draws one sphere direction
        float a, b, c;
        twin.cosHemi(a, b, c);
        twin.cosSphere(a, b, c);
        twin.cosPowHemi(20, a, b, c);
        Vector2::random(twin);
    }
    // The cosine-power lobe narrows about n as k grows.
    float sum = 0;
    for (int i = 0; i < 200; ++i) {
        sum += Vector3::cosPowHemiRandom(n, 200, r).dot(n);
    }
    // A density proportional to cos^200 has a mean cosine of 201/202, about 0.995, whereas an even
    // hemisphere averages 0.5. The bound therefore separates the two with room for sampling noise.
    EXPECT_GT(sum / 200, 0.95f);
}

TEST(VectorRandom, Vector2RejectsPointsOutsideTheDiscAndTheCentre) {
    // The pairs are tried in turn: (0.9,0.9) has squared length 1.62 and lies outside the disc,
    // (0,0) has no direction, and (0.3,-0.4) has length 0.5 and normalises to (0.6,-0.8).
    ScriptedRandom r({0.9f, 0.9f, 0.0f, 0.0f, 0.3f, -0.4f});
    EXPECT_TRUE(Vector2::random(r).fuzzyEq(Vector2(0.6f, -0.8f)));
    // Six draws are three pairs, which confirms that both bad pairs were rejected and nothing was
    // drawn after the good one.
    EXPECT_EQ(r.used(), 6u);
}
