// Shapes and collision: when does a moving sphere first touch a box, where, and which way does it
// go on? Times are in units of the velocity: at time t the centre has moved t * velocity.
#include <CVB/AABox.h>
#include <CVB/Box.h>
#include <CVB/CollisionDetection.h>
#include <CVB/CoordinateFrame.h>
#include <CVB/Sphere.h>
#include <CVB/Vector3.h>

#include <cmath>
#include <cstdio>

namespace {

using CVB::CollisionDetection;
using CVB::Vector3;

void report(const char* what, const CVB::Sphere& ball, const Vector3& velocity, const CVB::Box& box) {
    Vector3 location;
    Vector3 normal;
    const float t = CollisionDetection::collisionTimeForMovingSphereFixedBox(ball, velocity, box, location, normal);
    if (std::isinf(t)) {
        std::printf("%s: never touches\n", what);
        return;
    }
    const Vector3 bounce = CollisionDetection::bounceDirection(ball, velocity, t, location, normal);
    std::printf("%s: touches at t = %.3f at (%.2f, %.2f, %.2f), normal (%.2f, %.2f, %.2f), bounces along "
                "(%.2f, %.2f, %.2f)\n",
                what, t, location.x, location.y, location.z, normal.x, normal.y, normal.z, bounce.x, bounce.y,
                bounce.z);
}

}  // namespace

int main() {
    // A wall 2 wide, 3 high and 4 deep around the origin.
    const CVB::Box wall(Vector3(-1, 0, -2), Vector3(1, 3, 2));
    const CVB::Sphere ball(Vector3(-5, 1, 0), 0.5f);

    // Head on: the ball's surface reaches x = -1 when its centre is at -1.5, after 3.5 / 2 = 1.75.
    report("head on", ball, Vector3(2, 0, 0), wall);
    // Slanting: it also moves in z, and still meets the face x = -1.
    report("slanting", ball, Vector3(2, 0, 1), wall);
    // Passing over the top: the lowest point of the ball stays above y = 3.
    report("over the top", CVB::Sphere(Vector3(-5, 3.6f, 0), 0.5f), Vector3(2, 0, 0), wall);
    // Moving away.
    report("moving away", ball, Vector3(-1, 0, 0), wall);

    // The same question for a box that is turned: build it in its own frame and move it into the
    // world. Turned 30 degrees about y, the face the ball meets is slanted too.
    const CVB::CoordinateFrame turned = CVB::CoordinateFrame::fromXYZYPRDegrees(0, 0, 0, 30);
    const CVB::Box turnedWall = turned.toWorldSpace(CVB::AABox(Vector3(-1, 0, -1), Vector3(1, 3, 1)));
    report("turned wall", ball, Vector3(2, 0, 0), turnedWall);

    // Only a yes or no within a time limit.
    std::printf("passes through within t = 1: %s, within t = 2: %s\n",
                CollisionDetection::movingSpherePassesThroughFixedBox(ball, Vector3(2, 0, 0), wall, 1.0) ? "yes" : "no",
                CollisionDetection::movingSpherePassesThroughFixedBox(ball, Vector3(2, 0, 0), wall, 2.0) ? "yes" : "no");
    return 0;
}
