/// \file
/// Geometric queries between the shapes: overlap tests, penetration depths with contacts,
/// closest points, and the times at which moving points and spheres first touch fixed shapes.
/// \ingroup shapes
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

#include <cmath>

namespace CVB {

/// Only static members; never instantiated.
/// \ingroup shapes
class CollisionDetection {
public:
    // Shapes at rest.

    /// Output slots for results a caller does not want: pass one in place of an output. A query
    /// writes to it like to any other output, so its contents mean nothing. One of each per
    /// thread, so that concurrent callers never write the same object.
    ///@{
    static thread_local Vector3 ignore;
    static thread_local bool ignoreBool;
    static thread_local Array<Vector3> ignoreArray;
    ///@}

    /// The table the box-pair queries share: half extents a and b, D = B.center - A.center,
    /// c[3i + j] = A.axis(i) . B.axis(j), ca = |c|, ad[i] = A.axis(i) . D, bd[i] = B.axis(i) . D.
    static void fillSolidBoxSolidBoxInfo(const Box& box1, const Box& box2, Vector3& a, Vector3& b, Vector3& D,
                                         double* c, double* ca, double* ad, double* bd);
    /// Gap between the boxes' projections on separating axis k (0-14) from the table; positive
    /// when they are apart along it. Edge-pair axes (6-14) measure along the unnormalised cross
    /// product. Any other k gives 0. D is not read.
    static float projectedDistanceForSolidBoxSolidBox(int separatingAxisIndex, const Vector3& a, const Vector3& b,
                                                      const Vector3& D, const double* c, const double* ca,
                                                      const double* ad, const double* bd);
    /// Separating axis k of the pair: 0-2 box1's axes, 3-5 box2's, 6-14 the edge-pair cross products.
    static Vector3 separatingAxisForSolidBoxSolidBox(int separatingAxisIndex, const Box& box1, const Box& box2);
    /// The first edge pair (axis1 of box1, axis2 of box2) with |cos| >= 1 - epsilon; false and the
    /// outputs untouched when there is none.
    static bool parallelAxisForSolidBoxSolidBox(const double* ca, double epsilon, int& axis1, int& axis2);
    /// True when the boxes' bounding spheres overlap (strictly); a and b are half extents.
    static bool conservativeBoxBoxTest(const Vector3& a, const Vector3& b, const Vector3& D);
    /// Separating-axis overlap test; lastSeparatingAxis (-1 for none) is tried first. Touching
    /// boxes intersect.
    static bool fixedSolidBoxIntersectsFixedSolidBox(const Box& box1, const Box& box2, int lastSeparatingAxis = -1);
    /// Depth by which the boxes overlap along the axis they overlap least on (minus the gap along
    /// the first separating axis found when apart), one contact point halfway through the overlap
    /// and the unit normal from box1 towards box2 along which box2 moves out by the depth.
    static float penetrationDepthForFixedBoxFixedBox(const Box& box1, const Box& box2, Array<Vector3>& contactPoints,
                                                     Array<Vector3>& contactNormals, int lastSeparatingAxis = -1);
    /// Depth by which the sphere enters the box (-1 when apart): the radius minus the centre's
    /// distance to the box, or, with the centre inside, the radius plus its distance to the nearest
    /// face. One contact (the box point nearest the centre, or the centre when inside) and the unit
    /// normal pointing from the sphere into the box.
    static float penetrationDepthForFixedSphereFixedBox(const Sphere& sphere, const Box& box,
                                                        Array<Vector3>& contactPoints, Array<Vector3>& contactNormals);
    /// Overlap depth of two spheres (minus the gap when apart); on contact the middle of the
    /// overlap and the unit normal from sphere1 towards sphere2.
    static float penetrationDepthForFixedSphereFixedSphere(const Sphere& sphere1, const Sphere& sphere2,
                                                           Array<Vector3>& contactPoints,
                                                           Array<Vector3>& contactNormals);
    /// How far the sphere reaches behind the plane's front side; on contact the centre projected
    /// onto the plane and the plane normal.
    static float penetrationDepthForFixedSphereFixedPlane(const Sphere& sphere, const Plane& plane,
                                                          Array<Vector3>& contactPoints,
                                                          Array<Vector3>& contactNormals);
    /// How far the box reaches behind the plane; every corner on or behind it is a contact, each
    /// with the reversed plane normal.
    static float penetrationDepthForFixedBoxFixedPlane(const Box& box, const Plane& plane,
                                                       Array<Vector3>& contactPoints,
                                                       Array<Vector3>& contactNormals);
    /// Depth by which two capsules overlap (negative: their gap), with one contact midway through
    /// the overlap and the unit normal from A towards B; no contact when apart.
    static float penetrationDepthForFixedCapsuleFixedCapsule(const Capsule& A, const Capsule& B,
                                                             Array<Vector3>& contactPoints,
                                                             Array<Vector3>& contactNormals);
    /// The closest points of two infinite lines; nearly parallel lines fix closest1 at line1's point.
    static void closestPointsBetweenLineAndLine(const Line& line1, const Line& line2, Vector3& closest1,
                                                Vector3& closest2);
    /// Strict overlap: spheres that only touch do not intersect.
    static bool fixedSolidSphereIntersectsFixedSolidSphere(const Sphere& sphere1, const Sphere& sphere2);
    /// The box contains the centre, or some face comes within the radius of it.
    static bool fixedSolidSphereIntersectsFixedSolidBox(const Sphere& sphere, const Box& box);
    /// The sphere reaches the triangle's interior or its perimeter.
    static bool fixedSolidSphereIntersectsFixedTriangle(const Sphere& sphere, const Triangle& triangle);
    /// Thirteen-axis triangle/box overlap test; a triangle touching the box overlaps it.
    static bool fixedSolidBoxIntersectsFixedTriangle(const AABox& box, const Triangle& triangle);
    /// The point of the segment v0-v1 closest to point; a zero-length segment gives v0.
    static Vector3 closestPointOnLineSegment(const Vector3& v0, const Vector3& v1, const Vector3& point);
    /// The same with the segment's unit direction and length precomputed.
    static Vector3 closestPointOnLineSegment(const Vector3& v0, const Vector3& v1, const Vector3& edgeDirection,
                                             float edgeLength, const Vector3& point);
    /// The point of the triangle's three edges closest to point.
    static Vector3 closestPointOnTrianglePerimeter(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                   const Vector3& point);
    /// The same from precomputed edges (edge i runs from v[i] to v[(i + 1) % 3]); edgeIndex
    /// receives the edge the point lies on. Ties go to the later edge.
    static Vector3 closestPointOnTrianglePerimeter(const Vector3 v[3], const Vector3 edgeDirection[3],
                                                   const float edgeLength[3], const Vector3& point, int& edgeIndex);
    /// The point of the rectangle's four edges closest to point (corners v0..v3 in order around it).
    static Vector3 closestPointToRectanglePerimeter(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                    const Vector3& v3, const Vector3& point);
    /// The point of the solid rectangle closest to point.
    static Vector3 closestPointToRectangle(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3,
                                           const Vector3& point);
    /// Whether point (assumed in the triangle's plane) lies inside the triangle, by a 2D test that
    /// drops primaryAxis (NO_AXIS: the normal's dominant axis). b receives the barycentric
    /// coordinates as they are computed. A triangle with zero projected area contains only v0.
    static bool isPointInsideTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& normal,
                                      const Vector3& point, float b[3],
                                      Vector3::Axis primaryAxis = Vector3::NO_AXIS);
    /// Whether point lies inside the rectangle v0..v3 (as the triangles v0 v1 v2 and v2 v3 v0).
    static bool isPointInsideRectangle(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3,
                                       const Vector3& normal, const Vector3& point);

    // Moving objects: times of first contact.
    // A mover starts at a point (or a sphere's centre) s and is at s + velocity * t for t >= 0.
    // Each time query returns the first t at which it touches the fixed shape, 0 when it starts
    // touching it as the query says, and +infinity when it never does; a miss sets location to
    // Vector3::inf() unless stated otherwise. For a sphere, location is the contact point on the
    // fixed shape. outNormal is the fixed surface's unit normal facing the mover. A zero velocity
    // gives NaN wherever the moving-point sphere query is involved, and a miss elsewhere.

    /// Hit only from the front side by a point moving against the normal; 0 on the plane.
    static float collisionTimeForMovingPointFixedPlane(const Vector3& point, const Vector3& velocity,
                                                       const Plane& plane, Vector3& location, Vector3& outNormal);
    /// A solid sphere gives 0 for a start inside it; a hollow one is met on the way out.
    static float collisionTimeForMovingPointFixedSphere(const Vector3& point, const Vector3& velocity,
                                                        const Sphere& sphere, Vector3& location, Vector3& outNormal,
                                                        bool solid);
    /// The nearest of the six faces, each hit only from outside; +infinity from inside the box.
    static float collisionTimeForMovingPointFixedBox(const Vector3& point, const Vector3& velocity, const Box& box,
                                                     Vector3& location, Vector3& outNormal);
    /// The rectangle v0, v1, v2, v3 (corners in order), hit from the front of the plane v0, v1, v2.
    /// A miss beside it leaves location at the plane crossing.
    static float collisionTimeForMovingPointFixedRectangle(const Vector3& point, const Vector3& velocity,
                                                           const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                           const Vector3& v3, Vector3& location, Vector3& outNormal);
    /// The distance (not the time) along direction to the box's surface; +infinity from inside,
    /// where inside is set.
    static float collisionTimeForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                       const AABox& box, Vector3& location, bool& inside,
                                                       Vector3& outNormal);
    /// Whether the half-line from origin enters the box, with the entry point and the face's
    /// outward normal; false with inside set and location = origin for a start inside.
    static bool collisionLocationForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                          const AABox& box, Vector3& location, bool& inside,
                                                          Vector3& outNormal);
    /// The same test for a ray with its reciprocal direction, rejecting early with the box's
    /// bounding sphere (centre and squared radius); true for a start inside. No normal.
    static bool rayAABox(const Ray& ray, const Vector3& invDir, const AABox& box, const Vector3& boxCenter,
                         float boundingRadiusSquared, Vector3& location, bool& inside);
    /// +infinity for a start inside the capsule. The normal is radial at the contact point; it is
    /// not computed when outNormal is ignore.
    static float collisionTimeForMovingPointFixedCapsule(const Vector3& point, const Vector3& velocity,
                                                         const Capsule& capsule, Vector3& location,
                                                         Vector3& outNormal);
    /// 0 when the sphere touches or cuts the plane; never from behind it; outNormal is the plane's.
    static float collisionTimeForMovingSphereFixedPlane(const Sphere& sphere, const Vector3& velocity,
                                                        const Plane& plane, Vector3& location, Vector3& outNormal);
    /// Overlapping spheres give 0 with the normal from the mover towards the fixed centre.
    static float collisionTimeForMovingSphereFixedSphere(const Sphere& movingSphere, const Vector3& velocity,
                                                         const Sphere& fixedSphere, Vector3& location,
                                                         Vector3& outNormal);
    /// Approached from the front of the plane v0, v1, v2; outNormal is the plane normal, also for
    /// a contact on the perimeter.
    static float collisionTimeForMovingSphereFixedRectangle(const Sphere& sphere, const Vector3& velocity,
                                                            const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                            const Vector3& v3, Vector3& location,
                                                            Vector3& outNormal);
    /// 0 with a zero normal and location = centre when the sphere already overlaps the box.
    static float collisionTimeForMovingSphereFixedBox(const Sphere& sphere, const Vector3& velocity, const Box& box,
                                                      Vector3& location, Vector3& outNormal);
    /// Approached from the front only; b receives the barycentric coordinates of the contact.
    static float collisionTimeForMovingSphereFixedTriangle(const Sphere& sphere, const Vector3& velocity,
                                                           const Triangle& triangle, Vector3& location, float b[3]);
    /// 0 for a sphere that already overlaps the capsule; outNormal is radial at the contact.
    static float collisionTimeForMovingSphereFixedCapsule(const Sphere& sphere, const Vector3& velocity,
                                                          const Capsule& capsule, Vector3& location,
                                                          Vector3& outNormal);
    /// The unit direction after a mirror bounce off the surface at the contact.
    static Vector3 bounceDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                   const Vector3& collisionLocation, const Vector3& collisionNormal);
    /// The unit travel direction with its component along the contact normal removed (not
    /// renormalised); NaN when the location is the centre at the collision time.
    static Vector3 slideDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                  const Vector3& collisionLocation);
    /// Whether the sphere overlaps the box now or touches it before timeLimit.
    static bool movingSpherePassesThroughFixedBox(const Sphere& sphere, const Vector3& velocity, const Box& box,
                                                  double timeLimit);
    /// Whether the spheres overlap now or touch before timeLimit.
    static bool movingSpherePassesThroughFixedSphere(const Sphere& sphere, const Vector3& velocity,
                                                     const Sphere& fixedSphere, double timeLimit);
    CollisionDetection() = delete;
};

/// Whether the plane through vert with the given normal meets the box with half extents maxbox
/// centred at the origin.
bool planeBoxOverlap(const Vector3& normal, const Vector3& vert, const Vector3& maxbox);

}  // namespace CVB
