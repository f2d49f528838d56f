/*
 * Converts four-component vectors to and from packed bytes, colours, Any and binary data, and
 * multiplies them by a 4x4 matrix. The constructor and free functions for binary data go through
 * the members to readVector4 and writeVector4, which must agree on the order x, y, z, w.
 */
#include "CVB/Vector4.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Color4.h"
#include "CVB/IntegerVectors.h"
#include "CVB/Matrix4.h"
#include "CVB/format.h"

namespace CVB {

// Dividing by 127 maps the byte 127 to 1 and -127 to -1.
Vector4::Vector4(const Vector4int8& v) : x(v.x / 127.0f), y(v.y / 127.0f), z(v.z / 127.0f), w(v.w / 127.0f) {}

Vector4::Vector4(const Color4& c) : x(c.r), y(c.g), z(c.b), w(c.a) {}

Vector4::Vector4(BinaryInput& b) {
    deserialize(b);
}

Vector4::Vector4(const Any& any) {
    any.verifyName("Vector4");
    any.verifyType(Any::ARRAY, Any::TABLE);
    // Both the array and the table form must have exactly four entries.
    any.verifySize(4);
    if (any.type() == Any::ARRAY) {
        *this = Vector4(float(any[0]), float(any[1]), float(any[2]), float(any[3]));
    } else {
        *this = Vector4(float(any["x"]), float(any["y"]), float(any["z"]), float(any["w"]));
    }
}

Any Vector4::toAny() const {
    Any any(Any::ARRAY, "Vector4");
    any.append(x, y, z, w);
    return any;
}

Vector4 Vector4::operator*(const Matrix4& m) const {
    Vector4 result;
    for (int i = 0; i < 4; ++i) {
        // Treats this vector as a row on the left of m, so component i is the dot product with
        // column i. (0, 0, 0, 1) therefore returns row 3; a column-vector product would need the
        // transpose.
        result[i] = x * m.row(0)[i] + y * m.row(1)[i] + z * m.row(2)[i] + w * m.row(3)[i];
    }
    return result;
}

const Vector4& Vector4::zero() {
    static const Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    return v;
}

const Vector4& Vector4::inf() {
    constexpr float i = std::numeric_limits<float>::infinity();
    static const Vector4 v(i, i, i, i);
    return v;
}

const Vector4& Vector4::nan() {
    constexpr float n = std::numeric_limits<float>::quiet_NaN();
    static const Vector4 v(n, n, n, n);
    return v;
}

std::string Vector4::toString() const {
    return format("(%g, %g, %g, %g)", x, y, z, w);
}

void Vector4::serialize(BinaryOutput& b) const {
    b.writeVector4(*this);
}

void Vector4::deserialize(BinaryInput& b) {
    *this = b.readVector4();
}

void serialize(const Vector4& v, BinaryOutput& b) {
    v.serialize(b);
}

void deserialize(Vector4& v, BinaryInput& b) {
    v.deserialize(b);
}

Vector4 BinaryInput::readVector4() {
    // Kept as separate statements because the order of evaluating constructor arguments is
    // unspecified.
    const float x = readFloat32();
    const float y = readFloat32();
    const float z = readFloat32();
    const float w = readFloat32();
    return Vector4(x, y, z, w);
}

void BinaryOutput::writeVector4(const Vector4& v) {
    writeFloat32(v.x);
    writeFloat32(v.y);
    writeFloat32(v.z);
    writeFloat32(v.w);
}

}  // namespace CVB
