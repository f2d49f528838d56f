/*
 * Builds planes from points, equations or stored data and converts them back. A plane is a unit
 * normal plus the distance along it from the origin, so points on it satisfy normal.dot(p) ==
 * distance. The equation forms use ax + by + cz + d = 0 instead, which flips the sign: d is
 * -distance.
 */
#include "CVB/Plane.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/format.h"

#include <cmath>

namespace CVB {

// The distance is computed from the normalised member, not from n, so normal has to be declared
// before distance in the class.
Plane::Plane(const Vector3& n, const Vector3& point) : normal(n.direction()), distance(normal.dot(point)) {}

Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : normal((b - a).cross(c - a).direction()), distance(normal.dot(a)) {}

// Turned (keeping the cyclic order, and so the facing) until the first point is finite; the
// others then give either a direction from it or a direction at infinity. At least one point
// must be finite: three directions give a NaN plane.
Plane::Plane(const Vector4& a0, const Vector4& b0, const Vector4& c0) {
    Vector4 a = a0;
    Vector4 b = b0;
    Vector4 c = c0;
    // Two turns bring each of the three points to the front once; if the third is also at infinity
    // there is nothing to anchor the plane.
    for (int turns = 0; a.w == 0.0f; ++turns) {
        if (turns == 2) {
            normal = Vector3::nan();
            distance = std::nanf("");
            return;
        }
        const Vector4 first = a;
        a = b;
        b = c;
        c = first;
    }
    // A point with w of 0 is already a direction, so subtracting the anchor from it would be
    // wrong.
    const Vector3 d1 = b.w == 0.0f ? b.xyz() : b.xyz() - a.xyz();
    const Vector3 d2 = c.w == 0.0f ? c.xyz() : c.xyz() - a.xyz();
    normal = d1.cross(d2).direction();
    distance = normal.dot(a.xyz());
}

Plane Plane::fromEquation(float a, float b, float c, float d) {
    const Vector3 n(a, b, c);
    const float m = n.length();
    Plane p;
    // Both parts are divided by the same length: (0, 0, 2, -6) becomes normal (0, 0, 1) and
    // distance 3.
    p.normal = n / m;
    p.distance = -d / m;
    return p;
}

void Plane::getEquation(Vector3& n, float& d) const {
    n = normal;
    d = -distance;
}

void Plane::getEquation(Vector3& n, double& d) const {
    n = normal;
    d = -static_cast<double>(distance);
}

void Plane::getEquation(float& a, float& b, float& c, float& d) const {
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = -distance;
}

void Plane::getEquation(double& a, double& b, double& c, double& d) const {
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = -static_cast<double>(distance);
}

std::string Plane::toString() const {
    return format("(%g, %g, %g, %g)", normal.x, normal.y, normal.z, distance);
}

Plane::Plane(const Any& any) {
    any.verifyName("Plane");
    any.verifyType(Any::ARRAY);
    any.verifySize(2);
    *this = Plane(Vector3(any[0]), Vector3(any[1]));
}

Any Plane::toAny() const {
    Any any(Any::ARRAY, "Plane");
    // The second element is the plane's point nearest the origin, which suits the normal-and-point
    // form that the Any constructor reads.
    any.append(normal, normal * distance);
    return any;
}

Plane::Plane(BinaryInput& b) {
    deserialize(b);
}

void Plane::serialize(BinaryOutput& b) const {
    b.writeVector3(normal);
    b.writeFloat64(distance);
}

void Plane::deserialize(BinaryInput& b) {
    const Vector3 n = b.readVector3();
    const double d = b.readFloat64();
    normal = n;
    distance = static_cast<float>(d);
}

}  // namespace CVB
