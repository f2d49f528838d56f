// Capsule-capsule contact and ray-triangle hits over a million random pairs each, against the
// two physics libraries a game would otherwise link: FCL's collide on the same primitives (for a
// triangle, the shape/triangle test its collide runs for every triangle of a mesh, since collide
// itself takes triangles only inside meshes), and Bullet's capsule pair algorithm (found once
// through its dispatcher, as a world keeps it for a persistent pair) and triangle ray callback.
// Same pairs, same process.
#include "CVB/Array.h"
#include "CVB/Capsule.h"
#include "CVB/CollisionDetection.h"
#include "CVB/Ray.h"
#include "CVB/Triangle.h"
#include "CVB/Vector3.h"
#include "ratio.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/detail/gjk_solver_libccd.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Kept as int because it also bounds the corner index 3 * i + 2, which reaches 2,999,999 and fits
// easily.
constexpr int kPairs = 1000000;
// Length of the finite segment that stands for a ray with Bullet and FCL, and the cutoff for
// counting our own hits, so the three runs look at the same stretch of the ray.
constexpr float kRayLength = 100.0f;

// Each data set makes its own generator with a fixed seed, so changing how one set draws its
// numbers does not shift the other.
struct Rng {
    std::mt19937 engine;
    explicit Rng(unsigned seed) : engine(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    // Draws from a cube, not a ball: each coordinate lies between -e and e on its own, so the
    // length can reach about 1.73 times e.
    CVB::Vector3 point(float e) { return CVB::Vector3(uniform(-e, e), uniform(-e, e), uniform(-e, e)); }
};

// The peers place a capsule by a frame (centred, axis along z) rather than by its end points.
Eigen::Isometry3d fclFrame(const CVB::Capsule& c) {
    const CVB::Vector3 axis = c.point(1) - c.point(0);
    Eigen::Isometry3d tf = Eigen::Isometry3d::Identity();
    // FromTwoVectors normalises its inputs, so the axis can be passed at full length. It leaves
    // the turn about the axis arbitrary, which is harmless because a capsule looks the same from
    // every side.
    tf.linear() = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), Eigen::Vector3d(axis.x, axis.y, axis.z))
                      .toRotationMatrix();
    const CVB::Vector3 centre = c.center();
    tf.translation() = Eigen::Vector3d(centre.x, centre.y, centre.z);
    return tf;
}

// Turns z onto the capsule's axis, with the cross product as rotation axis and the arc cosine of
// the dot product as angle. For an axis along x the cross product is (0, 1, 0) and the dot product
// 0: a quarter turn about y, which takes z to x. The axis has to be of unit length for the dot
// product to be a cosine.
btTransform bulletFrame(const CVB::Capsule& c) {
    const CVB::Vector3 axis = (c.point(1) - c.point(0)).direction();
    const btVector3 z(0, 0, 1);
    const btVector3 a(axis.x, axis.y, axis.z);
    btVector3 across = z.cross(a);
    btQuaternion q = btQuaternion::getIdentity();
    // When the capsule lies along z the cross product vanishes and cannot be normalised. The
    // identity set above then fits an axis pointing the same way, and only the opposite direction
    // needs a turn.
    if (across.length2() > 1e-12f) {
        // The clamp keeps the dot product inside the domain of the arc cosine when rounding
        // carries it slightly past 1 or -1.
        q = btQuaternion(across.normalized(), btAcos(btClamped(z.dot(a), btScalar(-1), btScalar(1))));
    } else if (z.dot(a) < 0) {
        // A half turn about x takes z to -z; any other axis perpendicular to z would do as well.
        q = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    }
    const CVB::Vector3 centre = c.center();
    return btTransform(q, btVector3(centre.x, centre.y, centre.z));
}

// Holds the same pairs in three forms, converted ahead of time so that no conversion is timed.
// Index i means the same capsule in every vector of a side, so elements must be added to all of
// them together.
struct CapsulePairs {
    std::vector<CVB::Capsule> a, b;
    std::vector<fcl::Capsuled> fclA, fclB;
    std::vector<Eigen::Isometry3d> fclFrameA, fclFrameB;
    std::vector<btCapsuleShapeZ> bulletA, bulletB;
    std::vector<btTransform> bulletFrameA, bulletFrameB;

    CapsulePairs() {
        Rng rng(21);
        for (int i = 0; i < kPairs; ++i) {
            const CVB::Vector3 p = rng.point(2);
            const CVB::Vector3 q = rng.point(2);
            a.emplace_back(p, p + rng.point(1.5f), rng.uniform(0.1f, 1.0f));
            b.emplace_back(q, q + rng.point(1.5f), rng.uniform(0.1f, 1.0f));
        }
        // One loop fills both sides; comparing the pointer with &a picks the destination vectors.
        // Both peers take the length between the cap centres, without the caps: end points 2 apart
        // with radius 0.5 give a height of 2, although the capsule is 3 long overall.
        for (const std::vector<CVB::Capsule>* side : {&a, &b}) {
            const bool first = side == &a;
            for (const CVB::Capsule& c : *side) {
                (first ? fclA : fclB).emplace_back(c.radius(), c.height());
                (first ? fclFrameA : fclFrameB).push_back(fclFrame(c));
                (first ? bulletA : bulletB).emplace_back(c.radius(), c.height());
                (first ? bulletFrameA : bulletFrameB).push_back(bulletFrame(c));
            }
        }
        // Bullet keeps a collision margin around convex shapes; the capsule's radius is its margin.
    }
};

// Built on first use, which happens before the caller's timed loop. The object is const and lasts
// until the program ends, so pointers to its shapes stay valid throughout.
const CapsulePairs& capsulePairs() {
    static const CapsulePairs data;
    return data;
}

void CapsuleCapsuleOurs(benchmark::State& state) {
    const CapsulePairs& d = capsulePairs();
    CVB::Array<CVB::Vector3> points, normals;
    for (auto _ : state) {
        float sum = 0.0f;
        int contacts = 0;
        for (int i = 0; i < kPairs; ++i) {
            const float depth =
                CVB::CollisionDetection::penetrationDepthForFixedCapsuleFixedCapsule(d.a[i], d.b[i], points, normals);
            // The arrays are read only when there is a contact, because only then is an element 0
            // relied on. Adding the normal and the point to the sum makes the whole answer count
            // as used, not just the depth.
            if (depth > 0.0f) {
                sum += depth + normals[0].x + points[0].x;
                ++contacts;
            }
        }
        benchmark::DoNotOptimize(sum);
        // Overwritten rather than added to, so the counter shows the contacts of a single pass; it
        // lets the libraries' answers be compared beside their times.
        state.counters["contacts"] = contacts;
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void CapsuleCapsuleFcl(benchmark::State& state) {
    const CapsulePairs& d = capsulePairs();
    fcl::CollisionRequestd request;
    request.enable_contact = true;
    request.num_max_contacts = 1;
    for (auto _ : state) {
        double sum = 0.0;
        int contacts = 0;
        for (int i = 0; i < kPairs; ++i) {
            // A new result for each pair starts empty, so no clear() is needed between pairs.
            fcl::CollisionResultd result;
            fcl::collide(&d.fclA[i], d.fclFrameA[i], &d.fclB[i], d.fclFrameB[i], request, result);
            if (result.isCollision()) {
                const fcl::Contactd& c = result.getContact(0);
                sum += c.penetration_depth + c.normal.x() + c.pos.x();
                ++contacts;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["contacts"] = contacts;
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void CapsuleCapsuleBullet(benchmark::State& state) {
    const CapsulePairs& d = capsulePairs();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    // Two stand-in bodies; each pair's shapes and frames reach the algorithm through the wrappers.
    btCollisionObject bodyA, bodyB;
    // setCollisionShape wants a mutable pointer while the shared data is const, hence the cast.
    bodyA.setCollisionShape(const_cast<btCapsuleShapeZ*>(&d.bulletA[0]));
    bodyB.setCollisionShape(const_cast<btCapsuleShapeZ*>(&d.bulletB[0]));
    const btCollisionObjectWrapper firstA(nullptr, &d.bulletA[0], &bodyA, d.bulletFrameA[0], -1, -1);
    const btCollisionObjectWrapper firstB(nullptr, &d.bulletB[0], &bodyB, d.bulletFrameB[0], -1, -1);
    // The algorithm is chosen by the two shape types, not by sizes or poses. Every pair is capsule
    // against capsule, so the one found for the first pair serves all of them, and the lookup
    // stays out of the timing.
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&firstA, &firstB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    const btDispatcherInfo info;
    for (auto _ : state) {
        float sum = 0.0f;
        int contacts = 0;
        for (int i = 0; i < kPairs; ++i) {
            const btCollisionObjectWrapper wrapA(nullptr, &d.bulletA[i], &bodyA, d.bulletFrameA[i], -1, -1);
            const btCollisionObjectWrapper wrapB(nullptr, &d.bulletB[i], &bodyB, d.bulletFrameB[i], -1, -1);
            btManifoldResult result(&wrapA, &wrapB);
            algorithm->processCollision(&wrapA, &wrapB, info, &result);
            // The algorithm hands its manifold to the result during processCollision, so it can be
            // fetched only after that call.
            btPersistentManifold* manifold = result.getPersistentManifold();
            // Bullet also records points for shapes that are close but still apart, with a
            // positive distance. Only a negative one is overlap: 0.01 is skipped, while -0.2
            // counts with a depth of 0.2.
            if (manifold->getNumContacts() > 0 && manifold->getContactPoint(0).getDistance() < 0) {
                const btManifoldPoint& c = manifold->getContactPoint(0);
                sum += -c.getDistance() + c.m_normalWorldOnB.x() + c.getPositionWorldOnA().x();
                ++contacts;
            }
            // The algorithm keeps the same manifold from one call to the next, so points left in
            // it would be taken for contacts of the following pair.
            manifold->clearManifold();
        }
        benchmark::DoNotOptimize(sum);
        state.counters["contacts"] = contacts;
    }
    // The dispatcher supplied the memory and the algorithm was constructed in it, so delete must
    // not be used: the destructor runs first, then the memory goes back. Both steps have to come
    // before the dispatcher goes out of scope.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

struct RayTriangles {
    std::vector<CVB::Ray> rays;
    std::vector<CVB::Triangle> triangles;
    std::vector<btVector3> bulletFrom, bulletTo;
    std::vector<btVector3> bulletCorners;  // three per triangle
    std::vector<Eigen::Vector3d> fclCorners;  // three per triangle
    std::vector<fcl::Capsuled> fclSegments;  // a ray of finite length is a capsule of radius 0
    std::vector<Eigen::Isometry3d> fclSegmentFrames;

    RayTriangles() {
        Rng rng(22);
        for (int i = 0; i < kPairs; ++i) {
            const CVB::Vector3 q0 = rng.point(2);
            const CVB::Vector3 q1 = q0 + rng.point(1.5f);
            const CVB::Vector3 q2 = q0 + rng.point(1.5f);
            triangles.emplace_back(q0, q1, q2);
            const CVB::Vector3 origin = rng.point(5);
            // Aims at the triangle's centre, shifted by up to 0.7 along each axis, so a ray can
            // also pass beside its triangle. The direction has unit length, which makes times
            // along the ray equal to distances.
            const CVB::Vector3 direction = (triangles.back().center() + rng.point(0.7f) - origin).direction();
            rays.emplace_back(origin, direction);
            bulletFrom.emplace_back(origin.x, origin.y, origin.z);
            // The segment is long enough not to cut off a hit. Origins reach 5 and corners 3.5
            // along each axis, so they differ by at most 8.5 per axis, or about 14.7 in a straight
            // line, well below 100.
            const CVB::Vector3 to = origin + direction * kRayLength;
            bulletTo.emplace_back(to.x, to.y, to.z);
            for (const CVB::Vector3& q : {q0, q1, q2}) {
                bulletCorners.emplace_back(q.x, q.y, q.z);
            }
            for (const CVB::Vector3& q : {q0, q1, q2}) {
                fclCorners.emplace_back(q.x, q.y, q.z);
            }
            // Going through a capsule lets fclFrame() place the segment: it centres the frame on
            // the middle of the segment and lays z along the ray.
            const CVB::Capsule segment(origin, to, 0.0f);
            fclSegments.emplace_back(0.0, segment.height());
            fclSegmentFrames.push_back(fclFrame(segment));
        }
    }
};

const RayTriangles& rayTriangles() {
    static const RayTriangles data;
    return data;
}

void RayTriangleOurs(benchmark::State& state) {
    const RayTriangles& d = rayTriangles();
    for (auto _ : state) {
        float sum = 0.0f;
        int hits = 0;
        for (int i = 0; i < kPairs; ++i) {
            const float t = d.rays[i].intersectionTime(d.triangles[i]);
            if (t < kRayLength) {
                sum += t;
                ++hits;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// With this flag Bullet reports no hit on a triangle that faces away from the ray, so the order of
// the corners decides whether a pair can count.
class NearestHit : public btTriangleRaycastCallback {
public:
    NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
    // The base class starts the fraction at 1, the far end of the segment. Storing the reported
    // one is what tells the caller about the hit, and returning it limits later hits to nearer
    // ones.
    btScalar reportHit(const btVector3&, btScalar hitFraction, int, int) override {
        m_hitFraction = hitFraction;
        return hitFraction;
    }
};

void RayTriangleBullet(benchmark::State& state) {
    const RayTriangles& d = rayTriangles();
    for (auto _ : state) {
        float sum = 0.0f;
        int hits = 0;
        for (int i = 0; i < kPairs; ++i) {
            NearestHit callback(d.bulletFrom[i], d.bulletTo[i]);
            // processTriangle takes the corners as a mutable array, but only reads them.
            callback.processTriangle(const_cast<btVector3*>(&d.bulletCorners[3 * i]), 0, i);
            // A fraction still at 1 means nothing was reported. Otherwise it is a share of the
            // segment, so 0.07 stands for a distance of 7. The callback is made anew for each pair
            // because the fraction would otherwise carry over.
            if (callback.m_hitFraction < 1.0f) {
                sum += callback.m_hitFraction * kRayLength;
                ++hits;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void RayTriangleFcl(benchmark::State& state) {
    const RayTriangles& d = rayTriangles();
    const fcl::detail::GJKSolver_libccd<double> solver;
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kPairs; ++i) {
            // The corners are already in world space, so only the segment needs a frame. The call
            // returns just whether the two overlap, and the bool adds 1 or 0; no distance is
            // computed, which is why this run has no sum. An overlap has no facing, so it can
            // include triangles that Bullet's flag drops.
            hits += solver.shapeTriangleIntersect(d.fclSegments[i], d.fclSegmentFrames[i], d.fclCorners[3 * i],
                                                  d.fclCorners[3 * i + 1], d.fclCorners[3 * i + 2]);
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

}  // namespace

BENCHMARK(CapsuleCapsuleOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(CapsuleCapsuleFcl)->Unit(benchmark::kMillisecond);
BENCHMARK(CapsuleCapsuleBullet)->Unit(benchmark::kMillisecond);
BENCHMARK(RayTriangleOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(RayTriangleFcl)->Unit(benchmark::kMillisecond);
BENCHMARK(RayTriangleBullet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The names must match the registered functions letter for letter, since they are strings the
    // compiler cannot check.
    return bench::runWithRatios(argc, argv,
                                {{"CapsuleCapsuleOurs", "CapsuleCapsuleFcl", "<= 0.5"},
                                 {"CapsuleCapsuleOurs", "CapsuleCapsuleBullet", "<= 1.2"},
                                 {"RayTriangleOurs", "RayTriangleFcl", "<= 0.5"},
                                 {"RayTriangleOurs", "RayTriangleBullet", "<= 1.2"}});
}
