// Collision queries between shapes at rest against two physics libraries, over a million
// random pairs each: sphere-sphere, sphere-box and box-box, each answering "how deep, where and
// along which normal". The peers get the same pairs in their own types: FCL through its
// generic collide() with contacts enabled (double precision, its native type), Bullet through
// its primitive routines where it has one (the box-box detector, the sphere-box distance
// routine). About half of the pairs overlap.
#include "CVB/Box.h"
#include "CVB/CollisionDetection.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix3.h"
#include "CVB/Sphere.h"
#include "ratio.h"

#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Sets both the length of the two shape lists and the number of queries in one benchmark
// iteration. The item count in run() uses it too, so the reported rate stays right if it changes.
constexpr std::size_t kCount = 1'000'000;

// One shape's pose and size, from which every library builds its own object.
struct Pose {
    CVB::Vector3 center;
    CVB::Matrix3 rotation;
    CVB::Vector3 half;  // half extents; x is the radius of a sphere
};

// a[i] is tested against b[i] and nothing else, so both vectors need the same length, and each
// list built from them has to keep their order.
struct Pairs {
    std::vector<Pose> a;
    std::vector<Pose> b;
};

// Centres within 1.6 of each other along each axis and sizes from 0.1 to 0.8: about half overlap.
const Pairs& pairs() {
    // The first caller generates the poses and later callers get the same object, so the libraries
    // see identical pairs and a benchmark function that is entered again does not draw them anew.
    // The fixed seed makes the generator repeat its sequence from run to run.
    static const Pairs all = [] {
        Pairs p;
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> size(0.1f, 0.8f);
        const auto pose = [&] {
            Pose s;
            s.center = CVB::Vector3(unit(rng), unit(rng), unit(rng)) * 0.8f;
            CVB::Vector3 axis(unit(rng), unit(rng), unit(rng));
            // A very short axis gives no dependable direction for the rotation, so it is drawn
            // again. The limit is a length of 0.1: (0.05, 0.05, 0.05) has squared length 0.0075
            // and is rejected, (0.1, 0.05, 0) has 0.0125 and is kept.
            while (axis.squaredLength() < 0.01f) {
                axis = CVB::Vector3(unit(rng), unit(rng), unit(rng));
            }
            s.rotation = CVB::Matrix3::fromAxisAngle(axis, unit(rng) * 3.1415927f);
            // Three sizes are drawn whatever the shape, because one list serves both kinds: (0.3,
            // 0.5, 0.2) becomes a sphere of radius 0.3 or a box measuring 0.6 by 1.0 by 0.4.
            s.half = CVB::Vector3(size(rng), size(rng), size(rng));
            return s;
        };
        p.a.reserve(kCount);
        p.b.reserve(kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            p.a.push_back(pose());
            p.b.push_back(pose());
        }
        return p;
    }();
    return all;
}

// Only the centre and half.x are used; a sphere needs neither the rotation nor the other two
// extents. Index i of the result still belongs to pose i.
std::vector<CVB::Sphere> ourSpheres(const std::vector<Pose>& poses) {
    std::vector<CVB::Sphere> out;
    out.reserve(poses.size());
    for (const Pose& p : poses) {
        out.emplace_back(p.center, p.half.x);
    }
    return out;
}

std::vector<CVB::Box> ourBoxes(const std::vector<Pose>& poses) {
    std::vector<CVB::Box> out;
    out.reserve(poses.size());
    for (const Pose& p : poses) {
        // The corners are symmetric about the origin of the box's own frame, so the frame's
        // translation is the box centre and its rotation turns the box about that centre.
        out.push_back(CVB::Box(-p.half, p.half, CVB::CoordinateFrame(p.rotation, p.center)));
    }
    return out;
}

// The query is a template parameter rather than a std::function, so the compiler can inline each
// lambda and no indirect call is added to the timing. It must accept a pair index and return
// something that adds to a float. Shapes have to be built before this call, since the whole body
// of the loop over state is timed.
template <class Query>
void run(benchmark::State& state, Query query) {
    float sum = 0.0f;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) {
            sum += query(i);
        }
        // Every query result ends up in sum, and handing sum to the benchmark library keeps the
        // compiler from discarding the queries as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// Ours: the penetration depth with its contact point and normal.

void SphereSphere_Ours(benchmark::State& state) {
    const std::vector<CVB::Sphere> a = ourSpheres(pairs().a), b = ourSpheres(pairs().b);
    // The output arrays live outside the lambda, so the same two serve each pair and their
    // construction is not timed.
    CVB::Array<CVB::Vector3> points, normals;
    run(state, [&](std::size_t i) {
        return CVB::CollisionDetection::penetrationDepthForFixedSphereFixedSphere(a[i], b[i], points, normals);
    });
}

void SphereBox_Ours(benchmark::State& state) {
    const std::vector<CVB::Sphere> a = ourSpheres(pairs().a);
    const std::vector<CVB::Box> b = ourBoxes(pairs().b);
    CVB::Array<CVB::Vector3> points, normals;
    run(state, [&](std::size_t i) {
        return CVB::CollisionDetection::penetrationDepthForFixedSphereFixedBox(a[i], b[i], points, normals);
    });
}

void BoxBox_Ours(benchmark::State& state) {
    const std::vector<CVB::Box> a = ourBoxes(pairs().a), b = ourBoxes(pairs().b);
    CVB::Array<CVB::Vector3> points, normals;
    run(state, [&](std::size_t i) {
        return CVB::CollisionDetection::penetrationDepthForFixedBoxFixedBox(a[i], b[i], points, normals);
    });
}

// The yes/no tests, for the peers' collide() without contacts.

void SphereSphereTest_Ours(benchmark::State& state) {
    const std::vector<CVB::Sphere> a = ourSpheres(pairs().a), b = ourSpheres(pairs().b);
    run(state, [&](std::size_t i) {
        // The bool becomes 1 or 0 so that run() can add it up like a depth.
        return float(CVB::CollisionDetection::fixedSolidSphereIntersectsFixedSolidSphere(a[i], b[i]));
    });
}

void BoxBoxTest_Ours(benchmark::State& state) {
    const std::vector<CVB::Box> a = ourBoxes(pairs().a), b = ourBoxes(pairs().b);
    run(state, [&](std::size_t i) {
        return float(CVB::CollisionDetection::fixedSolidBoxIntersectsFixedSolidBox(a[i], b[i]));
    });
}


// Copies the rotation element by element, row and column kept as they are, and widens float to
// double. Starting from the identity leaves the transform valid outside the two parts that are
// assigned.
fcl::Transform3d fclPose(const Pose& p) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    fcl::Matrix3d r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r(row, col) = p.rotation[row][col];
        }
    }
    t.linear() = r;
    t.translation() = fcl::Vector3d(p.center.x, p.center.y, p.center.z);
    return t;
}

// The shapes are held through their common base class, so one type covers spheres and boxes and
// collide() finds the concrete kind at run time. The struct owns the shapes and must outlive the
// raw pointers handed to collide().
struct FclShapes {
    std::vector<std::unique_ptr<fcl::CollisionGeometryd>> shape;
    std::vector<fcl::Transform3d> pose;
};

FclShapes fclShapes(const std::vector<Pose>& poses, bool boxes) {
    FclShapes out;
    out.shape.reserve(poses.size());
    out.pose.reserve(poses.size());
    for (const Pose& p : poses) {
        if (boxes) {
            // FCL takes full side lengths where Pose stores half extents, hence the doubling: a
            // half extent of 0.3 becomes a side of 0.6.
            out.shape.push_back(std::make_unique<fcl::Boxd>(2.0 * p.half.x, 2.0 * p.half.y, 2.0 * p.half.z));
        } else {
            out.shape.push_back(std::make_unique<fcl::Sphered>(p.half.x));
        }
        out.pose.push_back(fclPose(p));
    }
    return out;
}

void fclRun(benchmark::State& state, bool boxesA, bool boxesB, bool contacts) {
    const FclShapes a = fclShapes(pairs().a, boxesA), b = fclShapes(pairs().b, boxesB);
    // At most one contact is asked for per pair; the flag decides whether its depth, position and
    // normal are computed or just the fact of a collision.
    const fcl::CollisionRequestd request(1, contacts);
    fcl::CollisionResultd result;
    run(state, [&](std::size_t i) {
        // One result object is reused over the pairs, and a contact left from the previous pair
        // would make numContacts() report a hit for this one.
        result.clear();
        fcl::collide(a.shape[i].get(), a.pose[i], b.shape[i].get(), b.pose[i], request, result);
        return result.numContacts() > 0 ? float(result.getContact(0).penetration_depth) : -1.0f;
    });
}

void SphereSphere_FCL(benchmark::State& state) { fclRun(state, false, false, true); }
void SphereBox_FCL(benchmark::State& state) { fclRun(state, false, true, true); }
void BoxBox_FCL(benchmark::State& state) { fclRun(state, true, true, true); }
void SphereSphereTest_FCL(benchmark::State& state) { fclRun(state, false, false, false); }
void BoxBoxTest_FCL(benchmark::State& state) { fclRun(state, true, true, false); }



// btMatrix3x3 takes its nine numbers row by row, which matches reading r[row][column] in that
// order.
btTransform bulletPose(const Pose& p) {
    const CVB::Matrix3& r = p.rotation;
    return btTransform(btMatrix3x3(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]),
                       btVector3(p.center.x, p.center.y, p.center.z));
}

struct BulletBoxes {
    std::vector<std::unique_ptr<btBoxShape>> shape;
    std::vector<btTransform> pose;
};

BulletBoxes bulletBoxes(const std::vector<Pose>& poses) {
    BulletBoxes out;
    out.shape.reserve(poses.size());
    out.pose.reserve(poses.size());
    for (const Pose& p : poses) {
        // The box shape keeps its collision margin inside the given half extents.
        out.shape.push_back(std::make_unique<btBoxShape>(btVector3(p.half.x, p.half.y, p.half.z)));
        out.pose.push_back(bulletPose(p));
    }
    return out;
}

// Keeps the deepest contact the detector reports.
struct DeepestContact : btDiscreteCollisionDetectorInterface::Result {
    btVector3 normal;
    btVector3 point;
    btScalar depth = 0;
    int count = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& n, const btVector3& p, btScalar d) override {
        // Bullet's distances are negative for overlap, so the deepest contact is the smallest
        // value: after -0.1, a report of -0.3 replaces it and a later -0.2 does not. The count
        // test lets the first report in whatever its value, as depth starts at 0.
        if (count == 0 || d < depth) {
            normal = n;
            point = p;
            depth = d;
        }
        ++count;
    }
};

void BoxBox_Bullet(benchmark::State& state) {
    const BulletBoxes a = bulletBoxes(pairs().a), b = bulletBoxes(pairs().b);
    run(state, [&](std::size_t i) {
        btBoxBoxDetector detector(a.shape[i].get(), b.shape[i].get());
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = a.pose[i];
        input.m_transformB = b.pose[i];
        // A fresh collector per pair starts with count 0, so nothing carries over from the pair
        // before and a count still at 0 means no contact.
        DeepestContact out;
        detector.getClosestPoints(input, out, nullptr);
        // The sign is turned to make overlap positive, as in the FCL runs, so a stored -0.3 counts
        // as a depth of 0.3; a miss gives -1.
        return out.count > 0 ? float(-out.depth) : -1.0f;
    });
}

void SphereBox_Bullet(benchmark::State& state) {
    const std::vector<Pose>& spheres = pairs().a;
    const BulletBoxes b = bulletBoxes(pairs().b);
    // The sphere-box algorithm object only serves its distance routine here; a manifold of its
    // own keeps it from asking a dispatcher for one.
    btDefaultCollisionConfiguration configuration;
    // The dispatcher keeps a pointer to the configuration and the algorithm one to the dispatcher,
    // so this order of declaration matters: locals are destroyed in reverse, users before what
    // they use.
    btCollisionDispatcher dispatcher(&configuration);
    btCollisionAlgorithmConstructionInfo info(&dispatcher, 0);
    btCollisionObject sphereObject, boxObject;
    // This sphere only satisfies the algorithm's constructor. The real centre and radius of each
    // pair go straight into getSphereDistance, so the radius of 1 does not affect the results.
    btSphereShape unitSphere(1);
    sphereObject.setCollisionShape(&unitSphere);
    const btTransform identity = btTransform::getIdentity();
    btCollisionObjectWrapper sphereWrap(nullptr, &unitSphere, &sphereObject, identity, -1, -1);
    btCollisionObjectWrapper firstBox(nullptr, b.shape[0].get(), &boxObject, b.pose[0], -1, -1);
    btPersistentManifold manifold;
    btSphereBoxCollisionAlgorithm algorithm(&manifold, info, &sphereWrap, &firstBox, false);
    run(state, [&](std::size_t i) {
        // The body and the wrapper both get the box of pair i, so they agree on the shape; the
        // pose comes from the wrapper.
        boxObject.setCollisionShape(b.shape[i].get());
        const btCollisionObjectWrapper boxWrap(nullptr, b.shape[i].get(), &boxObject, b.pose[i], -1, -1);
        btVector3 point, normal;
        btScalar depth = 0;
        const Pose& s = spheres[i];
        // The final 0 is the extra distance at which a pair would still count as touching, so
        // separated pairs return false. On a hit the depth is negative for overlap and is negated
        // below.
        const bool hit = algorithm.getSphereDistance(&boxWrap, point, normal, depth,
                                                     btVector3(s.center.x, s.center.y, s.center.z), s.half.x, 0);
        return hit ? float(-depth) : -1.0f;
    });
}


}  // namespace

BENCHMARK(SphereSphere_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereBox_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBox_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereSphereTest_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBoxTest_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereSphere_FCL)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereBox_FCL)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBox_FCL)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereSphereTest_FCL)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBoxTest_FCL)->Unit(benchmark::kMillisecond);
BENCHMARK(SphereBox_Bullet)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBox_Bullet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::printf("Bullet has no stand-alone sphere-sphere routine (only the algorithm object that fills a contact "
                "manifold): sphere-sphere is compared with FCL only\n");
    // Each row names two benchmarks and a bound. The names are plain strings that have to match
    // the functions registered above, and the compiler does not check them, so renaming a
    // benchmark means changing its rows as well.
    return bench::runWithRatios(argc, argv,
                                {
                                    {"SphereSphere_Ours", "SphereSphere_FCL", "<= 0.5"},
                                    {"SphereBox_Ours", "SphereBox_FCL", "<= 0.5"},
                                    {"BoxBox_Ours", "BoxBox_FCL", "<= 0.5"},
                                    {"SphereSphereTest_Ours", "SphereSphereTest_FCL", "<= 0.5"},
                                    {"BoxBoxTest_Ours", "BoxBoxTest_FCL", "<= 0.5"},
                                    {"SphereBox_Ours", "SphereBox_Bullet", "<= 1.0"},
                                    {"BoxBox_Ours", "BoxBox_Bullet", "<= 1.0"},
                                });
}
