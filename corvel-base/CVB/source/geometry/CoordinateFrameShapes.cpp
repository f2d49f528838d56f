// The CoordinateFrame operations that carry whole shapes; they live apart from the frame's
// own arithmetic so that the frame does not depend on every shape.
#include "CVB/AABox.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Cylinder.h"
#include "CVB/Frustum.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"

#include <cmath>

namespace CVB {

// Carries shapes between the frame's object space and world space by transforming their defining
// points and rotating their directions. Radii are copied unchanged, which is right only while
// rotation does not scale. Boxes go to object space by applying the inverse frame's toWorldSpace,
// and axis-aligned boxes are first turned into oriented ones, since a rotation can tilt them. A
// frustum is moved vertex by vertex and plane by plane.
Plane CoordinateFrame::toWorldSpace(const Plane& p) const {
    Vector3 n;
    float d;
    p.getEquation(n, d);
    const Vector3 nw = rotation * n;
    if (std::isfinite(d)) {
        const Vector3 P = nw * (-d) + translation;
        // The point handed over is the plane's nearest to the origin. With no rotation, n = (0, 0,
        // 1), d = -2 and translation (5, 0, 1), P is (5, 0, 3) and the point becomes (0, 0, 3).
        return Plane(nw, nw * P.dot(nw));
    }
    // An infinite offset has no finite point to move, and translation could not change it, so only
    // the normal turns.
    return Plane::fromEquation(nw.x, nw.y, nw.z, d);
}

Plane CoordinateFrame::toObjectSpace(const Plane& p) const {
    Vector3 n;
    float d;
    p.getEquation(n, d);
    const Vector3 Q = n * (-d);
    return Plane(normalToObjectSpace(n), pointToObjectSpace(Q));
}

Sphere CoordinateFrame::toWorldSpace(const Sphere& s) const {
    return Sphere(pointToWorldSpace(s.center), s.radius);
}

Sphere CoordinateFrame::toObjectSpace(const Sphere& s) const {
    return Sphere(pointToObjectSpace(s.center), s.radius);
}

Ray CoordinateFrame::lookRay() const {
    return Ray::fromOriginAndDirection(translation, lookVector());
}

Ray CoordinateFrame::toWorldSpace(const Ray& r) const {
    return Ray::fromOriginAndDirection(pointToWorldSpace(r.origin()), rotation * r.direction());
}

Ray CoordinateFrame::toObjectSpace(const Ray& r) const {
    return Ray::fromOriginAndDirection(pointToObjectSpace(r.origin()), vectorToObjectSpace(r.direction()));
}

Triangle CoordinateFrame::toWorldSpace(const Triangle& t) const {
    return Triangle(pointToWorldSpace(t.vertex(0)), pointToWorldSpace(t.vertex(1)), pointToWorldSpace(t.vertex(2)));
}

Triangle CoordinateFrame::toObjectSpace(const Triangle& t) const {
    return Triangle(pointToObjectSpace(t.vertex(0)), pointToObjectSpace(t.vertex(1)),
                    pointToObjectSpace(t.vertex(2)));
}

Cylinder CoordinateFrame::toWorldSpace(const Cylinder& c) const {
    return Cylinder(pointToWorldSpace(c.point(0)), pointToWorldSpace(c.point(1)), c.radius());
}

Capsule CoordinateFrame::toWorldSpace(const Capsule& c) const {
    return Capsule(pointToWorldSpace(c.point(0)), pointToWorldSpace(c.point(1)), c.radius());
}

Box CoordinateFrame::toWorldSpace(const Box& b) const {
    // Rotating infinite extents would multiply infinity by zero entries and give NaN, so such a
    // box is returned as it is.
    if (!b.isFinite()) {
        return b;
    }
    Box out = b;
    out.m_center = pointToWorldSpace(b.m_center);
    for (int k = 0; k < 3; ++k) {
        out.m_edge[k] = rotation * b.m_edge[k];
    }
    return out;
}

Box CoordinateFrame::toWorldSpace(const AABox& b) const {
    return toWorldSpace(Box(b));
}

void CoordinateFrame::toWorldSpace(const AABox& b, AABox& out) const {
    // Emptiness is checked first so that an empty box stays empty and is never widened to the
    // infinite one.
    if (b.isEmpty()) {
        out = b;
    } else if (!b.isFinite()) {
        out = AABox::inf();
    } else {
        // The result encloses the rotated box and can be larger than it: a unit cube turned 45
        // degrees about z gets bounds about 1.414 wide in x and y.
        toWorldSpace(Box(b)).getBounds(out);
    }
}

Box CoordinateFrame::toObjectSpace(const Box& b) const {
    return inverse().toWorldSpace(b);
}

Box CoordinateFrame::toObjectSpace(const AABox& b) const {
    return inverse().toWorldSpace(b);
}

Frustum CoordinateFrame::toWorldSpace(const Frustum& f) const {
    // Starting from a copy keeps whatever the faces hold besides their planes.
    Frustum out = f;
    for (int v = 0; v < f.vertexPos.size(); ++v) {
        out.vertexPos[v] = toWorldSpace(f.vertexPos[v]);
    }
    for (int i = 0; i < f.faceArray.size(); ++i) {
        out.faceArray[i].plane = toWorldSpace(f.faceArray[i].plane);
    }
    return out;
}

}  // namespace CVB
