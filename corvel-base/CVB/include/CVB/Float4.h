/// \file
/// Four float lanes in the compiler's generic vector type, for the inline math operations that
/// combine whole rows or columns (matrix products, transforms of points). Each lane is plain
/// IEEE single-precision arithmetic, so the results equal those of the scalar expressions summed
/// in the same order; the type only lets a loop over many vectors run the lanes side by side.
/// \ingroup math
#pragma once

#include <cstdint>
#include <cstring>

namespace CVB {

/// Four floats handled as one vector value by the compiler (the lanes of the four-wide math).
typedef float Float4 __attribute__((vector_size(16)));

/// Four 32-bit integer lanes: the masks that comparisons of Float4 values give (all bits set
/// where true), and the bit patterns of Float4 lanes for sign and mask operations.
typedef std::int32_t Int4 __attribute__((vector_size(16)));

/// Four floats from memory that need not be aligned.
inline Float4 loadFloat4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// Four floats to memory that need not be aligned.
inline void storeFloat4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace CVB
