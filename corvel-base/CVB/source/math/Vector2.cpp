/*
 * Converts two-component vectors to and from integer vectors, Any, text and binary data, and
 * supplies shared constants and random unit directions. The stream constructors and the free
 * functions forward to the member serializers. Binary traffic ends in readVector2 and
 * writeVector2, defined here for the stream classes, which fix the layout as x then y.
 */
#include "CVB/Vector2.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/IntegerVectors.h"
#include "CVB/Random.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"
#include "CVB/format.h"

namespace CVB {

Vector2::Vector2(const Vector2int32& v) : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)) {}

Vector2::Vector2(const Vector2int16& v) : x(v.x), y(v.y) {}

// Scales the 16-bit range so that 0 stays 0 and 65535 becomes 1.
Vector2::Vector2(const Vector2unorm16& v) : x(v.x * (1.0f / 65535.0f)), y(v.y * (1.0f / 65535.0f)) {}

Vector2::Vector2(BinaryInput& b) {
    deserialize(b);
}

Vector2::Vector2(TextInput& t) {
    deserialize(t);
}

Vector2::Vector2(const Any& any) {
    any.verifyName("Vector2", "Point2");
    any.verifyType(Any::ARRAY, Any::TABLE);
    // The size is checked for both forms, so a table must hold exactly two entries, x and y.
    any.verifySize(2);
    if (any.type() == Any::ARRAY) {
        *this = Vector2(float(any[0]), float(any[1]));
    } else {
        *this = Vector2(float(any["x"]), float(any["y"]));
    }
}

Any Vector2::toAny() const {
    Any any(Any::ARRAY, "Vector2");
    any.append(x, y);
    return any;
}

Vector2 Vector2::random(Random& r) {
    Vector2 v;
    float s;
    // Rejection sampling in the unit disc; the centre itself is also rejected, since it has no
    // direction.
    do {
        v.x = r.uniform(-1.0f, 1.0f);
        v.y = r.uniform(-1.0f, 1.0f);
        // Normalizing points from the whole square would favour the diagonals, so those outside
        // the disc are drawn again. The negated test also repeats the draw if s is NaN.
        s = v.squaredLength();
    } while (!(s < 1.0f && s > 0.0f));
    // Dividing by the length moves the point onto the unit circle: (0.3, 0.4) has s = 0.25, is
    // scaled by 2 and becomes (0.6, 0.8).
    return s == 1.0f ? v : v * (1.0f / std::sqrt(s));
}

const Vector2& Vector2::zero() {
    // Built on first use, so initializers of other static objects can call this whatever their
    // order.
    static const Vector2 v(0.0f, 0.0f);
    return v;
}

const Vector2& Vector2::one() {
    static const Vector2 v(1.0f, 1.0f);
    return v;
}

const Vector2& Vector2::unitX() {
    static const Vector2 v(1.0f, 0.0f);
    return v;
}

const Vector2& Vector2::unitY() {
    static const Vector2 v(0.0f, 1.0f);
    return v;
}

const Vector2& Vector2::inf() {
    static const Vector2 v(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    return v;
}

const Vector2& Vector2::nan() {
    static const Vector2 v(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    return v;
}

const Vector2& Vector2::minFinite() {
    // lowest() is the most negative finite float; min() would be the smallest positive normal one.
    static const Vector2 v(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
    return v;
}

const Vector2& Vector2::maxFinite() {
    static const Vector2 v(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    return v;
}

std::string Vector2::toString() const {
    return format("(%g, %g)", x, y);
}

void Vector2::serialize(TextOutput& t) const {
    t.writeSymbol("(");
    t.writeNumber(x);
    t.writeSymbol(",");
    t.writeNumber(y);
    t.writeSymbol(")");
}

void Vector2::deserialize(TextInput& t) {
    t.readSymbol("(");
    // Parsed into locals and assigned after the closing bracket, so a throw midway leaves the
    // vector unchanged.
    const float newX = static_cast<float>(t.readNumber());
    t.readSymbol(",");
    const float newY = static_cast<float>(t.readNumber());
    t.readSymbol(")");
    *this = Vector2(newX, newY);
}

void Vector2::serialize(BinaryOutput& b) const {
    b.writeVector2(*this);
}

void Vector2::deserialize(BinaryInput& b) {
    *this = b.readVector2();
}

void serialize(const Vector2& v, BinaryOutput& b) {
    v.serialize(b);
}

void deserialize(Vector2& v, BinaryInput& b) {
    v.deserialize(b);
}

Vector2 BinaryInput::readVector2() {
    // Separate statements fix the read order; as constructor arguments the two reads could run in
    // either order and swap the components.
    const float x = readFloat32();
    const float y = readFloat32();
    return Vector2(x, y);
}

void BinaryOutput::writeVector2(const Vector2& v) {
    writeFloat32(v.x);
    writeFloat32(v.y);
}

}  // namespace CVB
