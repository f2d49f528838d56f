/*
 * Gives a flat-capped cylinder's volume, total area and random points. Points are drawn in a local
 * frame with the axis along y and the origin at mid-height, then carried to world space by helpers
 * defined in SweptSolid.
 */
#include "CVB/Cylinder.h"

#include "ShapeSupport.h"

#include <cmath>

namespace CVB {

float Cylinder::volume() const {
    return kPiF * m_radius * m_radius * height();
}

float Cylinder::area() const {
    return height() * (kTwoPiF * m_radius) + kTwoPiF * m_radius * m_radius;
}

void Cylinder::getRandomSurfacePoint(Vector3& P, Vector3& N) const {
    const float h = height();
    const float r = m_radius;
    // The side has area 2 pi r h and the caps 2 pi r^2: weights h r and r^2.
    const float s = _internal::unitRand() * (h * r + r * r);
    const float t = kTwoPiF * _internal::unitRand();
    Vector3 localP;
    Vector3 localN;
    if (s < r * r) {
        const float rho = r * std::sqrt(_internal::unitRand());
        // One draw settles both choices: s falls evenly in [0, r^2), so each half picks one cap.
        const bool top = s < r * r / 2.0f;
        localP = Vector3(std::cos(t) * rho, top ? h / 2.0f : -h / 2.0f, std::sin(t) * rho);
        localN = Vector3(0.0f, top ? 1.0f : -1.0f, 0.0f);
    } else {
        localSidePoint(t, localP, localN);
    }
    toWorldSpace(localP, localN, P, N);
}

Vector3 Cylinder::randomInteriorPoint() const {
    return toWorldSpace(localCylinderPoint());
}

}  // namespace CVB
