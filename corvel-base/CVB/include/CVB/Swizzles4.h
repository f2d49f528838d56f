/// \file
/// Kept for programs that include it by this name: the swizzles of every vector size live in
/// CVB/Swizzles.h.
/// \ingroup math
#pragma once

#include "CVB/Swizzles.h"
