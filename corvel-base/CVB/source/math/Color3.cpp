/*
 * Creates RGB colours from parsed data values, packed integers, HSV triples and colour maps, and
 * turns them back into text, Any values or binary data. Parsing is done by the assignment from
 * Any, which the matching constructor calls. The named colours are function-local statics, built
 * on first use, so they can be used while other statics are being initialised and the returned
 * references stay valid. The binary form is three 32-bit float patterns in the order r, g, b, set
 * by the stream methods at the end.
 */
#include "CVB/Color3.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Crypto.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace CVB {

namespace {

// A number from a data file as the 32-bit pattern it spells: through a 64-bit integer,
// truncating, so that "0xFF8000" and "4294967295" both arrive intact. NaN and values beyond
// 64 bits saturate instead of reaching an undefined conversion.
std::uint32_t packedColorFromAny(const Any& number) {
    return static_cast<std::uint32_t>(saturatingCast<std::int64_t>(number.number()));
}

}  // namespace

Color3::Color3(const Any& any) : Color3() {
    *this = any;
}

Color3& Color3::operator=(const Any& any) {
    any.verifyNameBeginsWith("Color3", "Power3", "Radiance3", "Irradiance3", "Energy3", "Radiosity3", "Biradiance3");
    switch (any.type()) {
    case Any::ARRAY:
    // An empty argument list does not show whether it is an array or a table, so it is handled
    // here, where one() and zero() expect it.
    case Any::UNDECIDED_EMPTY: {
        const std::string& name = any.name();
        const std::size_t sep = name.find("::");
        // For "Color3::one" the separator is at index 6, and the text from index 8 names the
        // constructor. Without a separator, a single number is handed to the one-value
        // constructor, and otherwise exactly three are required.
        if (sep != std::string::npos) {
            const std::string ctor = name.substr(sep + 2);
            if (ctor == "one") {
                any.verifySize(0);
                *this = one();
            } else if (ctor == "zero") {
                any.verifySize(0);
                *this = zero();
            } else if (ctor == "fromARGB") {
                *this = fromARGB(packedColorFromAny(any[0]));
            } else if (ctor == "fromASRGB") {
                *this = fromASRGB(packedColorFromAny(any[0]));
            } else {
                any.verify(false, "Expected Color3 constructor");
            }
        } else if (any.size() == 1) {
            *this = Color3(any[0].floatValue());
        } else {
            any.verifySize(3);
            *this = Color3(any[0].floatValue(), any[1].floatValue(), any[2].floatValue());
        }
        break;
    }
    case Any::TABLE: {
        // Channels are gathered in c, so *this changes only after the whole table has been walked.
        // A channel the table leaves out keeps its default-constructed value, and key case does
        // not matter.
        Color3 c;
        for (const Any::AnyTable::Entry& e : any.table()) {
            const std::string key = toLower(e.key);
            if (key == "r") {
                c.r = e.value.floatValue();
            } else if (key == "g") {
                c.g = e.value.floatValue();
            } else if (key == "b") {
                c.b = e.value.floatValue();
            } else {
                any.verify(false, "Illegal key: " + e.key);
            }
        }
        *this = c;
        break;
    }
    default:
        any.verify(false, "Bad Color3 constructor");
    }
    return *this;
}

Color3::Color3(BinaryInput& bi) {
    deserialize(bi);
}

Color3 Color3::fromASRGB(std::uint32_t x) {
    // The power 2.2 is the usual approximation of sRGB decoding: 0 and 1 stay put, while 0.5
    // becomes about 0.218.
    return Color3(fromARGB(x)).pow(2.2f);
}

const Color3& Color3::zero() {
    static const Color3 c(0.0f, 0.0f, 0.0f);
    return c;
}
const Color3& Color3::black() {
    return zero();
}
const Color3& Color3::one() {
    static const Color3 c(1.0f, 1.0f, 1.0f);
    return c;
}
const Color3& Color3::white() {
    return one();
}
const Color3& Color3::red() {
    static const Color3 c(1.0f, 0.0f, 0.0f);
    return c;
}
const Color3& Color3::green() {
    static const Color3 c(0.0f, 1.0f, 0.0f);
    return c;
}
const Color3& Color3::blue() {
    static const Color3 c(0.0f, 0.0f, 1.0f);
    return c;
}
const Color3& Color3::yellow() {
    static const Color3 c(1.0f, 1.0f, 0.0f);
    return c;
}
const Color3& Color3::purple() {
    static const Color3 c(0.7f, 0.0f, 1.0f);
    return c;
}
const Color3& Color3::cyan() {
    // Green is 0.7 here, so this differs from a full (0, 1, 1) cyan.
    static const Color3 c(0.0f, 0.7f, 1.0f);
    return c;
}
const Color3& Color3::brown() {
    static const Color3 c(0.5f, 0.5f, 0.0f);
    return c;
}
const Color3& Color3::orange() {
    static const Color3 c(1.0f, 0.5f, 0.0f);
    return c;
}
const Color3& Color3::gray() {
    static const Color3 c(0.7f, 0.7f, 0.7f);
    return c;
}

// The hue range 0 to 1 is split into six sectors, i being the sector and f the position inside it.
// For (0.25, 1, 1), 6h is 1.5, so i is 1 and f is 0.5, q is 0.5 and p is 0, which gives (0.5, 1,
// 0).
Color3 Color3::fromHSV(const Vector3& hsv) {
    float h = hsv.x;
    const float s = hsv.y;
    const float v = hsv.z;
    // A negative hue is black, and so is one that is not finite (no sector to convert to).
    if (!(h >= 0.0f) || h == std::numeric_limits<float>::infinity()) {
        return zero();
    }
    // Above 1 the hue wraps, so that no channel leaves 0 ... 1; 1 itself is kept (red, like 0).
    if (h > 1.0f) {
        h -= std::floor(h);
    }
    int i = static_cast<int>(std::floor(6.0f * h));
    // Only a hue of 1 (or one rounding up to it) reaches sector 6. Held at 5, it makes f equal 1
    // and q equal p, which is red again.
    if (i > 5) {
        i = 5;
    }
    const float f = 6.0f * h - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: return Color3(v, t, p);
    case 1: return Color3(q, v, p);
    case 2: return Color3(p, v, t);
    case 3: return Color3(p, q, v);
    case 4: return Color3(t, p, v);
    default: return Color3(v, p, q);
    }
}

Vector3 Color3::toHSV(const Color3& c) {
    const float v = c.max();
    // Black has no hue or saturation, and returning here avoids dividing by zero below.
    if (CVB::fuzzyEq(v, 0.0f)) {
        return Vector3(0.0f, 0.0f, v);
    }
    const float m = c.min();
    const float d = v - m;
    const float s = d / v;
    // A grey has all channels nearly equal, so d is close to zero and the hue would be
    // meaningless.
    if (CVB::fuzzyEq(s, 0.0f)) {
        return Vector3(0.0f, s, v);
    }
    // Each value is the channel's distance from the maximum: 0 for the largest channel and 1 for
    // the smallest.
    const float R = (v - c.r) / d;
    const float G = (v - c.g) / d;
    const float B = (v - c.b) / d;
    float h;
    // The largest channel picks a pair of sectors and the smallest picks one of the two. (0.5, 1,
    // 0) gives 1 + 0.5 = 1.5 and so a hue of 0.25, the reverse of the example in fromHSV. Pure red
    // gives 5 + 1 = 6, hence a hue of 1 and not 0.
    if (v == c.r) {
        h = (c.g == m) ? 5.0f + B : 1.0f - G;
    } else if (v == c.g) {
        h = (c.b == m) ? 1.0f + R : 3.0f - B;
    } else {
        h = (c.r == m) ? 3.0f + G : 5.0f - R;
    }
    return Vector3(h / 6.0f, s, v);
}

Color3 Color3::rainbowColorMap(float hue) {
    return fromHSV(Vector3(hue, 1.0f, 1.0f));
}

Color3 Color3::jetColorMap(float v) {
    const auto unit = [](float x) { return std::isnan(x) ? 0.0f : (x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x)); };
    // Each channel is a ramp up and a ramp down, joined by fmin and clamped. 0 gives (0, 0, 0.5),
    // 0.5 gives (0.5, 1, 0.5) and 1 gives (0.5, 0, 0). NaN ends as black.
    return Color3(unit(std::fmin(4.5f - 4.0f * v, 4.0f * v - 1.5f)), unit(std::fmin(3.5f - 4.0f * v, 4.0f * v - 0.5f)),
                  unit(std::fmin(2.5f - 4.0f * v, 4.0f * v + 0.5f)));
}

const Color3& Color3::ansiMap(int i) {
    static const Color3 palette[16] = {
        black(),         red() * 0.75f,   green() * 0.75f, yellow() * 0.75f, blue() * 0.75f, purple() * 0.75f,
        cyan() * 0.75f,  white() * 0.75f, white() * 0.9f,  red(),            green(),       yellow(),
        blue(),          purple(),        cyan(),          white()};
    // Euclidean modulo: -1 is entry 15, not a read before the table.
    return palette[((i % 16) + 16) % 16];
}

Color3 Color3::pastelMap(std::uint32_t i) {
    // The bytes are laid out lowest first by hand, so an index gets the same colour whatever the
    // machine's byte order.
    unsigned char bytes[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                              static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 24)};
    const std::uint32_t c = Crypto::crc32(bytes, sizeof bytes);
    // The 32 hash bits are split 10, 11 and 11. Hue covers 0 to 1, saturation 0.25 to 0.75 and
    // value 0.25 to 1, so no result is black or fully saturated.
    const float h = static_cast<float>(c >> 22) / 1023.0f;
    const float s = static_cast<float>((c >> 11) & 0x7FF) / 2047.0f * 0.5f + 0.25f;
    const float v = static_cast<float>(c & 0x7FF) / 2047.0f * 0.75f + 0.25f;
    return fromHSV(Vector3(h, s, v));
}

const Color3& Color3::wheelRandom() {
    static const Color3 wheel[8] = {blue(), red(), green(), orange(), yellow(), cyan(), purple(), brown()};
    return wheel[iRandom(0, 7)];
}

Color3 Color3::random() {
    // The divisor is 2 to the power 31, which fits a RAND_MAX of 2147483647.
    const float scale = 1.0f / 2147483648.0f;
    const Color3 c(static_cast<float>(std::rand()) * scale, static_cast<float>(std::rand()) * scale,
                   static_cast<float>(std::rand()) * scale);
    return c.direction();
}

std::uint32_t Color3::hashCode() const {
    // Different factors make the order of the channels matter, so (1, 0, 0) and (0, 1, 0) hash
    // differently. Unsigned overflow simply wraps.
    return std::bit_cast<std::uint32_t>(r) + 37u * std::bit_cast<std::uint32_t>(g) +
           101u * std::bit_cast<std::uint32_t>(b);
}

std::string Color3::toString() const {
    // %g keeps six significant digits, so the text may not restore the exact floats; the binary
    // form does.
    return format("(%g, %g, %g)", r, g, b);
}

Any Color3::toAny() const {
    Any a(Any::ARRAY, "Color3");
    a.append(r, g, b);
    return a;
}

void Color3::serialize(BinaryOutput& bo) const {
    bo.writeColor3(*this);
}

void Color3::deserialize(BinaryInput& bi) {
    *this = bi.readColor3();
}

std::ostream& operator<<(std::ostream& os, const Color3& c) {
    return os << c.toString();
}

Color3 BinaryInput::readColor3() {
    // Three separate statements fix the reading order, which would be unspecified if the calls
    // were arguments of the constructor.
    const float r = std::bit_cast<float>(readUInt32());
    const float g = std::bit_cast<float>(readUInt32());
    const float b = std::bit_cast<float>(readUInt32());
    return Color3(r, g, b);
}

void BinaryOutput::writeColor3(const Color3& c) {
    writeUInt32(std::bit_cast<std::uint32_t>(c.r));
    writeUInt32(std::bit_cast<std::uint32_t>(c.g));
    writeUInt32(std::bit_cast<std::uint32_t>(c.b));
}

}  // namespace CVB
