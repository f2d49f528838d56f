/*
 * Defines three static members per thread, so threads never share their storage.
 */
#include "CVB/CollisionDetection.h"

namespace CVB {

thread_local Vector3 CollisionDetection::ignore;
thread_local bool CollisionDetection::ignoreBool = false;
thread_local Array<Vector3> CollisionDetection::ignoreArray;

}  // namespace CVB
