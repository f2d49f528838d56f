/// \class CVB::SweptSolid
/// What Cylinder and Capsule share: a radius swept along the segment between two end points,
/// kept as passed (in any order, unchecked). Measured and sampled in a reference frame whose y
/// axis runs along the segment. Only a base: the solids are used by their own types.
/// \ingroup shapes
#pragma once

#include "CVB/Line.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

class SweptSolid {
public:
    /// End point 0 for i = 0, end point 1 for any other i.
    const Vector3& point(int i) const { return i == 0 ? m_p0 : m_p1; }
    /// The radius around the axis.
    float radius() const { return m_radius; }
    /// The point midway between the end points.
    Vector3 center() const { return (m_p0 + m_p1) * 0.5f; }
    /// Distance between the end points.
    float height() const { return (m_p0 - m_p1).length(); }
    /// The line through end point 0 towards end point 1.
    Line axis() const { return Line(m_p0, m_p1 - m_p0); }

    /// The axis-aligned box around the end points grown by the radius on every axis.
    void getBounds(AABox& out) const;
    /// Within the radius of the segment between the end points, boundary included.
    bool contains(const Vector3& p) const;
    /// Centred between the end points with unit scale, y along end point 0 minus end point 1.
    /// For coincident end points any axis would do and y is the world's y.
    void getReferenceFrame(CoordinateFrame& frame) const;

    /// End point 0, end point 1, then the radius as a 64-bit double: 32 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

protected:
    /// Both end points at the origin, radius 0.
    SweptSolid() {}
    /// End points p0 and p1 with this radius.
    SweptSolid(const Vector3& p0, const Vector3& p1, float radius) : m_p0(p0), m_p1(p1), m_radius(radius) {}
    ~SweptSolid() = default;

    /// In the reference frame: the point at angle t (radians) of the side of the cylinder of this
    /// height and radius, at a uniformly drawn height, and its outward normal.
    void localSidePoint(float t, Vector3& P, Vector3& N) const;
    /// In the reference frame: a uniformly distributed point inside that cylinder.
    Vector3 localCylinderPoint() const;
    /// A point and normal of the reference frame taken to world space.
    ///@{
    void toWorldSpace(const Vector3& localP, const Vector3& localN, Vector3& P, Vector3& N) const;
    Vector3 toWorldSpace(const Vector3& localP) const;
    ///@}

    /// End point 0.
    Vector3 m_p0;
    /// End point 1.
    Vector3 m_p1;
    /// The radius.
    float m_radius = 0.0f;
};

}  // namespace CVB
