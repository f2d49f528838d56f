/// \class CVB::Cylinder
/// A solid cylinder: the disc of the given radius swept along the segment between its two end
/// points. Plain value; the end points are kept as passed, in any order. Its contains() is the
/// capsule's test around the same segment, so points just beyond an end face count as inside
/// when they lie within the radius of that end point.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/SweptSolid.h"
#include "CVB/Vector3.h"

namespace CVB {

class Cylinder : public SweptSolid {
public:
    /// Both end points at the origin, radius 0.
    Cylinder() {}
    /// The cylinder with end caps centred at p0 and p1 and this radius.
    Cylinder(const Vector3& p0, const Vector3& p1, float radius) : SweptSolid(p0, p1, radius) {}
    /// Reads the binary form (see SweptSolid::serialize).
    explicit Cylinder(BinaryInput& b) { deserialize(b); }

    /// pi r^2 times the height.
    float volume() const;
    /// Side and both caps.
    float area() const;

    /// A point uniformly distributed over the surface (caps included) and its outward normal.
    void getRandomSurfacePoint(Vector3& P, Vector3& N) const;
    /// A point uniformly distributed inside.
    Vector3 randomInteriorPoint() const;
};

}  // namespace CVB
