/*
 * Works on a segment held as a start point and the full vector to its end, so a parameter from 0
 * to 1 spans it. The sphere test builds on the nearest-point logic through the squared distance.
 */
#include "CVB/LineSegment.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Sphere.h"
#include "ShapeSupport.h"

namespace CVB {

LineSegment::LineSegment(BinaryInput& b) {
    deserialize(b);
}

Vector3 LineSegment::closestPoint(const Vector3& p) const {
    const Vector3 v = p - m_point;
    // t is not yet divided by the squared length. With direction (2, 0, 0) and v = (3, 0, 0), t =
    // 6 exceeds 4, so the nearer end point, the far one, is returned.
    const float t = m_direction.dot(v);
    const float lengthSquared = m_direction.squaredLength();
    if (lengthSquared == 0.0f) {
        return m_point;
    }
    if (t < 0.0f || t > lengthSquared) {
        return (v - m_direction).squaredLength() > v.squaredLength() ? m_point : m_point + m_direction;
    }
    // Also reached by a NaN t, which the result then carries instead of naming an end point.
    return m_point + m_direction * t / lengthSquared;
}

bool LineSegment::intersectsSolidSphere(const Sphere& s) const {
    return distanceSquared(s.center) <= s.radius * s.radius;
}

Vector3 LineSegment::randomPoint() const {
    return m_point + m_direction * _internal::unitRand();
}

void LineSegment::serialize(BinaryOutput& b) const {
    m_point.serialize(b);
    m_direction.serialize(b);
}

void LineSegment::deserialize(BinaryInput& b) {
    m_point.deserialize(b);
    m_direction.deserialize(b);
}

}  // namespace CVB
