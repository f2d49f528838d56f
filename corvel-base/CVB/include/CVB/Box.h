/// \class CVB::Box
/// Oriented box: a centre and three perpendicular full-length edge vectors, with its area and
/// volume stored. Bounds rotated objects more tightly than an AABox; an infinite box has an
/// infinite volume and zero centre on its unbounded axes.
/// \ingroup shapes
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

#include <cstdint>

namespace CVB {

class Box {
public:
    /// All fields zero.
    Box() = default;
    /// The axis-aligned box between the componentwise min and max of a and b.
    Box(const Vector3& a, const Vector3& b);
    /// The point box at p.
    explicit Box(const Vector3& p);
    /// The box with the corners lo and hi of b and the world axes as edges.
    explicit Box(const AABox& b);
    /// Box(a, b) moved into world space by frame.
    Box(const Vector3& a, const Vector3& b, const CoordinateFrame& frame);
    /// "Box" (point), (a, b) or (a, b, frame); "AABox" (point) or (a, b); a "Point3" value;
    /// "Box::inf".
    explicit Box(const Any& any);
    /// The 48-byte binary form; area and volume are recomputed from the edges.
    explicit Box(BinaryInput& b);

    /// From the -infinity vector to the +infinity vector.
    static const Box& inf();

    /// Edge i as stored: its full length along axis(i).
    const Vector3& edge(int i) const { return m_edge[i]; }
    /// Edge i as a unit vector.
    Vector3 axis(int i) const { return m_edge[i].direction(); }
    /// Length of edge i.
    float extent(int i) const { return m_edge[i].length(); }
    /// The three edge lengths.
    Vector3 extent() const { return Vector3(extent(0), extent(1), extent(2)); }
    /// The centre point.
    const Vector3& center() const { return m_center; }
    /// The surface area, kept from construction.
    float area() const { return m_area; }
    /// The volume, kept from construction.
    float volume() const { return m_volume; }
    /// The volume is neither NaN nor infinite.
    bool isFinite() const;

    /// Bit k of index picks the + or - end of edge k; indices outside 0-6 give the all-plus
    /// corner.
    Vector3 corner(int index) const;
    /// The four corners of face 0-5, counter-clockwise seen from outside; any other face
    /// leaves the outputs unchanged.
    void getFaceCorners(int face, Vector3& v0, Vector3& v1, Vector3& v2, Vector3& v3) const;
    /// The axis-aligned bounds of the eight corners.
    void getBounds(AABox& out) const;
    /// Rotation with the unit edges as columns and the centre as translation; the scale is
    /// left as it is.
    void getLocalFrame(CoordinateFrame& frame) const;
    /// The frame at the box's centre whose axes run along its edges.
    CoordinateFrame localFrame() const;

    /// Inclusive of the boundary.
    bool contains(const Vector3& p) const;

    /// Edges and centre scaled; area and volume follow.
    Box operator*(float s) const;

    /// Uniform in the box, from the standard library generator.
    Vector3 randomInteriorPoint() const;
    /// A point on the surface, faces chosen by area, with the outward normal there.
    void getRandomSurfacePoint(Vector3& P, Vector3& N) const;

    /// As AABox::culledBy: true when the box lies wholly behind a plane flagged in testMask;
    /// childMask receives the straddled planes. More than 30 planes stop the program.
    ///@{
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask,
                  std::uint32_t& childMask) const;
    bool culledBy(const Array<Plane>& planes, int& cullingPlaneIndex, std::uint32_t testMask = 0xFFFFFFFFu) const;
    ///@}

    /// "Box::inf"; the AABox form when the box is axis-aligned; else "Box" (lo, hi, frame)
    /// in the box's local frame.
    Any toAny() const;
    /// The three edges then the centre as Vector3s.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    friend class CoordinateFrame;

    void init(const Vector3& lo, const Vector3& hi);
    // Area and volume from the edge lengths.
    void updateMeasures();

    Vector3 m_edge[3];
    Vector3 m_center;
    float m_area = 0.0f;
    float m_volume = 0.0f;
};

}  // namespace CVB
