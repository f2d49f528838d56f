/*
 * Implements block allocation, copying and filling on top of the ipps functions. Those take int
 * lengths, so allocations above INT_MAX bytes fail with null, while copies and fills are cut into
 * pieces by inKitChunks. No buffer pool is kept, so the pool calls do nothing and both status
 * texts say so.
 */
#include "CVB/SystemMemory.h"

#include <ipps.h>

// Blocks cross between System's inline release and the kit's allocation, so both must sit on
// one allocator.
#if CVB_ALLOCATOR_MIMALLOC != IPPS_BACKEND_MIMALLOC
#error "the kit and CVB/AllocatorConfig.h name different allocators"
#endif

#include <algorithm>
#include <climits>

namespace CVB {

namespace {

// The kit takes signed 32-bit lengths; longer requests cannot be expressed.
constexpr std::size_t kMaxKitLength = static_cast<std::size_t>(INT_MAX);

// Runs op on the range in pieces the kit can take.
template <typename Op>
void inKitChunks(std::size_t bytes, Op op) {
    // 3000000000 bytes, for example, run as 2147483647 and then 852516353. For zero bytes op is
    // not called at all.
    std::size_t done = 0;
    while (done < bytes) {
        const std::size_t piece = std::min(bytes - done, kMaxKitLength);
        op(done, static_cast<int>(piece));
        done += piece;
    }
}

}  // namespace

void* SystemMemory::mallocThroughKit(std::size_t bytes) {
    return bytes > kMaxKitLength ? nullptr : ippsMalloc_8u(static_cast<int>(bytes));
}

void* SystemMemory::calloc(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    // A product that wraps would give a block far smaller than the caller expects, so overflow
    // counts as a failed allocation.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        return nullptr;
    }
    void* block = SystemMemory::malloc(bytes);
    if (block != nullptr) {
        ippsZero_8u(static_cast<Ipp8u*>(block), static_cast<int>(bytes));
    }
    return block;
}

// Always moves to a new block, copying the smaller of the two sizes: going from 100 to 40 bytes
// copies 40. The caller must supply the true old size, and the old pointer is dead after the call,
// whatever it returns.
void* SystemMemory::realloc(void* block, std::size_t newSize, std::size_t oldSize) {
    void* fresh = SystemMemory::malloc(newSize);
    if (fresh != nullptr && block != nullptr) {
        SystemMemory::memcpy(fresh, block, std::min(oldSize, newSize));
    }
    ippsFree(block);
    return fresh;
}

void SystemMemory::memcpy(void* destination, const void* source, std::size_t bytes) {
    auto* dst = static_cast<Ipp8u*>(destination);
    const auto* src = static_cast<const Ipp8u*>(source);
    inKitChunks(bytes, [&](std::size_t offset, int piece) { ippsCopy_8u(src + offset, dst + offset, piece); });
}

void SystemMemory::memset(void* destination, unsigned char value, std::size_t bytes) {
    auto* dst = static_cast<Ipp8u*>(destination);
    inKitChunks(bytes, [&](std::size_t offset, int piece) { ippsSet_8u(value, dst + offset, piece); });
}

void SystemMemory::memzero(void* destination, std::size_t bytes) {
    auto* dst = static_cast<Ipp8u*>(destination);
    inKitChunks(bytes, [&](std::size_t offset, int piece) { ippsZero_8u(dst + offset, piece); });
}

void SystemMemory::createBufferPool() {}

void SystemMemory::destroyBufferPool() {}

void SystemMemory::resetMallocPerformanceCounters() {}

std::string SystemMemory::mallocStatus() {
    return "NO_BUFFERPOOL";
}

std::string SystemMemory::mallocPerformance() {
    return "NO_BUFFERPOOL";
}

}  // namespace CVB
