// What Cylinder and Capsule share: both are a radius swept along the segment between two end
// points, measured and sampled in a frame whose y axis runs along that segment. Internal to
// the library.
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB::_internal {

// The end points' box grown by r on every axis.
void sweptSolidBounds(const Vector3& p0, const Vector3& p1, float r, AABox& out);
// p lies within r of the segment p0-p1.
bool sweptSolidContains(const Vector3& p0, const Vector3& p1, float r, const Vector3& p);
// Centred between the end points with unit scale, y along p0 - p1; for coincident end points any axis will do
// and y is the world's y.
void sweptSolidFrame(const Vector3& p0, const Vector3& p1, CoordinateFrame& frame);
// The point at angle t (radians) of the side of the cylinder of height h and radius r around
// the local y axis, at a uniformly drawn height, with its outward normal.
void cylinderSidePoint(float h, float r, float t, Vector3& P, Vector3& N);
// A uniformly distributed point inside that cylinder; draws the angle, the radius, the height.
Vector3 cylinderInteriorPoint(float h, float r);

}  // namespace CVB::_internal
