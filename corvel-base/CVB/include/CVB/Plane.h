/// \class CVB::Plane
/// An infinite plane: the points X with dot(normal, X) = distance. The side the unit normal
/// points to is the front, the positive half-space; culling keeps what lies there.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"
#include "CVB/Vector4.h"

#include <string>

namespace CVB {

class Plane {
public:
    /// Unit length for every plane built from points or an equation; NaN for degenerate input.
    Vector3 normal = Vector3(0.0f, 1.0f, 0.0f);
    /// Distance of the plane from the origin along the normal.
    float distance = 0.0f;

    /// The plane y = 0 facing +y.
    Plane() = default;
    /// normal is normalised here; the plane passes through point.
    Plane(const Vector3& normal, const Vector3& point);
    /// Through three points, the front being where a, b, c run counter-clockwise.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);
    /// Through three homogeneous points, w = 0 meaning a direction at infinity. At least one
    /// point must be finite; three directions give a plane with a NaN normal.
    Plane(const Vector4& a, const Vector4& b, const Vector4& c);
    /// "Plane" array (normal, point).
    explicit Plane(const Any& any);
    /// The 20-byte binary form.
    explicit Plane(BinaryInput& b);
    virtual ~Plane() = default;
    /// Copies both members.
    ///@{
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;
    ///@}

    /// The plane a x + b y + c z + d = 0; (a, b, c) need not be unit length.
    static Plane fromEquation(float a, float b, float c, float d);

    /// The equation form: n = normal, d = -distance.
    ///@{
    void getEquation(Vector3& n, float& d) const;
    void getEquation(Vector3& n, double& d) const;
    void getEquation(float& a, float& b, float& c, float& d) const;
    void getEquation(double& a, double& b, double& c, double& d) const;
    ///@}

    /// True when p lies in front of the plane or on it.
    bool halfSpaceContains(const Vector3& p) const { return normal.dot(p) >= distance; }

    /// Turns the plane around: the front becomes the back.
    void flip() {
        normal = -normal;
        distance = -distance;
    }

    /// "(nx, ny, nz, distance)".
    std::string toString() const;

    /// "Plane" with the normal and the point normal * distance.
    Any toAny() const;
    /// normal as three 32-bit floats, distance as a 64-bit double.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
};

}  // namespace CVB
