/*
 * Parses RGBA colours from Any values and stores them as text, Any arrays or four 32-bit float
 * patterns in the order r, g, b, a. Parsing branches on the value's name and type, and hands
 * three-channel names over to Color3. Both the constructor from Any and the one from a stream go
 * through the matching assignment or deserialize call.
 */
#include "CVB/Color4.h"

#include "CVB/Any.h"
#include "CVB/AnyTableReader.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include <bit>
#include <ostream>

namespace CVB {

Color4::Color4(const Any& any) : Color4() {
    *this = any;
}

Color4& Color4::operator=(const Any& any) {
    any.verifyNameBeginsWith("Color", "Power", "Radiance", "Irradiance", "Energy", "Radiosity", "Biradiance");
    // This test comes first so that Color3 handles its own arrays, tables and named constructors;
    // the result is opaque, with alpha 1.
    if (any.name().find('3') != std::string::npos) {
        *this = Color4(Color3(any), 1.0f);
    } else if (any.type() == Any::TABLE) {
        any.verifyName("Color4");
        AnyTableReader reader(any);
        Color4 c;
        for (int i = 0; i < 4; ++i) {
            // The index picks both the key letter and the channel, so "b" fills c[2]. An absent
            // key leaves that channel at its default-constructed value.
            const char key[2] = {"rgba"[i], '\0'};
            if (reader.containsUnread(key)) {
                reader.get(key, c[i]);
            }
        }
        // Leftover keys are checked before *this is assigned.
        reader.verifyDone();
        *this = c;
    } else if (toLower(any.name()) == "color4") {
        *this = Color4(any[0].floatValue(), any[1].floatValue(), any[2].floatValue(), any[3].floatValue());
    } else {
        // The number passes through 64 bits because a packed colour such as 4294967295 does not
        // fit a signed 32-bit integer.
        any.verifyName("Color4::fromARGB");
        *this = fromARGB(static_cast<std::uint32_t>(saturatingCast<std::int64_t>(any[0].number())));
    }
    return *this;
}

Color4::Color4(BinaryInput& bi) {
    deserialize(bi);
}

const Color4& Color4::zero() {
    static const Color4 c(0.0f, 0.0f, 0.0f, 0.0f);
    return c;
}
const Color4& Color4::clear() {
    return zero();
}
const Color4& Color4::one() {
    static const Color4 c(1.0f, 1.0f, 1.0f, 1.0f);
    return c;
}
const Color4& Color4::inf() {
    constexpr float i = std::numeric_limits<float>::infinity();
    static const Color4 c(i, i, i, i);
    return c;
}
const Color4& Color4::nan() {
    // NaN is unequal even to itself, so a float comparison with these channels cannot detect this
    // value.
    constexpr float n = std::numeric_limits<float>::quiet_NaN();
    static const Color4 c(n, n, n, n);
    return c;
}

std::uint32_t Color4::hashCode() const {
    return std::bit_cast<std::uint32_t>(r) + 37u * std::bit_cast<std::uint32_t>(g) +
           101u * std::bit_cast<std::uint32_t>(b) + 241u * std::bit_cast<std::uint32_t>(a);
}

std::string Color4::toString() const {
    return format("(%g, %g, %g, %g)", r, g, b, a);
}

Any Color4::toAny() const {
    Any any(Any::ARRAY, "Color4");
    any.append(r, g, b, a);
    return any;
}

void Color4::serialize(BinaryOutput& bo) const {
    bo.writeColor4(*this);
}

void Color4::deserialize(BinaryInput& bi) {
    *this = bi.readColor4();
}

std::ostream& operator<<(std::ostream& os, const Color4& c) {
    return os << c.toString();
}

Color4 BinaryInput::readColor4() {
    // The order must match writeColor4, and separate statements guarantee it.
    const float r = std::bit_cast<float>(readUInt32());
    const float g = std::bit_cast<float>(readUInt32());
    const float b = std::bit_cast<float>(readUInt32());
    const float a = std::bit_cast<float>(readUInt32());
    return Color4(r, g, b, a);
}

void BinaryOutput::writeColor4(const Color4& c) {
    writeUInt32(std::bit_cast<std::uint32_t>(c.r));
    writeUInt32(std::bit_cast<std::uint32_t>(c.g));
    writeUInt32(std::bit_cast<std::uint32_t>(c.b));
    writeUInt32(std::bit_cast<std::uint32_t>(c.a));
}

}  // namespace CVB
