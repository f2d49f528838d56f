/// \class CVB::Frustum
/// A convex view volume as a list of homogeneous corner points (w = 0 for a corner at
/// infinity, as on the far side of an infinite projection) and faces, each with four corner
/// indices and its plane facing inwards.
/// \ingroup shapes
#pragma once

#include "CVB/Array.h"
#include "CVB/Plane.h"
#include "CVB/Vector4.h"

namespace CVB {

class Frustum {
public:
    /// One bounding face: its corners and its plane.
    class Face {
    public:
        /// Indices into vertexPos, counter-clockwise seen from inside.
        int vertexIndex[4] = {0, 0, 0, 0};
        /// The plane the face lies in.
        Plane plane;
    };

    /// Up to 8 corners in homogeneous form; w = 0 marks a corner at infinity.
    SmallArray<Vector4, 8> vertexPos;
    /// Up to 6 faces.
    SmallArray<Face, 6> faceArray;

    /// The face planes, ready for culling.
    void getPlanes(Array<Plane>& out) const;
};

}  // namespace CVB
