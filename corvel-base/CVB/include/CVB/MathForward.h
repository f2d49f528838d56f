/// \file
/// Forward declarations of the math types, which refer to one another (a cross product gives a
/// Matrix3, Matrix3 and Quat convert both ways, Matrix4 and CoordinateFrame too) and of the
/// readers and writers they persist through. A header that only names these types includes
/// this one; the bodies that need two complete types live in the sources.
/// \ingroup math
#pragma once

namespace CVB {

class Vector2;
class Vector3;
class Vector4;
struct Vector2int32;
struct Vector2int16;
struct Vector2unorm16;
struct Vector3int32;
struct Vector3int16;
struct Vector4int8;
class Matrix2;
class Matrix3;
class Matrix4;
class Matrix4float64;
class Quat;
class CoordinateFrame;
class PhysicsFrame;
class UprightFrame;
class Color3; class Color4;
class Plane;
class AABox;
class Box;
class Sphere;
class Line;
class Ray;
class LineSegment;
class LineSegment2D;
class Rect2D;
class Cylinder;
class Capsule;
class Triangle;
class Frustum;
class Random;
class Any;
class BinaryInput;
class BinaryOutput;
class TextInput;
class TextOutput;

}  // namespace CVB
