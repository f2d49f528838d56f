/*
 * Computes with a capsule, the points within m_radius of the segment from m_p0 to m_p1, treated as
 * a cylinder plus two half spheres that together make one whole sphere. Bounds, containment and
 * the reference frame come from the sweptSolid functions. The sampling methods work in that local
 * frame, centred on the capsule with y along its axis, and then carry the result to world space.
 */
#include "CVB/Capsule.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Sphere.h"
#include "ShapeSupport.h"
#include "SweptSolid.h"

namespace CVB {

namespace {

// Volume and area are worked out in double with this value and rounded to float once, at the end.
constexpr double kPi = 3.1415927;

// Moves a point of the sphere around the local origin onto the cap on its side of the
// cylinder; the equator stays where it is.
Vector3 onCap(Vector3 p, float h) {
    // With h = 4 a point at y = 0.5 moves to 2.5 and one at -0.5 moves to -2.5.
    if (p.y > 0.0f) {
        p.y += h / 2.0f;
    } else if (p.y < 0.0f) {
        p.y -= h / 2.0f;
    }
    return p;
}

}  // namespace

Capsule::Capsule(BinaryInput& b) {
    deserialize(b);
}

float Capsule::volume() const {
    const double r = m_radius;
    return static_cast<float>(kPi * r * r * height() + (4.0 / 3.0) * kPi * r * r * r);
}

float Capsule::area() const {
    const double r = m_radius;
    return static_cast<float>(4.0 * kPi * r * r + 2.0 * kPi * r * height());
}

void Capsule::getBounds(AABox& out) const {
    _internal::sweptSolidBounds(m_p0, m_p1, m_radius, out);
}

bool Capsule::contains(const Vector3& p) const {
    return _internal::sweptSolidContains(m_p0, m_p1, m_radius, p);
}

void Capsule::getReferenceFrame(CoordinateFrame& frame) const {
    _internal::sweptSolidFrame(m_p0, m_p1, frame);
}

void Capsule::getRandomSurfacePoint(Vector3& P, Vector3& N) const {
    const float h = height();
    const float r = m_radius;
    // The two caps make a whole sphere of area 4 pi r^2 against the side's 2 pi r h.
    const float sphereWeight = 2.0f * r * r;
    // With r = 1 and h = 2 the two weights are 2 and 2, so half of the points fall on the caps.
    const float s = _internal::unitRand() * (sphereWeight + r * h);
    Vector3 localP;
    Vector3 localN;
    if (s < sphereWeight) {
        localN = Sphere(Vector3::zero(), 1.0f).randomSurfacePoint();
        // Sliding a point along the axis does not turn its normal, so localN stays that of the
        // sphere.
        localP = onCap(localN * r, h);
    } else {
        const float t = kTwoPiF * _internal::unitRand();
        _internal::cylinderSidePoint(h, r, t, localP, localN);
    }
    CoordinateFrame frame;
    getReferenceFrame(frame);
    P = frame.pointToWorldSpace(localP);
    N = frame.normalToWorldSpace(localN);
}

Vector3 Capsule::randomInteriorPoint() const {
    const float h = height();
    const float r = m_radius;
    const float sphereVolume = (4.0f / 3.0f) * kPiF * r * r * r;
    const float s = _internal::unitRand() * (sphereVolume + kPiF * r * r * h);
    const Vector3 local = s < sphereVolume ? onCap(Sphere(Vector3::zero(), r).randomInteriorPoint(), h)
                                           : _internal::cylinderInteriorPoint(h, r);
    CoordinateFrame frame;
    getReferenceFrame(frame);
    return frame.pointToWorldSpace(local);
}

void Capsule::serialize(BinaryOutput& b) const {
    m_p0.serialize(b);
    m_p1.serialize(b);
    b.writeFloat64(m_radius);
}

void Capsule::deserialize(BinaryInput& b) {
    m_p0.deserialize(b);
    m_p1.deserialize(b);
    m_radius = static_cast<float>(b.readFloat64());
}

}  // namespace CVB
