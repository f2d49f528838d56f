/*
 * Provides the bounds, containment test, local frame and random points that cylinders and capsules
 * build on. The random points come out in local coordinates, for the caller to carry into the
 * world with the frame from sweptSolidFrame.
 */
#include "SweptSolid.h"

#include "CVB/AABox.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/LineSegment.h"
#include "ShapeSupport.h"

#include <cmath>

namespace CVB::_internal {

void sweptSolidBounds(const Vector3& p0, const Vector3& p1, float r, AABox& out) {
    const Vector3 grow(r, r, r);
    out = AABox(p0.min(p1) - grow, p0.max(p1) + grow);
}

bool sweptSolidContains(const Vector3& p0, const Vector3& p1, float r, const Vector3& p) {
    return LineSegment::fromTwoPoints(p0, p1).distanceSquared(p) <= r * r;
}

void sweptSolidFrame(const Vector3& p0, const Vector3& p1, CoordinateFrame& frame) {
    const Vector3 axis = p0 - p1;
    const Vector3 y = axis.squaredLength() == 0.0f ? Vector3::unitY() : axis.direction();
    // The helper must not run along y, or the cross product would vanish, so an axis close to x
    // switches to the y axis. For y = (0, 1, 0) the result is z = (0, 0, 1) and x = (1, 0, 0), the
    // world axes.
    const Vector3 helper = std::fabs(y.dot(Vector3::unitX())) > 0.9f ? Vector3::unitY() : Vector3::unitX();
    const Vector3 z = helper.cross(y).direction();
    const Vector3 x = y.cross(z);
    frame = CoordinateFrame(Matrix3::fromColumns(x, y, z), (p0 + p1) * 0.5f);
}

void cylinderSidePoint(float h, float r, float t, Vector3& P, Vector3& N) {
    const float y = -h / 2.0f + unitRand() * h;
    N = Vector3(std::cos(t), 0.0f, std::sin(t));
    P = Vector3(r * std::cos(t), y, r * std::sin(t));
}

Vector3 cylinderInteriorPoint(float h, float r) {
    // Separate statements fix the order of the draws, which decides the point a given random
    // sequence yields.
    const float t = kTwoPiF * unitRand();
    const float rho = r * std::sqrt(unitRand());
    const float y = -h / 2.0f + unitRand() * h;
    return Vector3(std::cos(t) * rho, y, std::sin(t) * rho);
}

}  // namespace CVB::_internal
