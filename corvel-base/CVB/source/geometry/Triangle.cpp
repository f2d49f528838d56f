#include "CVB/Triangle.h"

#include "CVB/AABox.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Ray.h"
#include "ShapeSupport.h"

#include <cmath>

namespace CVB {

Triangle::Triangle() {
    init(Vector3::zero(), Vector3::zero(), Vector3::zero());
}

Triangle::Triangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    init(q0, q1, q2);
}

Triangle::Triangle(BinaryInput& b) {
    deserialize(b);
}

void Triangle::init(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    m_vertex[0] = q0;
    m_vertex[1] = q1;
    m_vertex[2] = q2;
    for (int i = 0; i < 3; ++i) {
        const Vector3 edge = m_vertex[(i + 1) % 3] - m_vertex[i];
        m_edgeLength[i] = edge.length();
        m_edgeDirection[i] = m_edgeLength[i] == 0.0f ? Vector3::zero() : edge / m_edgeLength[i];
    }
    m_plane = Plane(q0, q1, q2);
    m_primaryAxis = m_plane.normal.primaryAxis();
    m_edge01 = q1 - q0;
    m_edge02 = q2 - q0;
    // Edge 2 runs from q2 to q0, so its direction is the reverse of edge02's; the magnitude of
    // the cross product does not care.
    m_area = 0.5f * m_edgeDirection[0].cross(m_edgeDirection[2]).length() * m_edgeLength[0] * m_edgeLength[2];
}

void Triangle::getBounds(AABox& out) const {
    out = AABox(m_vertex[0].min(m_vertex[1]).min(m_vertex[2]), m_vertex[0].max(m_vertex[1]).max(m_vertex[2]));
}

Vector3 Triangle::randomPoint() const {
    // A point of the parallelogram spanned by the two edges, folded back into the triangle.
    float s = _internal::unitRand();
    float t = _internal::unitRand();
    if (t > 1.0f - s) {
        s = 1.0f - s;
        t = 1.0f - t;
    }
    return m_vertex[0] + m_edge01 * s + m_edge02 * t;
}

bool Triangle::intersect(const Ray& ray, float& distance, float baryCoord[3]) const {
    const Vector3 p = ray.direction().cross(m_edge02);
    const float det = m_edge01.dot(p);
    // The determinant is twice the area times the cosine between the ray and the normal, so the
    // threshold that rejects rays in the triangle's plane scales with the triangle's size; an
    // absolute one would reject every ray through a small triangle. A determinant of exactly 0
    // (degenerate triangle) is always rejected.
    const float threshold = 0.00001f * m_edgeLength[0] * m_edgeLength[2];
    if (!(std::fabs(det) >= threshold) || det == 0.0f) {
        return false;
    }
    const Vector3 s = ray.origin() - m_vertex[0];
    const float inv = 1.0f / det;
    const float a = s.dot(p) * inv;
    if (!(a >= 0.0f && a <= 1.0f)) {
        return false;
    }
    const Vector3 q = s.cross(m_edge01);
    const float b = ray.direction().dot(q) * inv;
    if (!(b >= 0.0f && a + b <= 1.0f)) {
        return false;
    }
    const float t = m_edge02.dot(q) * inv;
    if (!(t > 0.0f && t < distance)) {
        return false;
    }
    distance = t;
    baryCoord[0] = 1.0f - a - b;
    baryCoord[1] = a;
    baryCoord[2] = b;
    return true;
}

void Triangle::serialize(BinaryOutput& b) const {
    for (const Vector3& v : m_vertex) {
        v.serialize(b);
    }
}

void Triangle::deserialize(BinaryInput& b) {
    const Vector3 q0(b);
    const Vector3 q1(b);
    const Vector3 q2(b);
    init(q0, q1, q2);
}

}  // namespace CVB
