#include "CVB/AABox.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Box.h"
#include "CVB/Float4.h"
#include "CVB/Plane.h"
#include "CVB/Sphere.h"
#include "ShapeSupport.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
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
        if (lo[a] > b.hi[a] || b.lo[a] > hi[a]) {
            return false;
        }
    }
    return true;
}

bool AABox::intersects(const Sphere& s) const {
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
    if (isEmpty() || b.isEmpty() || !intersects(b)) {
        return empty();
    }
    return AABox(lo.max(b.lo), hi.min(b.hi));
}

void AABox::getBounds(Sphere& out) const {
    out = Sphere(center(), extent().length() * 0.5f);
}

void AABox::split(int axis, float location, AABox& low, AABox& high) const {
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

// The corner of the box farthest along n is in front of a plane exactly when some corner
// is, and the nearest corner exactly when all are. Their dot products are sums of the larger
// (smaller) of the two products per axis, added in the same order as any corner's, and
// rounded float sums keep that order: two sums per plane decide what testing the eight
// corners would, also for boxes whose corners were passed the wrong way round. Four planes
// at a time go through the lanes, every plane is classified without branching, and the
// masks are applied after: for a few planes that is cheaper than the mispredicted exits of
// a plane-by-plane loop. Infinite ends are clamped to the finite range first, so that a zero
// normal component does not meet an infinity.
namespace {

Float4 splat(float v) {
    return Float4{v, v, v, v};
}

// With kNaN, a NaN product belongs to a corner that is in front of nothing: the farthest
// corner skips it, and the nearest corner takes it on, so that such a box is never wholly in
// front. Finite boxes take the plain forms.
template <bool kNaN>
Float4 larger(Float4 a, Float4 b) {
    if constexpr (kNaN) {
        return (a > b || b != b) ? a : b;
    }
    return a > b ? a : b;
}

template <bool kNaN>
Float4 smaller(Float4 a, Float4 b) {
    if constexpr (kNaN) {
        return (a < b || a != a) ? a : b;
    }
    return a < b ? a : b;
}

// (normal, distance) of plane i, or fill past the last plane.
Float4 rowOf(const Plane* planes, int i, int count, Float4 fill) {
    if (i >= count) {
        return fill;
    }
    const Plane& q = planes[i];
    // The distance follows the normal directly in every layout we build for; one load then
    // takes the row instead of four scalar moves through the stack. The sixteen bytes are read
    // as bytes of the whole plane, not as floats past the end of the normal.
    const auto* plane = reinterpret_cast<const unsigned char*>(&q);
    const std::ptrdiff_t normal = reinterpret_cast<const unsigned char*>(&q.normal) - plane;
    if (reinterpret_cast<const unsigned char*>(&q.distance) - plane == normal + std::ptrdiff_t{sizeof(Vector3)}) {
        Float4 row;
        std::memcpy(&row, plane + normal, sizeof row);
        return row;
    }
    return Float4{q.normal.x, q.normal.y, q.normal.z, q.distance};
}

// Bit k set when lane k of a comparison result is true.
std::uint32_t laneBits(Int4 m) {
#if defined(__SSE__)
    return static_cast<std::uint32_t>(__builtin_ia32_movmskps(reinterpret_cast<Float4>(m)));
#else
    return (m[0] & 1u) | (m[1] & 2u) | (m[2] & 4u) | (m[3] & 8u);
#endif
}

template <bool kNaN>
[[gnu::always_inline]] inline void classifyFinite(const Array<Plane>& planes, int count, const Vector3& l,
                                                  const Vector3& h, std::uint32_t& behind, std::uint32_t& straddles) {
    const Float4 lx = splat(l.x), ly = splat(l.y), lz = splat(l.z);
    const Float4 hx = splat(h.x), hy = splat(h.y), hz = splat(h.z);
    std::uint32_t b = 0;
    std::uint32_t s = 0;
    const Plane* plane = planes.begin();
    for (int first = 0; first < count; first += 4) {
        // One row per plane, then transposed to a lane per plane. Rows past the last plane
        // hold one that everything is in front of.
        const Float4 none = {0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity()};
        const Float4 row[4] = {rowOf(plane, first, count, none), rowOf(plane, first + 1, count, none),
                               rowOf(plane, first + 2, count, none), rowOf(plane, first + 3, count, none)};
        const Float4 t0 = __builtin_shufflevector(row[0], row[1], 0, 4, 1, 5);
        const Float4 t1 = __builtin_shufflevector(row[2], row[3], 0, 4, 1, 5);
        const Float4 t2 = __builtin_shufflevector(row[0], row[1], 2, 6, 3, 7);
        const Float4 t3 = __builtin_shufflevector(row[2], row[3], 2, 6, 3, 7);
        const Float4 nx = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
        const Float4 ny = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        const Float4 nz = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
        const Float4 d = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
        const Float4 x0 = nx * lx, x1 = nx * hx;
        const Float4 y0 = ny * ly, y1 = ny * hy;
        const Float4 z0 = nz * lz, z1 = nz * hz;
        const Float4 farthest = larger<kNaN>(x0, x1) + larger<kNaN>(y0, y1) + larger<kNaN>(z0, z1);
        const Float4 nearest = smaller<kNaN>(x0, x1) + smaller<kNaN>(y0, y1) + smaller<kNaN>(z0, z1);
        // Negated comparisons, so that NaN counts as behind.
        b |= laneBits(~(farthest >= d)) << first;
        s |= laneBits(~(nearest >= d)) << first;
    }
    // The fill lanes say nothing, even for a box with a NaN (0 * NaN).
    const std::uint32_t real = (1u << count) - 1u;
    behind = b & real;
    straddles = s & real;
}

// Inlined into both culling calls: the call would cost as much as a group of planes.
[[gnu::always_inline]] inline void classifyPlanes(const Array<Plane>& planes, int count, const Vector3& l,
                                                  const Vector3& h, std::uint32_t& behind, std::uint32_t& straddles) {
    if (l.isFinite() && h.isFinite()) {
        classifyFinite<false>(planes, count, l, h, behind, straddles);
    } else {
        classifyFinite<true>(planes, count, l.clamp(Vector3::minFinite(), Vector3::maxFinite()),
                             h.clamp(Vector3::minFinite(), Vector3::maxFinite()), behind, straddles);
    }
}

int planeCount(const Array<Plane>& planes) {
    const int count = static_cast<int>(std::min<std::uint64_t>(planes.size(), 1u << 30));
    _internal::checkCullingPlaneCount(count, "plane.size() < 31", kSource, __LINE__);
    return count;
}

}  // namespace

bool AABox::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                     std::uint32_t& childMask) const {
    const int count = planeCount(planes);
    std::uint32_t behind;
    std::uint32_t straddles;
    classifyPlanes(planes, count, lo, hi, behind, straddles);
    behind &= testMask;
    if (behind != 0) {
        cullingPlaneIndex = std::countr_zero(behind);
        childMask = 1u << cullingPlaneIndex;
        return true;
    }
    cullingPlaneIndex = -1;
    childMask = straddles & testMask;
    return false;
}

bool AABox::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask) const {
    const int count = planeCount(planes);
    std::uint32_t behind;
    std::uint32_t straddles;
    classifyPlanes(planes, count, lo, hi, behind, straddles);
    behind &= testMask;
    cullingPlaneIndex = behind != 0 ? std::countr_zero(behind) : -1;
    return behind != 0;
}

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
    const Vector3 l = b.readVector3();
    const Vector3 h = b.readVector3();
    lo = l;
    hi = h;
}

}  // namespace CVB
