/// \class CVB::Capsule
/// A capsule: the sphere of the given radius swept along the segment between its two end
/// points, so a cylinder with half-sphere caps. Plain value; the end points are kept as passed.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/SweptSolid.h"
#include "CVB/Vector3.h"

namespace CVB {

class Capsule : public SweptSolid {
public:
    /// Both end points at the origin, radius 0.
    Capsule() {}
    /// The capsule around the segment from p0 to p1 with this radius.
    Capsule(const Vector3& p0, const Vector3& p1, float radius) : SweptSolid(p0, p1, radius) {}
    /// Reads the binary form (see SweptSolid::serialize).
    explicit Capsule(BinaryInput& b) { deserialize(b); }

    /// Cylinder plus one whole sphere, computed in double.
    float volume() const;
    /// Side plus one whole sphere, computed in double.
    float area() const;

    /// A point uniformly distributed over the surface and its outward normal.
    void getRandomSurfacePoint(Vector3& P, Vector3& N) const;
    /// A point uniformly distributed inside.
    Vector3 randomInteriorPoint() const;
};

}  // namespace CVB
