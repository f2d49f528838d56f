/// \file
/// The allocator behind System's memory primitives, fixed when the library is built and
/// installed with it, so that the inline allocation in System.h and the library itself always
/// use the same one. This is the normal build's choice (mimalloc); a build that chooses the C
/// library (the sanitizer and fuzz builds) writes its own copy of this file ahead of this folder
/// in the include path and installs that copy instead.
/// \ingroup memory
#pragma once

#include <cstddef>

/// 1 when the library allocates through mimalloc, 0 when through the C library.
#define CVB_ALLOCATOR_MIMALLOC 1

#if CVB_ALLOCATOR_MIMALLOC
#include <mimalloc.h>
#else
#include <cstdlib>
#endif

namespace CVB::_internal {

// Blocks of this size or more are left to the library, which backs large blocks with huge pages.
constexpr std::size_t kInlineAllocationLimit = std::size_t{1} << 20;

// A block of bytes (a multiple of 64), or null. The C library's blocks are 64-byte aligned;
// mimalloc's nearly always are for such sizes, and the caller checks.
inline void* allocateMultipleOf64(std::size_t bytes) {
#if CVB_ALLOCATOR_MIMALLOC
    return mi_malloc(bytes);
#else
    return std::aligned_alloc(64, bytes);
#endif
}

// Releases a block of this allocator; accepts null.
inline void releaseBlock(void* block) {
#if CVB_ALLOCATOR_MIMALLOC
    mi_free(block);
#else
    std::free(block);
#endif
}

}  // namespace CVB::_internal
