#include "ipps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace ipps::_internal {

std::atomic<std::size_t> largestBlock{SIZE_MAX};

// Large blocks are usually written once from end to end (a decoded image, say); backing them
// with 2 MiB pages turns half a million page faults per gigabyte into five hundred.
void preferHugePages(void* block, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (block == nullptr) {
        return;
    }
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

}  // namespace ipps::_internal

void ipps::setLargestBlock(std::size_t bytes) {
    _internal::largestBlock.store(bytes, std::memory_order_relaxed);
}

extern "C" {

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
