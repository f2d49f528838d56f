/// \class CVB::Ray
/// A half-infinite ray: origin and direction (callers pass unit vectors; it is stored
/// unchanged) with data precomputed for fast ray/box tests: the reciprocal direction, the
/// sign class of the direction, and the slopes and intercepts of the ray's projections onto
/// the coordinate planes. Every constructor and set() recompute that data together.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

#include <cstdint>

namespace CVB {

class Ray {
public:
    /// The signs of (x, y, z) of the direction: M negative, O zero, P positive. The numbering
    /// is part of the cached data and must not change.
    enum Classification : std::int32_t {
        MMM = 0, MMP, MPM, MPP, PMM, PMP, PPM, PPP,
        POO, MOO, OPO, OMO, OOP, OOM,
        OMM, OMP, OPM, OPP, MOM, MOP, POM, POP, MMO, MPO, PMO, PPO
    };

    /// From the origin along +x.
    Ray() { set(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)); }
    /// From origin along direction, both stored unchanged.
    Ray(const Vector3& origin, const Vector3& direction) { set(origin, direction); }
    /// Reads the binary form that serialize writes.
    explicit Ray(BinaryInput& b);
    /// Ray(origin, direction).
    static Ray fromOriginAndDirection(const Vector3& origin, const Vector3& direction) {
        return Ray(origin, direction);
    }
    /// Stores both unchanged and recomputes the cached data.
    void set(const Vector3& origin, const Vector3& direction);

    /// The start point.
    const Vector3& origin() const { return m_origin; }
    /// The direction as given (not normalised).
    const Vector3& direction() const { return m_direction; }
    /// 1 / direction per component; infinite for zero components.
    const Vector3& invDirection() const { return m_invDirection; }
    /// The direction's sign class; (0, 0, 0) counts as OOP.
    Classification classification() const { return m_classification; }
    /// Slopes of the direction between axis pairs (i = x, j = y, k = z): ibyj = x / y and so on,
    /// formed as the product with the reciprocal component.
    ///@{
    float ibyj() const { return m_ibyj; }
    float jbyi() const { return m_jbyi; }
    float kbyj() const { return m_kbyj; }
    float jbyk() const { return m_jbyk; }
    float ibyk() const { return m_ibyk; }
    float kbyi() const { return m_kbyi; }
    ///@}
    /// Intercepts of the ray's projections: c_xy = o.y - jbyi * o.x and so on.
    ///@{
    float c_xy() const { return m_c_xy; }
    float c_xz() const { return m_c_xz; }
    float c_yx() const { return m_c_yx; }
    float c_yz() const { return m_c_yz; }
    float c_zx() const { return m_c_zx; }
    float c_zy() const { return m_c_zy; }
    ///@}

    /// The same direction from origin + direction * distance: moves a ray off the surface it
    /// starts on.
    Ray bumpedRay(float distance) const { return Ray(m_origin + m_direction * distance, m_direction); }
    /// The same direction from origin + bumpDirection * distance.
    Ray bumpedRay(float distance, const Vector3& bumpDirection) const {
        return Ray(m_origin + bumpDirection * distance, m_direction);
    }

    /// The nearest point of the ray: the origin for points behind it.
    Vector3 closestPoint(const Vector3& p) const;
    /// Distance from p to the closest point of the ray.
    float distance(const Vector3& p) const { return (closestPoint(p) - p).length(); }

    /// The mirrored ray leaving newOrigin on a surface with the given normal, nudged off the
    /// surface by 0.001.
    Ray reflect(const Vector3& newOrigin, const Vector3& normal) const;
    /// The refracted ray leaving newOrigin (Snell's law with the indices inside and outside),
    /// nudged by 0.001 along the direction and the normal.
    Ray refract(const Vector3& newOrigin, const Vector3& normal, float iInside, float iOutside) const;

    /// Where the ray's line crosses the plane when the ray travels against its normal, else
    /// Vector3::inf(). A crossing behind the origin is not rejected.
    Vector3 intersection(const Plane& plane) const;

    /// Time (distance along a unit direction) to the first hit, +infinity when missed. The
    /// triangle forms are single-sided: only the front face (counter-clockwise q0, q1, q2)
    /// is hit; w0, w1, w2 receive the barycentric weights of the hit.
    ///@{
    float intersectionTime(const Vector3& q0, const Vector3& q1, const Vector3& q2) const;
    float intersectionTime(const Vector3& q0, const Vector3& q1, const Vector3& q2, float& w0, float& w1,
                           float& w2) const;
    float intersectionTime(const Triangle& triangle) const;
    float intersectionTime(const Triangle& triangle, float& w0, float& w1, float& w2) const;
    ///@}
    /// With solid set, a ray starting inside the sphere hits at time 0; otherwise it hits the
    /// sphere's surface on the way out.
    ///@{
    float intersectionTime(const Sphere& sphere, bool solid = false) const;
    ///@}
    /// The time the ray reaches the plane, approaching it from the front.
    float intersectionTime(const Plane& plane) const;
    /// 0 when the origin lies inside the box.
    ///@{
    float intersectionTime(const Box& box) const;
    float intersectionTime(const AABox& box) const;
    ///@}

    /// The origin then the direction: 24 bytes; reading recomputes the cached data.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    Vector3 m_origin;
    Vector3 m_direction;
    Vector3 m_invDirection;
    Classification m_classification = OOP;
    float m_ibyj = 0.0f, m_jbyi = 0.0f, m_kbyj = 0.0f, m_jbyk = 0.0f, m_ibyk = 0.0f, m_kbyi = 0.0f;
    float m_c_xy = 0.0f, m_c_xz = 0.0f, m_c_yx = 0.0f, m_c_yz = 0.0f, m_c_zx = 0.0f, m_c_zy = 0.0f;
};

}  // namespace CVB
