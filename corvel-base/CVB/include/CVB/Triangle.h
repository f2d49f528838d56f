/// \class CVB::Triangle
/// A triangle with the data the collision and ray tests read on every call computed once:
/// the unit edge directions and lengths, the plane, the dominant axis of the normal, the two
/// edges from vertex 0 and the area. Every way of setting the vertices recomputes all of it.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Plane.h"
#include "CVB/Vector3.h"

namespace CVB {

class Triangle {
public:
    /// All three vertices at the origin: a degenerate triangle with a NaN normal and area 0.
    Triangle();
    /// The triangle q0, q1, q2; edges, plane and area are computed once here.
    Triangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    /// Reads the binary form that serialize writes.
    explicit Triangle(BinaryInput& b);

    /// Vertex i, i in 0..2 (no bounds check); vertices() is the array of all three.
    ///@{
    const Vector3& vertex(int i) const { return m_vertex[i]; }
    const Vector3* vertices() const { return m_vertex; }
    ///@}
    /// The unit direction of edge i (from vertex i to vertex (i + 1) mod 3), or (0, 0, 0) for
    /// an edge of length exactly 0; edgeDirections() is the array of all three.
    ///@{
    const Vector3& edgeDirection(int i) const { return m_edgeDirection[i]; }
    const Vector3* edgeDirections() const { return m_edgeDirection; }
    ///@}
    /// The length of edge i; edgeLengths() is the array of all three.
    ///@{
    float edgeLength(int i) const { return m_edgeLength[i]; }
    const float* edgeLengths() const { return m_edgeLength; }
    ///@}
    /// vertex(1) - vertex(0) and vertex(2) - vertex(0).
    ///@{
    const Vector3& edge01() const { return m_edge01; }
    const Vector3& edge02() const { return m_edge02; }
    ///@}
    /// The plane through the vertices, its front where they run counter-clockwise.
    ///@{
    const Plane& plane() const { return m_plane; }
    const Vector3& normal() const { return m_plane.normal; }
    ///@}
    /// The axis of the normal's largest component: the coordinate plane that drops it shows the
    /// triangle with the least distortion.
    Vector3::Axis primaryAxis() const { return m_primaryAxis; }
    /// The area, computed at construction.
    float area() const { return m_area; }

    /// The centroid, the mean of the vertices.
    Vector3 center() const { return (m_vertex[0] + m_vertex[1] + m_vertex[2]) / 3.0f; }
    /// The componentwise bounds of the vertices.
    void getBounds(AABox& out) const;
    /// A point uniformly distributed over the triangle.
    Vector3 randomPoint() const;
    /// Double-sided ray test. On a hit nearer than distance, distance becomes the hit time and
    /// baryCoord the weights of vertices 0, 1 and 2, and the result is true; otherwise nothing
    /// is written. Rays in the plane and degenerate triangles never hit.
    bool intersect(const Ray& ray, float& distance, float baryCoord[3]) const;

    /// The three vertices: 36 bytes; reading recomputes the derived data.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    void init(const Vector3& q0, const Vector3& q1, const Vector3& q2);

    Vector3 m_vertex[3];
    Vector3 m_edgeDirection[3];
    float m_edgeLength[3] = {0.0f, 0.0f, 0.0f};
    Plane m_plane;
    Vector3::Axis m_primaryAxis = Vector3::X_AXIS;
    Vector3 m_edge01;
    Vector3 m_edge02;
    float m_area = 0.0f;
};

}  // namespace CVB
