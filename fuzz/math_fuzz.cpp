// Reads the math types from arbitrary bytes and puts what comes out through the operations
// that loop, decompose or format. Input layout: a mode byte, then the data. Mode bit 2 parses
// the data as Any text and builds every type from the value and from each of its elements;
// otherwise bit 1 reads the data as token text ("(x, y, z)" forms), else it is binary with
// bit 0 picking big-endian. In binary mode each byte of a type script (the low nibbles of the
// data, read from its start) picks the next type to read from the same stream.
// A read either succeeds or throws the reader's documented error; everything computed from
// what it read must finish without touching memory outside the objects.
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/IntegerVectors.h"
#include "CVB/Matrix3.h"
#include "CVB/Matrix4.h"
#include "CVB/ParseError.h"
#include "CVB/PhysicsFrame.h"
#include "CVB/Quat.h"
#include "CVB/TextInput.h"
#include "CVB/Vector2.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"
#include "any_fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace CVB;

using anyfuzz::check;

// Keeps results alive without letting the compiler drop the work.
volatile float g_sink;

void consume(float f) {
    g_sink = f;
}

void exercise(const Vector3& v) {
    const Vector3int16 packed16(v);
    const Vector3int32 packed32(v);
    const Vector4int8 packed8(Vector4(v, v.x));
    const Vector2unorm16 unorm(v.xy());
    consume(Vector3(packed16).x + Vector3(packed32).y + Vector4(packed8).z + Vector2(unorm).x);
    Vector3 t1, t2;
    v.getTangents(t1, t2);
    consume(static_cast<float>(v.primaryAxis()) + v.refractionDirection(t1, 1.5f, 1.0f).x + v.directionOrZero().y);
    consume(v.movedTowards(t2, v.x).z + static_cast<float>(v.hashCode()));
    check(v.toString().size() < 200);
}

void exercise(const Matrix3& m) {
    Vector3 axis;
    float angle;
    m.toAxisAngle(axis, angle);
    float a, b, c;
    m.toEulerAnglesXYZ(a, b, c);
    m.toEulerAnglesZYX(a, b, c);
    m.toEulerAnglesYXZ(a, b, c);
    Matrix3 L, R, S;
    Vector3 d;
    m.singularValueDecomposition(L, d, R);
    m.polarDecomposition(R, S);
    m.qDUDecomposition(L, d, axis);
    float values[3];
    Vector3 vectors[3];
    (m + m.transpose()).eigenSolveSymmetric(values, vectors);
    Matrix3 o = m;
    o.orthonormalize();
    consume(angle + a + d.x + values[0] + m.spectralNorm() + o[1][1] + m.inverse()[2][2]);
    const Quat q(m);
    consume(q.w);
    check(m.toString().size() < 400);
}

void exercise(const Quat& q) {
    Vector3 axis;
    double angle;
    q.toAxisAngleRotation(axis, angle);
    check(std::isnan(angle) || (angle >= 0.0 && angle <= 3.2));
    const Quat other(q.y, q.z, q.w, q.x);
    consume(q.log().x + q.exp().y + q.pow(0.5f).z + q.slerp(other, 0.3f).w + q.slerp(other, 0.7f, 0.05f, 0.1f).x +
            Quat::slerpImath(q, other, 0.4f).y + q.angleBetween(other) + Matrix3(q)[0][1]);
}

void exercise(const CoordinateFrame& f) {
    CoordinateFrame g = f;
    g.lookAt(f.translation + f.rotation.column(1), f.rotation.column(0), (f.translation.x > 0));
    const CoordinateFrame product = f * g;
    const CoordinateFrame blended = f.lerp(g, 0.5f);
    g.moveTowards(f, 0.5f, 0.5f);
    float x, y, z, yaw, pitch, roll;
    f.getXYZYPRDegrees(x, y, z, yaw, pitch, roll);
    consume(product.translation.x + blended.rotation[0][0] + g.translation.y + yaw + pitch + roll);
    check(f.toXYZYPRDegreesString().size() < 400);
    check(f.toXML().size() < 1000);
    const PhysicsFrame p(f);
    consume((p * PhysicsFrame(g)).translation.z + p.lerp(PhysicsFrame(g), 0.5f).rotation.w);
}

void exercise(const Matrix4& m) {
    exercise(m.approxCoordinateFrame());
    double l, r, b, t, n, f;
    m.getPerspectiveProjectionParameters(l, r, b, t, n, f);
    consume(m.inverse()[0][0] + m.determinant() + m.homoMul(Vector3(1, 2, 3), 1).x + static_cast<float>(l + f));
}

void readBinary(BinaryInput& in, const std::uint8_t* script, std::size_t scriptLength) {
    for (std::size_t i = 0; i < scriptLength; ++i) {
        switch (script[i] & 0x0F) {
            case 0: exercise(Vector3(in.readVector2(), 0.5f)); break;
            case 1: exercise(Vector3(in)); break;
            case 2: exercise(Vector4(in).xyz()); break;
            case 3: exercise(Matrix3(in)); break;
            case 4: exercise(Matrix4(in)); break;
            case 5: exercise(Quat(in)); break;
            case 6: exercise(CoordinateFrame(in)); break;
            case 7: {
                const PhysicsFrame p(in);
                exercise(p.rotation);
                exercise(p.toCoordinateFrame());
                break;
            }
            default: {
                Vector3 v(1, 2, 3);
                deserialize(v, in);
                exercise(v);
                break;
            }
        }
    }
}

void readText(const std::uint8_t* text, std::size_t length) {
    TextInput in(TextInput::FROM_TEXT, reinterpret_cast<const char*>(text), length);
    // Every successful read consumes at least five tokens.
    for (std::size_t step = 0; step <= length; ++step) {
        if (step % 2 == 0) {
            exercise(Vector3(in));
        } else {
            exercise(Vector3(Vector2(in), 0.0f));
        }
    }
    __builtin_trap();
}

// Each type's reader either succeeds or raises a ParseError (the Any checks, KeyNotFound,
// IndexOutOfBounds).
void readAll(const Any& any) {
    const auto attempt = [&any](auto read) {
        try {
            read(any);
        } catch (const ParseError&) {
        }
    };
    attempt([](const Any& a) { exercise(Vector3(Vector2(a), 1.0f)); });
    attempt([](const Any& a) { exercise(Vector3(a)); });
    attempt([](const Any& a) { exercise(Vector4(a).xyz()); });
    attempt([](const Any& a) { exercise(Matrix3(a)); });
    attempt([](const Any& a) { exercise(Matrix4(a)); });
    attempt([](const Any& a) { exercise(Quat(a)); });
    attempt([](const Any& a) { exercise(CoordinateFrame(a)); });
    attempt([](const Any& a) { exercise(PhysicsFrame(a).toCoordinateFrame()); });
    attempt([](const Any& a) {
        // What a type writes reads back as that type.
        const CoordinateFrame f(a);
        const CoordinateFrame back(f.toAny());
        check(back.translation == f.translation || f.translation.isNaN() || !f.translation.isFinite());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t length = size - 1;
    try {
        if ((mode & 4) != 0) {
            anyfuzz::readValuesFromText(rest, length, readAll);
        } else if ((mode & 2) != 0) {
            readText(rest, length);
        } else {
            BinaryInput in(rest, static_cast<std::int64_t>(length), (mode & 1) != 0 ? ENDIAN_BIG : ENDIAN_LITTLE);
            // Every read takes at least 8 bytes, so one more read than that always ends in the
            // past-the-end error.
            readBinary(in, rest, std::min(length, length / 8 + 1));
        }
    } catch (const char*) {
        // The binary reader's past-the-end error.
    } catch (const ParseError&) {
        // The tokenizer's errors for text that is not a vector.
    } catch (const std::string&) {
        // The tokenizer's error for a character that starts no token.
    }
    return 0;
}
