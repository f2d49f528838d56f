// A ray's times of first hit. The triangle test works on a vertex and two edges so that the
// Triangle forms can hand over the edges the triangle already caches; the solids go through the
// moving-point collision queries with the ray's direction as the velocity.
#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/CollisionDetection.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"

#include <limits>

namespace CVB {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Single-sided: a back-facing, parallel or degenerate triangle (det below the threshold, or NaN)
// is never hit. The weights are written only on a hit.
inline float triangleTime(const Vector3& origin, const Vector3& direction, const Vector3& q0, const Vector3& e1,
                          const Vector3& e2, float* weights) {
    const Vector3 p = direction.cross(e2);
    const float det = e1.dot(p);
    if (!(det >= 0.000001f)) {
        return kInf;
    }
    const Vector3 s = origin - q0;
    const float u = s.dot(p);
    if (u < 0.0f || u > det) {
        return kInf;
    }
    const Vector3 q = s.cross(e1);
    const float v = direction.dot(q);
    if (v < 0.0f || u + v > det) {
        return kInf;
    }
    const float t = e2.dot(q);
    if (!(t >= 0.0f)) {
        return kInf;
    }
    const float inv = 1.0f / det;
    if (weights != nullptr) {
        weights[1] = u * inv;
        weights[2] = v * inv;
        weights[0] = 1.0f - weights[1] - weights[2];
    }
    return t * inv;
}

}  // namespace

float Ray::intersectionTime(const Vector3& q0, const Vector3& q1, const Vector3& q2) const {
    return triangleTime(m_origin, m_direction, q0, q1 - q0, q2 - q0, nullptr);
}

float Ray::intersectionTime(const Vector3& q0, const Vector3& q1, const Vector3& q2, float& w0, float& w1,
                            float& w2) const {
    float weights[3];
    const float t = triangleTime(m_origin, m_direction, q0, q1 - q0, q2 - q0, weights);
    if (t < kInf) {
        w0 = weights[0];
        w1 = weights[1];
        w2 = weights[2];
    }
    return t;
}

float Ray::intersectionTime(const Triangle& triangle) const {
    return triangleTime(m_origin, m_direction, triangle.vertex(0), triangle.edge01(), triangle.edge02(), nullptr);
}

float Ray::intersectionTime(const Triangle& triangle, float& w0, float& w1, float& w2) const {
    float weights[3];
    const float t =
        triangleTime(m_origin, m_direction, triangle.vertex(0), triangle.edge01(), triangle.edge02(), weights);
    if (t < kInf) {
        w0 = weights[0];
        w1 = weights[1];
        w2 = weights[2];
    }
    return t;
}

float Ray::intersectionTime(const Sphere& sphere, bool solid) const {
    Vector3 location, normal;
    return CollisionDetection::collisionTimeForMovingPointFixedSphere(m_origin, m_direction, sphere, location, normal,
                                                                      solid);
}

float Ray::intersectionTime(const Plane& plane) const {
    Vector3 location, normal;
    return CollisionDetection::collisionTimeForMovingPointFixedPlane(m_origin, m_direction, plane, location, normal);
}

float Ray::intersectionTime(const Box& box) const {
    Vector3 location, normal;
    const float t = CollisionDetection::collisionTimeForMovingPointFixedBox(m_origin, m_direction, box, location, normal);
    if (t == kInf && box.contains(m_origin)) {
        return 0.0f;
    }
    return t;
}

float Ray::intersectionTime(const AABox& box) const {
    Vector3 location, normal;
    bool inside = false;
    const float t = CollisionDetection::collisionTimeForMovingPointFixedAABox(m_origin, m_direction, box, location,
                                                                              inside, normal);
    if (inside && t == kInf) {
        return 0.0f;
    }
    return t;
}

}  // namespace CVB
