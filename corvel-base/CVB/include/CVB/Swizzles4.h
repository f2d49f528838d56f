// Kept for programs that include it by this name: the swizzles of every vector size live in
// CVB/Swizzles.h.
#pragma once

#include "CVB/Swizzles.h"
