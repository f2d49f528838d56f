/*
 * Checks the colour types with float and 8-bit channels: packing, arithmetic, sRGB and HSV
 * conversion, palettes, and the text and binary forms. Conversions are compared through near,
 * mostly against double-precision reference functions, while results that must be exact use plain
 * equality. The same sample colours go through the sRGB, HSV and text round trips, so a new sample
 * has to suit all three. The tests share only that constant table and the helpers, so they can run
 * in any order.
 */
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Color1.h"
#include "CVB/Color3.h"
#include "CVB/Color3unorm8.h"
#include "CVB/Color4.h"
#include "CVB/Color4unorm8.h"
#include "CVB/unorm8.h"

#include "TestSupport/MathTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace CVB;
using testsupport::thrown;

namespace {

::testing::AssertionResult near(const Color3& a, const Color3& b, float tolerance) {
    // A NaN channel fails here, because a comparison with NaN is false. Two equal infinities fail
    // too, since their difference is NaN, so colours with such channels need another check.
    if (std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
}

// Returns the message of the ParseError raised while text is parsed or turned into a Color3. If
// there was none, the placeholder makes the caller's comparison fail with readable output instead
// of using an empty result.
std::string parseMessage(const std::string& text) {
    const auto e = thrown<ParseError>([&] { Color3 c(Any::parse(text)); });
    return e ? e->message : "(nothing thrown)";
}

// Reference conversions in double precision, written the textbook way (per channel, sector
// from a modulo) rather than the way the library does it.
// The sRGB curves choose their segment once for the whole colour.
Color3 srgbEncode(const Color3& c) {
    // The linear segment needs all three channels at or below the threshold; one brighter channel
    // moves the whole colour to the power curve.
    const bool linear = c.r <= 0.00304f && c.g <= 0.00304f && c.b <= 0.00304f;
    const auto f = [&](double x) { return static_cast<float>(linear ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055); };
    return Color3(f(c.r), f(c.g), f(c.b));
}
Color3 srgbDecode(const Color3& c) {
    const bool linear = c.r <= 0.03928f && c.g <= 0.03928f && c.b <= 0.03928f;
    const auto f = [&](double x) { return static_cast<float>(linear ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4)); };
    return Color3(f(c.r), f(c.g), f(c.b));
}
Color3 hsvReference(double h, double s, double v) {
    const auto channel = [&](double n) {
        // k is the channel's position on the six-sector hue circle. For h = 0, s = v = 1, red has
        // k = 5 and loses nothing, while green (k = 3) and blue (k = 1) lose everything, which
        // gives pure red. fmod keeps the sign of its dividend, so h must not be negative here.
        const double k = std::fmod(n + 6.0 * h, 6.0);
        return static_cast<float>(v - v * s * std::max(0.0, std::min({k, 4.0 - k, 1.0})));
    };
    return Color3(channel(5.0), channel(3.0), channel(1.0));
}

// Every sample has a channel well above both sRGB thresholds, so these exercise only the power
// curves; the linear segment needs its own values. No sample is grey, so each has a real hue to
// recover.
const Color3 kSamples[] = {
    Color3(0.2f, 0.4f, 0.6f),  Color3(0.9f, 0.1f, 0.3f),  Color3(0.05f, 0.8f, 0.05f), Color3(1.0f, 0.5f, 0.0f),
    Color3(0.3f, 0.3f, 0.9f),  Color3(0.7f, 0.2f, 0.9f),  Color3(0.5f, 0.5f, 0.45f), Color3(0.99f, 0.98f, 0.01f),
    Color3(0.6f, 0.05f, 0.2f), Color3(0.1f, 0.35f, 0.3f),
};

}  // namespace

TEST(Color, ConstructionPackingAndNamedColors) {
    EXPECT_EQ(Color3(), Color3(0, 0, 0));
    EXPECT_EQ(Color3(0.25f), Color3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(Color3(Vector3(1, 2, 3)), Color3(1, 2, 3));
    // Negative and very large channels must pass through unchanged: the float types do not clamp
    // on conversion.
    EXPECT_EQ(Vector3(Color3(0.25f, -2, 1e6f)), Vector3(0.25f, -2, 1e6f));
    EXPECT_EQ(Vector4(Color4(0.25f, -2, 1e6f, 0.5f)), Vector4(0.25f, -2, 1e6f, 0.5f));
    EXPECT_EQ(Color3::fromARGB(0xFF102030), Color3(16 / 255.0f, 32 / 255.0f, 48 / 255.0f));
    EXPECT_EQ(Color3::fromARGB(0x00102030), Color3::fromARGB(0xFF102030));
    // The packed sRGB form decodes with a plain 2.2 power, not the two-segment curve. For 128 /
    // 255 that is about 0.2195 against 0.2159, far enough apart for this tolerance to tell them
    // apart.
    EXPECT_TRUE(near(Color3::fromASRGB(0x808080), Color3(std::pow(128 / 255.0f, 2.2f)), 1e-6f));
    EXPECT_EQ(Color4::fromARGB(0x80FF0000), Color4(1, 0, 0, 128 / 255.0f));
    // The incoming top byte 0x12 is dropped, and packing again fills it with 0xFF.
    EXPECT_EQ(Color3unorm8::fromARGB(0x12345678).asUInt32(), 0xFF345678u);
    // Going through 8 bits, 0.5 becomes 127.5 and rounds up to 128, and NaN becomes 0.
    EXPECT_EQ(Color3(Color3unorm8(Color3(1.0f, 0.5f, std::nanf("")))), Color3(1.0f, 128 / 255.0f, 0.0f));
    EXPECT_EQ(Color4(Color4unorm8(Color4(0, 1, 2, -1))), Color4(0, 1, 1, 0));
    EXPECT_EQ(Color3::purple(), Color3(0.7f, 0, 1));
    EXPECT_EQ(Color3::cyan(), Color3(0, 0.7f, 1));
    EXPECT_EQ(Color3::brown(), Color3(0.5f, 0.5f, 0));
    // Compares addresses: both names must return the same object.
    EXPECT_EQ(&Color3::black(), &Color3::zero());
    EXPECT_TRUE(Color4::inf().r == std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Color4::nan().a));
    EXPECT_EQ(Color4(Color3::red(), 0.5f).rgb(), Color3::red());
    EXPECT_EQ(Color3(1, 2, 3).bgr(), Color3(3, 2, 1));
}

TEST(Color, ArithmeticAndDivision) {
    const Color3 c(1, 2, 4);
    EXPECT_EQ(c * Color3(2, 3, 4), Color3(2, 6, 16));
    EXPECT_EQ(Color1(2) * c, Color3(2, 4, 8));
    EXPECT_EQ(c / 2.0f, Color3(0.5f, 1, 2));
    // The binary operator divides each channel by IEEE rules: 1 / 0 is infinity, 0 / 0 is NaN and
    // -1 / 0 is negative infinity.
    const Color3 byZero = Color3(1, 0, -1) / 0.0f;
    EXPECT_TRUE(std::isinf(byZero.r) && std::isnan(byZero.g) && byZero.b < 0);
    Color3 d(1, 0, -1);
    // The compound form differs from the binary one: a zero divisor sets every channel to positive
    // infinity, even those that were 0 or -1. For Color4 below, both forms do this.
    d /= 0.0f;
    EXPECT_EQ(d, Color3(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(Color4(1, 0, 0, 0) / 0.0f, Color4::inf());
    Color4 e(1, 2, 3, 4);
    e /= 0.0f;
    EXPECT_EQ(e, Color4::inf());
    // The three-channel factor leaves alpha alone, so 0.5 stays 0.5.
    EXPECT_EQ(Color3(2, 3, 4) * Color4(1, 2, 3, 0.5f), Color4(2, 6, 12, 0.5f));
    // isBlack ignores alpha, while isZero counts it.
    EXPECT_TRUE(Color4(0, 0, 0, 1).isBlack());
    EXPECT_FALSE(Color4(0, 0, 0, 1).isZero());
    EXPECT_EQ(Color3(3, 0, 4).direction(), Color3(0.6f, 0, 0.8f));
    Color3 u(3, 0, 4);
    // unitize returns the length from before scaling, here sqrt(9 + 16) = 5. For a length too
    // close to zero it returns 0 and leaves the colour as it was.
    EXPECT_EQ(u.unitize(), 5.0f);
    Color3 tiny(1e-8f, 0, 0);
    EXPECT_EQ(tiny.unitize(), 0.0f);
    EXPECT_EQ(tiny, Color3(1e-8f, 0, 0));
    EXPECT_TRUE(Color3(1, 1, 1).fuzzyEq(Color3(1, 1, 1.000001f)));
    EXPECT_FALSE(Color3(1, 1, 1).fuzzyNe(Color3(1, 1, 1)));
    EXPECT_TRUE(Color3(1, 1, 1).fuzzyNe(Color3(1, 1, 1.01f)));
    // +0 and -0 are equal colours with different bit patterns.
    EXPECT_NE(Color3(0.0f).hashCode(), Color3(-0.0f, 0.0f, 0.0f).hashCode());
    // 0x3F800000 is the bit pattern of 1.0f, so red enters the hash unscaled. Alpha is weighted by
    // 241, and the unsigned product wraps modulo 2^32.
    EXPECT_EQ(Color3(1, 0, 0).hashCode(), 0x3F800000u);
    EXPECT_EQ(Color4(0, 0, 0, 1).hashCode(), 241u * 0x3F800000u);
}

TEST(Color, Unorm8RoundingAndWrapAround) {
    EXPECT_EQ(unorm8(0.5f).bits, 128);
    EXPECT_EQ(unorm8(std::nanf("")).bits, 0);
    EXPECT_EQ(unorm8(7.0f).bits, 255);
    EXPECT_EQ(unorm8(-1.0).bits, 0);
    EXPECT_EQ(unorm8(2.0).bits, 255);
    // Converting an out-of-range double to an integer is undefined in C++, so huge, infinite and
    // NaN inputs have to be settled before that step.
    EXPECT_EQ(unorm8(1e300).bits, 255);
    EXPECT_EQ(unorm8(std::nan("")).bits, 0);
    EXPECT_EQ(unorm8(-std::numeric_limits<double>::infinity()).bits, 0);
    // Arithmetic wraps modulo 256 instead of saturating: 200 + 100 = 300 leaves 44, 10 - 20 leaves
    // 246, and 100 * 3 leaves 44 again.
    EXPECT_EQ((unorm8::fromBits(200) + unorm8::fromBits(100)).bits, 44);
    EXPECT_EQ((unorm8::fromBits(10) - unorm8::fromBits(20)).bits, 246);
    EXPECT_EQ((unorm8::fromBits(100) * 3).bits, 44);
    EXPECT_EQ((unorm8::fromBits(0x81) << 1).bits, 0x02);
    // Shifting a built-in integer by a negative count is undefined, so the type must handle such
    // counts itself; a count of 8 or more, or a negative one, gives 0.
    EXPECT_EQ((unorm8::fromBits(0x81) << 9).bits, 0);
    EXPECT_EQ((unorm8::fromBits(0x81) >> -1).bits, 0);
    // Integer division by zero would be undefined; the result here is the largest value instead.
    EXPECT_EQ((unorm8::fromBits(9) / 0).bits, 255);
    EXPECT_EQ(unorm8::fromBits(3), unorm8::fromBits(3));
    EXPECT_NE(unorm8::fromBits(3), unorm8::fromBits(4));
    EXPECT_LT(unorm8::fromBits(3), unorm8::fromBits(4));
    // The comparison is exact, so the conversion must give the same double as 255 times this
    // rounded value of 1 / 255.
    EXPECT_EQ(static_cast<double>(unorm8::one()), 255 * 0.00392156862745098);
}

TEST(Color, SRGBAgainstDoublePrecisionFormula) {
    for (const Color3& c : kSamples) {
        const Color3 s = c.RGBTosRGB();
        EXPECT_TRUE(near(s, srgbEncode(c), 2e-6f)) << c.toString();
        // The round trip gets ten times the tolerance, because the rounding error of encoding is
        // carried through decoding.
        EXPECT_TRUE(near(s.sRGBToRGB(), c, 2e-5f)) << c.toString();
        // Here the sample itself is taken as an already encoded colour, which checks decoding
        // without the encoder.
        EXPECT_TRUE(near(c.sRGBToRGB(), srgbDecode(c), 2e-6f));
    }
    EXPECT_TRUE(near(Color3(1.0f).RGBTosRGB(), Color3(1.0f), 1e-6f));
    EXPECT_TRUE(near(Color3(0.001f).RGBTosRGB(), srgbEncode(Color3(0.001f)), 1e-8f));
    EXPECT_TRUE(near(Color3(0.001f).RGBTosRGB(), Color3(0.01292f), 1e-7f));
    // One branch for the whole colour: a dark channel next to bright ones takes the power curve.
    const Color3 mixed = Color3(0.001f, 0.5f, 0.5f).RGBTosRGB();
    // The power curve gives about 0.0043 for 0.001, where the linear segment would give 0.01292.
    EXPECT_NEAR(mixed.r, 1.055 * std::pow(0.001, 1.0 / 2.4) - 0.055, 1e-6);
    EXPECT_NEAR(Color3(0.01f, 0.5f, 0.5f).sRGBToRGB().r, std::pow(0.065 / 1.055, 2.4), 1e-7);
}

TEST(Color, HSVAgainstDoublePrecisionFormula) {
    for (const Color3& c : kSamples) {
        const Vector3 hsv = Color3::toHSV(c);
        EXPECT_TRUE(near(Color3::fromHSV(hsv), c, 2e-6f)) << c.toString();
        EXPECT_TRUE(near(Color3::fromHSV(hsv), hsvReference(hsv.x, hsv.y, hsv.z), 2e-6f)) << c.toString();
    }
    // The step is 1 / 32, exact in binary, so the loop visits 32 hues without drift and the cast
    // to float loses nothing.
    for (double h = 0.0; h < 1.0; h += 0.03125) {
        EXPECT_TRUE(near(Color3::fromHSV(Vector3(static_cast<float>(h), 0.6f, 0.8f)), hsvReference(h, 0.6, 0.8), 2e-6f)) << h;
    }
    // Grey and black have no hue, and black would also divide 0 by 0 for its saturation; both must
    // give 0 there.
    EXPECT_EQ(Color3::toHSV(Color3(0.5f)), Vector3(0, 0, 0.5f));
    EXPECT_EQ(Color3::toHSV(Color3(0.0f)), Vector3(0, 0, 0));
    EXPECT_EQ(Color3::fromHSV(Vector3(1, 1, 1)), Color3::red());
    // A negative hue is black; a hue above 1 wraps (1.25 is the hue 0.25), so no channel leaves
    // 0 ... 1; a hue that is not finite is black.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const float h : {-0.1f, -1e-7f, -1.0f, -2.5f, -kInf, std::nanf(""), kInf}) {
        EXPECT_EQ(Color3::fromHSV(Vector3(h, 1, 1)), Color3::black()) << h;
    }
    EXPECT_TRUE(near(Color3::fromHSV(Vector3(1.25f, 1, 1)), hsvReference(0.25, 1, 1), 2e-6f));
    EXPECT_TRUE(near(Color3::fromHSV(Vector3(7.5f, 0.5f, 1)), hsvReference(0.5, 0.5, 1), 2e-6f));
    EXPECT_EQ(Color3::rainbowColorMap(0), Color3::red());
}

TEST(Color, Palettes) {
    EXPECT_EQ(Color3::jetColorMap(0.5f), Color3(0.5f, 1, 0.5f));
    EXPECT_EQ(Color3::jetColorMap(0), Color3(0, 0, 0.5f));
    EXPECT_EQ(Color3::jetColorMap(std::nanf("")), Color3(0.0f));
    EXPECT_EQ(Color3::ansiMap(17), Color3::ansiMap(1));
    EXPECT_EQ(Color3::ansiMap(1), Color3::red() * 0.75f);
    EXPECT_EQ(Color3::ansiMap(8), Color3::white() * 0.9f);
    // Negative indices must still give a defined colour. In the low four bits 17 is 1, -1 is 15
    // and the smallest int is 0; that last value cannot be negated without overflow.
    EXPECT_EQ(Color3::ansiMap(-1), Color3::white());
    EXPECT_EQ(Color3::ansiMap(std::numeric_limits<int>::min()), Color3::black());
    EXPECT_EQ(Color3::pastelMap(7), Color3::pastelMap(7));
    for (std::uint32_t i = 0; i < 64; ++i) {
        const Vector3 hsv = Color3::toHSV(Color3::pastelMap(i));
        // Pastels keep a value of at least 0.25 and a saturation of at most 0.75; the small
        // margins absorb rounding in toHSV.
        EXPECT_GE(hsv.z, 0.25f - 1e-6f);
        EXPECT_LE(hsv.y, 0.75f + 1e-5f);
    }
    const Color3& w = Color3::wheelRandom();
    const Color3 wheel[] = {Color3::blue(), Color3::red(), Color3::green(), Color3::orange(),
                            Color3::yellow(), Color3::cyan(), Color3::purple(), Color3::brown()};
    // The pick is random, so only its membership in the wheel can be checked.
    EXPECT_NE(std::find(std::begin(wheel), std::end(wheel), w), std::end(wheel));
    EXPECT_NEAR(Color3::random().length(), 1.0f, 1e-6f);
}

TEST(Color, AnyForms) {
    struct Case {
        const char* text;
        Color3 expected;
    };
    // A single number fills all three channels, keys match in either case, and a channel left out
    // of the braces becomes 0.
    const Case cases[] = {
        {"Color3(1, 0.5, 0)", Color3(1, 0.5f, 0)},
        {"Radiance3(2)", Color3(2.0f)},
        {"Color3(0.5)", Color3(0.5f)},
        {"Color3::fromARGB(0xFF102030)", Color3(16 / 255.0f, 32 / 255.0f, 48 / 255.0f)},
        {"Color3::fromARGB(0xFF8000)", Color3(1, 128 / 255.0f, 0)},
        {"Color3::fromASRGB(0xFFFFFF)", Color3(1.0f)},
        {"Color3::one()", Color3(1.0f)},
        {"Color3::zero()", Color3(0.0f)},
        {"Power3 { r = 1; g = 2; b = 3 }", Color3(1, 2, 3)},
        {"Color3 { R = 1 }", Color3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color3(Any::parse(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(parseMessage("Color3(1, 2)"), "Parse error while reading the contents of Color3: Size must be 3");
    EXPECT_EQ(parseMessage("Color3 { x = 1 }").find("Illegal key: x") != std::string::npos, true)
        << parseMessage("Color3 { x = 1 }");
    EXPECT_NE(parseMessage("Color3::fromRGB(1)").find("Expected Color3 constructor"), std::string::npos);
    EXPECT_NE(parseMessage("Colour3(1)").find("Name must be Color3, Power3, Radiance3, or Irradiance3, or Energy3, or "
                                              "Radiosity3, or Biradiance3"),
              std::string::npos)
        << parseMessage("Colour3(1)");
    // A NaN packed value is defined (0), not an undefined conversion.
    Any nanArgb(Any::ARRAY, "Color3::fromARGB");
    nanArgb.append(std::nan(""));
    EXPECT_EQ(Color3(nanArgb), Color3(0.0f));

    // Text naming Color3 gives alpha 1, but a Color4 table without an a key gives alpha 0.
    EXPECT_EQ(Color4(Any::parse("Color3(1, 0.5, 0)")), Color4(1, 0.5f, 0, 1));
    EXPECT_EQ(Color4(Any::parse("Color4 { r = 1 }")), Color4(1, 0, 0, 0));
    // Surplus arguments are ignored, whereas too few raise an index error rather than a
    // ParseError.
    EXPECT_EQ(Color4(Any::parse("Color4(1, 2, 3, 4, 5)")), Color4(1, 2, 3, 4));
    EXPECT_EQ(Color4(Any::parse("Color4::fromARGB(0x80FF0000)")), Color4(1, 0, 0, 128 / 255.0f));
    EXPECT_TRUE(thrown<Any::IndexOutOfBounds>([] { Color4 c(Any::parse("Color4(1, 2, 3)")); }));
    EXPECT_TRUE(thrown<ParseError>([] { Color4 c(Any::parse("Color4 { r = 1; q = 2 }")); }));
    EXPECT_TRUE(thrown<ParseError>([] { Color4 c(Any::parse("Color4::fromRGB(1)")); }));

    for (const Color3& c : kSamples) {
        // Equality is exact, so the text has to carry enough digits to restore each float.
        EXPECT_EQ(Color3(Any::parse(c.toAny().unparse())), c);
    }
    const Color4 c4(0.125f, 0.25f, 0.5f, 0.75f);
    EXPECT_EQ(c4.toAny().name(), "Color4");
    EXPECT_EQ(Color4(Any::parse(c4.toAny().unparse())), c4);
    EXPECT_EQ(Color3(1, 0.5f, 0).toString(), "(1, 0.5, 0)");
    EXPECT_EQ(c4.toString(), "(0.125, 0.25, 0.5, 0.75)");
}

TEST(Color, BinaryFormsInBothByteOrders) {
    for (const CVBEndian endian : mathtest::kBothOrders) {
        const Color3 c3(1.5f, -2.0f, 0.1f);
        const Color4 c4(0.1f, 0.2f, 0.3f, std::numeric_limits<float>::infinity());
        const Color3unorm8 p3 = Color3unorm8::fromARGB(0x00A1B2C3);
        // The values carry no tags to tell them apart, so they must be read back below in the
        // order they are written here.
        BinaryOutput out;
        out.setEndian(endian);
        c3.serialize(out);
        c4.serialize(out);
        p3.serialize(out);
        Color4unorm8(Color4(1, 0, 0.5f, 0.25f)).serialize(out);
        ASSERT_EQ(out.bufferLength(), 12 + 16 + 3 + 4);
        const std::uint8_t* bytes = out.getCArray();
        // The high byte of the first float comes last in little-endian order and first in
        // big-endian order.
        EXPECT_EQ(bytes[endian == ENDIAN_LITTLE ? 3 : 0], 0x3F);  // 1.5f = 0x3FC00000
        // Offset 28 follows 12 bytes of c3 and 16 of c4. The packed colour is stored as single
        // bytes with red first, so it looks the same in both orders.
        EXPECT_EQ(bytes[28], 0xA1);
        BinaryInput in(bytes, out.bufferLength(), endian, false, true);
        EXPECT_EQ(Color3(in), c3);
        EXPECT_EQ(Color4(in), c4);
        EXPECT_EQ(Color3unorm8(in), p3);
        // 0.25 * 255 = 63.75 rounds to 64.
        EXPECT_EQ(Color4unorm8(in), Color4unorm8(unorm8::one(), unorm8::zero(), unorm8::fromBits(128), unorm8::fromBits(64)));
    }
}
