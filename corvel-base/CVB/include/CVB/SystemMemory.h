/// \class CVB::SystemMemory
/// The memory primitives every container and serialiser of the library obtains, copies and
/// clears its storage through. They are static, work before and after any singleton exists,
/// and System offers them under its own name (System::malloc ...).
/// \ingroup memory
#pragma once

#include "CVB/AllocatorConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace CVB {

class SystemMemory {
public:
    /// Blocks from malloc, calloc, realloc and alignedMalloc are 64-byte aligned and
    /// interchangeable: any of them may be released with free or alignedFree. Lengths of
    /// 0, or of 2^31 bytes or more, give null; allocation failure is reported by null only.
    /// Allocation and release are inline so that every container's fast path is the allocator's
    /// own; the allocator is the one the library was built with (CVB/AllocatorConfig.h), so a
    /// block may be released on either side of the library boundary.
    static void* malloc(std::size_t bytes) {
        if (bytes - 1 < _internal::kInlineAllocationLimit) [[likely]] {
            void* block = _internal::allocateMultipleOf64((bytes + 63) & ~std::size_t{63});
            if ((reinterpret_cast<std::uintptr_t>(block) & 63) == 0) [[likely]] {
                return block;
            }
            _internal::releaseBlock(block);
        }
        return mallocThroughKit(bytes);
    }
    /// count x size bytes, zero-filled; null when the product is 0 or overflows.
    static void* calloc(std::size_t count, std::size_t size);
    /// A new block of newSize bytes holding min(oldSize, newSize) bytes of the old one. The
    /// old block is released in every case, also when the new one cannot be had (null).
    static void* realloc(void* block, std::size_t newSize, std::size_t oldSize);
    /// Accepts null.
    static void free(void* block) { _internal::releaseBlock(block); }
    /// Every block is 64-byte aligned, which covers every alignment the library asks for.
    ///@{
    static void* alignedMalloc(std::size_t bytes, std::size_t /*alignment*/) { return malloc(bytes); }
    static void alignedFree(void* block) { free(block); }
    ///@}

    /// Non-overlapping copy, byte fill and zero fill of any length.
    ///@{
    static void memcpy(void* destination, const void* source, std::size_t bytes);
    static void memset(void* destination, unsigned char value, std::size_t bytes);
    static void memzero(void* destination, std::size_t bytes);
    ///@}

    /// This build has no buffer pool: these exist so callers can use them unconditionally.
    ///@{
    static void createBufferPool();
    static void destroyBufferPool();
    static void resetMallocPerformanceCounters();
    static std::string mallocStatus();
    static std::string mallocPerformance();
    ///@}

protected:
    SystemMemory() = default;

private:
    // Every size the inline path leaves: 0, huge blocks, too long, and the rare unaligned block.
    static void* mallocThroughKit(std::size_t bytes);
};

}  // namespace CVB
