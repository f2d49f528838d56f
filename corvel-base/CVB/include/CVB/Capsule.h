// A capsule: the sphere of the given radius swept along the segment between its two end points,
// so a cylinder with half-sphere caps. Plain value; the end points are kept as passed.
#pragma once

#include "CVB/Line.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

class Capsule {
public:
    // Both end points at the origin, radius 0.
    Capsule() {}
    Capsule(const Vector3& p0, const Vector3& p1, float radius) : m_p0(p0), m_p1(p1), m_radius(radius) {}
    explicit Capsule(BinaryInput& b);

    // End point 0 for i = 0, end point 1 for any other i.
    const Vector3& point(int i) const { return i == 0 ? m_p0 : m_p1; }
    float radius() const { return m_radius; }
    Vector3 center() const { return (m_p0 + m_p1) * 0.5f; }
    // Distance between the end points.
    float height() const { return (m_p0 - m_p1).length(); }
    // The line through end point 0 towards end point 1.
    Line axis() const { return Line(m_p0, m_p1 - m_p0); }

    // Cylinder plus one whole sphere, computed in double.
    float volume() const;
    // Side plus one whole sphere, computed in double.
    float area() const;
    // The axis-aligned box around the end points grown by the radius on every axis (a bound,
    // not the tightest box).
    void getBounds(AABox& out) const;
    // Within the radius of the axis segment, boundary included.
    bool contains(const Vector3& p) const;
    // The frame with the axis along y (from end point 1 towards end point 0), centred between
    // the end points; NaN for coincident end points.
    void getReferenceFrame(CoordinateFrame& frame) const;
    // A point uniformly distributed over the surface and its outward normal.
    void getRandomSurfacePoint(Vector3& P, Vector3& N) const;
    // A point uniformly distributed inside.
    Vector3 randomInteriorPoint() const;

    // End point 0, end point 1, then the radius as a 64-bit double: 32 bytes.
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);

private:
    Vector3 m_p0;
    Vector3 m_p1;
    float m_radius = 0.0f;
};

}  // namespace CVB
