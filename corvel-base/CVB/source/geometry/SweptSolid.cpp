/*
 * Shared geometry for solids made by sweeping a radius along the segment from m_p0 to m_p1. It
 * builds a frame whose y axis follows the segment, and samples points in that frame before moving
 * them to world space.
 */
#include "CVB/SweptSolid.h"

#include "CVB/AABox.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/LineSegment.h"
#include "ShapeSupport.h"

#include <cmath>

namespace CVB {

void SweptSolid::getBounds(AABox& out) const {
    const Vector3 grow(m_radius, m_radius, m_radius);
    // Grows by the radius on every axis, which covers a ball at each end: a radius of 1 from (0,
    // 0, 0) to (0, 2, 0) spans (-1, -1, -1) to (1, 3, 1).
    out = AABox(m_p0.min(m_p1) - grow, m_p0.max(m_p1) + grow);
}

bool SweptSolid::contains(const Vector3& p) const {
    // Measured from the segment, so the ends are round here.
    return LineSegment::fromTwoPoints(m_p0, m_p1).distanceSquared(p) <= m_radius * m_radius;
}

void SweptSolid::getReferenceFrame(CoordinateFrame& frame) const {
    const Vector3 along = m_p0 - m_p1;
    // Coinciding end points give no direction to normalise, so the y axis stands in.
    const Vector3 y = along.squaredLength() == 0.0f ? Vector3::unitY() : along.direction();
    // The helper must not be nearly parallel to y, or the cross product below would be close to
    // zero.
    const Vector3 helper = std::fabs(y.dot(Vector3::unitX())) > 0.9f ? Vector3::unitY() : Vector3::unitX();
    const Vector3 z = helper.cross(y).direction();
    const Vector3 x = y.cross(z);
    frame = CoordinateFrame(Matrix3::fromColumns(x, y, z), center());
}

void SweptSolid::localSidePoint(float t, Vector3& P, Vector3& N) const {
    const float h = height();
    const float y = -h / 2.0f + _internal::unitRand() * h;
    N = Vector3(std::cos(t), 0.0f, std::sin(t));
    P = Vector3(m_radius * std::cos(t), y, m_radius * std::sin(t));
}

Vector3 SweptSolid::localCylinderPoint() const {
    const float h = height();
    const float t = kTwoPiF * _internal::unitRand();
    // Without the square root, points would crowd towards the axis.
    const float rho = m_radius * std::sqrt(_internal::unitRand());
    const float y = -h / 2.0f + _internal::unitRand() * h;
    return Vector3(std::cos(t) * rho, y, std::sin(t) * rho);
}

void SweptSolid::toWorldSpace(const Vector3& localP, const Vector3& localN, Vector3& P, Vector3& N) const {
    CoordinateFrame frame;
    getReferenceFrame(frame);
    P = frame.pointToWorldSpace(localP);
    N = frame.normalToWorldSpace(localN);
}

Vector3 SweptSolid::toWorldSpace(const Vector3& localP) const {
    CoordinateFrame frame;
    getReferenceFrame(frame);
    return frame.pointToWorldSpace(localP);
}

void SweptSolid::serialize(BinaryOutput& b) const {
    m_p0.serialize(b);
    m_p1.serialize(b);
    b.writeFloat64(m_radius);
}

void SweptSolid::deserialize(BinaryInput& b) {
    m_p0.deserialize(b);
    m_p1.deserialize(b);
    m_radius = static_cast<float>(b.readFloat64());
}

}  // namespace CVB
