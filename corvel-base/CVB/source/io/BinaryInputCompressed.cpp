/*
 * Turns a loaded compressed file into plain bytes: an optional header line with a zero byte, a
 * 4-byte size, then a zlib stream. decompressLoaded checks the first two parts and hands the rest
 * to decompress, which fills a fresh block. Bad input throws nothing; it shows only as m_intact
 * staying false.
 */
#include "CVB/BinaryInput.h"

#include "BinaryInputSource.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

namespace CVB {

void BinaryInput::decompressLoaded(std::uint8_t* raw, std::int64_t rawLength, const std::string& header) {
    // Owns raw from here on, so each early return below frees it.
    AlignedBlock compressed(raw);
    m_length = m_bufferLength = 0;
    m_intact = false;

    std::int64_t d = 0;
    if (!header.empty()) {
        const auto scan = static_cast<std::size_t>(std::min<std::int64_t>(rawLength, 256));
        const void* lineFeed = scan > 0 ? std::memchr(compressed.get(), '\n', scan) : nullptr;
        const std::int64_t lineLength =
            lineFeed != nullptr ? static_cast<const std::uint8_t*>(lineFeed) - compressed.get() + 1 : 0;
        // The header must contain its own line feed: "AB\n" has size 3, matches a first line of
        // length 3, and puts the size field at offset 4. Without a line feed in the first 256
        // bytes, lineLength is 0 and nothing matches.
        if (lineLength != static_cast<std::int64_t>(header.size()) ||
            std::memcmp(compressed.get(), header.data(), header.size()) != 0) {
            return;
        }
        // The writer puts a zero byte after the header line.
        d = lineLength + 1;
    }
    if (d + 4 > rawLength) {
        return;
    }
    std::uint32_t n;
    std::memcpy(&n, compressed.get() + d, 4);
    if (m_swapBytes) {
        n = __builtin_bswap32(n);
    }
    // No zlib stream expands anywhere near that much; such a size is damage, not data.
    if (static_cast<std::int64_t>(n) >= 500 * rawLength) {
        return;
    }
    decompress(compressed.get() + d, rawLength - d);
}

void BinaryInput::decompress(const std::uint8_t* data, std::int64_t dataLen) {
    m_intact = false;
    if (dataLen < 4) {
        return;
    }
    std::uint32_t n;
    std::memcpy(&n, data, 4);
    if (m_swapBytes) {
        n = __builtin_bswap32(n);
    }
    std::uint8_t* out = nullptr;
    if (n > 0) {
        out = static_cast<std::uint8_t*>(SystemMemory::alignedMalloc(n, 16));
        if (out == nullptr) {
            return;
        }
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) {
        SystemMemory::alignedFree(out);
        return;
    }
    // An empty output still needs a valid pointer for the decompressor to hold.
    std::uint8_t none = 0;
    std::size_t produced = 0;
    // A stream longer than n bytes fails here, while a shorter one succeeds, so the length is
    // taken from produced.
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, data + 4, static_cast<std::size_t>(dataLen - 4),
                                   out != nullptr ? out : &none, n, &produced);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS) {
        SystemMemory::alignedFree(out);
        return;
    }
    m_buffer = out;
    m_length = m_bufferLength = static_cast<std::int64_t>(produced);
    m_intact = true;
}

}  // namespace CVB
