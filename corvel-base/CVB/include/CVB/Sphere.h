/// \class CVB::Sphere
/// A solid ball: the points within radius of center. Bounding volume for culling and for
/// collision; an infinite radius covers all of space.
/// \ingroup shapes
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

#include <cstdint>
#include <string>

namespace CVB {

class Sphere {
public:
    /// The centre.
    Vector3 center;
    /// The radius.
    float radius = 0.0f;

    /// Centre zero, radius 0.
    Sphere() = default;
    /// The ball of this radius around center.
    Sphere(const Vector3& center, float radius) : center(center), radius(radius) {}
    /// "Sphere" array: (radius) centred at the origin, or (center, radius).
    explicit Sphere(const Any& any);
    /// The 20-byte binary form.
    explicit Sphere(BinaryInput& b);
    virtual ~Sphere() = default;
    /// Copies both members.
    ///@{
    Sphere(const Sphere&) = default;
    Sphere& operator=(const Sphere&) = default;
    ///@}

    /// Centre zero, radius +infinity.
    static const Sphere& inf();

    /// Boundary points count as inside.
    ///@{
    bool contains(const Vector3& p) const { return (p - center).squaredLength() <= radius * radius; }
    bool contains(const Sphere& other) const;
    ///@}
    /// Touching spheres intersect.
    bool intersects(const Sphere& other) const;
    /// Grows to cover other as well (see the source for the exact rule, kept for callers).
    void merge(const Sphere& other);

    /// 4/3 pi r^3.
    float volume() const;
    /// The surface area, 4 pi r^2.
    float area() const;
    /// The axis-aligned box around the sphere.
    void getBounds(AABox& out) const;

    /// Uniform on the surface, drawn from Random::common().
    Vector3 randomSurfacePoint() const;
    /// Uniform in the ball, drawn by rejection from the standard library generator.
    Vector3 randomInteriorPoint() const;

    /// True when the sphere lies wholly behind one of the planes whose bit is set in
    /// testMask; cullingPlaneIndex receives that plane (or -1), and childMask the planes the
    /// sphere straddles, which anything inside it still has to test. At most 30 planes: more
    /// stop the program. An infinite sphere is never culled and leaves the outputs alone.
    ///@{
    bool culledBy(const Plane* planes, int numPlanes, int& cullingPlaneIndex, std::uint32_t testMask,
                  std::uint32_t& childMask) const;
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                  std::uint32_t& childMask) const;
    ///@}
    /// The same test without a child mask; a NaN or infinite radius is never culled.
    ///@{
    bool culledBy(const Plane* planes, int numPlanes, int& cullingPlaneIndex,
                  std::uint32_t testMask = 0xFFFFFFFFu) const;
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask = 0xFFFFFFFFu) const;
    ///@}

    /// "(cx, cy, cz, radius)".
    virtual std::string toString() const;

    /// "Sphere" with the centre (left out when exactly zero) and the radius.
    Any toAny() const;
    /// center as a Vector3, radius as a 64-bit double.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
};

}  // namespace CVB
