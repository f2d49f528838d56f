/*
 * Prepares rays and derives new ones by reflection and refraction. Everything computed from the
 * origin and direction is filled in by set, so a change to either has to go through it or the
 * cached slopes, intercepts and sign class go stale. Serialization stores just the two vectors and
 * rebuilds the rest on reading.
 */
#include "CVB/Ray.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Plane.h"

namespace CVB {

namespace {

// 0 for negative, 1 for zero, 2 for positive: a digit of the sign triple.
int signDigit(float c) {
    // The digits form a base 3 index: direction (1, 0, -1) gives 2, 1, 0, so 2 * 9 + 1 * 3 + 0 =
    // 21, which is POM.
    return c < 0.0f ? 0 : (c == 0.0f ? 1 : 2);
}

// The class of each sign triple (x, y, z digits as above, x most significant).
constexpr Ray::Classification kClassOfSigns[27] = {
    Ray::MMM, Ray::MMO, Ray::MMP, Ray::MOM, Ray::MOO, Ray::MOP, Ray::MPM, Ray::MPO, Ray::MPP,
    Ray::OMM, Ray::OMO, Ray::OMP, Ray::OOM, Ray::OOP, Ray::OOP, Ray::OPM, Ray::OPO, Ray::OPP,
    Ray::PMM, Ray::PMO, Ray::PMP, Ray::POM, Ray::POO, Ray::POP, Ray::PPM, Ray::PPO, Ray::PPP,
};

}  // namespace

Ray::Ray(BinaryInput& b) {
    deserialize(b);
}

void Ray::set(const Vector3& origin, const Vector3& direction) {
    m_origin = origin;
    m_direction = direction;
    m_invDirection = Vector3(1.0f, 1.0f, 1.0f) / direction;

    const Vector3& d = m_direction;
    const Vector3& inv = m_invDirection;
    const Vector3& o = m_origin;
    // Slopes of the ray's projections on the coordinate planes: m_jbyi is the change in y per unit
    // of x.
    m_ibyj = inv.y * d.x;
    m_jbyi = inv.x * d.y;
    m_kbyj = inv.y * d.z;
    m_jbyk = inv.z * d.y;
    m_ibyk = inv.z * d.x;
    m_kbyi = inv.x * d.z;
    // Intercepts: m_c_xy is y where the projection crosses x = 0. Origin (1, 5) with direction (1,
    // 2) has slope 2 and intercept 3.
    m_c_xy = o.y - m_jbyi * o.x;
    m_c_xz = o.z - m_kbyi * o.x;
    m_c_yx = o.x - m_ibyj * o.y;
    m_c_yz = o.z - m_kbyj * o.y;
    m_c_zx = o.x - m_ibyk * o.z;
    m_c_zy = o.y - m_jbyk * o.z;

    // A NaN component has no sign; it counts as zero, like (0, 0, 0) itself.
    m_classification = kClassOfSigns[signDigit(d.x) * 9 + signDigit(d.y) * 3 + signDigit(d.z)];
}

Vector3 Ray::closestPoint(const Vector3& p) const {
    // Nothing divides by the squared length, so t is right for a unit direction.
    const float t = m_direction.dot(p - m_origin);
    if (t < 0.0f) {
        return m_origin;
    }
    return m_origin + m_direction * t;
}

Ray Ray::reflect(const Vector3& newOrigin, const Vector3& normal) const {
    const Vector3 d = m_direction.reflectionDirection(normal);
    // The small step along the new direction and the normal lifts the origin off the surface, so
    // the ray does not start on it.
    return Ray(newOrigin + (d + normal) * 0.001f, d);
}

Ray Ray::refract(const Vector3& newOrigin, const Vector3& normal, float iInside, float iOutside) const {
    const Vector3 d = m_direction.refractionDirection(normal, iInside, iOutside);
    const float cosine = m_direction.dot(normal);
    // A ray travelling against the normal gets -1, which pushes the new origin through the surface
    // to the side it is entering.
    const float side = cosine < 0.0f ? -1.0f : (cosine > 0.0f ? 1.0f : 0.0f);
    return Ray(newOrigin + (m_direction + normal * side) * 0.001f, d);
}

Vector3 Ray::intersection(const Plane& plane) const {
    Vector3 n;
    float d;
    plane.getEquation(n, d);
    const float rate = m_direction.dot(n);
    if (rate >= 0.0f) {
        return Vector3::inf();
    }
    return m_origin + m_direction * (-(m_origin.dot(n) + d) / rate);
}

void Ray::serialize(BinaryOutput& b) const {
    m_origin.serialize(b);
    m_direction.serialize(b);
}

void Ray::deserialize(BinaryInput& b) {
    Vector3 origin(b);
    Vector3 direction(b);
    set(origin, direction);
}

}  // namespace CVB
