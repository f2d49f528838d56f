/// \class CVB::LineSegment
/// A finite segment in space, kept as its start point and the full vector to its end point
/// (not a unit vector), so point(1) is exactly start + direction.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

class LineSegment {
public:
    /// The zero-length segment at the origin.
    LineSegment() {}
    /// Reads the binary form that serialize writes.
    explicit LineSegment(BinaryInput& b);
    virtual ~LineSegment() {}

    /// The segment from start to end.
    static LineSegment fromTwoPoints(const Vector3& start, const Vector3& end) {
        return LineSegment(start, end - start);
    }
    /// direction is the full vector from the start to the end point.
    static LineSegment fromPointAndDirection(const Vector3& start, const Vector3& direction) {
        return LineSegment(start, direction);
    }

    /// i = 1 gives the end point, any other i the start.
    Vector3 point(int i) const { return i == 1 ? m_point + m_direction : m_point; }
    /// The full vector from start to end.
    const Vector3& direction() const { return m_direction; }
    /// The distance from the start to the end.
    float length() const { return m_direction.length(); }

    /// The point of the segment nearest to p; the start for a zero-length segment, NaN for a
    /// NaN p.
    Vector3 closestPoint(const Vector3& p) const;
    /// Squared distance from p to the closest point of the segment.
    float distanceSquared(const Vector3& p) const { return (closestPoint(p) - p).squaredLength(); }
    /// Distance from p to the closest point of the segment.
    float distance(const Vector3& p) const { return (closestPoint(p) - p).length(); }
    /// The segment comes within the sphere's radius of its centre (boundary included).
    bool intersectsSolidSphere(const Sphere& s) const;
    /// A point uniformly distributed along the segment, from the C library's generator.
    Vector3 randomPoint() const;

    /// The start point then the direction: 24 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    LineSegment(const Vector3& start, const Vector3& direction) : m_point(start), m_direction(direction) {}

    Vector3 m_point;
    Vector3 m_direction;
};

}  // namespace CVB
