// Geometric queries between the shapes: overlap tests, penetration depths with contacts,
// closest points, and the times at which moving points and spheres first touch fixed shapes.
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

// Only static members; never instantiated.
class CollisionDetection {
public:
    // Shapes at rest.

    // Moving objects: times of first contact.
    // A mover starts at a point (or a sphere's centre) s and is at s + velocity * t for t >= 0.
    // Each time query returns the first t at which it touches the fixed shape, 0 when it starts
    // touching it as the query says, and +infinity when it never does; a miss sets location to
    // Vector3::inf() unless stated otherwise. For a sphere, location is the contact point on the
    // fixed shape. outNormal is the fixed surface's unit normal facing the mover. A zero velocity
    // gives NaN wherever the moving-point sphere query is involved, and a miss elsewhere.

    // Hit only from the front side by a point moving against the normal; 0 on the plane.
    static float collisionTimeForMovingPointFixedPlane(const Vector3& point, const Vector3& velocity,
                                                       const Plane& plane, Vector3& location, Vector3& outNormal);
    // A solid sphere gives 0 for a start inside it; a hollow one is met on the way out.
    static float collisionTimeForMovingPointFixedSphere(const Vector3& point, const Vector3& velocity,
                                                        const Sphere& sphere, Vector3& location, Vector3& outNormal,
                                                        bool solid);
    // The nearest of the six faces, each hit only from outside; +infinity from inside the box.
    static float collisionTimeForMovingPointFixedBox(const Vector3& point, const Vector3& velocity, const Box& box,
                                                     Vector3& location, Vector3& outNormal);
    // The rectangle v0, v1, v2, v3 (corners in order), hit from the front of the plane v0, v1, v2.
    // A miss beside it leaves location at the plane crossing.
    static float collisionTimeForMovingPointFixedRectangle(const Vector3& point, const Vector3& velocity,
                                                           const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                           const Vector3& v3, Vector3& location, Vector3& outNormal);
    // The distance (not the time) along direction to the box's surface; +infinity from inside,
    // where inside is set.
    static float collisionTimeForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                       const AABox& box, Vector3& location, bool& inside,
                                                       Vector3& outNormal);
    // Whether the half-line from origin enters the box, with the entry point and the face's
    // outward normal; false with inside set and location = origin for a start inside.
    static bool collisionLocationForMovingPointFixedAABox(const Vector3& origin, const Vector3& direction,
                                                          const AABox& box, Vector3& location, bool& inside,
                                                          Vector3& outNormal);
    // The same test for a ray with its reciprocal direction, rejecting early with the box's
    // bounding sphere (centre and squared radius); true for a start inside. No normal.
    static bool rayAABox(const Ray& ray, const Vector3& invDir, const AABox& box, const Vector3& boxCenter,
                         float boundingRadiusSquared, Vector3& location, bool& inside);
    // +infinity for a start inside the capsule. The normal is radial at the contact point; it is
    // not computed when outNormal is ignore.
    static float collisionTimeForMovingPointFixedCapsule(const Vector3& point, const Vector3& velocity,
                                                         const Capsule& capsule, Vector3& location,
                                                         Vector3& outNormal);
    // 0 when the sphere touches or cuts the plane; never from behind it; outNormal is the plane's.
    static float collisionTimeForMovingSphereFixedPlane(const Sphere& sphere, const Vector3& velocity,
                                                        const Plane& plane, Vector3& location, Vector3& outNormal);
    // Overlapping spheres give 0 with the normal from the mover towards the fixed centre.
    static float collisionTimeForMovingSphereFixedSphere(const Sphere& movingSphere, const Vector3& velocity,
                                                         const Sphere& fixedSphere, Vector3& location,
                                                         Vector3& outNormal);
    // Approached from the front of the plane v0, v1, v2; outNormal is the plane normal, also for
    // a contact on the perimeter.
    static float collisionTimeForMovingSphereFixedRectangle(const Sphere& sphere, const Vector3& velocity,
                                                            const Vector3& v0, const Vector3& v1, const Vector3& v2,
                                                            const Vector3& v3, Vector3& location,
                                                            Vector3& outNormal);
    // 0 with a zero normal and location = centre when the sphere already overlaps the box.
    static float collisionTimeForMovingSphereFixedBox(const Sphere& sphere, const Vector3& velocity, const Box& box,
                                                      Vector3& location, Vector3& outNormal);
    // Approached from the front only; b receives the barycentric coordinates of the contact.
    static float collisionTimeForMovingSphereFixedTriangle(const Sphere& sphere, const Vector3& velocity,
                                                           const Triangle& triangle, Vector3& location, float b[3]);
    // 0 for a sphere that already overlaps the capsule; outNormal is radial at the contact.
    static float collisionTimeForMovingSphereFixedCapsule(const Sphere& sphere, const Vector3& velocity,
                                                          const Capsule& capsule, Vector3& location,
                                                          Vector3& outNormal);
    // The unit direction after a mirror bounce off the surface at the contact.
    static Vector3 bounceDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                   const Vector3& collisionLocation, const Vector3& collisionNormal);
    // The unit travel direction with its component along the contact normal removed (not
    // renormalised); NaN when the location is the centre at the collision time.
    static Vector3 slideDirection(const Sphere& sphere, const Vector3& velocity, float collisionTime,
                                  const Vector3& collisionLocation);
    // Whether the sphere overlaps the box now or touches it before timeLimit.
    static bool movingSpherePassesThroughFixedBox(const Sphere& sphere, const Vector3& velocity, const Box& box,
                                                  double timeLimit);
    // Whether the spheres overlap now or touch before timeLimit.
    static bool movingSpherePassesThroughFixedSphere(const Sphere& sphere, const Vector3& velocity,
                                                     const Sphere& fixedSphere, double timeLimit);
    // Depth by which two capsules overlap (negative: their gap), with one contact midway through
    // the overlap and the unit normal from A towards B; no contact when apart.
    static float penetrationDepthForFixedCapsuleFixedCapsule(const Capsule& A, const Capsule& B,
                                                             Array<Vector3>& contactPoints,
                                                             Array<Vector3>& contactNormals);

    CollisionDetection() = delete;
};

}  // namespace CVB
