#include "ipps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#if IPPS_BACKEND_MIMALLOC
#include <mimalloc.h>
#endif

namespace {

constexpr std::size_t kAlignment = 64;

// Large blocks are usually written once from end to end (a decoded image, say); backing them
// with 2 MiB pages turns half a million page faults per gigabyte into five hundred.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeBlock = std::size_t{8} << 20;

Ipp8u* preferHugePages(Ipp8u* block, std::size_t bytes) {
    if (block != nullptr && bytes >= kHugeBlock) {
        const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
        if (end > start) {
            madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        }
    }
    return block;
}

}  // namespace

extern "C" {

Ipp8u* ippsMalloc_8u(int len) {
    if (len <= 0) {
        return nullptr;
    }
    // Whole multiples of the alignment: the C library's aligned_alloc asks for them, and
    // mimalloc lays such size classes out on 64-byte boundaries, so its aligned fast path
    // always applies instead of over-allocating.
    const std::size_t rounded = (static_cast<std::size_t>(len) + kAlignment - 1) & ~(kAlignment - 1);
#if IPPS_BACKEND_MIMALLOC
    return preferHugePages(static_cast<Ipp8u*>(mi_malloc_aligned(rounded, kAlignment)), rounded);
#else
    return preferHugePages(static_cast<Ipp8u*>(std::aligned_alloc(kAlignment, rounded)), rounded);
#endif
}

void ippsFree(void* ptr) {
#if IPPS_BACKEND_MIMALLOC
    mi_free(ptr);
#else
    std::free(ptr);
#endif
}

IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len) {
    if (src == nullptr || dst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (len <= 0) {
        return ippStsSizeErr;
    }
    std::memcpy(dst, src, static_cast<std::size_t>(len));
    return ippStsNoErr;
}

IppStatus ippsSet_8u(Ipp8u val, Ipp8u* dst, int len) {
    if (dst == nullptr) {
        return ippStsNullPtrErr;
    }
    if (len <= 0) {
        return ippStsSizeErr;
    }
    std::memset(dst, val, static_cast<std::size_t>(len));
    return ippStsNoErr;
}

IppStatus ippsZero_8u(Ipp8u* dst, int len) {
    return ippsSet_8u(0, dst, len);
}

}
