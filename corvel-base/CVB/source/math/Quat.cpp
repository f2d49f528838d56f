#include "CVB/Quat.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace CVB {

// Comes out as -1 times the conventional quaternion (the same rotation), which stored data
// relies on.
Quat::Quat(const Matrix3& m) {
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i]) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float q[3];
    q[i] = m[j][j] + m[k][k] - m[i][i] - 1.0f;
    q[j] = -(m[i][j] + m[j][i]);
    q[k] = -(m[i][k] + m[k][i]);
    const Quat raw(q[0], q[1], q[2], m[j][k] - m[k][j]);
    const float len = raw.magnitude();
    *this = len > 0.00001f ? raw / len : Quat();
}

Quat::Quat(const Any& any) {
    if (beginsWith(toLower(any.name()), "matrix3")) {
        *this = Quat(Matrix3(any));
        return;
    }
    any.verifyName("Quat");
    any.verifyType(Any::ARRAY);
    // No size check: extra elements are ignored, a missing one raises IndexOutOfBounds.
    *this = Quat(float(any[0]), float(any[1]), float(any[2]), float(any[3]));
}

Any Quat::toAny() const {
    Any any(Any::ARRAY, "Quat");
    any.append(x, y, z, w);
    return any;
}

Quat::Quat(BinaryInput& b) {
    deserialize(b);
}

Quat Quat::fromFromTo(const Vector3& from, const Vector3& to) {
    const float c = from.dot(to) / std::sqrt(from.dot(from) * to.dot(to));
    if (c > 0.99999f) {
        return Quat();
    }
    if (c < -0.99999f) {
        const Vector3 u = from.direction();
        Vector3 a = u.cross(Vector3::unitX());
        if (a.length() < 0.00001f) {
            a = u.cross(Vector3::unitY());
        }
        return Quat(a.direction(), 0.0f);
    }
    const float w = std::sqrt((c + 1.0f) * 0.5f);
    Vector3 v = from.cross(to);
    v *= std::sqrt(((1.0f - c) * 0.5f) / v.dot(v));
    return Quat(v, w);
}

Quat Quat::unitRandom() {
    const float u1 = static_cast<float>(std::rand() / 2147483648.0);
    const float u2 = static_cast<float>(std::rand() / 2147483648.0);
    const float u3 = static_cast<float>(std::rand() / 2147483648.0);
    const float a = std::sqrt(1.0f - u1);
    const float b = std::sqrt(u1);
    return Quat(std::sin(kTwoPiF * u2) * a, std::cos(kTwoPiF * u2) * a, std::sin(kTwoPiF * u3) * b,
                std::cos(kTwoPiF * u3) * b);
}

Quat Quat::log() const {
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        if (w > 0.0f) {
            return Quat(0.0f, 0.0f, 0.0f, std::log(w));
        }
        if (w < 0.0f) {
            return Quat(kPiF, 0.0f, 0.0f, std::log(-w));
        }
        const float n = std::numeric_limits<float>::quiet_NaN();
        return Quat(n, n, n, n);
    }
    const float r = imag().length();
    const float t = std::atan2(r, w);
    return Quat(imag() * (t / r), std::log(std::sqrt(r * r + w * w)));
}

Quat Quat::exp() const {
    const float r = imag().length();
    return Quat(imag() / r * std::sin(r), std::cos(r));
}

Quat Quat::pow(float exponent) const {
    return (log() * exponent).exp();
}

Matrix3 Quat::rescaledRotationMatrix() const {
    // A NaN component may or may not be chosen here; it reaches the result through |q|^2.
    const float m = std::max(std::max(std::fabs(x), std::fabs(y)), std::max(std::fabs(z), std::fabs(w)));
    // 2^(127 - e) for the biased exponent e of m, e taken as at most 253 so that the factor is a
    // normal float: the largest component becomes 1 ... 2 (2 ... 4 near the largest float, below
    // 1 only for subnormal quaternions), 2^127 for a zero m, 2^-126 for an infinite or NaN one.
    const std::uint32_t e = std::min(std::bit_cast<std::uint32_t>(m) & 0x7F800000u, 253u << 23);
    const float k = std::bit_cast<float>((254u << 23) - e);
    const Quat q = *this * k;
    return rotationMatrix(q.x, q.y, q.z, q.w, 2.0f / q.dot(q));
}

Quat Quat::slerpImath(const Quat& q0, const Quat& q1, float t) {
    const float c = q0.dot(q1);
    if (c >= 1.0f) {
        return q0;
    }
    const float s = std::sqrt(1.0f - c * c);
    if (s * std::numeric_limits<float>::max() > 1.0f) {
        const float a = std::acos(c);
        return q0 * (std::sin((1.0f - t) * a) / s) + q1 * (std::sin(t * a) / s);
    }
    if (c > 0.0f) {
        return q0 * (1.0f - t) + q1 * t;
    }
    const float p = std::sin((0.5f - t) * kPiF);
    const float r = std::sin(t * kPiF);
    return Quat(p * q0.x - r * q0.y, p * q0.y + r * q0.x, p * q0.z - r * q0.w, p * q0.w + r * q0.z);
}

void Quat::toAxisAngleRotation(Vector3& axis, double& angle) const {
    constexpr double kTwoPi = 6.28318531;
    axis = imag();
    if (w > -1.0f && w < 1.0f) {
        angle = 2.0 * std::acos(w);
    } else if (w >= 1.0f) {
        angle = 0.0;
    } else if (w <= -1.0f) {
        angle = 6.2831854820251465;
    } else {
        // A NaN real part: no reduction applies.
        angle = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double s = std::sqrt(1.0 - static_cast<double>(w) * w);
    if (fuzzyNe64(s, 0.0)) {
        axis = axis / static_cast<float>(s);
    }
    if (angle < 0.0) {
        angle = -angle;
        axis = -axis;
    }
    // Bounded: one subtraction is all an angle from acos can need; anything larger is folded
    // at once.
    for (int i = 0; angle > kTwoPi && i < 2; ++i) {
        angle -= kTwoPi;
    }
    if (angle > kTwoPi) {
        angle = std::fmod(angle, kTwoPi);
    }
    if (std::fabs(angle) > 3.1415926535898) {
        angle -= kTwoPi;
    }
    if (angle < 0.0) {
        angle = -angle;
        axis = -axis;
    }
}

std::string Quat::toString() const {
    return format("(%g, %g, %g, %g)", x, y, z, w);
}

void Quat::serialize(BinaryOutput& b) const {
    b.writeFloat32(x);
    b.writeFloat32(y);
    b.writeFloat32(z);
    b.writeFloat32(w);
}

void Quat::deserialize(BinaryInput& b) {
    const float newX = b.readFloat32();
    const float newY = b.readFloat32();
    const float newZ = b.readFloat32();
    const float newW = b.readFloat32();
    *this = Quat(newX, newY, newZ, newW);
}

}  // namespace CVB
