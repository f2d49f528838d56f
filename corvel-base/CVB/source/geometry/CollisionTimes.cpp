// Times of first contact between a mover travelling in a straight line and a fixed shape. The
// shape-level queries are thin wrappers over the plane, sphere and capsule cores below, which
// take plain vectors so that the polygon queries can reuse them edge by edge.
#include "CVB/CollisionDetection.h"

#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "ShapeSupport.h"

#include <cmath>
#include <limits>

namespace CVB {

namespace {

// Solves for the time at which a point moving in a straight line reaches a plane, sphere or
// capsule, with +infinity for a miss. Moving spheres are reduced to moving points: the start is
// shifted by the radius towards a plane, or the fixed sphere or capsule is grown by that radius.
// Polygon queries hit the plane first and then test the contact against the outline; a moving
// sphere that fails this test tries the edges. Box queries take the earliest of six faces, while
// axis-aligned boxes pick one entry face directly. Callers must check the time before using
// location or normal.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The 64-bit tolerance of the math types around x, evaluated in double precision.
double e64(double x) {
    // Adding 1 keeps the tolerance from vanishing near x = 0: x = 3 gives 0.0000005 * 4 =
    // 0.000002. An infinite x gets the bare factor, so the tolerance itself stays finite.
    const double scale = std::fabs(x) + 1.0;
    return std::isinf(scale) ? 0.0000005 : 0.0000005 * scale;
}

// Plane given as (n, e) with dot(n, X) + e = 0; hit only from the front, against n.
float pointPlaneTime(const Vector3& point, const Vector3& velocity, const Vector3& n, float e, Vector3& location,
                     Vector3& outNormal) {
    const float s = point.dot(n) + e;
    // A point already on the plane is in contact at time 0 whichever way it moves, so this test
    // comes before the one on direction.
    if (fuzzyEq(s, 0.0f)) {
        location = point;
        outNormal = n;
        return 0.0f;
    }
    const float vn = velocity.dot(n);
    if (vn < 0.0f) {
        const float t = -s / vn;
        // Behind the plane s is negative and so is t, which is how hits from the back are dropped.
        // In front, s = 6 and vn = -2 give t = 3.
        if (t >= 0.0f) {
            location = point + velocity * t;
            outNormal = n;
            return t;
        }
    }
    location = Vector3::inf();
    return kInf;
}

// Projects the centre onto the path and steps back by half the chord. With solid false, a start
// inside the sphere gets the time of leaving it, not 0. For a point at the origin, velocity (2, 0,
// 0), centre (5, 0, 0) and radius 2, tca is 5, thc is 2 and t is (5 - 2) / 2 = 1.5.
float pointSphereTime(const Vector3& point, const Vector3& velocity, const Vector3& center, float radius, bool solid,
                      Vector3& location, Vector3& outNormal) {
    const float r2 = radius * radius;
    if (solid && (point - center).squaredLength() <= r2) {
        location = point;
        // A start exactly at the centre has no outward direction: the normal is then zero.
        outNormal = (point - center).directionOrZero();
        return 0.0f;
    }
    const float speed = velocity.length();
    // The negated comparison also catches a NaN speed. The NaN returned here fails every ordered
    // comparison, so a test such as t < limit reads it as no hit, but a test for +infinity does
    // not catch it.
    if (!(speed > 0.0f)) {
        // A mover without velocity has no direction of travel, so no time can be given.
        location = Vector3::nan();
        outNormal = Vector3::nan();
        return std::numeric_limits<float>::quiet_NaN();
    }
    const Vector3 d = velocity / speed;
    const Vector3 L = center - point;
    const float tca = L.dot(d);
    const float L2 = L.dot(L);
    const float d2 = L2 - tca * tca;
    // Two ways to miss: the centre lies behind a start outside the sphere, or the line passes the
    // centre at more than the radius. The second test also keeps the square root below from
    // receiving a negative number.
    if ((tca < 0.0f && L2 > r2) || d2 > r2) {
        location = Vector3::inf();
        return kInf;
    }
    const float thc = std::sqrt(r2 - d2);
    // From outside, the near crossing is the contact; from inside, it lies behind the mover, so
    // the far one is taken.
    const float t = (L2 > r2 ? tca - thc : tca + thc) / speed;
    location = point + velocity * t;
    outNormal = (location - center).direction();
    return t;
}

// Where a line meets a capsule, in the capsule's own frame: the axis runs along z from 0 to len,
// the side is x^2 + y^2 = r2 and the caps are the spheres around z = 0 and z = len. Writes at
// most two line parameters in order of discovery and returns how many were found.
int lineCapsuleParameters(const Vector3& P, const Vector3& D, float len, float r2, float out[2]) {
    // D must have unit length, which lets the cap equations drop their leading coefficient, and
    // must not run along z, or a would be 0 and the side's roots would divide by it.
    // pointCapsuleTime arranges both before calling.
    const float a = D.x * D.x + D.y * D.y;
    const float b = D.x * P.x + D.y * P.y;
    const float c = P.x * P.x + P.y * P.y - r2;
    const float disc = b * b - a * c;
    // The caps lie within the infinite cylinder around the side, so a line that misses the
    // cylinder misses them too.
    if (disc < 0.0f) {
        return 0;
    }
    int count = 0;
    const auto keep = [&](float t, bool onPart) {
        if (onPart && count < 2) {
            out[count++] = t;
        }
    };
    if (disc > 0.0f) {
        const float root = std::sqrt(disc);
        for (const float t : {(-b - root) / a, (root - b) / a}) {
            const float z = P.z + t * D.z;
            keep(t, z >= 0.0f && z <= len);
        }
        // The capsule is convex, so a line that crosses the side twice has no crossing left for
        // the caps.
        if (count == 2) {
            return count;
        }
    } else {
        const float t = -b / a;
        const float z = P.z + t * D.z;
        if (z >= 0.0f && z <= len) {
            out[0] = t;
            return 1;
        }
    }

    // b1 and c1 describe the whole sphere around z = 0, made by adding the z terms to the side's b
    // and c. Only roots with z <= 0 count, because the rest of that sphere lies inside the
    // capsule.
    const float b1 = b + P.z * D.z;
    const float c1 = c + P.z * P.z;
    const float disc1 = b1 * b1 - c1;
    if (disc1 > 0.0f) {
        const float root = std::sqrt(disc1);
        for (const float t : {-b1 - root, -b1 + root}) {
            keep(t, P.z + t * D.z <= 0.0f);
        }
    } else if (disc1 == 0.0f) {
        keep(-b1, P.z - b1 * D.z <= 0.0f);
    }
    if (count == 2) {
        return count;
    }

    // Moves the sphere to z = len without starting over: with P.z = 1 and len = 4 the squared z
    // distance goes from 1 to 1 + (4 - 2) * 4 = 9, which is (1 - 4) squared.
    const float b2 = b1 - len * D.z;
    const float c2 = c1 + (len - 2.0f * P.z) * len;
    const float disc2 = b2 * b2 - c2;
    if (disc2 > 0.0f) {
        const float root = std::sqrt(disc2);
        for (const float t : {-b2 - root, -b2 + root}) {
            keep(t, P.z + t * D.z >= len);
        }
    } else if (disc2 == 0.0f) {
        keep(-b2, P.z - b2 * D.z >= len);
    }
    return count;
}

// The capsule around the segment p0-p1. A mover that starts inside it, or whose line only grazes
// it, gets +infinity. The normal is radial at the contact point: from the nearest axis point
// towards the location. It is skipped when computeNormal is false.
float pointCapsuleTime(const Vector3& point, const Vector3& velocity, const Vector3& p0, const Vector3& p1, float radius,
                       Vector3& location, Vector3& outNormal, bool computeNormal) {
    location = Vector3::inf();
    float speed = velocity.length();
    // Avoids dividing by zero. The resulting zero d then fails the length check below, so a mover
    // at rest gets +infinity, where pointSphereTime gives NaN.
    if (speed == 0.0f) {
        speed = 1.0f;
    }
    const Vector3 d = velocity / speed;
    const Vector3 axisVector = p1 - p0;
    const float len = axisVector.length();
    // A capsule whose end points coincide is a sphere: any axis direction describes it.
    const Vector3 W = len > 0.0f ? axisVector / len : Vector3::unitZ();
    Vector3 U, V;
    W.getTangents(U, V);
    const float r2 = radius * radius;

    Vector3 D(U.dot(d), V.dot(d), W.dot(d));
    const float dl = D.length();
    if (!(dl >= 0.000001f)) {
        return kInf;
    }
    D /= dl;
    const float inv = 1.0f / dl;
    const Vector3 rel = point - p0;
    const Vector3 P(U.dot(rel), V.dot(rel), W.dot(rel));

    float params[2];
    int count = 0;
    if (std::fabs(D.z) >= 0.999999f) {
        // Along the axis: the side is never crossed, only the two caps.
        const float m = r2 - P.x * P.x - P.y * P.y;
        if (m >= 0.0f) {
            const float g = std::sqrt(m);
            // The caps cross the mover's line at z = -g and z = len + g. With len = 4, g = 1, P.z
            // = 10, inv = 1 and travel down z, the distances are 11 and 5; the nearer one is
            // picked further down.
            if (D.z < 0.0f) {
                params[0] = (P.z + g) * inv;
                params[1] = (P.z - len - g) * inv;
            } else {
                params[0] = -(P.z + g) * inv;
                params[1] = (len - P.z + g) * inv;
            }
            count = 2;
        }
    } else {
        count = lineCapsuleParameters(P, D, len, r2, params);
        for (int i = 0; i < count; ++i) {
            params[i] *= inv;
        }
    }

    Vector3 points[2];
    int ahead = 0;
    for (int i = 0; i < count; ++i) {
        if (params[i] >= 0.0f) {
            points[ahead++] = point + d * params[i];
        }
    }
    // A start outside has both crossings ahead or both behind, a start inside has one each way,
    // and a grazing line yields a single parameter. Requiring two ahead keeps only a real entry,
    // so callers that must accept a start inside test for it beforehand.
    if (ahead != 2) {
        return kInf;
    }
    const float d0 = (points[0] - point).squaredLength();
    const float d1 = (points[1] - point).squaredLength();
    location = d1 < d0 ? points[1] : points[0];
    if (computeNormal) {
        const Vector3 radial = location - CollisionDetection::closestPointOnLineSegment(p0, p1, location);
        // A capsule of radius 0 has no side: the normal then faces back along the path.
        outNormal = radial.nonZero() ? radial.direction() : -d;
    }
    return std::sqrt(std::fmin(d0, d1)) / speed;
}

// The first time a sphere (centre, radius) moving with velocity touches one of the segments
// between consecutive corners of a closed polygon: 0 when it already touches one. Gives the
// edge index through edge; -1 and +infinity when no edge is ever touched.
float sphereEdgesTime(const Vector3& center, const Vector3& velocity, float radius, const Vector3* corners, int n,
                      int& edge) {
    float best = kInf;
    edge = -1;
    Vector3 scratchLocation, scratchNormal;
    for (int i = 0; i < n; ++i) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[(i + 1) % n];
        const Vector3 nearest = CollisionDetection::closestPointOnLineSegment(a, b, center);
        float t;
        // pointCapsuleTime answers +infinity for a centre already inside the capsule, so an edge
        // within the radius has to be caught here.
        if ((nearest - center).squaredLength() <= radius * radius) {
            t = 0.0f;
        } else {
            t = pointCapsuleTime(center, velocity, a, b, radius, scratchLocation, scratchNormal, false);
        }
        // The strict comparison keeps the lower index on a tie, as at a shared corner, and never
        // accepts +infinity, so edge stays -1 when all edges are missed.
        if (t < best) {
            best = t;
            edge = i;
        }
    }
    return best;
}

float pointRectangleTime(const Vector3& point, const Vector3& velocity, const Vector3& v0, const Vector3& v1,
                         const Vector3& v2, const Vector3& v3, Vector3& location, Vector3& outNormal) {
    const Plane plane(v0, v1, v2);
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    const float t = pointPlaneTime(point, velocity, n, e, location, outNormal);
    if (t == kInf) {
        return t;
    }
    if (CollisionDetection::isPointInsideRectangle(v0, v1, v2, v3, n, location)) {
        return t;
    }
    // location still holds the point where the path crosses the plane, although the result is a
    // miss.
    return kInf;
}

float spherePlaneTime(const Sphere& sphere, const Vector3& velocity, const Plane& plane, Vector3& location,
                      Vector3& outNormal) {
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    if (sphere.radius == 0.0f) {
        return pointPlaneTime(sphere.center, velocity, n, e, location, outNormal);
    }
    outNormal = n;
    const float vn = velocity.dot(n);
    // This comes before the overlap test, so a sphere moving away misses even while it still cuts
    // the plane. The tolerance lets motion almost parallel to the plane go on to that test.
    if (vn > e64(vn)) {
        location = Vector3::inf();
        return kInf;
    }
    const float h = sphere.center.dot(n) + e;
    if (std::fabs(h) < sphere.radius + e64(std::fabs(h))) {
        location = sphere.center - n * h;
        return 0.0f;
    }
    // The sphere's farthest point against n meets the front of the plane first: with the centre 5
    // above, radius 2 and vn = -1, it starts 3 above and arrives at t = 3.
    return pointPlaneTime(sphere.center - n * sphere.radius, velocity, n, e, location, outNormal);
}


// Woo's candidate planes: on each axis where origin lies outside [lo, hi], the nearer face's
// coordinate goes into location and, for a non-zero direction component (of either sign), the
// parameter at which the line reaches it into maxT (reach computes it); other axes keep -1.
// Returns false when origin lies inside the box on every axis.
template <class Reach>
bool candidatePlanes(const Vector3& origin, const Vector3& direction, const Vector3& lo, const Vector3& hi,
                     Vector3& location, Vector3& maxT, const Reach& reach) {
    bool outside = false;
    // The -1 loses to any entry time ahead of the mover, and if it is still the largest value the
    // callers reject it as negative.
    maxT = Vector3(-1.0f, -1.0f, -1.0f);
    for (int i = 0; i < 3; ++i) {
        float candidate;
        if (origin[i] < lo[i]) {
            candidate = lo[i];
        } else if (origin[i] > hi[i]) {
            candidate = hi[i];
        } else {
            continue;
        }
        location[i] = candidate;
        outside = true;
        // An outside axis without motion keeps -1; entryWithinFace later turns the line down,
        // because that coordinate stays outside the box.
        if (direction[i] != 0.0f) {
            maxT[i] = reach(candidate, i);
        }
    }
    return outside;
}

// The axis of the largest parameter (the lower axis on ties): the face the line enters through.
int entryAxis(const Vector3& maxT) {
    // The line is inside the box only after passing the candidate planes of all outside axes, so
    // the last one passed is the entry. For the box from (0, 0, 0) to (1, 1, 1), origin (-2, 0.5,
    // 3) and direction (1, 0, -1), maxT is (2, -1, 2) and axis 0 wins the tie.
    int axis = 0;
    if (maxT[1] > maxT[axis]) {
        axis = 1;
    }
    if (maxT[2] > maxT[axis]) {
        axis = 2;
    }
    return axis;
}

// Completes location at parameter t on the entry face; false when it falls outside that face.
bool entryWithinFace(const Vector3& origin, const Vector3& direction, const Vector3& lo, const Vector3& hi, int axis,
                     float t, Vector3& location) {
    for (int i = 0; i < 3; ++i) {
        if (i == axis) {
            continue;
        }
        location[i] = origin[i] + t * direction[i];
        // Written as a negation so that a NaN coordinate counts as outside.
        if (!(location[i] >= lo[i] && location[i] <= hi[i])) {
            return false;
        }
    }
    return true;
}

// The earliest of a rectangle query over the box's six faces. Face 0 writes the outputs directly;
// a later face replaces them only with a strictly smaller time.
template <class FaceQuery>
float nearestFace(const Box& box, const FaceQuery& query, Vector3& location, Vector3& outNormal) {
    Vector3 v0, v1, v2, v3;
    box.getFaceCorners(0, v0, v1, v2, v3);
    // When all six faces miss, the caller gets whatever this first query left in location and
    // outNormal.
    float best = query(v0, v1, v2, v3, location, outNormal);
    for (int face = 1; face < 6; ++face) {
        box.getFaceCorners(face, v0, v1, v2, v3);
        Vector3 faceLocation, faceNormal;
        const float t = query(v0, v1, v2, v3, faceLocation, faceNormal);
        if (t < best) {
            best = t;
            location = faceLocation;
            outNormal = faceNormal;
        }
    }
    return best;
}

}  // namespace

float CollisionDetection::collisionTimeForMovingPointFixedPlane(const Vector3& point, const Vector3& velocity,
                                                                const Plane& plane, Vector3& location,
                                                                Vector3& outNormal) {
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    return pointPlaneTime(point, velocity, n, e, location, outNormal);
}

float CollisionDetection::collisionTimeForMovingPointFixedSphere(const Vector3& point, const Vector3& velocity,
                                                                 const Sphere& sphere, Vector3& location,
                                                                 Vector3& outNormal, bool solid) {
    return pointSphereTime(point, velocity, sphere.center, sphere.radius, solid, location, outNormal);
}

float CollisionDetection::collisionTimeForMovingPointFixedRectangle(const Vector3& point, const Vector3& velocity,
                                                                    const Vector3& v0, const Vector3& v1,
                                                                    const Vector3& v2, const Vector3& v3,
                                                                    Vector3& location, Vector3& outNormal) {
    return pointRectangleTime(point, velocity, v0, v1, v2, v3, location, outNormal);
}

float CollisionDetection::collisionTimeForMovingPointFixedBox(const Vector3& point, const Vector3& velocity,
                                                              const Box& box, Vector3& location, Vector3& outNormal) {
    return nearestFace(
        box,
        [&](const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3, Vector3& faceLocation,
            Vector3& faceNormal) {
            return pointRectangleTime(point, velocity, v0, v1, v2, v3, faceLocation, faceNormal);
        },
        location, outNormal);
}

bool CollisionDetection::collisionLocationForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                                   const AABox& box, Vector3& location, bool& inside,
                                                                   Vector3& outNormal) {
    const Vector3& lo = box.low();
    const Vector3& hi = box.high();
    Vector3 maxT;
    inside = !candidatePlanes(origin, direction, lo, hi, location, maxT, [&](float candidate, int i) {
        return (candidate - origin[i]) / direction[i];
    });
    // A start inside is reported through the inside flag, not as a hit: the result is false and
    // location is the origin. rayAABox returns true for the same case.
    if (inside) {
        location = origin;
        return false;
    }
    const int axis = entryAxis(maxT);
    const float t = maxT[axis];
    // signbit turns down negative zero as well as the -1 marker and planes behind the origin.
    // After it, direction[axis] is known to be non-zero, which the choice of normal relies on.
    if (std::signbit(t) || std::isnan(t) || !entryWithinFace(origin, direction, lo, hi, axis, t, location)) {
        return false;
    }
    outNormal = Vector3::zero();
    outNormal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

// The result is the length of the path to the hit, which equals a time when direction has unit
// length. An origin inside the box gives +infinity with inside set, so callers need the flag to
// tell it from a miss.
float CollisionDetection::collisionTimeForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                                const AABox& box, Vector3& location, bool& inside,
                                                                Vector3& outNormal) {
    if (collisionLocationForMovingPointFixedAABox(origin, direction, box, location, inside, outNormal)) {
        return (location - origin).length();
    }
    return kInf;
}

bool CollisionDetection::rayAABox(const Ray& ray, const Vector3& invDir, const AABox& box, const Vector3& boxCenter,
                                  float boundingRadiusSquared, Vector3& location, bool& inside) {
    const Vector3& origin = ray.origin();
    const Vector3& direction = ray.direction();
    const Vector3 L = boxCenter - origin;
    const float along = L.dot(direction);
    const float dd = L.dot(L);
    // Quick rejection by the sphere around the box; it needs a unit ray direction and a radius
    // that really encloses the box, or hits are lost. With L = (3, 4, 0) and the ray along x, the
    // squared distance to the line is 25 - 9 = 16, so a squared radius of 9 rejects it.
    if ((along < 0.0f && boundingRadiusSquared < dd) || boundingRadiusSquared < dd - along * along) {
        inside = false;
        return false;
    }

    const Vector3& lo = box.low();
    const Vector3& hi = box.high();
    Vector3 maxT;
    // Multiplying by invDir replaces a division on each axis, so it must hold the reciprocals of
    // this ray's direction.
    inside = !candidatePlanes(origin, direction, lo, hi, location, maxT, [&](float candidate, int i) {
        return (candidate - origin[i]) * invDir[i];
    });
    if (inside) {
        location = origin;
        return true;
    }
    const int axis = entryAxis(maxT);
    const float t = maxT[axis];
    return t >= 0.0f && entryWithinFace(origin, direction, lo, hi, axis, t, location);
}

float CollisionDetection::collisionTimeForMovingPointFixedCapsule(const Vector3& point, const Vector3& velocity,
                                                                  const Capsule& capsule, Vector3& location,
                                                                  Vector3& outNormal) {
    // The address comparison detects a caller that passed ignore for the normal, which spares the
    // closest-point work.
    return pointCapsuleTime(point, velocity, capsule.point(0), capsule.point(1), capsule.radius(), location,
                            outNormal, &outNormal != &ignore);
}

float CollisionDetection::collisionTimeForMovingSphereFixedPlane(const Sphere& sphere, const Vector3& velocity,
                                                                 const Plane& plane, Vector3& location,
                                                                 Vector3& outNormal) {
    return spherePlaneTime(sphere, velocity, plane, location, outNormal);
}

float CollisionDetection::collisionTimeForMovingSphereFixedSphere(const Sphere& movingSphere, const Vector3& velocity,
                                                                  const Sphere& fixedSphere, Vector3& location,
                                                                  Vector3& outNormal) {
    const float R = movingSphere.radius + fixedSphere.radius;
    const Vector3 w = fixedSphere.center - movingSphere.center;
    if (w.squaredLength() < R * R) {
        outNormal = w.directionOrZero();
        location = fixedSphere.center - outNormal * fixedSphere.radius;
        return 0.0f;
    }
    // The mover becomes a point and the fixed sphere takes both radii. The core's location is then
    // the mover's centre at contact, so it is replaced below by a surface point. With radii 1 and
    // 2, centres 10 apart and speed 1 head-on, t is 10 - 3 = 7 and the contact lies 8 from the
    // start.
    const float t = pointSphereTime(movingSphere.center, velocity, fixedSphere.center, R, false, location, outNormal);
    if (t == kInf) {
        return t;
    }
    location = fixedSphere.center + outNormal * fixedSphere.radius;
    return t;
}

float CollisionDetection::collisionTimeForMovingSphereFixedRectangle(const Sphere& sphere, const Vector3& velocity,
                                                                     const Vector3& v0, const Vector3& v1,
                                                                     const Vector3& v2, const Vector3& v3,
                                                                     Vector3& location, Vector3& outNormal) {
    const Plane plane(v0, v1, v2);
    const float t = spherePlaneTime(sphere, velocity, plane, location, outNormal);
    if (t == kInf) {
        return t;
    }
    Vector3 n;
    float e;
    plane.getEquation(n, e);
    if (isPointInsideRectangle(v0, v1, v2, v3, n, location)) {
        return t;
    }
    // The sphere meets the plane outside the rectangle, so it can only touch the rectangle on its
    // perimeter: the first touch of one of the four edges.
    const Vector3 corners[4] = {v0, v1, v2, v3};
    int edge;
    const float edgeTime = sphereEdgesTime(sphere.center, velocity, sphere.radius, corners, 4, edge);
    if (edge < 0) {
        location = Vector3::inf();
        return kInf;
    }
    // The contact is the point of that edge nearest the centre at edgeTime. outNormal is still the
    // plane's normal from the first query, even for an edge hit.
    location = closestPointOnLineSegment(corners[edge], corners[(edge + 1) % 4], sphere.center + velocity * edgeTime);
    return edgeTime;
}

float CollisionDetection::collisionTimeForMovingSphereFixedBox(const Sphere& sphere, const Vector3& velocity,
                                                               const Box& box, Vector3& location, Vector3& outNormal) {
    // An overlap at the start singles out no face, so the normal is zero and the location is
    // simply the sphere's centre.
    if (fixedSolidSphereIntersectsFixedSolidBox(sphere, box)) {
        location = sphere.center;
        outNormal = Vector3::zero();
        return 0.0f;
    }
    return nearestFace(
        box,
        [&](const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3, Vector3& faceLocation,
            Vector3& faceNormal) {
            return collisionTimeForMovingSphereFixedRectangle(sphere, velocity, v0, v1, v2, v3, faceLocation,
                                                              faceNormal);
        },
        location, outNormal);
}

float CollisionDetection::collisionTimeForMovingSphereFixedTriangle(const Sphere& sphere, const Vector3& velocity,
                                                                    const Triangle& triangle, Vector3& location,
                                                                    float b[3]) {
    const Vector3& n = triangle.normal();
    if (velocity.dot(n) > 0.0f) {
        return kInf;
    }
    Vector3 planeNormal;
    const float t = spherePlaneTime(sphere, velocity, triangle.plane(), location, planeNormal);
    if (t == kInf) {
        return t;
    }
    const Vector3 corners[3] = {triangle.vertex(0), triangle.vertex(1), triangle.vertex(2)};
    if (isPointInsideTriangle(corners[0], corners[1], corners[2], n, location, b, triangle.primaryAxis())) {
        return t;
    }
    int k;
    const float edgeTime = sphereEdgesTime(sphere.center, velocity, sphere.radius, corners, 3, k);
    // Here location still holds the contact with the plane, so only the returned time marks the
    // miss.
    if (k < 0) {
        return kInf;
    }
    location = closestPointOnLineSegment(corners[k], corners[(k + 1) % 3], sphere.center + velocity * edgeTime);
    const float length = triangle.edgeLength(k);
    // f is the fraction of edge k covered from corners[k], which relies on the triangle's edge k
    // running from vertex k to vertex k + 1. A contact 1 along an edge of length 4 gives f = 0.25
    // and weights 0.75, 0.25 and 0 for the opposite vertex. An edge of length 0 puts all the
    // weight on corners[k].
    const float f = length > 0.0f ? (location - corners[k]).dot(triangle.edgeDirection(k)) / length : 0.0f;
    b[(k + 1) % 3] = _internal::unitClamp(f);
    b[k] = _internal::unitClamp(1.0f - f);
    b[(k + 2) % 3] = 0.0f;
    return edgeTime;
}

float CollisionDetection::collisionTimeForMovingSphereFixedCapsule(const Sphere& sphere, const Vector3& velocity,
                                                                   const Capsule& capsule, Vector3& location,
                                                                   Vector3& outNormal) {
    const Vector3& p0 = capsule.point(0);
    const Vector3& p1 = capsule.point(1);
    const float reach = capsule.radius() + sphere.radius;
    const Vector3 axisPoint = closestPointOnLineSegment(p0, p1, sphere.center);
    const Vector3 offset = sphere.center - axisPoint;
    // Needed before the call below, since pointCapsuleTime reports a start inside the grown
    // capsule as a miss.
    if (offset.squaredLength() < reach * reach) {
        // Already overlapping: the contact is the capsule's surface point nearest the centre.
        outNormal = offset.directionOrZero();
        location = axisPoint + outNormal * capsule.radius();
        return 0.0f;
    }
    Vector3 normal;
    const float t = pointCapsuleTime(sphere.center, velocity, p0, p1, reach, location, normal, true);
    // On a hit location is the sphere's centre, at a distance of reach from the axis; stepping
    // back by the sphere's radius lands on the capsule's own surface. On a miss outNormal keeps
    // the caller's value.
    if (t < kInf) {
        location -= normal * sphere.radius;
        outNormal = normal;
    }
    return t;
}

Vector3 CollisionDetection::bounceDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                            const Vector3& collisionLocation, const Vector3& collisionNormal) {
    const Vector3 m = sphere.center + velocity * collisionTime - collisionLocation;
    // The line from contact to centre serves as the surface normal. When the two coincide, as for
    // a sphere of radius 0, it has no direction and the caller's normal steps in.
    const Vector3 n = fuzzyEq(m.squaredLength(), 0.0f) ? collisionNormal : m.direction();
    const Vector3 d = velocity.direction();
    // Mirrors the direction about the surface: d = (0.6, -0.8, 0) with n = (0, 1, 0) has n.dot(d)
    // = -0.8 and becomes (0.6, 0.8, 0).
    return d - n * (2.0f * n.dot(d));
}

Vector3 CollisionDetection::slideDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                           const Vector3& collisionLocation) {
    // No substitute normal is passed in, so the centre at collisionTime must lie apart from
    // collisionLocation. The result loses its part along n and is not rescaled: (0.6, -0.8, 0) on
    // a floor facing +y becomes (0.6, 0, 0).
    const Vector3 n = (sphere.center + velocity * collisionTime - collisionLocation).direction();
    const Vector3 d = velocity.direction();
    return d - n * n.dot(d);
}

bool CollisionDetection::movingSpherePassesThroughFixedBox(const Sphere& sphere, const Vector3& velocity,
                                                           const Box& box, double timeLimit) {
    // An overlap counts whatever timeLimit is; with a limit of 0 the strict comparison below would
    // turn down a contact at time 0.
    if (fixedSolidSphereIntersectsFixedSolidBox(sphere, box)) {
        return true;
    }
    Vector3 location, normal;
    return collisionTimeForMovingSphereFixedBox(sphere, velocity, box, location, normal) < timeLimit;
}

bool CollisionDetection::movingSpherePassesThroughFixedSphere(const Sphere& sphere, const Vector3& velocity,
                                                              const Sphere& fixedSphere, double timeLimit) {
    if (fixedSolidSphereIntersectsFixedSolidSphere(sphere, fixedSphere)) {
        return true;
    }
    Vector3 location, normal;
    // solid can be false because overlaps were answered above. A sphere at rest yields NaN, which
    // compares false and so means no pass.
    return pointSphereTime(sphere.center, velocity, fixedSphere.center, fixedSphere.radius + sphere.radius, false,
                           location, normal) < timeLimit;
}

}  // namespace CVB
