#include "CVB/LineSegment2D.h"

#include "CVB/scalarMath.h"

#include <cmath>
#include <utility>

namespace CVB {

LineSegment2D LineSegment2D::fromTwoPoints(const Vector2& a, const Vector2& b) {
    LineSegment2D s;
    s.m_origin = a;
    s.m_direction = b - a;
    s.m_length = s.m_direction.length();
    return s;
}

Vector2 LineSegment2D::closestPoint(const Vector2& p) const {
    if (fuzzyEq(m_length, 0.0f)) {
        return m_origin;
    }
    const float t = (p - m_origin).dot(m_direction) / (m_length * m_length);
    if (t < 0.0f) {
        return m_origin;
    }
    if (t > 1.0f) {
        return m_origin + m_direction;
    }
    return m_origin + m_direction * t;
}

Vector2 LineSegment2D::intersection(const LineSegment2D& other) const {
    const Vector2 end = point(1);
    if (m_origin == other.m_origin || m_origin == other.point(1)) {
        return m_origin;
    }
    if (end == other.m_origin) {
        return other.m_origin;
    }
    // Solve origin + A r = other.origin + B s. The slope A.y / A.x needs A.x != 0; a vertical
    // segment is handled by solving with the axes swapped.
    Vector2 A = m_direction;
    Vector2 B = other.m_direction;
    Vector2 a = m_origin;
    Vector2 b = other.m_origin;
    if (A.x == 0.0f) {
        std::swap(A.x, A.y);
        std::swap(B.x, B.y);
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    const Vector2 f = b - a;
    const float slope = A.y / A.x;
    // NaN and infinite s cover parallel segments and zero-length directions.
    const float s = (f.x * slope - f.y) / (B.y - slope * B.x);
    if (!(s >= 0.0f && s <= 1.0f)) {
        return Vector2::inf();
    }
    const float r = (s * B.x + f.x) / A.x;
    if (!(r >= 0.0f && r <= 1.0f)) {
        return Vector2::inf();
    }
    return m_origin + m_direction * r;
}

}  // namespace CVB
