/// \file
/// Hashing and equality of keys for Table and Set. HashTrait<T>::hashCode(key) gives an unsigned
/// 64-bit code and EqualsTrait<T>::equals(a, b) decides key identity; keys that are equal must
/// have equal codes. Strings and 128-bit integers hash with SuperFastHash.
/// \ingroup memory
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace CVB {

/// SuperFastHash of length bytes, started from initialHash. Byte pairs are read as
/// little-endian 16-bit values whatever the machine order, so codes are the same everywhere;
/// the odd tail bytes are taken as signed bytes. An empty input hashes to 0.
inline std::uint32_t superFastHash(const void* bytes, std::size_t length, std::uint32_t initialHash) {
    if (length == 0 || bytes == nullptr) {
        return 0;
    }
    const auto* data = static_cast<const unsigned char*>(bytes);
    const auto get16 = [](const unsigned char* p) -> std::uint32_t {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
    };
    // Sign-extends like the C original's (signed char) cast, without shifting a negative value.
    const auto signedByte = [](unsigned char b) -> std::uint32_t {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(b)));
    };

    std::uint32_t hash = initialHash;
    for (std::size_t blocks = length >> 2; blocks > 0; --blocks) {
        hash += get16(data);
        const std::uint32_t tmp = (get16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    switch (length & 3) {
        case 3:
            hash += get16(data);
            hash ^= hash << 16;
            hash ^= signedByte(data[2]) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += get16(data);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            hash += signedByte(data[0]);
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
        default:
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

/// The initial hash is the byte length, truncated to 32 bits.
inline std::uint32_t superFastHash(const void* bytes, std::size_t length) {
    return superFastHash(bytes, length, static_cast<std::uint32_t>(length));
}

/// Types without a specialisation supply their own code through a hashCode() member.
/// \ingroup memory
template <class T>
struct HashTrait {
    /// key.hashCode(), widened.
    static std::uint64_t hashCode(const T& key) { return static_cast<std::uint64_t>(key.hashCode()); }
};

/// Integers and enumerations are their own codes; Table takes the code modulo a bucket count
/// that is never a power of two, so no mixing is needed to spread consecutive keys.
/// \ingroup memory
template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
struct HashTrait<T> {
    /// The key's value.
    static std::uint64_t hashCode(T key) { return static_cast<std::uint64_t>(key); }
};

/// Addresses are multiples of their alignment; mixing keeps the low bits from all being zero.
/// \ingroup memory
template <class T>
struct HashTrait<T*> {
    /// The address, mixed.
    static std::uint64_t hashCode(const T* key) {
        auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return x;
    }
};

/// Strings hash their bytes with SuperFastHash, the length as initial hash.
/// \ingroup memory
template <>
struct HashTrait<std::string> {
    /// superFastHash(key.data(), key.size()).
    static std::uint64_t hashCode(const std::string& key) { return superFastHash(key.data(), key.size()); }
};

/// The 16 bytes in memory order (low 64 bits first on this little-endian machine), initial hash 16.
/// \ingroup memory
template <>
struct HashTrait<unsigned __int128> {
    /// superFastHash of the 16 bytes.
    static std::uint64_t hashCode(unsigned __int128 key) {
        unsigned char bytes[sizeof key];
        std::memcpy(bytes, &key, sizeof key);
        return superFastHash(bytes, sizeof bytes);
    }
};

/// Key identity for Table and Set: operator==, unless a specialisation says otherwise.
/// \ingroup memory
template <class T>
struct EqualsTrait {
    /// a == b.
    static bool equals(const T& a, const T& b) { return a == b; }
};

}  // namespace CVB
