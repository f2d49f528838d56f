/*
 * Implements bounding-sphere work: containment, merging, random points, culling against planes,
 * and text and binary storage. The culling overloads taking an Array forward to the pointer
 * versions. In a hierarchy the childMask from a parent can serve as the testMask for its children,
 * so that planes the parent lies wholly inside are not tested again.
 */
#include "CVB/Sphere.h"

#include "CVB/AABox.h"
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Plane.h"
#include "CVB/Random.h"
#include "CVB/format.h"
#include "ShapeSupport.h"

#include <cmath>
#include <limits>

namespace CVB {

namespace {
constexpr const char* kSource = "CVB/source/Sphere";
}

const Sphere& Sphere::inf() {
    static const Sphere s(Vector3::zero(), std::numeric_limits<float>::infinity());
    return s;
}

bool Sphere::contains(const Sphere& other) const {
    const float slack = radius - other.radius;
    // The radius comparison is needed because squaring hides a negative slack: radius 1 against
    // radius 3 gives -2, whose square of 4 would accept nearby centres.
    return other.radius <= radius && (center - other.center).squaredLength() <= slack * slack;
}

bool Sphere::intersects(const Sphere& other) const {
    // Spheres that just touch count as intersecting.
    return radius + other.radius >= (center - other.center).length();
}

// The result's radius is the full distance between the two far points, twice what a tight
// enclosing sphere needs; stored bounds built this way are relied on as they are, so the
// rule stays.
void Sphere::merge(const Sphere& other) {
    // Containment is settled first, so finite concentric spheres, where one holds the other, never
    // reach the direction between centres, which would have no length.
    if (other.contains(*this)) {
        *this = other;
    } else if (!contains(other)) {
        // d points from the other centre to this one, making a and b the outermost points. Unit
        // spheres at x = 0 and x = 4 give -1 and 5, hence centre 2 and radius 6.
        const Vector3 d = (center - other.center).direction();
        const Vector3 a = center + d * radius;
        const Vector3 b = other.center - d * other.radius;
        center = (a + b) * 0.5f;
        radius = (a - b).length();
    }
}

float Sphere::volume() const {
    return radius * radius * radius * 4.1887903f;
}

float Sphere::area() const {
    return radius * radius * 12.566371f;
}

void Sphere::getBounds(AABox& out) const {
    const Vector3 r(radius, radius, radius);
    out = AABox(center - r, center + r);
}

Vector3 Sphere::randomSurfacePoint() const {
    return center + Vector3::random(Random::common()) * radius;
}

Vector3 Sphere::randomInteriorPoint() const {
    Vector3 v;
    // Draws from the enclosing cube until a point falls inside the unit ball, which keeps the
    // density even; about 52% of draws are accepted, so two rounds are typical.
    do {
        v.x = 2.0f * _internal::unitRand() - 1.0f;
        v.y = 2.0f * _internal::unitRand() - 1.0f;
        v.z = 2.0f * _internal::unitRand() - 1.0f;
    } while (v.squaredLength() >= 1.0f);
    return center + v * radius;
}

bool Sphere::culledBy(const Plane* planes, int numPlanes, int& cullingPlaneIndex, std::uint32_t testMask,
                      std::uint32_t& childMask) const {
    // Returns before either output is written, so cullingPlaneIndex and childMask keep the
    // caller's values.
    if (radius == std::numeric_limits<float>::infinity()) {
        return false;
    }
    _internal::checkCullingPlaneCount(numPlanes, "numPlanes < 31", kSource, __LINE__);
    childMask = 0;
    // Bit p of testMask selects plane p, and the loop ends once no set bits remain: a mask of 5
    // tests planes 0 and 2.
    for (int p = 0; p < numPlanes && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) == 0) {
            continue;
        }
        const Plane& plane = planes[p];
        // The sphere's farthest point along the normal is outside, so all of it is. The mask then
        // names this plane alone.
        if (!plane.halfSpaceContains(center + plane.normal * radius)) {
            cullingPlaneIndex = p;
            childMask = 1u << p;
            return true;
        }
        // The opposite point being outside means the sphere straddles the plane, so its children
        // still need this test.
        if (!plane.halfSpaceContains(center - plane.normal * radius)) {
            childMask |= 1u << p;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

bool Sphere::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                      std::uint32_t& childMask) const {
    return culledBy(planes.begin(), static_cast<int>(planes.size()), cullingPlaneIndex, testMask, childMask);
}

bool Sphere::culledBy(const Plane* planes, int numPlanes, int& cullingPlaneIndex, std::uint32_t testMask) const {
    // Catches a NaN radius as well as an infinite one.
    if (!std::isfinite(radius)) {
        return false;
    }
    _internal::checkCullingPlaneCount(numPlanes, "numPlanes < 31", kSource, __LINE__);
    for (int p = 0; p < numPlanes && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) == 0) {
            continue;
        }
        const Plane& plane = planes[p];
        // A huge centre or radius can overflow to infinity here; clamping gives the plane test
        // finite coordinates.
        const Vector3 farthest = (center + plane.normal * radius).clamp(Vector3::minFinite(), Vector3::maxFinite());
        if (!plane.halfSpaceContains(farthest)) {
            cullingPlaneIndex = p;
            return true;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

bool Sphere::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask) const {
    return culledBy(planes.begin(), static_cast<int>(planes.size()), cullingPlaneIndex, testMask);
}

std::string Sphere::toString() const {
    return format("(%g, %g, %g, %g)", center.x, center.y, center.z, radius);
}

Sphere::Sphere(const Any& any) {
    any.verifyName("Sphere");
    any.verifyType(Any::ARRAY);
    // A single element is a radius about the origin, the short form toAny writes when the centre
    // is zero.
    if (any.size() == 1) {
        const float r = any[0];
        *this = Sphere(Vector3::zero(), r);
    } else if (any.size() == 2) {
        const Vector3 c(any[0]);
        const float r = any[1];
        *this = Sphere(c, r);
    } else {
        any.verify(false, "Sphere must recieve exactly 1 or two arguments.");
    }
}

Any Sphere::toAny() const {
    Any any(Any::ARRAY, "Sphere");
    if (center != Vector3::zero()) {
        any.append(center);
    }
    any.append(radius);
    return any;
}

Sphere::Sphere(BinaryInput& b) {
    deserialize(b);
}

void Sphere::serialize(BinaryOutput& b) const {
    b.writeVector3(center);
    // The radius is widened to 64 bits on disk, so deserialize must read a double and narrow it.
    b.writeFloat64(radius);
}

void Sphere::deserialize(BinaryInput& b) {
    const Vector3 c = b.readVector3();
    const double r = b.readFloat64();
    center = c;
    radius = static_cast<float>(r);
}

}  // namespace CVB
