#include "CVB/Crypto.h"

#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <cstring>
#include <vector>

using CVB::Crypto;

namespace {

TEST(CryptoTest, Crc32OfKnownInputs) {
    EXPECT_EQ(Crypto::crc32("abc", 3), 0x352441C2u);
    EXPECT_EQ(Crypto::crc32("", 0), 0u);
    EXPECT_EQ(Crypto::crc32("123456789", 9), 0xCBF43926u);
}

TEST(CryptoTest, SmallPrimes) {
    ASSERT_EQ(Crypto::numSmallPrimes(), 303);
    EXPECT_EQ(Crypto::smallPrime(0), 2);
    EXPECT_EQ(Crypto::smallPrime(25), 101);
    EXPECT_EQ(Crypto::smallPrime(302), 1999);
    for (int i = 1; i < Crypto::numSmallPrimes(); ++i) {
        const int p = Crypto::smallPrime(i);
        ASSERT_GT(p, Crypto::smallPrime(i - 1));
        for (int d = 2; d * d <= p; ++d) {
            ASSERT_NE(p % d, 0) << p;
        }
    }
}

// 4 GiB of zero pages cost no memory: the oversized input is reported, then still covered whole.
TEST(CryptoTest, OversizedInputIsReportedAndCoveredWhole) {
    constexpr std::size_t size = 0x100000000ULL + 16;
    void* zeros = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    // Read faults then map the huge zero page: thousands of faults instead of a million.
    madvise(zeros, size, MADV_HUGEPAGE);
    std::vector<testsupport::FailureReport> reports;
    std::uint32_t whole = 0;
    {
        const testsupport::FailureRecorder recorder;
        whole = Crypto::crc32(zeros, size);
        reports = recorder.reports();
    }
    EXPECT_EQ(reports, (std::vector<testsupport::FailureReport>{{"numBytes < 0xFFFFFFFF",
                                                                 "Not implemented for arrays larger than 2^32 bytes",
                                                                 "CVB/source/Crypto", 67, true}}));
    // The CRC of 2^32 zero bytes by doubling, then 16 more: a length cut to 32 bits would give
    // the CRC of 16 bytes instead.
    const unsigned char zero = 0;
    uLong crc = ::crc32(0L, &zero, 1);
    for (int doubling = 0; doubling < 32; ++doubling) {
        crc = ::crc32_combine(crc, crc, static_cast<z_off_t>(1LL << doubling));
    }
    const unsigned char sixteen[16] = {};
    crc = ::crc32_combine(crc, ::crc32(0L, sixteen, 16), 16);
    EXPECT_EQ(whole, static_cast<std::uint32_t>(crc));
    munmap(zeros, size);
}

}  // namespace
