/*
 * Handles infinite lines: nearest points to a point or another line, the crossing with a plane,
 * and binary storage. The formulas take the direction to be a unit vector, or zero for a line that
 * has shrunk to a point.
 */
#include "CVB/Line.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Plane.h"

#include <cmath>

namespace CVB {

Line::Line(const Vector3& point, const Vector3& direction)
    : m_point(point), m_direction(direction.squaredLength() == 0.0f ? Vector3::zero() : direction.direction()) {}

Line::Line(BinaryInput& b) {
    deserialize(b);
}

Vector3 Line::closestPoint(const Vector3& p) const {
    // With a unit direction the dot product is already a distance along the line; a zero direction
    // yields m_point.
    return m_point + m_direction * m_direction.dot(p - m_point);
}

Vector3 Line::closestPoint(const Line& B, float& minDist) const {
    const Vector3 P21 = B.m_point - m_point;
    const Vector3 M = B.m_direction.cross(m_direction);
    // |M|^2 is sin^2 of the angle between the unit directions. Below this the lines are
    // parallel to float precision and the division would only amplify rounding.
    const float m = M.squaredLength();
    if (!(m > 1e-12f)) {
        if (m_direction == Vector3::zero()) {
            minDist = (B.closestPoint(m_point) - m_point).length();
            return m_point;
        }
        const Vector3 foot = closestPoint(B.m_point);
        minDist = (B.m_point - foot).length();
        return foot;
    }
    // M is perpendicular to both lines, so t is where this line meets the common perpendicular,
    // and P21 projected on M gives the gap.
    const float t = (P21.cross(M) / m).dot(B.m_direction);
    minDist = std::fabs(P21.dot(M)) / std::sqrt(m);
    return m_point + m_direction * t;
}

Vector3 Line::intersection(const Plane& plane) const {
    Vector3 n;
    float d;
    plane.getEquation(n, d);
    const float denominator = m_direction.dot(n);
    // Parallel lines get infinity, even one lying in the plane.
    if (denominator == 0.0f) {
        return Vector3::inf();
    }
    return m_point + m_direction * (-(m_point.dot(n) + d) / denominator);
}

void Line::serialize(BinaryOutput& b) const {
    m_point.serialize(b);
    m_direction.serialize(b);
}

void Line::deserialize(BinaryInput& b) {
    m_point.deserialize(b);
    m_direction.deserialize(b);
}

}  // namespace CVB
