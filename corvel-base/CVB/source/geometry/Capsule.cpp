#include "CVB/Capsule.h"

#include "CVB/Sphere.h"
#include "ShapeSupport.h"

namespace CVB {

namespace {

constexpr double kPi = 3.1415927;

// Moves a point of the sphere around the local origin onto the cap on its side of the
// cylinder; the equator stays where it is.
Vector3 onCap(Vector3 p, float h) {
    if (p.y > 0.0f) {
        p.y += h / 2.0f;
    } else if (p.y < 0.0f) {
        p.y -= h / 2.0f;
    }
    return p;
}

}  // namespace

float Capsule::volume() const {
    const double r = m_radius;
    return static_cast<float>(kPi * r * r * height() + (4.0 / 3.0) * kPi * r * r * r);
}

float Capsule::area() const {
    const double r = m_radius;
    return static_cast<float>(4.0 * kPi * r * r + 2.0 * kPi * r * height());
}

void Capsule::getRandomSurfacePoint(Vector3& P, Vector3& N) const {
    const float h = height();
    const float r = m_radius;
    // The two caps make a whole sphere of area 4 pi r^2 against the side's 2 pi r h.
    const float sphereWeight = 2.0f * r * r;
    const float s = _internal::unitRand() * (sphereWeight + r * h);
    Vector3 localP;
    Vector3 localN;
    if (s < sphereWeight) {
        localN = Sphere(Vector3::zero(), 1.0f).randomSurfacePoint();
        localP = onCap(localN * r, h);
    } else {
        localSidePoint(kTwoPiF * _internal::unitRand(), localP, localN);
    }
    toWorldSpace(localP, localN, P, N);
}

Vector3 Capsule::randomInteriorPoint() const {
    const float h = height();
    const float r = m_radius;
    const float sphereVolume = (4.0f / 3.0f) * kPiF * r * r * r;
    const float s = _internal::unitRand() * (sphereVolume + kPiF * r * r * h);
    return toWorldSpace(s < sphereVolume ? onCap(Sphere(Vector3::zero(), r).randomInteriorPoint(), h)
                                         : localCylinderPoint());
}

}  // namespace CVB
