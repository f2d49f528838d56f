// The memory functions of the signal-processing kit that the engine core allocates through.
// Blocks are 64-byte aligned; lengths are signed 32-bit counts, and a length of 0 or less
// gives a null block. Only the five operations the engine calls are offered. Allocation and
// release are inline: every container allocates through them, and their fast path should be
// the backing allocator's own. The backing (IPPS_BACKEND_MIMALLOC) is fixed when the engine
// core is built, and only the engine core's sources include this header, so one binary never
// mixes two backings.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if IPPS_BACKEND_MIMALLOC
#include <mimalloc.h>
#endif

typedef unsigned char Ipp8u;
typedef int IppStatus;

enum : IppStatus {
    ippStsNoErr = 0,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
};

namespace ipps::_internal {

constexpr std::size_t kAlignment = 64;
constexpr std::size_t kHugeBlock = std::size_t{2} << 20;

// Asks for 2 MiB pages behind a large block.
void preferHugePages(void* block, std::size_t bytes);

// See ipps::setLargestBlock; unlimited unless a host lowers it.
extern std::atomic<std::size_t> largestBlock;

}  // namespace ipps::_internal

namespace ipps {

// The longest block ippsMalloc_8u hands out in this process from now on; longer requests get
// null, as if the memory could not be had. A host that runs on untrusted input (the thumbnail
// service) lowers it to bound what one request can take. Not an operation of the kit itself.
void setLargestBlock(std::size_t bytes);

}  // namespace ipps

inline Ipp8u* ippsMalloc_8u(int len) {
    if (len <= 0 ||
        static_cast<std::size_t>(len) > ipps::_internal::largestBlock.load(std::memory_order_relaxed)) [[unlikely]] {
        return nullptr;
    }
    // Whole multiples of the alignment: the C library's aligned_alloc asks for them, and
    // mimalloc lays such size classes out on 64-byte boundaries, so its plain allocation
    // nearly always gives an aligned block already; the aligned call is the rare fallback.
    const std::size_t rounded =
        (static_cast<std::size_t>(len) + ipps::_internal::kAlignment - 1) & ~(ipps::_internal::kAlignment - 1);
#if IPPS_BACKEND_MIMALLOC
    void* block = mi_malloc(rounded);
    if ((reinterpret_cast<std::uintptr_t>(block) & (ipps::_internal::kAlignment - 1)) != 0) [[unlikely]] {
        mi_free(block);
        block = mi_malloc_aligned(rounded, ipps::_internal::kAlignment);
    }
#else
    void* block = std::aligned_alloc(ipps::_internal::kAlignment, rounded);
#endif
    if (rounded >= ipps::_internal::kHugeBlock) [[unlikely]] {
        ipps::_internal::preferHugePages(block, rounded);
    }
    return static_cast<Ipp8u*>(block);
}

inline void ippsFree(void* ptr) {
#if IPPS_BACKEND_MIMALLOC
    mi_free(ptr);
#else
    std::free(ptr);
#endif
}

extern "C" {
IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len);
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* dst, int len);
IppStatus ippsZero_8u(Ipp8u* dst, int len);
}
