// A double-precision vector for the geometry tests' oracles, so that an oracle shares no float
// arithmetic with the code it checks.
#pragma once

#include "CVB/Vector3.h"

#include <cmath>

namespace mathtest {

struct D3 {
    double x = 0, y = 0, z = 0;
    D3() = default;
    D3(double x, double y, double z) : x(x), y(y), z(z) {}
    explicit D3(const CVB::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
    D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    D3 unit() const { return *this * (1.0 / length()); }
    // Rounded back to the library's float vector.
    CVB::Vector3 f() const { return CVB::Vector3(float(x), float(y), float(z)); }
};

}  // namespace mathtest
