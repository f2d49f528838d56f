// Math, shapes and frames: a ship's parts are described in the ship's own frame (object space)
// and placed in the world by the ship's CoordinateFrame (rotation and translation).
#include <CVB/AABox.h>
#include <CVB/Box.h>
#include <CVB/CoordinateFrame.h>
#include <CVB/Ray.h>
#include <CVB/Sphere.h>
#include <CVB/Vector3.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Rounded for printing: a turn by 90 degrees leaves residues like 1e-7 in float arithmetic.
std::string show(const CVB::Vector3& v) {
    auto clean = [](float f) { return std::fabs(f) < 0.005f ? 0.0f : f; };
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", clean(v.x), clean(v.y), clean(v.z));
    return text;
}

}  // namespace

int main() {
    using namespace CVB;

    // At (10, 0, 5), turned 90 degrees to the left (yaw about y): the ship looks along -x.
    const CoordinateFrame ship = CoordinateFrame::fromXYZYPRDegrees(10, 0, 5, 90);
    std::printf("ship looks along %s\n", show(ship.lookVector()).c_str());

    // Points and directions: a point moves with the translation, a direction only turns.
    const Vector3 bow(0, 0, -4);
    std::printf("bow %s -> world %s\n", show(bow).c_str(), show(ship.pointToWorldSpace(bow)).c_str());
    std::printf("forward %s -> world %s\n", show(Vector3(0, 0, -1)).c_str(),
                show(ship.vectorToWorldSpace(Vector3(0, 0, -1))).c_str());

    // Shapes transform as a whole: a sphere keeps its radius, an axis-aligned box becomes an
    // oriented Box (and back to object space it is the same box again).
    const Sphere hull(Vector3(0, 1, -1), 1.5f);
    const Sphere worldHull = ship.toWorldSpace(hull);
    std::printf("hull: centre %s radius %.2f\n", show(worldHull.center).c_str(), worldHull.radius);

    const AABox cargo(Vector3(-1, 0, 1), Vector3(1, 2, 3));
    const Box worldCargo = ship.toWorldSpace(cargo);
    std::printf("cargo: centre %s, volume %.2f\n", show(worldCargo.center()).c_str(), worldCargo.volume());
    const Box backAgain = ship.toObjectSpace(worldCargo);
    std::printf("cargo back in ship space: centre %s, extent %s\n", show(backAgain.center()).c_str(),
                show(backAgain.extent()).c_str());

    // World-space points, seen from the ship: which of them lie in the cargo hold?
    for (const Vector3& point : {Vector3(8, 1, 5), Vector3(12.5f, 0.5f, 4)}) {
        const Vector3 onShip = ship.pointToObjectSpace(point);
        std::printf("%s is %s on the ship: %s\n", show(point).c_str(), show(onShip).c_str(),
                    cargo.contains(onShip) ? "inside the cargo" : "outside the cargo");
    }

    // Frames compose: a lantern 2 up on the mast, the mast 1 behind the ship's origin.
    const CoordinateFrame mast(Vector3(0, 0, 1));
    const CoordinateFrame lantern = ship * mast * CoordinateFrame(Vector3(0, 2, 0));
    std::printf("lantern at %s\n", show(lantern.translation).c_str());
    return 0;
}
