/// \class CVB::Line
/// An infinite line in space: a point on it and a unit direction. Used for closest-point
/// queries and as the axis of cylinders and capsules.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

class Line {
public:
    /// The x axis.
    Line() : m_point(0.0f, 0.0f, 0.0f), m_direction(1.0f, 0.0f, 0.0f) {}
    /// The direction is normalised; a zero direction stays zero, so the line degenerates to its
    /// point instead of filling every query with NaN.
    Line(const Vector3& point, const Vector3& direction);
    /// Reads the binary form that serialize writes.
    explicit Line(BinaryInput& b);
    virtual ~Line() {}

    /// The point the line was made through.
    const Vector3& point() const { return m_point; }
    /// The unit direction; zero for a line made with a zero direction.
    const Vector3& direction() const { return m_direction; }

    /// The foot of the perpendicular from p.
    Vector3 closestPoint(const Vector3& p) const;
    /// The point of this line nearest to B; minDist receives the distance between the lines.
    /// Parallel lines have no single nearest point: the foot of B's point is returned (this
    /// line's point when it has degenerated to it).
    Vector3 closestPoint(const Line& B, float& minDist) const;
    /// Where the line crosses the plane, or Vector3::inf() when it runs parallel to it.
    Vector3 intersection(const Plane& plane) const;

    /// The point then the direction as read (not normalised again): 24 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    Vector3 m_point;
    Vector3 m_direction;
};

}  // namespace CVB
