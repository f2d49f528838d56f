// Geometric queries between the shapes: overlap tests, penetration depths with contacts,
// closest points, and the times at which moving points and spheres first touch fixed shapes.
#pragma once

#include "CVB/Array.h"
#include "CVB/MathForward.h"
#include "CVB/Vector3.h"

namespace CVB {

// Only static members; never instantiated.
class CollisionDetection {
public:
    // Shapes at rest.

    // Moving objects: times of first contact.

    CollisionDetection() = delete;
};

}  // namespace CVB
