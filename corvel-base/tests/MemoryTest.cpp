/*
 * Checks the System memory functions and the manager classes that hand out blocks through a
 * virtual interface: alignment, refused lengths, the contents kept by copies, and release. Small
 * blocks are tested directly, while ranges past 2^31 bytes go through a fixture that builds two
 * large mappings before its test and unmaps them afterwards. A block passed to the reallocating
 * call belongs to that call from then on, so the tests release only what it returns.
 */
#include "CVB/MemoryManager.h"
#include "CVB/System.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

using CVB::AlignedMemoryManager;
using CVB::CRTMemoryManager;
using CVB::MemoryManager;
using CVB::System;

namespace {

bool aligned64(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
}

// 2^31, one more than the largest int. The sum is done in std::size_t because INT_MAX + 1 would
// overflow as an int.
constexpr std::size_t kTooLong = static_cast<std::size_t>(INT_MAX) + 1;

}  // namespace

TEST(SystemMemory, EveryAllocatingOperationGives64ByteAlignedBlocks) {
    // The sizes sit on both sides of the 64-byte boundary (63, 64, 65) and reach 1 MiB, so
    // rounding up and larger requests are both covered.
    for (std::size_t bytes : {1u, 3u, 16u, 63u, 64u, 65u, 100u, 1000u, 4096u, 70000u, 1u << 20}) {
        void* a = System::malloc(bytes);
        void* b = System::calloc(1, bytes);
        // Only 16-byte alignment is asked for, yet the loop below expects 64: the argument is a
        // minimum that the result may exceed.
        void* c = System::alignedMalloc(bytes, 16);
        // The arguments are block, new size, old size. The inner 8-byte block is consumed by the
        // call, so only d is released later. For bytes = 1 or 3 this is a shrinking reallocation.
        void* d = System::realloc(System::malloc(8), bytes, 8);
        for (void* p : {a, b, c, d}) {
            ASSERT_NE(p, nullptr) << bytes;
            EXPECT_TRUE(aligned64(p)) << bytes;
        }
        // Blocks are interchangeable between the two release operations.
        System::alignedFree(a);
        System::free(b);
        System::free(c);
        System::alignedFree(d);
    }
}

TEST(SystemMemory, LengthsTheKitCannotExpressGiveNull) {
    EXPECT_EQ(System::malloc(0), nullptr);
    EXPECT_EQ(System::alignedMalloc(0, 16), nullptr);
    EXPECT_EQ(System::malloc(kTooLong), nullptr);
    // Narrowed to a 32-bit int, SIZE_MAX would become -1, so the length has to be compared at full
    // width before any cast.
    EXPECT_EQ(System::malloc(SIZE_MAX), nullptr);
    EXPECT_EQ(System::alignedMalloc(kTooLong, 16), nullptr);
    // 2^32 + 16 would truncate to 16 through a 32-bit cast.
    EXPECT_EQ(System::malloc((std::size_t{1} << 32) + 16), nullptr);
    // Releasing null has to be a harmless no-op in both release functions.
    System::free(nullptr);
    System::alignedFree(nullptr);
}

TEST(SystemMemory, CallocZeroesAndRefusesEmptyOrOverflowingProducts) {
    auto* block = static_cast<unsigned char*>(System::calloc(100, 3));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    System::free(block);

    EXPECT_EQ(System::calloc(0, 8), nullptr);
    EXPECT_EQ(System::calloc(8, 0), nullptr);
    // The product must be checked before it is used. 2^32 * 2^32 on the next line wraps to 0 in 64
    // bits, and here (2^63 - 1) * 3 wraps to 2^63 - 3. 65536 * 32768 does not wrap, but at 2^31 it
    // is one past INT_MAX.
    EXPECT_EQ(System::calloc(SIZE_MAX / 2, 3), nullptr);
    EXPECT_EQ(System::calloc(std::size_t{1} << 32, std::size_t{1} << 32), nullptr);
    EXPECT_EQ(System::calloc(65536, 32768), nullptr);  // exactly 2^31
}

TEST(SystemMemory, ReallocCopiesTheSmallerOfBothSizes) {
    struct Case {
        std::size_t oldSize;
        std::size_t newSize;
    };
    // Growing, shrinking, an unchanged size, and growth from a single byte to many.
    for (const Case c : {Case{40, 100}, Case{100, 40}, Case{64, 64}, Case{1, 5000}}) {
        auto* old = static_cast<unsigned char*>(System::malloc(c.oldSize));
        ASSERT_NE(old, nullptr);
        for (std::size_t i = 0; i < c.oldSize; ++i) {
            // Since 13 is odd, the pattern repeats only after 256 bytes, and it starts at 1, so
            // neither a shifted copy nor zeroed memory passes for the original.
            old[i] = static_cast<unsigned char>(i * 13 + 1);
        }
        auto* fresh = static_cast<unsigned char*>(System::realloc(old, c.newSize, c.oldSize));
        ASSERT_NE(fresh, nullptr);
        // Bytes beyond the smaller size have no defined content after growing, so they are not
        // compared.
        for (std::size_t i = 0; i < std::min(c.oldSize, c.newSize); ++i) {
            ASSERT_EQ(fresh[i], static_cast<unsigned char>(i * 13 + 1)) << c.oldSize << "->" << c.newSize;
        }
        System::free(fresh);
    }
}

TEST(SystemMemory, ReallocReleasesTheOldBlockWhenTheNewOneIsRefused) {
    // The sanitizer build's leak check sees a block that is not given back.
    void* old = System::malloc(32);
    ASSERT_NE(old, nullptr);
    std::memset(old, 7, 32);
    // Unlike the C library's realloc, which keeps the old block on failure, this call gives it
    // back even when it returns null. The test must therefore not release old again.
    EXPECT_EQ(System::realloc(old, kTooLong, 32), nullptr);
    EXPECT_EQ(System::realloc(System::malloc(32), 0, 32), nullptr);
    // With a null block and an old size of 0 there is nothing to copy, and the call acts as a
    // plain allocation.
    void* fromNull = System::realloc(nullptr, 48, 0);
    EXPECT_NE(fromNull, nullptr);
    System::free(fromNull);
}

TEST(SystemMemory, CopyFillAndZeroCoverSmallRanges) {
    std::vector<unsigned char> a(1000), b(1000, 0xEE);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<unsigned char>(i);
    }
    // Writes b[1] to b[998], leaving b[0] and b[999] as guards that must keep 0xEE. Afterwards
    // b[i] holds i - 1 modulo 256, so b[998] is 997 - 768 = 229.
    System::memcpy(b.data() + 1, a.data(), 998);
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[998], static_cast<unsigned char>(997));
    EXPECT_EQ(b[999], 0xEE);
    System::memset(b.data() + 10, 0x5A, 5);
    EXPECT_EQ(b[9], 8);
    EXPECT_EQ(b[10], 0x5A);
    EXPECT_EQ(b[14], 0x5A);
    EXPECT_EQ(b[15], 14);
    // These two bytes held 243 and 244, so zeros here can only come from this call. Their
    // neighbour b[502] keeps 501 - 256 = 245.
    System::memzero(b.data() + 500, 2);
    EXPECT_EQ(b[500], 0);
    EXPECT_EQ(b[501], 0);
    EXPECT_EQ(b[502], static_cast<unsigned char>(501));
    // Zero lengths touch nothing, even through null.
    System::memcpy(nullptr, nullptr, 0);
    System::memset(nullptr, 1, 0);
    System::memzero(nullptr, 0);
}

// Ranges beyond what the kit takes in one call must still be covered whole. Writing 2 GiB of
// fresh pages costs many seconds of page faults, so the head of each range is one small
// shared block mapped over and over; only the tail around and beyond 2^31 bytes, which is
// what the checks look at, is memory of its own.
class HugeRange : public ::testing::Test {
protected:
    static constexpr std::size_t kAlias = std::size_t{8} << 20;
    // 1 MiB short of 2^31, and a multiple of the page size, because the tail is mapped at this
    // offset with MAP_FIXED. The tail then spans 2 MiB + 3 bytes across the 2^31 boundary, and the
    // odd 3 bytes make the end fall off any word boundary.
    static constexpr std::size_t kHead = (std::size_t{1} << 31) - (std::size_t{1} << 20);
    static constexpr std::size_t kBytes = (std::size_t{1} << 31) + (std::size_t{1} << 20) + 3;
    static constexpr std::size_t kTail = kBytes - kHead;

    void SetUp() override {
        for (auto*& region : regions_) {
            region = mapRange();
            if (region == nullptr) {
                // Skipping leaves SetUp at once and the test body does not run, but TearDown still
                // does. It unmaps the first region if only the second one failed.
                GTEST_SKIP() << "cannot map a 2 GiB range";
            }
        }
    }
    void TearDown() override {
        for (auto* region : regions_) {
            if (region != nullptr) {
                munmap(region, kBytes);
            }
        }
    }

    static unsigned char* mapRange() {
        // Reserves one contiguous address range without access or backing. The MAP_FIXED calls
        // below replace pages inside it, so they cannot hit mappings that belong to something
        // else.
        void* base = mmap(nullptr, kBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) {
            return nullptr;
        }
        auto* bytes = static_cast<unsigned char*>(base);
        const int fd = memfd_create("huge-range", 0);
        bool ok = fd >= 0 && ftruncate(fd, kAlias) == 0;
        for (std::size_t offset = 0; ok && offset < kHead; offset += kAlias) {
            // Each piece maps the file from offset 0, so all of them show the same 8 MiB.
            // MAP_SHARED is essential, as a private mapping would copy pages on write. The head
            // takes 255 full pieces and a last one of 7 MiB.
            ok = mmap(bytes + offset, std::min(kAlias, kHead - offset), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED;
        }
        ok = ok && mmap(bytes + kHead, kTail, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                        0) != MAP_FAILED;
        // The mappings keep the memory file alive, so the descriptor can be closed on success as
        // well as on failure.
        if (fd >= 0) {
            close(fd);
        }
        if (!ok) {
            munmap(base, kBytes);
            return nullptr;
        }
        return bytes;
    }

    // True when every byte of the private tail holds value.
    static bool tailHolds(const unsigned char* region, unsigned char value) {
        for (std::size_t i = kHead; i < kBytes; ++i) {
            if (region[i] != value) {
                return false;
            }
        }
        return true;
    }

    unsigned char* regions_[2] = {nullptr, nullptr};
};

TEST_F(HugeRange, FillZeroAndCopyReachTheLastByte) {
    unsigned char* a = regions_[0];
    unsigned char* b = regions_[1];
    System::memset(a, 0xAB, kBytes);
    EXPECT_EQ(a[0], 0xAB);
    EXPECT_TRUE(tailHolds(a, 0xAB));

    // 251 is prime, so data displaced by any power of two, such as a wrongly placed chunk, no
    // longer matches.
    for (std::size_t i = kHead; i < kBytes; ++i) {
        a[i] = static_cast<unsigned char>(i % 251);
    }
    System::memcpy(b, a, kBytes);
    EXPECT_EQ(b[0], 0xAB);
    bool copied = true;
    for (std::size_t i = kHead; i < kBytes; ++i) {
        copied = copied && b[i] == static_cast<unsigned char>(i % 251);
    }
    EXPECT_TRUE(copied);

    System::memzero(a, kBytes);
    EXPECT_EQ(a[0], 0);
    EXPECT_TRUE(tailHolds(a, 0));
}

TEST(SystemMemory, NoBufferPoolInThisBuild) {
    // Creating the pool twice is allowed, and one destroy call ends the test.
    System::createBufferPool();
    System::createBufferPool();
    System::resetMallocPerformanceCounters();
    EXPECT_EQ(System::mallocStatus(), "NO_BUFFERPOOL");
    EXPECT_EQ(System::mallocPerformance(), "NO_BUFFERPOOL");
    System::destroyBufferPool();
}

TEST(MemoryManagers, CreateSharesOneInstancePerClass) {
    EXPECT_EQ(MemoryManager::create(), MemoryManager::create());
    EXPECT_EQ(AlignedMemoryManager::create(), AlignedMemoryManager::create());
    EXPECT_EQ(CRTMemoryManager::create(), CRTMemoryManager::create());
    EXPECT_NE(static_cast<MemoryManager*>(AlignedMemoryManager::create().get()), MemoryManager::create().get());
    EXPECT_NE(static_cast<MemoryManager*>(CRTMemoryManager::create().get()), MemoryManager::create().get());
    // The object can hand out a shared pointer to itself.
    MemoryManager::Ref m = MemoryManager::create();
    EXPECT_EQ(m->shared_from_this(), m);
}

TEST(MemoryManagers, AllocateAlignedBlocksThroughTheirVirtualInterface) {
    std::vector<MemoryManager::Ref> managers = {MemoryManager::create(), AlignedMemoryManager::create(),
                                                CRTMemoryManager::create()};
    for (const auto& manager : managers) {
        EXPECT_TRUE(manager->isThreadsafe());
        void* p = manager->alloc(200);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(aligned64(p));
        std::memset(p, 1, 200);
        manager->free(p);
        manager->free(nullptr);
        EXPECT_EQ(manager->alloc(0), nullptr);
        EXPECT_EQ(manager->alloc(kTooLong), nullptr);
    }
    // Blocks of one manager may be released by any of them: all end in the same kit.
    void* p = CRTMemoryManager::create()->alloc(64);
    MemoryManager::create()->free(p);
}
