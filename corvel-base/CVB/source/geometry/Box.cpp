/*
 * Implements an oriented box held as a centre and three edge vectors of full length, with volume
 * and area cached beside them. Axis-aligned input goes through init, which sets all of these; a
 * change to the edges must bring the two cached values along, as scaling and binary loading do.
 * The numbering in corner() is the common ground: bounds, face corners, the containment test and
 * plane culling build on it. The binary form leaves out the cached values, which are worked out
 * again on reading.
 */
#include "CVB/Box.h"

#include "CVB/AABox.h"
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Plane.h"
#include "ShapeSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CVB {

namespace {
constexpr const char* kSource = "CVB/source/Box";
}

Box::Box(const Vector3& a, const Vector3& b) {
    init(a.min(b), a.max(b));
}

Box::Box(const Vector3& p) {
    init(p, p);
}

// The two ends are passed on as they are; unlike the two-corner constructor, nothing here sorts
// them per axis.
Box::Box(const AABox& b) {
    init(b.lo, b.hi);
}

Box::Box(const Vector3& a, const Vector3& b, const CoordinateFrame& frame) {
    *this = frame.toWorldSpace(Box(a, b));
}

void Box::init(const Vector3& lo, const Vector3& hi) {
    m_center = (lo + hi) * 0.5f;
    const Vector3 e = hi - lo;
    bool infinite = false;
    for (int a = 0; a < 3; ++a) {
        m_edge[a] = Vector3::zero();
        m_edge[a][a] = e[a];
        if (!std::isfinite(e[a])) {
            // Ends at -inf and inf sum to NaN, so the centre along such an axis becomes 0. With
            // the infinite edge confined to its own component, the corners still come out at -inf
            // and inf.
            m_center[a] = 0.0f;
            infinite = true;
        }
    }
    // An infinite extent times a zero one would give NaN; infinity is stored directly, and
    // isFinite() reads this value.
    m_volume = infinite ? std::numeric_limits<float>::infinity() : e.x * e.y * e.z;
    m_area = 2.0f * (e.z * e.x + e.y * e.z + e.x * e.y);
}

// Multiplying lengths gives the volume only because the edges are perpendicular. Needed after
// m_edge is replaced, since nothing recomputes the cached values on demand.
void Box::updateMeasures() {
    const float e0 = m_edge[0].length();
    const float e1 = m_edge[1].length();
    const float e2 = m_edge[2].length();
    m_volume = e0 * e1 * e2;
    m_area = 2.0f * (e2 * e0 + e1 * e2 + e0 * e1);
}

const Box& Box::inf() {
    static const Box box(-Vector3::inf(), Vector3::inf());
    return box;
}

bool Box::isFinite() const {
    return std::isfinite(m_volume);
}

// Bit k of the index picks the positive or negative half of edge k: 5 is binary 101, so it gives
// the centre plus (e0 - e1 + e2) / 2. An index out of range gives corner 7.
Vector3 Box::corner(int index) const {
    if (index < 0 || index > 7) {
        index = 7;
    }
    Vector3 offset;
    for (int k = 0; k < 3; ++k) {
        offset += (index & (1 << k)) ? m_edge[k] : -m_edge[k];
    }
    return m_center + offset * 0.5f;
}

// The corners run round the face's perimeter, each differing from the one before in a single index
// bit, and counter-clockwise seen from outside when the edges are right-handed. Callers that split
// the face into triangles v0 v1 v2 and v2 v3 v0 depend on this order. A face out of range leaves
// the outputs untouched.
void Box::getFaceCorners(int face, Vector3& v0, Vector3& v1, Vector3& v2, Vector3& v3) const {
    static const int kFaceCorners[6][4] = {{0, 2, 3, 1}, {1, 3, 7, 5}, {6, 4, 5, 7},
                                           {3, 2, 6, 7}, {2, 0, 4, 6}, {1, 5, 4, 0}};
    if (face < 0 || face > 5) {
        return;
    }
    v0 = corner(kFaceCorners[face][0]);
    v1 = corner(kFaceCorners[face][1]);
    v2 = corner(kFaceCorners[face][2]);
    v3 = corner(kFaceCorners[face][3]);
}

void Box::getBounds(AABox& out) const {
    out = AABox::empty();
    for (int c = 0; c < 8; ++c) {
        out.merge(corner(c));
    }
}

void Box::getLocalFrame(CoordinateFrame& frame) const {
    frame.rotation = Matrix3::fromColumns(axis(0), axis(1), axis(2));
    frame.translation = m_center;
}

CoordinateFrame Box::localFrame() const {
    CoordinateFrame frame;
    getLocalFrame(frame);
    return frame;
}

// The coordinates of p in the edge basis from corner 0. The inverse divides by the
// determinant whenever it is non-zero: a fixed tolerance would leave small boxes with an
// unscaled adjugate and accept points far outside them. A flat box (a zero edge) has no
// inverse, and its adjugate would accept points anywhere along a whole line: the edges being
// perpendicular, each coordinate is then the projection on its edge, and the point must also
// lie in the box's plane, line or point, up to rounding.
bool Box::contains(const Vector3& p) const {
    const Vector3 v = p - corner(0);
    // The edges go in reversed, so c.x belongs to edge 2 and c.z to edge 0; the flat branch below
    // writes c[2 - k] to match.
    const Matrix3 M = Matrix3::fromColumns(m_edge[2], m_edge[1], m_edge[0]);
    Matrix3 inverse;
    Vector3 c;
    if (M.inverse(inverse, 0.0f)) {
        c = inverse * v;
    } else {
        Vector3 rest = v;
        float size = v.length();
        for (int k = 0; k < 3; ++k) {
            const float e2 = m_edge[k].squaredLength();
            c[2 - k] = e2 > 0.0f ? v.dot(m_edge[k]) / e2 : 0.0f;
            rest -= m_edge[k] * c[2 - k];
            size += std::sqrt(e2);
        }
        // A zero edge contributes coordinate 0, which passes the range test, so only this check
        // rejects points off the plane. For a 2 by 2 flat box, a point 0.001 above its middle has
        // size about 5.4 and a tolerance of 5.4e-6, and is refused. The negation also refuses NaN.
        if (!(rest.length() <= 1e-6f * size)) {
            return false;
        }
    }
    return c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f && c.y <= 1.0f && c.z >= 0.0f && c.z <= 1.0f;
}

Box Box::operator*(float s) const {
    Box out = *this;
    for (Vector3& e : out.m_edge) {
        e *= s;
    }
    // The centre scales too, so the box grows about the world origin, not about itself.
    out.m_center *= s;
    out.m_area *= s * s;
    out.m_volume *= s * s * s;
    return out;
}

Vector3 Box::randomInteriorPoint() const {
    Vector3 p = m_center;
    for (const Vector3& e : m_edge) {
        p += e * (_internal::unitRand() - 0.5f);
    }
    return p;
}

void Box::getRandomSurfacePoint(Vector3& P, Vector3& N) const {
    const float l0 = m_edge[0].length();
    const float l1 = m_edge[1].length();
    const float l2 = m_edge[2].length();
    const float a01 = l0 * l1;
    const float a12 = l1 * l2;
    const float a20 = l2 * l0;
    const float r = _internal::unitRand() * (a01 + a12 + a20);
    const float sign = _internal::unitRand() < 0.5f ? -1.0f : 1.0f;
    int first = 2;
    if (a01 > r) {
        first = 0;
    } else if (r < a12) {
        first = 1;
    }
    const Vector3& D1 = m_edge[first];
    const Vector3& D2 = m_edge[(first + 1) % 3];
    const Vector3& D3 = m_edge[(first + 2) % 3];
    const float u1 = _internal::unitRand() - 0.5f;
    const float u2 = _internal::unitRand() - 0.5f;
    // D1 and D2 span the chosen face and D3 crosses it. The same sign moves P half of D3 from the
    // centre and turns N, so the normal points outwards.
    P = m_center + D1 * u1 + D2 * u2 + D3 * (sign * 0.5f);
    N = D3.direction() * sign;
}

namespace {

// 1: all eight corners in front of the plane, 0: straddling, -1: all behind. Corners are
// clamped to the finite range so that a zero normal component does not meet an infinity.
template <bool kNeedAll>
int classifyCorners(const Box& box, const Plane& plane) {
    bool someIn = false;
    bool someOut = false;
    for (int c = 0; c < 8; ++c) {
        const Vector3 p = box.corner(c).clamp(Vector3::minFinite(), Vector3::maxFinite());
        if (plane.halfSpaceContains(p)) {
            someIn = true;
            // Without kNeedAll the first corner in front ends the loop, so a result of 1 then
            // doesn't mean that all corners are in front; only the sign -1 is meaningful to such a
            // caller.
            if (!kNeedAll || someOut) {
                break;
            }
        } else {
            someOut = true;
            if (someIn) {
                break;
            }
        }
    }
    if (!someIn) {
        return -1;
    }
    return someOut ? 0 : 1;
}

}  // namespace

bool Box::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                   std::uint32_t& childMask) const {
    // Capping the size before the cast keeps a huge array from turning into a negative count.
    const int count = static_cast<int>(std::min<std::uint64_t>(planes.size(), 1u << 30));
    _internal::checkCullingPlaneCount(count, "plane.size() < 31", kSource, __LINE__);
    childMask = 0;
    for (int p = 0; p < count && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) == 0) {
            continue;
        }
        const int side = classifyCorners<true>(*this, planes[p]);
        if (side < 0) {
            cullingPlaneIndex = p;
            childMask = 1u << p;
            return true;
        }
        // Only straddled planes stay in the mask: one with the whole box in front needs no test
        // for anything inside the box. With testMask 101, plane 0 fully passed and plane 2
        // straddled, childMask becomes 100.
        if (side == 0) {
            childMask |= 1u << p;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

bool Box::culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask) const {
    const int count = static_cast<int>(std::min<std::uint64_t>(planes.size(), 1u << 30));
    _internal::checkCullingPlaneCount(count, "plane.size() < 31", kSource, __LINE__);
    for (int p = 0; p < count && testMask != 0; ++p, testMask >>= 1) {
        if ((testMask & 1u) != 0 && classifyCorners<false>(*this, planes[p]) < 0) {
            cullingPlaneIndex = p;
            return true;
        }
    }
    cullingPlaneIndex = -1;
    return false;
}

Box::Box(const Any& any) {
    const std::string& name = any.name();
    if (name == "Box::inf") {
        *this = inf();
        return;
    }
    any.verifyName("Box", "AABox", "Point3");
    if (name == "Point3") {
        *this = Box(Vector3(any));
        return;
    }
    any.verifyType(Any::ARRAY);
    // A frame as third argument is accepted only under the name Box; toAny() writes unrotated
    // boxes as AABox, which is why that name is read here.
    any.verifySize(1, name == "Box" ? 3 : 2);
    if (any.size() == 1) {
        *this = Box(Vector3(any[0]));
    } else if (any.size() == 2) {
        const Vector3 a(any[0]);
        const Vector3 b(any[1]);
        *this = Box(a, b);
    } else {
        const Vector3 a(any[0]);
        const Vector3 b(any[1]);
        const CoordinateFrame frame(any[2]);
        *this = Box(a, b, frame);
    }
}

Any Box::toAny() const {
    if (!isFinite()) {
        return Any(Any::ARRAY, "Box::inf");
    }
    const CoordinateFrame frame = localFrame();
    AABox bounds;
    if (frame.rotation == Matrix3::identity()) {
        getBounds(bounds);
        return bounds.toAny();
    }
    // The ends are stored relative to the frame, where the box is axis-aligned about the origin:
    // edge lengths 2, 4 and 6 give (-1, -2, -3) and (1, 2, 3), up to rounding. The three-argument
    // form applies the frame again on reading.
    frame.toObjectSpace(*this).getBounds(bounds);
    Any any(Any::ARRAY, "Box");
    any.append(bounds.lo, bounds.hi, frame);
    return any;
}

Box::Box(BinaryInput& b) {
    deserialize(b);
}

void Box::serialize(BinaryOutput& b) const {
    for (const Vector3& e : m_edge) {
        b.writeVector3(e);
    }
    b.writeVector3(m_center);
}

// Reads the edges first and then the centre, the order serialize() writes. Members change only
// after the last read, so an exception thrown by a read leaves the box as it was.
void Box::deserialize(BinaryInput& b) {
    Vector3 edges[3];
    for (Vector3& e : edges) {
        e = b.readVector3();
    }
    const Vector3 c = b.readVector3();
    for (int k = 0; k < 3; ++k) {
        m_edge[k] = edges[k];
    }
    m_center = c;
    updateMeasures();
}

}  // namespace CVB
