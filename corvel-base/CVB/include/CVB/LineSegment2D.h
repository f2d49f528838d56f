/// \class CVB::LineSegment2D
/// A finite segment in the plane: origin, the full vector to the end point and its cached
/// length. Not persistent.
/// \ingroup shapes
#pragma once

#include "CVB/Vector2.h"

namespace CVB {

class LineSegment2D {
public:
    /// The zero-length segment at the origin.
    LineSegment2D() : m_length(0.0f) {}

    /// The segment from a to b.
    static LineSegment2D fromTwoPoints(const Vector2& a, const Vector2& b);

    /// i != 0 gives the end point, i = 0 the origin.
    Vector2 point(int i) const { return i == 0 ? m_origin : m_origin + m_direction; }
    /// The full vector from origin to end.
    const Vector2& direction() const { return m_direction; }
    /// The distance between the end points.
    float length() const { return m_length; }

    /// The nearest point of the segment; the origin when the segment has (nearly) zero length.
    Vector2 closestPoint(const Vector2& p) const;
    /// Distance from p to the closest point of the segment.
    float distance(const Vector2& p) const { return (closestPoint(p) - p).length(); }
    /// Where the two segments cross, or Vector2::inf() when they do not (parallel and collinear
    /// segments included, unless they share an end point).
    Vector2 intersection(const LineSegment2D& other) const;

private:
    Vector2 m_origin;
    Vector2 m_direction;
    float m_length;
};

}  // namespace CVB
