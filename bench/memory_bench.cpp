// System::malloc + System::free against the C library and the two candidate backings of
// the kit allocator, over 16 to 4096 bytes.
#include "CVB/System.h"
#include "ratio.h"

#include <mimalloc.h>

#include <cstdint>
#include <cstdlib>

namespace {

// A mix of sizes keeps size-class caches honest; the same sequence for every contender.
constexpr std::size_t kSizes[] = {16, 24, 40, 64, 100, 128, 200, 256, 500, 512, 1000, 1024, 2000, 2048, 3000, 4096};
// With 64 slots and 16 sizes, one pass asks for each size exactly four times, so the total of
// bytes is the same in every iteration.
constexpr int kLive = 64;

// Fills all the slots, then empties them, so the allocator has to hold 64 blocks at once instead
// of handing one block back and forth. The two callables are template parameters, so their calls
// can be inlined and add no function pointer cost to any contender.
template <typename Alloc, typename Free>
void churn(benchmark::State& state, Alloc alloc, Free release) {
    void* live[kLive] = {};
    std::size_t i = 0;
    for (auto _ : state) {
        for (int slot = 0; slot < kLive; ++slot) {
            // Kept in a local first: GCC 12 may drop the store to the array when the array
            // element itself goes through DoNotOptimize's "+m,r" operand, leaking every block.
            void* block = alloc(kSizes[(i + slot) % std::size(kSizes)]);
            benchmark::DoNotOptimize(block);
            live[slot] = block;
        }
        // Blocks go back in the reverse order of their allocation, the newest first.
        for (int slot = kLive - 1; slot >= 0; --slot) {
            release(live[slot]);
        }
        // Shifts the size sequence by one: slot 0 gets 16 bytes in the first pass and 24 in the
        // second, so a slot isn't tied to one size.
        ++i;
    }
    // One item is an allocation together with its release.
    state.SetItemsProcessed(state.iterations() * kLive);
}

void SystemMalloc(benchmark::State& state) {
    churn(state, [](std::size_t n) { return CVB::System::malloc(n); }, [](void* p) { CVB::System::free(p); });
}
void GlibcMalloc(benchmark::State& state) {
    churn(state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
void GlibcAlignedAlloc64(benchmark::State& state) {
    // C11 asks for a size that is a multiple of the alignment, so n is rounded up first: 100 + 63
    // = 163, and clearing the low six bits gives 128. A size of 64 stays 64.
    churn(state, [](std::size_t n) { return std::aligned_alloc(64, (n + 63) & ~std::size_t{63}); },
          [](void* p) { std::free(p); });
}
void MimallocAligned64(benchmark::State& state) {
    churn(state, [](std::size_t n) { return mi_malloc_aligned(n, 64); }, [](void* p) { mi_free(p); });
}
void MimallocAligned64Rounded(benchmark::State& state) {
    churn(state, [](std::size_t n) { return mi_malloc_aligned((n + 63) & ~std::size_t{63}, 64); },
          [](void* p) { mi_free(p); });
}

// Bets that a plain allocation of a multiple of 64 bytes already lies on a 64-byte boundary, and
// pays for the aligned call only when it doesn't.
void MimallocPlainRounded(benchmark::State& state) {
    churn(state,
          [](std::size_t n) {
              const std::size_t rounded = (n + 63) & ~std::size_t{63};
              void* p = mi_malloc(rounded);
              // The low six bits of a 64-byte aligned address are zero. A null result passes this
              // test too and is returned as it is.
              if ((reinterpret_cast<std::uintptr_t>(p) & 63) != 0) {
                  mi_free(p);
                  p = mi_malloc_aligned(rounded, 64);
              }
              return p;
          },
          [](void* p) { mi_free(p); });
}

void SystemMallocSingle(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = CVB::System::malloc(n);
        // Makes the pointer visible outside the loop; otherwise the compiler may remove an
        // allocation that is freed unused.
        benchmark::DoNotOptimize(p);
        CVB::System::free(p);
    }
}
void MimallocRoundedSingle(benchmark::State& state) {
    // Rounded once, outside the timed loop: 16 becomes 64, while 256 and 4096 stay.
    const auto n = (static_cast<std::size_t>(state.range(0)) + 63) & ~std::size_t{63};
    for (auto _ : state) {
        void* p = mi_malloc_aligned(n, 64);
        benchmark::DoNotOptimize(p);
        mi_free(p);
    }
}
void GlibcMallocSingle(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(n);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

}  // namespace

BENCHMARK(SystemMalloc);
BENCHMARK(GlibcMalloc);
BENCHMARK(GlibcAlignedAlloc64);
BENCHMARK(MimallocAligned64);
BENCHMARK(MimallocAligned64Rounded);
BENCHMARK(MimallocPlainRounded);
// Arg appends its value to the name, as in SystemMallocSingle/16, and the pairs in main must spell
// it that way.
BENCHMARK(SystemMallocSingle)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(GlibcMallocSingle)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(MimallocRoundedSingle)->Arg(16)->Arg(256)->Arg(4096);

int main(int argc, char** argv) {
    // Pairs are looked up by name, and one whose benchmark didn't run, for instance under a
    // filter, is left out. The third text is only printed and doesn't change the exit code.
    return bench::runWithRatios(argc, argv,
                                {{"SystemMalloc", "GlibcMalloc", "<= 1.2"},
                                 {"SystemMalloc", "GlibcAlignedAlloc64", "(64-byte aligned peer)"},
                                 {"MimallocAligned64", "GlibcAlignedAlloc64", "(backing choice)"},
                                 {"MimallocAligned64Rounded", "GlibcAlignedAlloc64", "(backing choice)"},
                                 {"MimallocAligned64Rounded", "GlibcMalloc", "(backing alone)"},
                                 {"MimallocPlainRounded", "GlibcMalloc", "(backing alone)"},
                                 {"SystemMallocSingle/16", "GlibcMallocSingle/16", ""},
                                 {"SystemMallocSingle/256", "GlibcMallocSingle/256", ""},
                                 {"SystemMallocSingle/4096", "GlibcMallocSingle/4096", ""},
                                 {"MimallocRoundedSingle/16", "GlibcMallocSingle/16", "(backing alone)"},
                                 {"MimallocRoundedSingle/256", "GlibcMallocSingle/256", "(backing alone)"}});
}
