#include "CVB/CollisionDetection.h"

#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/Line.h"
#include "CVB/Plane.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "CVB/Float4.h"
#include "ShapeSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace CVB {

thread_local Vector3 CollisionDetection::ignore;
thread_local bool CollisionDetection::ignoreBool = false;
thread_local Array<Vector3> CollisionDetection::ignoreArray;

namespace {

// v itself, which the optimiser must take as it comes: a count computed from a comparison
// stays data (no branch on the comparison, which for random inputs no predictor guesses).
template <class T>
T opaque(T v) {
    __asm__("" : "+r"(v));
    return v;
}

// An edge pair whose |cos| reaches this is parallel: its cross product is too short to serve as
// a separating axis, and every other edge-pair axis then coincides with a face axis.
constexpr double kParallelCos = 0.99999;

// Everything the separating-axis tests of one box pair read, computed once per query.
struct BoxPair {
    Vector3 axisA[3];
    Vector3 axisB[3];
    Vector3 a;
    Vector3 b;
    Vector3 D;
    double c[9];
    double ca[9];
    double ad[3];
    double bd[3];
    bool parallel;
};

// The box's unit axes and half extents. An edge of length exactly 0 (a flat, line or point box)
// has no direction of its own; it gets one perpendicular to the others, so that such a box still
// has three face axes, with zero extent along the new one. NaN edges stay NaN.
void boxAxes(const Box& box, Vector3 axis[3], Vector3& half) {
    int missing = 0;
    int present = -1;
    for (int i = 0; i < 3; ++i) {
        // The same arithmetic as extent(i) and axis(i), with one square root for both.
        const Vector3& edge = box.edge(i);
        const float length = std::sqrt(edge.squaredLength());
        half[i] = length * 0.5f;
        if (length == 0.0f) {
            ++missing;
        } else {
            axis[i] = edge * (1.0f / length);
            present = i;
        }
    }
    if (missing == 0) [[likely]] {
        return;
    }
    if (missing == 3) {
        axis[0] = Vector3::unitX();
        axis[1] = Vector3::unitY();
        axis[2] = Vector3::unitZ();
        return;
    }
    if (missing == 2) {
        Vector3 t1;
        Vector3 t2;
        axis[present].getTangents(t1, t2);
        axis[(present + 1) % 3] = t1;
        axis[(present + 2) % 3] = t2;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (half[i] == 0.0f) {
            axis[i] = axis[(i + 1) % 3].cross(axis[(i + 2) % 3]);
        }
    }
}

// The corner of a box (centre, unit axes, half extents) with the smallest dot product with m: on
// each axis the end facing away from m, and the negative end where m is perpendicular to the
// axis (the lower corner index).
Vector3 lowestCorner(const Vector3& center, const Vector3 axis[3], const Vector3& half, const Vector3& m) {
    Vector3 corner = center;
    for (int k = 0; k < 3; ++k) {
        corner += m.dot(axis[k]) < 0.0f ? axis[k] * half[k] : axis[k] * -half[k];
    }
    return corner;
}

void fillBoxPair(const Box& box1, const Box& box2, BoxPair& p) {
    boxAxes(box1, p.axisA, p.a);
    boxAxes(box2, p.axisB, p.b);
    p.D = box2.center() - box1.center();
    p.parallel = false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double c = p.axisA[i].dot(p.axisB[j]);
            p.c[3 * i + j] = c;
            p.ca[3 * i + j] = std::fabs(c);
            p.parallel = p.parallel || std::fabs(c) >= kParallelCos;
        }
        p.ad[i] = p.axisA[i].dot(p.D);
        p.bd[i] = p.axisB[i].dot(p.D);
    }
}

// The gap along axis k (0 to 14) from the table, summed in double.
inline float gapAlong(int k, const Vector3& a, const Vector3& b, const double* c, const double* ca, const double* ad,
                      const double* bd) {
    if (k < 3) {
        const int i = k;
        return static_cast<float>(std::fabs(ad[i]) - (static_cast<double>(a[i]) +
                                                      (b.x * ca[3 * i] + b.y * ca[3 * i + 1] + b.z * ca[3 * i + 2])));
    }
    if (k < 6) {
        const int j = k - 3;
        return static_cast<float>(std::fabs(bd[j]) - (static_cast<double>(b[j]) +
                                                      (a.x * ca[j] + a.y * ca[3 + j] + a.z * ca[6 + j])));
    }
    static constexpr int kNext[3] = {1, 2, 0};
    static constexpr int kPrevious[3] = {2, 0, 1};
    const int i = (k - 6) / 3;
    const int j = (k - 6) % 3;
    const int i1 = kNext[i];
    const int i2 = kPrevious[i];
    const int j1 = kNext[j];
    const int j2 = kPrevious[j];
    const double ai1 = a[i1], ai2 = a[i2], bj1 = b[j1], bj2 = b[j2];
    return static_cast<float>(std::fabs(ad[i2] * c[3 * i1 + j] - ad[i1] * c[3 * i2 + j]) -
                              ((ai1 * ca[3 * i2 + j] + ai2 * ca[3 * i1 + j]) +
                               (bj1 * ca[3 * i + j2] + bj2 * ca[3 * i + j1])));
}

inline float projectedDistance(int k, const BoxPair& p) {
    return gapAlong(k, p.a, p.b, p.c, p.ca, p.ad, p.bd);
}

Vector3 separatingAxis(int k, const BoxPair& p) {
    if (k < 3) {
        return p.axisA[k];
    }
    if (k < 6) {
        return p.axisB[k - 3];
    }
    return p.axisA[(k - 6) / 3].cross(p.axisB[(k - 6) % 3]);
}

// Whether axis k takes part for this pair: the nine edge-pair axes drop out of a parallel pair.
bool axisUsable(int k, const BoxPair& p) {
    return k >= 0 && k < 15 && (k < 6 || !p.parallel);
}

// The gap along axis k in true length. Edge-pair distances are measured along the unnormalised
// cross product, whose length is the sine of the angle between the edges.
float trueGap(int k, float d, const BoxPair& p) {
    if (k < 6) {
        return d;
    }
    return d / separatingAxis(k, p).length();
}

// "Not overlapping along this axis": a NaN distance (from a NaN or degenerate box) counts as
// separated, so such boxes never report an overlap.
bool apart(float d) {
    return !(d <= 0.0f);
}

}  // namespace

void CollisionDetection::fillSolidBoxSolidBoxInfo(const Box& box1, const Box& box2, Vector3& a, Vector3& b,
                                                  Vector3& D, double* c, double* ca, double* ad, double* bd) {
    BoxPair p;
    fillBoxPair(box1, box2, p);
    a = p.a;
    b = p.b;
    D = p.D;
    for (int k = 0; k < 9; ++k) {
        c[k] = p.c[k];
        ca[k] = p.ca[k];
    }
    for (int k = 0; k < 3; ++k) {
        ad[k] = p.ad[k];
        bd[k] = p.bd[k];
    }
}

float CollisionDetection::projectedDistanceForSolidBoxSolidBox(int k, const Vector3& a, const Vector3& b,
                                                               const Vector3& /*D*/, const double* c,
                                                               const double* ca, const double* ad,
                                                               const double* bd) {
    if (k < 0 || k >= 15) {
        return 0.0f;
    }
    return gapAlong(k, a, b, c, ca, ad, bd);
}

Vector3 CollisionDetection::separatingAxisForSolidBoxSolidBox(int k, const Box& box1, const Box& box2) {
    if (k < 0 || k >= 15) {
        // Not an axis of the pair.
        return Vector3::zero();
    }
    BoxPair p;
    boxAxes(box1, p.axisA, p.a);
    boxAxes(box2, p.axisB, p.b);
    return separatingAxis(k, p);
}

bool CollisionDetection::parallelAxisForSolidBoxSolidBox(const double* ca, double epsilon, int& axis1, int& axis2) {
    const double limit = 1.0 - epsilon;
    for (int k = 0; k < 9; ++k) {
        if (ca[k] >= limit) {
            axis1 = k / 3;
            axis2 = k % 3;
            return true;
        }
    }
    return false;
}

bool CollisionDetection::conservativeBoxBoxTest(const Vector3& a, const Vector3& b, const Vector3& D) {
    const double sum = static_cast<double>(a.length()) + static_cast<double>(b.length());
    return sum * sum > static_cast<double>(D.squaredLength());
}

bool CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(const Box& box1, const Box& box2,
                                                              int lastSeparatingAxis) {
    BoxPair p;
    fillBoxPair(box1, box2, p);
    if (lastSeparatingAxis != -1 && axisUsable(lastSeparatingAxis, p) &&
        apart(projectedDistance(lastSeparatingAxis, p))) {
        return false;
    }
    const int last = p.parallel ? 6 : 15;
    for (int k = 0; k < last; ++k) {
        if (apart(projectedDistance(k, p))) {
            return false;
        }
    }
    return true;
}

float CollisionDetection::penetrationDepthForFixedBoxFixedBox(const Box& box1, const Box& box2,
                                                              Array<Vector3>& contactPoints,
                                                              Array<Vector3>& contactNormals,
                                                              int lastSeparatingAxis) {
    contactPoints.fastClear();
    contactNormals.fastClear();
    BoxPair p;
    fillBoxPair(box1, box2, p);

    if (lastSeparatingAxis != -1 && axisUsable(lastSeparatingAxis, p)) {
        const float d = projectedDistance(lastSeparatingAxis, p);
        if (apart(d)) {
            return -trueGap(lastSeparatingAxis, d, p);
        }
    }

    // best is the (negative) overlap along the axis the boxes overlap least on, in true length.
    float best = 0.0f;
    int bestAxis = 0;
    for (int k = 0; k < 6; ++k) {
        const float d = projectedDistance(k, p);
        if (apart(d)) {
            return -d;
        }
        if (k == 0 || d > best) {
            best = d;
            bestAxis = k;
        }
    }
    if (!p.parallel) {
        float edgeGap[15];
        for (int k = 6; k < 15; ++k) {
            const float d = projectedDistance(k, p);
            if (apart(d)) {
                return -trueGap(k, d, p);
            }
            edgeGap[k] = d;
        }
        for (int k = 6; k < 15; ++k) {
            if (edgeGap[k] > best) {
                const float g = trueGap(k, edgeGap[k], p);
                if (g > best) {
                    best = g;
                    bestAxis = k;
                }
            }
        }
    }

    Vector3 n = separatingAxis(bestAxis, p);
    if (bestAxis >= 6) {
        n = n.direction();
    }
    const float nd = n.dot(p.D);
    if (nd < 0.0f) {
        n = -n;
    }

    Vector3 contact;
    if (bestAxis >= 6) {
        const int i = (bestAxis - 6) / 3;
        const int j = (bestAxis - 6) % 3;
        // The edge of each box nearest the other, as a line along the edge's axis.
        Vector3 pA = box1.center();
        Vector3 pB = box2.center();
        for (int k = 0; k < 3; ++k) {
            if (k != i) {
                const Vector3 axis = p.axisA[k].dot(n) < 0.0f ? -p.axisA[k] : p.axisA[k];
                pA += axis * p.a[k];
            }
            if (k != j) {
                const Vector3 axis = p.axisB[k].dot(n) > 0.0f ? -p.axisB[k] : p.axisB[k];
                pB += axis * p.b[k];
            }
        }
        Vector3 closestA;
        Vector3 closestB;
        closestPointsBetweenLineAndLine(Line(pA, p.axisA[i]), Line(pB, p.axisB[j]), closestA, closestB);
        contact = (closestA + closestB) * 0.5f;
    } else {
        const float depth = -best;
        // A face of box1 faces the deepest corner of box2, and the other way round.
        const Vector3 m = (bestAxis < 3 || nd == 0.0f) ? n : -n;
        const Vector3 deepest = bestAxis < 3 ? lowestCorner(box2.center(), p.axisB, p.b, m)
                                             : lowestCorner(box1.center(), p.axisA, p.a, m);
        contact = deepest + m * (0.5f * depth);
    }
    contactPoints.append(contact);
    contactNormals.append(n);
    return -best;
}

namespace {

// The sphere-box query in the box's own frame, for every case.
float sphereBoxInBoxFrame(const Sphere& sphere, const Box& box, Array<Vector3>& contactPoints,
                          Array<Vector3>& contactNormals) {
    // The box's own frame: its unit axes (one for each zero-length edge too) about its centre.
    Vector3 axis[3];
    Vector3 h;
    boxAxes(box, axis, h);
    const Vector3 offset = sphere.center - box.center();
    const Vector3 p(axis[0].dot(offset), axis[1].dot(offset), axis[2].dot(offset));
    const auto toWorld = [&axis](const Vector3& v) { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; };
    const float r = sphere.radius;

    // Per axis, dist is the signed distance from the centre to the nearer face (|p| - h: the
    // nearer face is the one on p's side), and the centre lies beyond a face when dist >= 0. The
    // closest point of the box is the centre pulled back by the positive parts of dist, so the
    // face, edge and corner regions need no separate cases.
    Vector3 dist;
    Vector3 back;
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        dist[k] = std::fabs(p[k]) - h[k];
        const float beyond = dist[k] > 0.0f ? dist[k] : 0.0f;
        back[k] = p[k] < 0.0f ? beyond : -beyond;
        // A zero extent with the centre on its plane counts as within.
        count += dist[k] >= 0.0f && !(h[k] == 0.0f && p[k] == 0.0f);
    }
    const float d2 = back.squaredLength();
    if (!(d2 <= r * r)) {
        return -1.0f;
    }

    Vector3 contact;
    Vector3 normal;
    float depth;
    if (count == 0) {
        // The centre is inside: the sphere leaves through the nearest face, and the depth is the
        // whole way out (radius plus the centre's distance to that face), so that it grows on
        // from the radius it has when the centre lies on the face. Ties go to the later axis.
        int k = 2;
        if (dist[0] > dist[1] && dist[0] > dist[2]) {
            k = 0;
        } else if (dist[0] <= dist[1] && dist[1] > dist[2]) {
            k = 1;
        }
        normal = p[k] > 0.0f ? -axis[k] : axis[k];
        contact = sphere.center;
        depth = r - dist[k];
    } else if (d2 > 0.0f) {
        const float distance = std::sqrt(d2);
        const Vector3 toBox = toWorld(back);
        normal = toBox / distance;
        contact = sphere.center + toBox;
        depth = r - distance;
    } else {
        // Exactly on a face, edge or corner: the way in is the region's diagonal.
        Vector3 inward;
        for (int k = 0; k < 3; ++k) {
            inward[k] = (dist[k] >= 0.0f && h[k] > 0.0f) ? (p[k] < 0.0f ? 1.0f : -1.0f) : 0.0f;
        }
        normal = toWorld(inward).direction();
        contact = sphere.center;
        depth = r;
    }
    contactPoints.append(contact);
    contactNormals.append(normal);
    return depth;
}


// A point or direction in double precision, for the capsule pairs whose axes (nearly) meet.
struct Vector3d {
    double x, y, z;
    Vector3d() : x(0.0), y(0.0), z(0.0) {}
    Vector3d(double x, double y, double z) : x(x), y(y), z(z) {}
    explicit Vector3d(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    Vector3d operator+(const Vector3d& v) const { return Vector3d(x + v.x, y + v.y, z + v.z); }
    Vector3d operator-(const Vector3d& v) const { return Vector3d(x - v.x, y - v.y, z - v.z); }
    Vector3d operator*(double s) const { return Vector3d(x * s, y * s, z * s); }
    double dot(const Vector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3d cross(const Vector3d& v) const { return Vector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    double length() const { return std::sqrt(dot(*this)); }
    Vector3 toFloat() const { return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)); }
};

// The closest points c1 on segment p1-q1 and c2 on segment p2-q2; either segment may be a point.
// V is Vector3 or, where float rounding would swamp a short distance, Vector3d.
template <class V>
void closestPointsOnSegments(const V& p1, const V& q1, const V& p2, const V& q2, V& c1, V& c2) {
    using Real = decltype(V::x);
    const V d1 = q1 - p1;
    const V d2 = q2 - p2;
    const V r = p1 - p2;
    const Real a = d1.dot(d1);
    const Real e = d2.dot(d2);
    const Real f = d2.dot(r);
    Real s = 0;
    Real t = 0;
    if (a == Real(0)) {
        if (e > Real(0)) {
            t = _internal::unitClamp(f / e);
        }
    } else {
        const Real c = d1.dot(r);
        if (e == Real(0)) {
            s = _internal::unitClamp(-c / a);
        } else {
            const Real b = d1.dot(d2);
            const Real denom = a * e - b * b;
            // Parallel axes: any point of the overlap will do, so start from p1.
            s = denom > Real(0) ? _internal::unitClamp((b * f - c * e) / denom) : Real(0);
            t = (b * s + f) / e;
            if (t < Real(0)) {
                t = 0;
                s = _internal::unitClamp(-c / a);
            } else if (t > Real(1)) {
                t = 1;
                s = _internal::unitClamp((b - c) / a);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// The unit normal from A towards B for capsule axes a0-a1 and b0-b1 that meet, or come closer
// than a direction can be read from: across both axes, on the side of B's closest point (or of
// its centre); for parallel axes, any direction across the axis; for two points, x. Moving B
// along it leaves the axes at just the distance moved, since both lie in planes across it.
Vector3 meetingNormal(const Vector3d& a0, const Vector3d& a1, const Vector3d& b0, const Vector3d& b1,
                      const Vector3d& between) {
    const Vector3d axisA = a1 - a0;
    const Vector3d axisB = b1 - b0;
    const Vector3d across = axisA.cross(axisB);
    const double size = across.length();
    // The cross product of exact float differences, each product exact in double: only axes
    // parallel to far below float resolution count as parallel.
    if (size > 0x1p-40 * axisA.length() * axisB.length()) {
        double side = across.dot(between);
        if (side == 0.0) {
            side = across.dot((b0 + b1) - (a0 + a1));
        }
        return (across * ((side < 0.0 ? -1.0 : 1.0) / size)).toFloat();
    }
    const Vector3d& axis = axisA.dot(axisA) >= axisB.dot(axisB) ? axisA : axisB;
    if (axis.dot(axis) == 0.0) {
        return Vector3::unitX();
    }
    Vector3 n, unused;
    (axis * (1.0 / axis.length())).toFloat().direction().getTangents(n, unused);
    return n;
}

}  // namespace

float CollisionDetection::penetrationDepthForFixedSphereFixedBox(const Sphere& sphere, const Box& box,
                                                                 Array<Vector3>& contactPoints,
                                                                 Array<Vector3>& contactNormals) {
    contactPoints.fastClear();
    contactNormals.fastClear();
    // The common cases straight from the stored edges E: along each, q = E . (centre - box
    // centre) is |E| times the centre's coordinate, and s = |q| - |E|^2 / 2 is |E| times its
    // distance beyond the face on its side. The way from the centre to the box is then the sum
    // of the edges scaled by -sign(q) s / |E|^2 over the faces the centre lies beyond, without
    // a square root until a contact is found. Lane k of the four-wide values below is edge k;
    // each lane does the scalar sums in their order, and which faces a random centre lies
    // beyond is found by masks rather than unpredictable branches.
    const Vector3 offset = sphere.center - box.center();
    const Vector3& e0 = box.edge(0);
    const Vector3& e1 = box.edge(1);
    const Vector3& e2 = box.edge(2);
    // Lane 3 computes with a unit edge along x, so that it never divides zero by zero.
    const Float4 ex = {e0.x, e1.x, e2.x, 1.0f};
    const Float4 ey = {e0.y, e1.y, e2.y, 0.0f};
    const Float4 ez = {e0.z, e1.z, e2.z, 0.0f};
    const Float4 squaredLanes = ex * ex + ey * ey + ez * ez;
    // Taken while q is still being formed, so that the test below waits for one product
    // rather than a division: it decides whether a random pair touches, which no predictor
    // guesses.
    const Float4 inverseSquared = 1.0f / squaredLanes;
    const Float4 qLanes = ex * offset.x + ey * offset.y + ez * offset.z;
    const Int4 signBit = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const Float4 sLanes = (Float4)((Int4)qLanes & ~signBit) - 0.5f * squaredLanes;
    // max(s, 0), and that over |E|^2.
    const Float4 past = (Float4)((Int4)sLanes & (sLanes > 0.0f));
    const Float4 beyond = past * inverseSquared;
    // The edges are perpendicular, so the squared distance to the box is the sum over the
    // faces of s^2 / |E|^2: the touch test need not wait for the way to the box itself.
    const Float4 part = past * beyond;
    // The share of each edge in the way to the box: beyond, carrying the sign of -q.
    const Float4 step = (Float4)(((Int4)beyond & ~signBit) | (~(Int4)qLanes & signBit));
    const auto row = [](const Vector3& e) { return Float4{e.x, e.y, e.z, 0.0f}; };
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Float4 way = zero + row(e0) * __builtin_shufflevector(step, step, 0, 0, 0, 0) +
                       row(e1) * __builtin_shufflevector(step, step, 1, 1, 1, 1) +
                       row(e2) * __builtin_shufflevector(step, step, 2, 2, 2, 2);
    const Vector3 toBox(way[0], way[1], way[2]);
    const Int4 onOrBeyond = sLanes >= 0.0f;
    const Int4 flat = squaredLanes > 0.0f;
    const int count = -(onOrBeyond[0] + onOrBeyond[1] + onOrBeyond[2]);
    const bool regular = (flat[0] & flat[1] & flat[2]) != 0;
    const float q[3] = {qLanes[0], qLanes[1], qLanes[2]};
    const float s[3] = {sLanes[0], sLanes[1], sLanes[2]};
    const float squared[3] = {squaredLanes[0], squaredLanes[1], squaredLanes[2]};
    const float d2 = (part[0] + part[1]) + part[2];
    const float r = sphere.radius;
    if (!regular || !(d2 > 0.0f)) [[unlikely]] {
        if (regular && !(d2 <= r * r)) {
            return -1.0f;  // NaN
        }
        if (regular && count == 0) {
            // Inside: the nearest face is the one with the smallest squared distance s^2 / |E|^2
            // (the largest, least negative distance; ties go to the later axis). The depth is
            // the whole way out, as in the general case.
            float gap[3];
            for (int k = 0; k < 3; ++k) {
                gap[k] = s[k] * s[k] / squared[k];
            }
            int k = 2;
            if (gap[0] < gap[1] && gap[0] < gap[2]) {
                k = 0;
            } else if (gap[0] >= gap[1] && gap[1] < gap[2]) {
                k = 1;
            }
            const float length = std::sqrt(squared[k]);
            const Vector3 axis = box.edge(k) * (1.0f / length);
            contactPoints.append(sphere.center);
            contactNormals.append(q[k] > 0.0f ? -axis : axis);
            return r + std::sqrt(gap[k]);
        }
        // Exactly on the surface, a box without extent along an edge, or NaN.
        return sphereBoxInBoxFrame(sphere, box, contactPoints, contactNormals);
    }
    // The centre is outside. Whether a random sphere reaches the box is a coin toss to any
    // branch predictor, so the contact is formed either way and kept only when it touches.
    const float distance = std::sqrt(d2);
    contactPoints.append(sphere.center + toBox);
    contactNormals.append(toBox / distance);
    const std::uint64_t kept = opaque<std::uint64_t>(d2 <= r * r);
    contactPoints.resize(kept, false);
    contactNormals.resize(kept, false);
    // The depth when touching, otherwise -1, selected by a mask.
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>(kept);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(r - distance) & keep) |
                                (std::bit_cast<std::uint32_t>(-1.0f) & ~keep));
}

float CollisionDetection::penetrationDepthForFixedSphereFixedSphere(const Sphere& sphere1, const Sphere& sphere2,
                                                                    Array<Vector3>& contactPoints,
                                                                    Array<Vector3>& contactNormals) {
    const Vector3 v = sphere2.center - sphere1.center;
    const float s = v.length();
    const float g = s - (sphere1.radius + sphere2.radius);
    contactPoints.fastClear();
    contactNormals.fastClear();
    if (g <= 0.0f) {
        const Vector3 n = v / s;
        contactPoints.append(sphere1.center + n * (sphere1.radius + 0.5f * g));
        contactNormals.append(n);
    }
    return -g;
}

float CollisionDetection::penetrationDepthForFixedSphereFixedPlane(const Sphere& sphere, const Plane& plane,
                                                                   Array<Vector3>& contactPoints,
                                                                   Array<Vector3>& contactNormals) {
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    const float s = sphere.center.dot(n) + e;
    const float depth = sphere.radius - s;
    contactPoints.fastClear();
    contactNormals.fastClear();
    if (depth < 0.0f) {
        return depth;
    }
    contactPoints.append(sphere.center - n * s);
    contactNormals.append(n);
    return depth;
}

float CollisionDetection::penetrationDepthForFixedBoxFixedPlane(const Box& box, const Plane& plane,
                                                                Array<Vector3>& contactPoints,
                                                                Array<Vector3>& contactNormals) {
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    contactPoints.fastClear();
    contactNormals.fastClear();
    float lowest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner = box.corner(i);
        const float s = corner.dot(n) + e;
        if (s <= 0.0f) {
            contactPoints.append(corner);
            contactNormals.append(-n);
        }
        lowest = std::fmin(lowest, s);
    }
    return -lowest;
}

void CollisionDetection::closestPointsBetweenLineAndLine(const Line& line1, const Line& line2, Vector3& closest1,
                                                         Vector3& closest2) {
    const Vector3 P1 = line1.point();
    const Vector3 D1 = line1.direction();
    const Vector3 P2 = line2.point();
    const Vector3 D2 = line2.direction();
    const Vector3 d = P1 - P2;
    const double a = D1.dot(D2);
    const double b = D1.dot(d);
    const double c = D2.dot(d);
    const double det = 1.0 - a * a;
    double s1;
    double s2;
    if (det < 0.00001) {
        s1 = 0.0;
        s2 = a > 1.0 ? b / a : c;
    } else {
        s1 = (a * c - b) / det;
        s2 = (c - a * b) / det;
    }
    closest1 = P1 + D1 * static_cast<float>(s1);
    closest2 = P2 + D2 * static_cast<float>(s2);
}

bool CollisionDetection::fixedSolidSphereIntersectsFixedSolidSphere(const Sphere& sphere1, const Sphere& sphere2) {
    const float r = sphere1.radius + sphere2.radius;
    return r * r > (sphere1.center - sphere2.center).squaredLength();
}

bool CollisionDetection::fixedSolidSphereIntersectsFixedSolidBox(const Sphere& sphere, const Box& box) {
    if (box.contains(sphere.center)) {
        return true;
    }
    const float r2 = sphere.radius * sphere.radius;
    for (int face = 0; face < 6; ++face) {
        Vector3 v0, v1, v2, v3;
        box.getFaceCorners(face, v0, v1, v2, v3);
        const Vector3 q = closestPointToRectangle(v0, v1, v2, v3, sphere.center);
        if ((q - sphere.center).squaredLength() <= r2) {
            return true;
        }
    }
    return false;
}

bool CollisionDetection::fixedSolidSphereIntersectsFixedTriangle(const Sphere& sphere, const Triangle& triangle) {
    const Vector3& n = triangle.normal();
    const Vector3& c = sphere.center;
    const float r2 = sphere.radius * sphere.radius;
    const Vector3 P = c - n * (n.dot(c) - triangle.plane().distance);
    float b[3];
    if ((P - c).squaredLength() <= r2 &&
        isPointInsideTriangle(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2), n, P, b,
                              triangle.primaryAxis())) {
        return true;
    }
    int edge;
    const Vector3 q = closestPointOnTrianglePerimeter(triangle.vertices(), triangle.edgeDirections(),
                                                      triangle.edgeLengths(), c, edge);
    return (q - c).squaredLength() <= r2;
}

bool CollisionDetection::fixedSolidBoxIntersectsFixedTriangle(const AABox& box, const Triangle& triangle) {
    const Vector3 c = box.center();
    const Vector3 h = box.extent() * 0.5f;
    const Vector3 q0 = triangle.vertex(0) - c;
    const Vector3 q1 = triangle.vertex(1) - c;
    const Vector3 q2 = triangle.vertex(2) - c;
    const Vector3 e[3] = {q1 - q0, q2 - q1, q0 - q2};
    // The two vertices that project differently on each edge axis, per edge and box axis.
    const Vector3* const pairs[3][3][2] = {
        {{&q0, &q2}, {&q0, &q2}, {&q1, &q2}},
        {{&q0, &q2}, {&q0, &q2}, {&q0, &q1}},
        {{&q0, &q1}, {&q0, &q1}, {&q1, &q2}},
    };
    for (int i = 0; i < 3; ++i) {
        const Vector3& E = e[i];
        const Vector3 F = abs(E);
        const Vector3 axes[3] = {Vector3(0.0f, E.z, -E.y), Vector3(-E.z, 0.0f, E.x), Vector3(E.y, -E.x, 0.0f)};
        const float radii[3] = {F.z * h.y + F.y * h.z, F.z * h.x + F.x * h.z, F.y * h.x + F.x * h.y};
        for (int k = 0; k < 3; ++k) {
            const float p0 = axes[k].dot(*pairs[i][k][0]);
            const float p1 = axes[k].dot(*pairs[i][k][1]);
            if (std::fmin(p0, p1) > radii[k] || std::fmax(p0, p1) < -radii[k]) {
                return false;
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        const float lo = std::fmin(q0[k], std::fmin(q1[k], q2[k]));
        const float hi = std::fmax(q0[k], std::fmax(q1[k], q2[k]));
        if (lo > h[k] || hi < -h[k]) {
            return false;
        }
    }
    return planeBoxOverlap(triangle.normal(), q0, h);
}

Vector3 CollisionDetection::closestPointOnLineSegment(const Vector3& v0, const Vector3& v1, const Vector3& point) {
    const Vector3 edge = v1 - v0;
    const float length = edge.length();
    if (length == 0.0f) {
        return v0;
    }
    return closestPointOnLineSegment(v0, v1, edge / length, length, point);
}

Vector3 CollisionDetection::closestPointOnLineSegment(const Vector3& v0, const Vector3& v1,
                                                      const Vector3& edgeDirection, float edgeLength,
                                                      const Vector3& point) {
    const float t = edgeDirection.dot(point - v0);
    if (t <= 0.0f) {
        return v0;
    }
    if (t >= edgeLength) {
        return v1;
    }
    return v0 + edgeDirection * t;
}

Vector3 CollisionDetection::closestPointOnTrianglePerimeter(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                            const Vector3& point) {
    const Vector3 v[3] = {v0, v1, v2};
    Vector3 direction[3];
    float length[3];
    for (int i = 0; i < 3; ++i) {
        const Vector3 edge = v[(i + 1) % 3] - v[i];
        length[i] = edge.length();
        // A zero-length edge keeps a zero direction (as Triangle caches it), so that its closest
        // point is its vertex instead of NaN.
        direction[i] = length[i] == 0.0f ? Vector3::zero() : edge / length[i];
    }
    int edgeIndex;
    return closestPointOnTrianglePerimeter(v, direction, length, point, edgeIndex);
}

Vector3 CollisionDetection::closestPointOnTrianglePerimeter(const Vector3 v[3], const Vector3 edgeDirection[3],
                                                            const float edgeLength[3], const Vector3& point,
                                                            int& edgeIndex) {
    Vector3 r[3];
    float d[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = closestPointOnLineSegment(v[i], v[(i + 1) % 3], edgeDirection[i], edgeLength[i], point);
        d[i] = (r[i] - point).squaredLength();
    }
    if (d[0] < d[1] && d[0] < d[2]) {
        edgeIndex = 0;
    } else if (d[0] >= d[1] && d[1] < d[2]) {
        edgeIndex = 1;
    } else {
        edgeIndex = 2;
    }
    return r[edgeIndex];
}

Vector3 CollisionDetection::closestPointToRectanglePerimeter(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                             const Vector3& v3, const Vector3& point) {
    const Vector3* const corners[5] = {&v0, &v1, &v2, &v3, &v0};
    Vector3 best = closestPointOnLineSegment(v0, v1, point);
    float bestDistance = (best - point).squaredLength();
    for (int i = 1; i < 4; ++i) {
        const Vector3 r = closestPointOnLineSegment(*corners[i], *corners[i + 1], point);
        const float d = (r - point).squaredLength();
        if (d <= bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

Vector3 CollisionDetection::closestPointToRectangle(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                    const Vector3& v3, const Vector3& point) {
    const Plane plane(v0, v1, v2);
    double a, b, c, d;
    plane.getEquation(a, b, c, d);
    const Vector3 normal(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
    if (!normal.isFinite()) {
        // No area and so no plane: what is left of the rectangle is its perimeter.
        return closestPointToRectanglePerimeter(v0, v1, v2, v3, point);
    }
    const float s = static_cast<float>(a * point.x + b * point.y + c * point.z + d);
    const Vector3 P = point - normal * s;
    if (isPointInsideRectangle(v0, v1, v2, v3, normal, P)) {
        return P;
    }
    return closestPointToRectanglePerimeter(v0, v1, v2, v3, P);
}

bool CollisionDetection::isPointInsideTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                               const Vector3& normal, const Vector3& point, float b[3],
                                               Vector3::Axis primaryAxis) {
    // Any value that is not an axis means "derive it", so that u and w below stay indices.
    int axis = primaryAxis;
    if (axis < 0 || axis > 2) {
        axis = normal.primaryAxis();
    }
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    const float area = (v2[w] - v0[w]) * (v1[u] - v0[u]) - (v1[w] - v0[w]) * (v2[u] - v0[u]);
    if (area == 0.0f) {
        return point == v0;
    }
    const float inv = 1.0f / area;
    b[0] = ((v2[w] - point[w]) * (v1[u] - point[u]) - (v1[w] - point[w]) * (v2[u] - point[u])) * inv;
    if (!(b[0] >= 0.0f && b[0] <= 1.0f)) {
        return false;
    }
    b[1] = ((v2[w] - v0[w]) * (point[u] - v0[u]) - (point[w] - v0[w]) * (v2[u] - v0[u])) * inv;
    if (!(b[1] >= 0.0f && b[1] <= 1.0f)) {
        return false;
    }
    b[2] = 1.0f - b[0] - b[1];
    return b[2] >= 0.0f && b[2] <= 1.0f;
}

bool CollisionDetection::isPointInsideRectangle(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                const Vector3& v3, const Vector3& normal, const Vector3& point) {
    const Vector3::Axis axis = normal.primaryAxis();
    float b[3];
    return isPointInsideTriangle(v0, v1, v2, normal, point, b, axis) ||
           isPointInsideTriangle(v2, v3, v0, normal, point, b, axis);
}

bool planeBoxOverlap(const Vector3& normal, const Vector3& vert, const Vector3& maxbox) {
    Vector3 vmin;
    Vector3 vmax;
    for (int q = 0; q < 3; ++q) {
        if (normal[q] > 0.0f) {
            vmin[q] = -maxbox[q] - vert[q];
            vmax[q] = maxbox[q] - vert[q];
        } else {
            vmin[q] = maxbox[q] - vert[q];
            vmax[q] = -maxbox[q] - vert[q];
        }
    }
    if (normal.dot(vmin) > 0.0f) {
        return false;
    }
    return normal.dot(vmax) >= 0.0f;
}

float CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(const Capsule& A, const Capsule& B,
                                                                      Array<Vector3>& contactPoints,
                                                                      Array<Vector3>& contactNormals) {
    contactPoints.fastClear();
    contactNormals.fastClear();
    Vector3 onA, onB;
    closestPointsOnSegments(A.point(0), A.point(1), B.point(0), B.point(1), onA, onB);
    const Vector3 between = onB - onA;
    float distance = between.length();
    const float reach = A.radius() + B.radius();
    if (distance > reach) {
        return reach - distance;
    }
    // The closest points carry rounding of the order of the float resolution at the largest
    // coordinate, so at a short distance the direction between them is mostly rounding: near a
    // meeting of the axes the closest points are taken again in double.
    float scale = 0.0f;
    for (const Vector3& p : {A.point(0), A.point(1), B.point(0), B.point(1)}) {
        scale = std::fmax(scale, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    }
    Vector3 n;
    if (!(distance <= scale * 0x1p-8f)) {
        n = between / distance;
    } else {
        const Vector3d a0(A.point(0)), a1(A.point(1)), b0(B.point(0)), b1(B.point(1));
        Vector3d cA, cB;
        closestPointsOnSegments(a0, a1, b0, b1, cA, cB);
        const Vector3d gap = cB - cA;
        const double exact = gap.length();
        distance = static_cast<float>(exact);
        if (distance > reach) {
            return reach - distance;
        }
        onA = cA.toFloat();
        // Below about 2^-30 of the largest coordinate even the double closest points are mostly
        // rounding (and the axes as good as meet): the direction comes from the axes instead.
        n = exact > 0x1p-30 * scale ? (gap * (1.0 / exact)).toFloat() : meetingNormal(a0, a1, b0, b1, gap);
    }
    const float depth = reach - distance;
    contactPoints.append(onA + n * (A.radius() - 0.5f * depth));
    contactNormals.append(n);
    return depth;
}

}  // namespace CVB
