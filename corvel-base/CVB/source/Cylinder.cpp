/*
 * Computes with a cylinder of radius m_radius around the segment from m_p0 to m_p1. Random points
 * are made in the local frame that sweptSolidFrame builds, with y along the axis, and are then
 * moved to world space. The stored form is the two end points and then the radius, the order
 * deserialize relies on.
 */
#include "CVB/Cylinder.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "ShapeSupport.h"
#include "SweptSolid.h"

#include <cmath>

namespace CVB {

Cylinder::Cylinder(BinaryInput& b) {
    deserialize(b);
}

float Cylinder::volume() const {
    return kPiF * m_radius * m_radius * height();
}

float Cylinder::area() const {
    return height() * (kTwoPiF * m_radius) + kTwoPiF * m_radius * m_radius;
}

void Cylinder::getBounds(AABox& out) const {
    _internal::sweptSolidBounds(m_p0, m_p1, m_radius, out);
}

bool Cylinder::contains(const Vector3& p) const {
    return _internal::sweptSolidContains(m_p0, m_p1, m_radius, p);
}

void Cylinder::getReferenceFrame(CoordinateFrame& frame) const {
    _internal::sweptSolidFrame(m_p0, m_p1, frame);
}

void Cylinder::getRandomSurfacePoint(Vector3& P, Vector3& N) const {
    const float h = height();
    const float r = m_radius;
    // The side has area 2 pi r h and the caps 2 pi r^2: weights h r and r^2.
    const float s = _internal::unitRand() * (h * r + r * r);
    const float t = kTwoPiF * _internal::unitRand();
    Vector3 localP;
    Vector3 localN;
    if (s < r * r) {
        // The square root spreads the points evenly over the disc: the inner half of the radius
        // holds a quarter of the area and is hit when the draw is below 1/4.
        const float rho = r * std::sqrt(_internal::unitRand());
        // s is below r * r here, so its lower and upper halves choose between the caps without
        // another draw; top is the cap at m_p0.
        const bool top = s < r * r / 2.0f;
        localP = Vector3(std::cos(t) * rho, top ? h / 2.0f : -h / 2.0f, std::sin(t) * rho);
        localN = Vector3(0.0f, top ? 1.0f : -1.0f, 0.0f);
    } else {
        _internal::cylinderSidePoint(h, r, t, localP, localN);
    }
    CoordinateFrame frame;
    getReferenceFrame(frame);
    P = frame.pointToWorldSpace(localP);
    N = frame.normalToWorldSpace(localN);
}

Vector3 Cylinder::randomInteriorPoint() const {
    CoordinateFrame frame;
    getReferenceFrame(frame);
    return frame.pointToWorldSpace(_internal::cylinderInteriorPoint(height(), m_radius));
}

void Cylinder::serialize(BinaryOutput& b) const {
    m_p0.serialize(b);
    m_p1.serialize(b);
    b.writeFloat64(m_radius);
}

void Cylinder::deserialize(BinaryInput& b) {
    m_p0.deserialize(b);
    m_p1.deserialize(b);
    m_radius = static_cast<float>(b.readFloat64());
}

}  // namespace CVB
