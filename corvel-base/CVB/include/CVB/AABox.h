/// \class CVB::AABox
/// Axis-aligned box between the corners lo and hi, the cheap bounding volume of culling and
/// of spatial structures. A NaN in lo marks the empty box; no constructor reorders corners.
/// \ingroup shapes
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Ray.h"
#include "CVB/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace CVB {

class AABox {
public:
    /// The low corner; NaN in the empty box.
    Vector3 lo = Vector3::nan();
    /// The high corner; NaN in the empty box.
    Vector3 hi = Vector3::nan();

    /// The empty box.
    AABox() = default;
    /// The box holding only p.
    explicit AABox(const Vector3& p) : lo(p), hi(p) {}
    /// Corners taken as given, not sorted.
    AABox(const Vector3& low, const Vector3& high) : lo(low), hi(high) {}
    /// "AABox" array (point) or (lo, hi); "AABox::empty" and "AABox::inf".
    explicit AABox(const Any& any);
    /// The 24-byte binary form.
    explicit AABox(BinaryInput& b);

    /// Corners taken as given, not sorted.
    void set(const Vector3& low, const Vector3& high) {
        lo = low;
        hi = high;
    }

    /// The empty box: both corners NaN.
    static const AABox& empty();
    /// From -infinity to +infinity on every axis.
    static const AABox& inf();
    /// Vector3::minFinite() to Vector3::maxFinite().
    static const AABox& maxFinite();
    /// Half of maxFinite(): room to grow without overflowing.
    static const AABox& large();
    /// The point box at the origin.
    static const AABox& zero();

    /// Whether this is the empty box (a NaN in the low corner).
    bool isEmpty() const { return std::isnan(lo.x) || std::isnan(lo.y) || std::isnan(lo.z); }
    /// The empty box counts as finite.
    bool isFinite() const { return isEmpty() || (lo.isFinite() && hi.isFinite()); }
    /// The low corner.
    const Vector3& low() const { return lo; }
    /// The high corner.
    const Vector3& high() const { return hi; }
    /// The midpoint of the corners.
    Vector3 center() const { return (lo + hi) * 0.5f; }
    /// hi - lo; zero for the empty box.
    ///@{
    Vector3 extent() const { return isEmpty() ? Vector3::zero() : hi - lo; }
    float extent(int axis) const { return isEmpty() ? 0.0f : hi[axis] - lo[axis]; }
    ///@}
    /// The surface area; 0 for the empty box.
    float area() const;
    /// The volume; 0 for the empty box.
    float volume() const;
    /// Corners 0-3 on the hi.z face, 4-7 on the lo.z face, each face counter-clockwise from
    /// (lo.x, lo.y); any other index gives the origin.
    Vector3 corner(int index) const;

    /// Grows to cover b (or p); merging into the empty box copies the other.
    ///@{
    void merge(const AABox& b);
    void merge(const Vector3& p);
    void merge(const Box& b);
    ///@}

    /// A negative factor swaps the corners so that the result stays ordered.
    AABox operator*(float s) const { return s < 0.0f ? AABox(hi * s, lo * s) : AABox(lo * s, hi * s); }
    /// Both corners divided by s.
    AABox operator/(float s) const { return *this * (1.0f / s); }
    /// Both corners moved by v.
    AABox operator+(const Vector3& v) const { return AABox(lo + v, hi + v); }
    /// Both corners moved by -v.
    AABox operator-(const Vector3& v) const { return AABox(lo - v, hi - v); }

    /// Inclusive of the boundary.
    ///@{
    bool contains(const Vector3& p) const {
        return lo.x <= p.x && lo.y <= p.y && lo.z <= p.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    bool contains(const AABox& b) const {
        return b.lo.x >= lo.x && b.lo.y >= lo.y && b.lo.z >= lo.z && b.hi.x <= hi.x && b.hi.y <= hi.y &&
               b.hi.z <= hi.z;
    }
    ///@}
    /// True when the ray's half-line meets the box: the slab test on the ray's reciprocal
    /// direction. Inline, as it runs once per box in ray casts.
    bool contains(const Ray& r) const {
        const Vector3& o = r.origin();
        const Vector3& inv = r.invDirection();
        const float x1 = (hi.x - o.x) * inv.x;
        const float x2 = (lo.x - o.x) * inv.x;
        const float y1 = (hi.y - o.y) * inv.y;
        const float y2 = (lo.y - o.y) * inv.y;
        const float z1 = (hi.z - o.z) * inv.z;
        const float z2 = (lo.z - o.z) * inv.z;
        const float tmax = std::min(std::min(std::max(x1, x2), std::max(y1, y2)), std::max(z1, z2));
        const float tmin = std::max(std::max(std::min(x1, x2), std::min(y1, y2)), std::min(z1, z2));
        return tmax >= 0.0f && tmin <= tmax;
    }
    /// Boxes that only touch intersect.
    ///@{
    bool intersects(const AABox& b) const;
    bool intersects(const Sphere& s) const;
    ///@}
    /// The common box; empty when either box is empty or they do not overlap.
    AABox intersect(const AABox& b) const;

    /// Copies this box.
    void getBounds(AABox& out) const { out = *this; }
    /// Centred, with half the diagonal as radius.
    void getBounds(Sphere& out) const;

    /// Cuts the box at location along axis; a location outside the box leaves one side flat
    /// and the other reaching out to it.
    void split(int axis, float location, AABox& low, AABox& high) const;

    /// Uniform in the box, from the standard library generator.
    Vector3 randomInteriorPoint() const;
    /// On the surface, each pair of opposite faces chosen by its area.
    Vector3 randomSurfacePoint() const;

    /// True when the box lies wholly behind one of the planes whose bit is set in testMask;
    /// cullingPlaneIndex receives that plane (or -1), childMask the planes the box straddles,
    /// which its children still have to test. More than 30 planes stop the program.
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                  std::uint32_t& childMask) const;
    /// The same test without a child mask.
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask = 0xFFFFFFFFu) const;
    /// Every plane, no mask, no clamping of infinite corners.
    bool culledByFast(const Array<Plane>& planes) const;

    /// The sum of the corners' hash codes.
    std::uint32_t hashCode() const { return lo.hashCode() + hi.hashCode(); }
    /// Empty boxes are equal to each other; otherwise exact corner equality.
    bool operator==(const AABox& b) const {
        return (isEmpty() && b.isEmpty()) || (lo == b.lo && hi == b.hi);
    }
    /// !(*this == b).
    bool operator!=(const AABox& b) const { return !(*this == b); }

    /// "AABox::empty", "AABox::inf", or "AABox" with one point or the two corners.
    Any toAny() const;
    /// lo then hi as Vector3s.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
};

}  // namespace CVB
