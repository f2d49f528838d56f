#include "ipps.h"

#include <cstdlib>
#include <cstring>

#if IPPS_BACKEND_MIMALLOC
#include <mimalloc.h>
#endif

namespace {
constexpr std::size_t kAlignment = 64;
}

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
    return static_cast<Ipp8u*>(mi_malloc_aligned(rounded, kAlignment));
#else
    return static_cast<Ipp8u*>(std::aligned_alloc(kAlignment, rounded));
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
