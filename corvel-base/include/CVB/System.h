// The process-wide service object. Its memory primitives are static and work before and
// after the singleton exists; every container and serialiser of the library obtains,
// copies and clears its storage through them.
#pragma once

#include <cstddef>
#include <string>

namespace CVB {

class System {
public:
    // Blocks from malloc, calloc, realloc and alignedMalloc are 64-byte aligned and
    // interchangeable: any of them may be released with free or alignedFree. Lengths of
    // 0, or of 2^31 bytes or more, give null; allocation failure is reported by null only.
    static void* malloc(std::size_t bytes);
    // count x size bytes, zero-filled; null when the product is 0 or overflows.
    static void* calloc(std::size_t count, std::size_t size);
    // A new block of newSize bytes holding min(oldSize, newSize) bytes of the old one. The
    // old block is released in every case, also when the new one cannot be had (null).
    static void* realloc(void* block, std::size_t newSize, std::size_t oldSize);
    // Accepts null.
    static void free(void* block);
    // Every block is 64-byte aligned, which covers every alignment the library asks for.
    static void* alignedMalloc(std::size_t bytes, std::size_t alignment);
    static void alignedFree(void* block);

    // Non-overlapping copy, byte fill and zero fill of any length.
    static void memcpy(void* destination, const void* source, std::size_t bytes);
    static void memset(void* destination, unsigned char value, std::size_t bytes);
    static void memzero(void* destination, std::size_t bytes);

    // This build has no buffer pool: these exist so callers can use them unconditionally.
    static void createBufferPool();
    static void destroyBufferPool();
    static void resetMallocPerformanceCounters();
    static std::string mallocStatus();
    static std::string mallocPerformance();
};

}  // namespace CVB
