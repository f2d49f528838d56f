/*
 * Measures, merges, cuts, samples, culls and stores a box with sides parallel to the axes, held as
 * two corners, lo and hi. Merging and intersecting ask isEmpty first, because the per-axis minimum
 * and maximum know nothing of emptiness. The two masked culling tests pick one or two decisive
 * corners per plane, while culledByFast walks the corners that corner() numbers. The binary form
 * is lo, then hi, and is read back in that order.
 */
#include "CVB/AABox.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Box.h"
#include "CVB/Plane.h"
#include "CVB/Sphere.h"
#include "ShapeSupport.h"

#include <algorithm>
#include <limits>

namespace CVB {

namespace {
constexpr const char* kSource = "CVB/source/AABox";
}

const AABox& AABox::empty() {
    static const AABox box;
    return box;
}

const AABox& AABox::inf() {
    static const AABox box(-Vector3::inf(), Vector3::inf());
    return box;
}

const AABox& AABox::maxFinite() {
    static const AABox box(Vector3::minFinite(), Vector3::maxFinite());
    return box;
}

// Halving both ends keeps hi - lo within float range, so the extents of this box stay finite.
const AABox& AABox::large() {
    static const AABox box(Vector3::minFinite() * 0.5f, Vector3::maxFinite() * 0.5f);
    return box;
}

const AABox& AABox::zero() {
    static const AABox box(Vector3::zero(), Vector3::zero());
    return box;
}

float AABox::area() const {
    if (isEmpty()) {
        return 0.0f;
    }
    const Vector3 e = hi - lo;
    return 2.0f * (e.z * e.x + e.y * e.x + e.z * e.y);
}

float AABox::volume() const {
    if (isEmpty()) {
        return 0.0f;
    }
    const Vector3 e = hi - lo;
    return e.x * e.y * e.z;
}

// Corners 0 to 3 run around the hi.z face and 4 to 7 around the lo.z face in the same x, y order,
// so corner i + 4 lies across from corner i. Any other index yields the zero vector.
Vector3 AABox::corner(int index) const {
    switch (index) {
        case 0: return Vector3(lo.x, lo.y, hi.z);
        case 1: return Vector3(hi.x, lo.y, hi.z);
        case 2: return Vector3(hi.x, hi.y, hi.z);
        case 3: return Vector3(lo.x, hi.y, hi.z);
        case 4: return Vector3(lo.x, lo.y, lo.z);
        case 5: return Vector3(hi.x, lo.y, lo.z);
        case 6: return Vector3(hi.x, hi.y, lo.z);
        case 7: return Vector3(lo.x, hi.y, lo.z);
        default: return Vector3::zero();
    }
}

void AABox::merge(const AABox& b) {
    // An empty box has no corners worth keeping, so b replaces it; an empty b falls through and
    // changes nothing.
    if (isEmpty()) {
        *this = b;
    } else if (!b.isEmpty()) {
        lo = lo.min(b.lo);
        hi = hi.max(b.hi);
    }
}

void AABox::merge(const Vector3& p) {
    if (isEmpty()) {
        lo = p;
        hi = p;
    } else {
        lo = lo.min(p);
        hi = hi.max(p);
    }
}

void AABox::merge(const Box& b) {
    AABox bounds;
    b.getBounds(bounds);
    merge(bounds);
}

bool AABox::intersects(const AABox& b) const {
    for (int a = 0; a < 3; ++a) {
        // One axis with a gap is enough to separate the boxes. The comparisons are strict, so
        // boxes that only touch do intersect: 0 to 1 meets 1 to 2.
        if (lo[a] > b.hi[a] || b.lo[a] > hi[a]) {
            return false;
        }
    }
    return true;
}

bool AABox::intersects(const Sphere& s) const {
    // d collects the squared distance from the centre to the nearest point of the box; an axis on
    // which the centre lies between lo and hi adds nothing. For a box from 0 to 1 on each axis and
    // the centre (4, 0.5, 5) it is 9 + 16 = 25, so a sphere of radius 5 just touches.
    float d = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float c = s.center[a];
        if (c < lo[a]) {
            d += (c - lo[a]) * (c - lo[a]);
        } else if (c > hi[a]) {
            d += (c - hi[a]) * (c - hi[a]);
        }
    }
    return d <= s.radius * s.radius;
}

AABox AABox::intersect(const AABox& b) const {
    // intersects does not look at isEmpty, so emptiness is ruled out here. Boxes that only touch
    // pass and give a flat box: 0 to 1 with 1 to 2 leaves 1 to 1.
    if (isEmpty() || b.isEmpty() || !intersects(b)) {
        return empty();
    }
    return AABox(lo.max(b.lo), hi.min(b.hi));
}

void AABox::getBounds(Sphere& out) const {
    out = Sphere(center(), extent().length() * 0.5f);
}

void AABox::split(int axis, float location, AABox& low, AABox& high) const {
    // Cutting 0 to 10 at 4 gives 0 to 4 and 4 to 10; cutting it at 12 gives 0 to 10 and 10 to 12,
    // stretched out to the location. All three values are taken before low and high are written,
    // so either may be this box.
    const float L = std::min(location, lo[axis]);
    const float H = std::max(location, hi[axis]);
    const float M = std::min(std::max(location, lo[axis]), hi[axis]);
    low = *this;
    high = *this;
    low.lo[axis] = L;
    low.hi[axis] = M;
    high.lo[axis] = M;
    high.hi[axis] = H;
}

Vector3 AABox::randomInteriorPoint() const {
    Vector3 p;
    for (int a = 0; a < 3; ++a) {
        p[a] = lo[a] + (hi[a] - lo[a]) * _internal::unitRand();
    }
    return p;
}

Vector3 AABox::randomSurfacePoint() const {
    const Vector3 e = extent();
    const float xy = e.x * e.y;
    const float yz = e.y * e.z;
    const float zx = e.z * e.x;
    const float r = _internal::unitRand() * (xy + yz + zx);
    const float side = _internal::unitRand() < 0.5f ? 0.0f : 1.0f;
    // Each draw is its own statement: the order of the draws is part of the result.
    if (xy > r) {
        const float u = _internal::unitRand();
        const float v = _internal::unitRand();
        return lo + Vector3(u * e.x, v * e.y, side * e.z);
    }
    if (yz > r) {
        const float u = _internal::unitRand();
        const float v = _internal::unitRand();
        return lo + Vector3(side * e.x, u * e.y, v * e.z);
    }
    const float u = _internal::unitRand();
    const float v = _internal::unitRand();
    return lo + Vector3(u * e.x, side * e.y, v * e.z);
}

// The corner of the box farthest along n (per axis the end the normal points to) is in
// front of a plane exactly when some corner is, and the nearest corner exactly when all
// are: the products of each axis are largest (smallest) term by term, and rounded float
// sums keep that order. So two dot products per plane decide what testing the eight
// corners would. Infinite ends are clamped to the finite range first, so that a zero normal
// component does not meet an infinity.
namespace {

enum class Side { Behind, Straddles, InFront };

Side classify(const Plane& plane, const Vector3& lo, const Vector3& hi) {
    const Vector3& n = plane.normal;
    // For n = (1, -1, 0) and a box from (0, 0, 0) to (2, 3, 4), farthest is (2, 0, 4) and nearest
    // is (0, 3, 0). Which end a zero component takes does not matter, as it adds nothing to the
    // dot product.
    const Vector3 farthest(n.x >= 0.0f ? hi.x : lo.x, n.y >= 0.0f ? hi.y : lo.y, n.z >= 0.0f ? hi.z : lo.z);
    if (!plane.halfSpaceContains(farthest)) {
        return Side::Behind;
    }
    const Vector3 nearest(n.x >= 0.0f ? lo.x : hi.x, n.y >= 0.0f ? lo.y : hi.y, n.z >= 0.0f ? lo.z : hi.z);
    return plane.halfSpaceContains(nearest) ? Side::InFront : Side::Straddles;
}

}  // namespace

// Bit p of testMask asks for plane p. When the box is not culled, childMask holds the tested
// planes that cut it, the ones a box inside this one still has to test; on a cull it holds just
// the culling plane.
bool AABox::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                     std::uint32_t& childMask) const {
    // Capped before the cast, so that a huge size cannot turn into a negative int ahead of the
    // count check.
    const int count = static_cast<int>(std::min<std::uint64_t>(planes.size(), 1u << 30));
    _internal::checkCullingPlaneCount(count, "plane.size() < 31", kSource, __LINE__);
    const Vector3 l = lo.clamp(Vector3::minFinite(), Vector3::maxFinite());
    const Vector3 h = hi.clamp(Vector3::minFinite(), Vector3::maxFinite());
    // testMask is a copy, so a caller may pass one variable as both masks.
    childMask = 0;
    // Ends once no requested bit is left: testMask 5 tests planes 0 and 2, skips 1 and stops
    // before 3.
    for (int p = 0; p < count && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) == 0) {
            continue;
        }
        const Side side = classify(planes[p], l, h);
        if (side == Side::Behind) {
            cullingPlaneIndex = p;
            childMask = 1u << p;
            return true;
        }
        if (side == Side::Straddles) {
            childMask |= 1u << p;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

// With no child mask to fill, it does not matter whether a plane cuts the box, so the farthest
// corner alone settles each plane.
bool AABox::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask) const {
    const int count = static_cast<int>(std::min<std::uint64_t>(planes.size(), 1u << 30));
    _internal::checkCullingPlaneCount(count, "plane.size() < 31", kSource, __LINE__);
    const Vector3 l = lo.clamp(Vector3::minFinite(), Vector3::maxFinite());
    const Vector3 h = hi.clamp(Vector3::minFinite(), Vector3::maxFinite());
    for (int p = 0; p < count && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) == 0) {
            continue;
        }
        const Plane& plane = planes[p];
        const Vector3& n = plane.normal;
        const Vector3 farthest(n.x >= 0.0f ? h.x : l.x, n.y >= 0.0f ? h.y : l.y, n.z >= 0.0f ? h.z : l.z);
        if (!plane.halfSpaceContains(farthest)) {
            cullingPlaneIndex = p;
            return true;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

// One corner in front clears a plane; the first plane with none culls the box. An empty array
// culls nothing.
bool AABox::culledByFast(const Array<Plane>& planes) const {
    for (const Plane& plane : planes) {
        bool anyInFront = false;
        for (int c = 0; c < 8 && !anyInFront; ++c) {
            anyInFront = plane.halfSpaceContains(corner(c));
        }
        if (!anyInFront) {
            return true;
        }
    }
    return false;
}

AABox::AABox(const Any& any) {
    const std::string& name = any.name();
    if (name == "AABox::empty") {
        *this = empty();
        return;
    }
    if (name == "AABox::inf") {
        *this = inf();
        return;
    }
    any.verifyName("AABox");
    any.verifyType(Any::ARRAY);
    if (any.size() == 1) {
        *this = AABox(Vector3(any[0]));
    } else if (any.size() == 2) {
        const Vector3 l(any[0]);
        const Vector3 h(any[1]);
        *this = AABox(l, h);
    } else {
        any.verify(false, "AABox must recieve exactly 1 or two arguments.");
    }
}

Any AABox::toAny() const {
    if (isEmpty()) {
        return Any(Any::ARRAY, "AABox::empty");
    }
    if (!isFinite()) {
        return Any(Any::ARRAY, "AABox::inf");
    }
    Any any(Any::ARRAY, "AABox");
    if (lo == hi) {
        any.append(lo);
    } else {
        any.append(lo, hi);
    }
    return any;
}

AABox::AABox(BinaryInput& b) {
    deserialize(b);
}

void AABox::serialize(BinaryOutput& b) const {
    b.writeVector3(lo);
    b.writeVector3(hi);
}

void AABox::deserialize(BinaryInput& b) {
    // Both corners are read before either is stored, so a read that throws leaves the box
    // unchanged.
    const Vector3 l = b.readVector3();
    const Vector3 h = b.readVector3();
    lo = l;
    hi = h;
}

}  // namespace CVB
