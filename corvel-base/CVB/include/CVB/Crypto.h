/// \class CVB::Crypto
/// Checksums and a table of small primes: the standard CRC-32 of a block of bytes (stable
/// pseudo-random values derived from data) and the first 303 primes. Keeps no state.
/// \ingroup files
#pragma once

#include <cstddef>
#include <cstdint>

namespace CVB {

class Crypto {
public:
    /// The CRC-32 of zlib (reflected polynomial 0xEDB88320, initial value and final XOR all
    /// ones) over all numBytes bytes. 0xFFFFFFFF bytes or more raise the failure check first.
    static std::uint32_t crc32(const void* bytes, std::size_t numBytes);
    /// 303.
    static int numSmallPrimes();
    /// The prime at index, 0 (2) to 302 (1999); the index is not checked.
    static std::int32_t smallPrime(int index);
};

}  // namespace CVB
