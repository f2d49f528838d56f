/*
 * Pins down the behaviour of an axis-aligned rectangle, from construction, measures and overlap
 * through growing, shrinking and fitting to its text and binary forms. Most expected results are
 * exact corner coordinates checked through one helper, so the inputs are numbers that floats hold
 * without rounding. Two states recur across the tests: the empty rectangle, which differs from one
 * of zero size, and corners stored in swapped order, which some constructors sort and others keep.
 * The tests share no rectangles, so they can run in any order.
 */
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Matrix4.h"
#include "CVB/ParseError.h"
#include "CVB/Rect2D.h"
#include "TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

using CVB::Any;
using CVB::Matrix4;
using CVB::ParseError;
using CVB::Rect2D;
using CVB::Vector2;
using mathtest::bytesOf;
using mathtest::kBothOrders;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

::testing::AssertionResult corners(const Rect2D& r, float x0, float y0, float x1, float y1) {
    // Exact comparison, and a NaN coordinate equals nothing, so this helper cannot confirm a
    // rectangle that holds NaN. Empty results are therefore checked with isEmpty().
    if (r.x0() == x0 && r.y0() == y0 && r.x1() == x1 && r.y1() == y1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << r.x0() << ", " << r.y0() << ") - (" << r.x1() << ", " << r.y1()
                                         << ")";
}

}  // namespace

TEST(Rect2D, ConstructionOrdersCornersOnlyWhereItSaysSo) {
    EXPECT_TRUE(corners(Rect2D::xyxy(3, 4, 1, 2), 1, 2, 3, 4));
    EXPECT_TRUE(corners(Rect2D::xywh(1, 2, 3, 4), 1, 2, 4, 6));
    // A negative factor swaps the corners, which are then sorted again: (1, 2) - (4, 6) becomes
    // (-1, -2) - (-4, -6) and is stored as (-4, -6) - (-1, -2).
    EXPECT_TRUE(corners(Rect2D::xywh(1, 2, 3, 4) * -1, -4, -6, -1, -2));
    EXPECT_TRUE(corners(Rect2D::xywh(1, 2, 3, 4) / Vector2(-1, 2), -4, 1, -1, 3));
    EXPECT_TRUE(corners(Rect2D::xywh(1, 2, 3, 4) + Vector2(1, 1), 2, 3, 5, 7));
    // The constructor from two points stores them as given; later tests use this to build swapped
    // rectangles.
    EXPECT_TRUE(corners(Rect2D(Vector2(3, 4), Vector2(1, 2)), 3, 4, 1, 2));
    EXPECT_TRUE(corners(Rect2D(Vector2(5, 6)), 0, 0, 5, 6));
    // Two rectangles give their common bounds: (0, 0) - (1, 1) with (2, -1) - (3, 0) spans (0, -1)
    // - (3, 1).
    EXPECT_TRUE(corners(Rect2D(Rect2D::xywh(0, 0, 1, 1), Rect2D::xywh(2, -1, 1, 1)), 0, -1, 3, 1));
    const Rect2D infinite = Rect2D::inf();
    // All four coordinates are +infinity, so this is a point at infinity and not a rectangle that
    // covers the plane.
    EXPECT_TRUE(corners(infinite, kInf, kInf, kInf, kInf));
    EXPECT_FALSE(infinite.isFinite());
    EXPECT_TRUE(Rect2D::xywh(1, 2, 3, 4).isFinite());
}

TEST(Rect2D, MeasuresAndCorners) {
    const Rect2D r = Rect2D::xywh(1, 2, 3, 4);
    EXPECT_EQ(r.wh(), Vector2(3, 4));
    EXPECT_EQ(r.extent(), Vector2(3, 4));
    EXPECT_EQ(r.center(), Vector2(2.5f, 4));
    EXPECT_FLOAT_EQ(r.area(), 12);
    EXPECT_EQ(r.x1y0(), Vector2(4, 2));
    EXPECT_EQ(r.x0y1(), Vector2(1, 6));
    const Vector2 expected[4] = {{1, 2}, {4, 2}, {4, 6}, {1, 6}};
    for (int i = -9; i <= 9; ++i) {
        // The corner index wraps in both directions. The % operator keeps the sign of its left
        // side, hence the added 4: for i = -1 it gives -1, then 3, which is the corner (1, 6).
        EXPECT_EQ(r.corner(i), expected[((i % 4) + 4) % 4]) << i;
    }
}

TEST(Rect2D, EmptyRectangle) {
    const Rect2D e;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_TRUE(Rect2D::empty().isEmpty());
    EXPECT_FLOAT_EQ(e.width(), 0);
    EXPECT_FLOAT_EQ(e.height(), 0);
    EXPECT_EQ(e.wh(), Vector2(0, 0));
    EXPECT_FLOAT_EQ(e.area(), 0);
    EXPECT_FALSE(e.isFinite());
    EXPECT_EQ(e, Rect2D::empty());
    // A zero-size rectangle still has a position, so it must not compare equal to the empty one,
    // although both have width and height 0.
    EXPECT_NE(e, Rect2D::xywh(0, 0, 0, 0));
    EXPECT_FALSE(e.contains(Vector2(0, 0)));
    // Containment of the empty rectangle is false, unlike the set rule that an empty set lies in
    // every set.
    EXPECT_FALSE(Rect2D::xywh(0, 0, 10, 10).contains(e));
    EXPECT_FALSE(e.intersects(Rect2D::xywh(0, 0, 1, 1)));
    EXPECT_FALSE(Rect2D::xywh(0, 0, 1, 1).intersectsOrTouches(e));
    // Arithmetic, rounding and resizing must leave an empty rectangle empty; growing it by 1 must
    // not turn it into a real area.
    EXPECT_TRUE((e * 2).isEmpty());
    EXPECT_TRUE((e + Vector2(1, 1)).isEmpty());
    EXPECT_TRUE(e.floor().isEmpty());
    EXPECT_TRUE(e.border(1).isEmpty());
    EXPECT_TRUE(e.expand(1).isEmpty());
    // A single NaN coordinate does not make a rectangle empty.
    EXPECT_FALSE(Rect2D(Vector2(kNaN, 0), Vector2(1, 1)).isEmpty());
}

TEST(Rect2D, OverlapTests) {
    const Rect2D a = Rect2D::xywh(0, 0, 2, 2);
    struct Case {
        Rect2D b;
        bool overlaps, touches;
    } cases[] = {
        {Rect2D::xywh(1, 1, 2, 2), true, true},
        {Rect2D::xywh(2, 0, 1, 2), false, true},    // shared edge
        {Rect2D::xywh(2, 2, 1, 1), false, true},    // shared corner
        {Rect2D::xywh(2.5f, 0, 1, 1), false, false},
        {Rect2D::xywh(0.5f, 0.5f, 1, 1), true, true},  // inside
        {Rect2D::xywh(-1, -1, 4, 4), true, true},    // around
        {Rect2D::xywh(1, 1, 0, 0), true, true},     // a point inside
    };
    // Each pair is tested from both sides, since overlap and touching are symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(a.intersects(c.b), c.overlaps) << c.b.x0() << "," << c.b.y0();
        EXPECT_EQ(c.b.intersects(a), c.overlaps);
        EXPECT_EQ(a.intersectsOrTouches(c.b), c.touches);
        EXPECT_EQ(c.b.intersectsOrTouches(a), c.touches);
        const Rect2D overlap = a.intersect(c.b);
        // A shared edge or corner gives an empty intersection, not one of zero width. The
        // zero-size rectangle at (1, 1) does count as overlapping, so its intersection is not
        // empty.
        EXPECT_EQ(overlap.isEmpty(), !c.overlaps);
        if (c.overlaps) {
            EXPECT_TRUE(a.contains(overlap) && c.b.contains(overlap));
        }
    }
    EXPECT_TRUE(corners(a.intersect(Rect2D::xywh(1, -1, 5, 2)), 1, 0, 2, 1));
    // The maximum edges belong to the rectangle: x = 2 is inside and 2.001 is not.
    EXPECT_TRUE(a.contains(Vector2(2, 0)));
    EXPECT_FALSE(a.contains(Vector2(2.001f, 0)));
}

TEST(Rect2D, UnorderedCornersFlagOrdersBothRectanglesFirst) {
    const Rect2D swapped(Vector2(2, 2), Vector2(0, 0));
    const Rect2D overlapping = Rect2D::xywh(1, 1, 2, 2);
    const Rect2D touching = Rect2D::xywh(2, 0, 1, 1);
    const Rect2D apart = Rect2D::xywh(5, 5, 1, 1);
    // With x0 = 2 and x1 = 0 the plain test finds no overlap, though the same area in sorted
    // order, (0, 0) - (2, 2), overlaps (1, 1) - (3, 3).
    EXPECT_FALSE(swapped.intersects(overlapping));
    EXPECT_TRUE(swapped.intersects(overlapping, true));
    EXPECT_TRUE(overlapping.intersects(swapped, true));
    EXPECT_FALSE(swapped.intersects(touching, true));
    EXPECT_TRUE(swapped.intersectsOrTouches(touching, true));
    EXPECT_FALSE(swapped.intersects(apart, true));
    EXPECT_FALSE(swapped.intersectsOrTouches(apart, true));
    // Sorting corners does not give an empty rectangle any area, so the flag must not make it hit
    // something.
    EXPECT_FALSE(Rect2D().intersectsOrTouches(overlapping, true));
    EXPECT_FALSE(overlapping.intersects(Rect2D(), true));
}

TEST(Rect2D, MergeAndAddStartFromEmpty) {
    Rect2D r;
    r.merge(Rect2D());
    EXPECT_TRUE(r.isEmpty());
    // The first point added to an empty rectangle becomes both corners, so the origin never leaks
    // into the bounds.
    r.add(Vector2(1, 2));
    EXPECT_TRUE(corners(r, 1, 2, 1, 2));
    r.add(Vector2(-1, 5));
    EXPECT_TRUE(corners(r, -1, 2, 1, 5));
    r.merge(Rect2D());
    EXPECT_TRUE(corners(r, -1, 2, 1, 5));
    Rect2D s;
    s.merge(Rect2D::xywh(0, 0, 1, 1));
    EXPECT_TRUE(corners(s, 0, 0, 1, 1));
    s.merge(Rect2D::xywh(3, -2, 1, 1));
    EXPECT_TRUE(corners(s, 0, -2, 4, 1));
    // replace() keeps the order it is given, even when the first corner is the larger one.
    s.replace(Vector2(7, 8), Vector2(5, 6));
    EXPECT_TRUE(corners(s, 7, 8, 5, 6));
}

TEST(Rect2D, ShrinkGrowAndInterpolate) {
    const Rect2D r = Rect2D::xywh(0, 0, 10, 10);
    // Shrinking by 6 on each side would make the edges cross (6 and 4), so they meet at the
    // centre, 5.
    EXPECT_TRUE(corners(r.expand(-6), 5, 5, 5, 5));
    EXPECT_TRUE(corners(r.expand(2), -2, -2, 12, 12));
    // Each axis collapses on its own: x shrinks to 3..7, while y has just 2 units to lose and ends
    // at its middle, 1.
    EXPECT_TRUE(corners(Rect2D::xywh(0, 0, 10, 2).expand(-3), 3, 1, 7, 1));
    EXPECT_TRUE(corners(r.border(1), 1, 1, 9, 9));
    // Unlike expand(-6), border(6) lets the edges cross and sorts them: 0 + 6 and 10 - 6 give
    // 4..6.
    EXPECT_TRUE(corners(r.border(6), 4, 4, 6, 6));
    EXPECT_TRUE(corners(Rect2D::xyxy(0.5f, -0.5f, 2.7f, 3.2f).floor(), 0, -1, 2, 3));
    EXPECT_TRUE(corners(r.lerp(Rect2D::xywh(10, 10, 10, 10), 0.5f), 5, 5, 15, 15));
}

TEST(Rect2D, LargestCenteredSubRect) {
    // The full width is kept and the height becomes 100 * 9 / 16 = 56.25, which leaves (100 -
    // 56.25) / 2 = 21.875 above and below.
    EXPECT_TRUE(corners(Rect2D::xywh(0, 0, 100, 100).largestCenteredSubRect(16, 9), 0, 21.875f, 100, 78.125f));
    EXPECT_TRUE(corners(Rect2D::xywh(10, 20, 100, 100).largestCenteredSubRect(9, 16), 31.875f, 20, 88.125f, 120));
    EXPECT_TRUE(corners(Rect2D::xywh(0, 0, 160, 90).largestCenteredSubRect(16, 9), 0, 0, 160, 90));
    // A zero width proportion is valid: the result is a vertical line at the middle, x = 50, and
    // is not empty.
    EXPECT_TRUE(corners(Rect2D::xywh(0, 0, 100, 50).largestCenteredSubRect(0, 1), 50, 0, 50, 50));
    // No rectangle has these proportions.
    EXPECT_TRUE(Rect2D::xywh(0, 0, 100, 50).largestCenteredSubRect(0, 0).isEmpty());
    EXPECT_TRUE(Rect2D::xywh(0, 0, 100, 50).largestCenteredSubRect(-16, 9).isEmpty());
    EXPECT_TRUE(Rect2D::xywh(0, 0, 100, 50).largestCenteredSubRect(kInf, kInf).isEmpty());
    EXPECT_TRUE(Rect2D::xywh(0, 0, 100, 50).largestCenteredSubRect(kNaN, 1).isEmpty());
}

TEST(Rect2D, RandomPointsLieInside) {
    std::srand(3);
    const Rect2D r = Rect2D::xywh(-3, 2, 4, 0.5f);
    for (int i = 0; i < 500; ++i) {
        const Vector2 p = r.randomPoint();
        EXPECT_TRUE(r.contains(p)) << p.toString();
    }
}

TEST(Rect2D, AnyForm) {
    const Rect2D r = Rect2D::xywh(1, 2, 3, 4);
    const Any any = r.toAny();
    EXPECT_EQ(any.name(), "Rect2D::xywh");
    EXPECT_EQ(Rect2D(Any::parse(any.unparse())), r);
    EXPECT_EQ(Rect2D(Any::parse("Rect2D::xyxy(4, 6, 1, 2)")), r);
    // Negative sizes put the second corner at (1, 2), and sorting then gives the same rectangle as
    // r.
    EXPECT_EQ(Rect2D(Any::parse("Rect2D::xywh(4, 6, -3, -4)")), r);

    const Any empty = Rect2D().toAny();
    EXPECT_EQ(empty.name(), "Rect2D::empty");
    EXPECT_EQ(empty.size(), 0);
    EXPECT_TRUE(Rect2D(Any::parse(empty.unparse())).isEmpty());
    // For the empty form the AABox2D prefix is accepted and the arguments do not matter; the list
    // below shows that the same prefix is refused for xywh.
    EXPECT_TRUE(Rect2D(Any::parse("AABox2D::empty(1, 2)")).isEmpty());

    // In turn: too few values, too many, no factory name, a prefix refused for this form, a table
    // in place of a list, and a string as a coordinate.
    for (const char* bad : {"Rect2D::xywh(1, 2, 3)", "Rect2D::xywh(1, 2, 3, 4, 5)", "Rect2D(1, 2, 3, 4)",
                            "AABox2D::xywh(1, 2, 3, 4)", "Rect2D::xywh{a = 1}", "Rect2D::xyxy(1, 2, 3, \"x\")"}) {
        EXPECT_THROW(Rect2D{Any::parse(bad)}, ParseError) << bad;
    }
}

TEST(Rect2D, BinaryFormIsMinThenMax) {
    for (CVB::CVBEndian endian : kBothOrders) {
        const Rect2D r = Rect2D::xywh(1, -2, 3, 4.5f);
        const auto bytes = bytesOf(r, endian);
        CVB::BinaryOutput expected;
        expected.setEndian(endian);
        // The second pair is the maximum corner, 1 + 3 = 4 and -2 + 4.5 = 2.5, and not the width
        // and height.
        for (float f : {1.0f, -2.0f, 4.0f, 2.5f}) {
            expected.writeFloat32(f);
        }
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(expected.getCArray(), expected.getCArray() + 16));
        CVB::BinaryInput in(bytes.data(), 16, endian);
        EXPECT_EQ(Rect2D(in), r);
        // The empty state has no flag of its own in these 16 bytes; the four floats must carry it
        // through both byte orders.
        const auto emptyBytes = bytesOf(Rect2D(), endian);
        CVB::BinaryInput emptyIn(emptyBytes.data(), 16, endian);
        EXPECT_TRUE(Rect2D(emptyIn).isEmpty());
    }
}

TEST(Rect2D, OrthogonalProjectionPutsTheTopRowAtTheTop) {
    const Rect2D screen = Rect2D::xywh(0, 0, 640, 480);
    const Matrix4 viaRect = Matrix4::orthogonalProjection(screen, -1, 1);
    // The smaller y is passed as the top and the larger as the bottom, so y grows downwards: 480
    // is the bottom and 0 the top.
    EXPECT_EQ(viaRect, Matrix4::orthogonalProjection(0, 640, 480, 0, -1, 1));
    EXPECT_EQ(Matrix4::orthogonalProjection(screen, 0.5f, 9, 1), Matrix4::orthogonalProjection(0, 640, 480, 0, 0.5f, 9, 1));
}
