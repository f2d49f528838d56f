// Bounding volume queries against their usual peers, on the same data in one process:
// hierarchical culling of a million boxes against a six-plane view frustum, with plane masks,
// against the plain test of every corner against every plane; and the ray/box slab test on
// the ray's cached reciprocal direction against Bullet's btRayAabb, over a million pairs.
#include "CVB/AABox.h"
#include "CVB/Array.h"
#include "CVB/Matrix3.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Vector3.h"
#include "ratio.h"

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btVector3.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Builds two fixed-seed scenes and lets two contenders answer the same question about each: which
// boxes lie outside a set of planes, and which ray and box pairs meet. A scene is a function-local
// static that a benchmark fetches before its timed loop, so building it is never timed and both
// contenders read the same objects. The loops add up their answers and hand the totals to
// DoNotOptimize, which keeps the tests from being removed as unused. main then prints the ratio
// for each of the two pairs.
constexpr int kBoxes = 1000000;

// A camera in a field of boxes: some in view, some straddling the frustum, most outside.
struct CullData {
    // World-space planes whose normals point into the view: a point is inside when
    // normal.dot(point) >= distance. A plane's position here is also its bit number in the masks.
    CVB::Array<CVB::Plane> planes;
    std::vector<CVB::AABox> boxes;

    // Sets up the planes for a camera at the origin looking down -z, then turns them by R and
    // moves them to eye.
    CullData() {
        const CVB::Matrix3 R = CVB::Matrix3::fromAxisAngle(CVB::Vector3(0.3f, 1.0f, 0.1f), 0.7f);
        const CVB::Vector3 eye(1, 2, 3);
        const float nearZ = 0.5f, farZ = 60.0f, a = 0.8f, b = 0.6f;
        // Near, far, two sides, then bottom and top. The angles are measured from the view axis:
        // at z = -10 the side planes leave x between about -10.3 and 10.3, since tan(0.8) is about
        // 1.03.
        const CVB::Vector3 normals[6] = {CVB::Vector3(0, 0, -1),
                                         CVB::Vector3(0, 0, 1),
                                         CVB::Vector3(std::cos(a), 0, -std::sin(a)),
                                         CVB::Vector3(-std::cos(a), 0, -std::sin(a)),
                                         CVB::Vector3(0, std::cos(b), -std::sin(b)),
                                         CVB::Vector3(0, -std::cos(b), -std::sin(b))};
        // The far distance is negative because its normal points back at the camera: z = -10
        // passes since -10 >= -60, and z = -70 fails. The last four planes go through the camera's
        // own position, hence zero.
        const float distances[6] = {nearZ, -farZ, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            CVB::Plane p;
            p.normal = R * normals[i];
            // Moving a plane by eye adds normal.dot(eye) to its distance. This needs the rotated
            // normal, so the normal is set first.
            p.distance = distances[i] + p.normal.dot(eye);
            planes.append(p);
        }
        std::mt19937 engine(3);
        std::uniform_real_distribution<float> where(-80.0f, 80.0f);
        std::uniform_real_distribution<float> size(0.1f, 6.0f);
        boxes.reserve(kBoxes);
        for (int i = 0; i < kBoxes; ++i) {
            // C++ leaves the order of these three draws open, so another compiler may build other
            // boxes; both contenders still share them.
            const CVB::Vector3 lo(where(engine), where(engine), where(engine));
            // The sizes are positive, so lo stays below hi on every axis.
            boxes.emplace_back(lo, lo + CVB::Vector3(size(engine), size(engine), size(engine)));
        }
    }
};

const CullData& cullData() {
    static const CullData data;
    return data;
}

void CullWithPlaneMask(benchmark::State& state) {
    const CullData& d = cullData();
    for (auto _ : state) {
        int culled = 0;
        std::uint32_t straddled = 0;
        for (const CVB::AABox& box : d.boxes) {
            int index;
            std::uint32_t childMask;
            // 0x3F has its six low bits set, one for each plane. Every box starts again from this
            // full mask, so nothing learned from one box shortens the next.
            culled += box.culledBy(d.planes, index, 0x3Fu, childMask);
            straddled |= childMask;
        }
        benchmark::DoNotOptimize(culled);
        benchmark::DoNotOptimize(straddled);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

// Every corner against every plane until one plane has them all behind; the same answers
// (culled, and the planes the box straddles).
void CullAllCorners(benchmark::State& state) {
    const CullData& d = cullData();
    const int numPlanes = static_cast<int>(d.planes.size());
    for (auto _ : state) {
        int culled = 0;
        std::uint32_t straddled = 0;
        for (const CVB::AABox& box : d.boxes) {
            // The corners count in binary: bit 0 of the index picks hi.x, bit 1 hi.y and bit 2
            // hi.z, so corner 5 is (hi.x, lo.y, hi.z).
            const CVB::Vector3 corners[8] = {box.lo,
                                             CVB::Vector3(box.hi.x, box.lo.y, box.lo.z),
                                             CVB::Vector3(box.lo.x, box.hi.y, box.lo.z),
                                             CVB::Vector3(box.hi.x, box.hi.y, box.lo.z),
                                             CVB::Vector3(box.lo.x, box.lo.y, box.hi.z),
                                             CVB::Vector3(box.hi.x, box.lo.y, box.hi.z),
                                             CVB::Vector3(box.lo.x, box.hi.y, box.hi.z),
                                             box.hi};
            std::uint32_t childMask = 0;
            for (int p = 0; p < numPlanes; ++p) {
                const CVB::Plane& plane = d.planes[p];
                int inFront = 0;
                for (const CVB::Vector3& corner : corners) {
                    // A corner lying exactly on the plane counts as in front.
                    inFront += plane.normal.dot(corner) >= plane.distance;
                }
                if (inFront == 0) {
                    ++culled;
                    // Replaces the bits gathered so far: a box that straddles plane 0 and is
                    // wholly behind plane 2 ends with mask 4, not 5.
                    childMask = 1u << p;
                    break;
                }
                // Between one and seven corners in front means the plane cuts the box; with all
                // eight in front its bit stays clear.
                if (inFront < 8) {
                    childMask |= 1u << p;
                }
            }
            straddled |= childMask;
        }
        benchmark::DoNotOptimize(culled);
        benchmark::DoNotOptimize(straddled);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}

// A thousand rays cast into a thousand boxes: the inner loop of a ray walking a box tree.
constexpr int kRays = 1000;
constexpr int kRayBoxes = 1000;

// The same rays and boxes in both libraries' types. Entry i of rays matches from[i] and to[i], and
// entry i of boxes matches lo[i] and hi[i], so each push must go to both forms.
struct RayData {
    std::vector<CVB::Ray> rays;
    std::vector<CVB::AABox> boxes;
    std::vector<btVector3> from, to, lo, hi;

    RayData() {
        std::mt19937 engine(11);
        std::uniform_real_distribution<float> where(-20.0f, 20.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> size(0.5f, 8.0f);
        for (int i = 0; i < kRays; ++i) {
            const CVB::Vector3 o(where(engine), where(engine), where(engine));
            const CVB::Vector3 dir = CVB::Vector3(unit(engine), unit(engine), unit(engine)).direction();
            rays.emplace_back(o, dir);
            // The peer takes a segment: long enough to reach past every box.
            const CVB::Vector3 end = o + dir * 1000.0f;
            from.emplace_back(o.x, o.y, o.z);
            to.emplace_back(end.x, end.y, end.z);
        }
        for (int i = 0; i < kRayBoxes; ++i) {
            const CVB::Vector3 l(where(engine), where(engine), where(engine));
            const CVB::Vector3 h = l + CVB::Vector3(size(engine), size(engine), size(engine));
            boxes.emplace_back(l, h);
            lo.emplace_back(l.x, l.y, l.z);
            hi.emplace_back(h.x, h.y, h.z);
        }
    }
};

const RayData& rayData() {
    static const RayData data;
    return data;
}

void RayAABoxSlab(benchmark::State& state) {
    const RayData& d = rayData();
    for (auto _ : state) {
        int hits = 0;
        for (const CVB::Ray& ray : d.rays) {
            for (const CVB::AABox& box : d.boxes) {
                hits += box.contains(ray);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    // iterations() is a 64-bit count and is multiplied first, so the product of a million pairs
    // per pass isn't computed in int.
    state.SetItemsProcessed(state.iterations() * kRays * kRayBoxes);
}

void BulletRayAabb(benchmark::State& state) {
    const RayData& d = rayData();
    for (auto _ : state) {
        int hits = 0;
        for (int r = 0; r < kRays; ++r) {
            for (int b = 0; b < kRayBoxes; ++b) {
                // Bullet reads param as the farthest fraction of the segment still of interest and
                // lowers it on a hit. It is therefore reset for each pair; a leftover 0.01 would
                // hide boxes farther along the ray.
                btScalar param = 1;
                btVector3 normal;
                hits += btRayAabb(d.from[r], d.to[r], d.lo[b], d.hi[b], param, normal);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays * kRayBoxes);
}

}  // namespace

// The ratio divides times already scaled to the display unit, so both members of a pair must use
// the same unit.
BENCHMARK(CullWithPlaneMask)->Unit(benchmark::kMillisecond);
BENCHMARK(CullAllCorners)->Unit(benchmark::kMillisecond);
BENCHMARK(RayAABoxSlab)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRayAabb)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A ratio of 0.33 or less means that the masked test takes at most a third of the time of the
    // corner test.
    return bench::runWithRatios(argc, argv,
                                {{"CullWithPlaneMask", "CullAllCorners", "<= 0.33"},
                                 {"RayAABoxSlab", "BulletRayAabb", "<= 1.2"}});
}
