#include "CVB/BinaryOutput.h"

#include "CVB/FileSystem.h"
#include "CVB/Log.h"
#include "CVB/SystemMemory.h"
#include "CVB/debugAssert.h"
#include "FileAccess.h"

#include "FileAccess.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace CVB {

namespace {

const char* const kNoRam = "Out of memory while writing to memory in BinaryOutput (no RAM left).";
const char* const kNoLargeBuffer =
    "Out of memory while writing to disk in BinaryOutput (could not create a large enough buffer).";
const char* const kCannotOpen = "Could not open the file while writing to disk in BinaryOutput.";
const char* const kCannotWrite = "Could not write to disk in BinaryOutput (the disk may be full).";
const char* const kCompressAfterFlush =
    "Cannot compress huge files (part of this file has already been written to disk).";
const char* const kCompressNoRam = "Out of memory while compressing in BinaryOutput (no RAM left).";
const char* const kCompressFailed = "Could not compress in BinaryOutput (the compressor produced no data).";
const char* const kFlushedPosition =
    "Cannot move the position of a BinaryOutput into the part already written to disk.";

// A single request larger than this cannot be met by flushing to disk.
constexpr std::int64_t kLargestFileRequest = 0x40000000;
// What a flush leaves in memory: the latest bytes, the ones a writer may still come back to.
constexpr std::int64_t kKeptInMemory = 10 * 1024 * 1024;

}  // namespace

BinaryOutput::BinaryOutput() : m_filename("<memory>") {}

BinaryOutput::BinaryOutput(const std::string& filename, CVBEndian fileEndian) : m_filename(filename) {
    setEndian(fileEndian);
    // Creating the file now tells the caller early whether it can be written at all.
    commit(false);
    m_committed = false;
}

BinaryOutput::~BinaryOutput() {
    SystemMemory::free(m_buffer);
    m_buffer = nullptr;
}

void BinaryOutput::reset() {
    if (!isMemory()) {
        failureCheck("m_filename == \"<memory>\"", "Can only reset a BinaryOutput that writes to memory.",
                     "CVB/source/BinaryOutput", 273);
        // Emptying a file writer would make the next commit truncate what is already on disk.
        return;
    }
    m_pos = 0;
    m_bufferLen = 0;
    m_alreadyWritten = 0;
    m_beginEndBits = 0;
    m_bitString = 0;
    m_bitPos = 0;
    m_committed = false;
}

void BinaryOutput::setPosition(std::int64_t position) {
    if (position < m_alreadyWritten) {
        throw kFlushedPosition;
    }
    settleDataEnd();
    const std::int64_t inBuffer = position - m_alreadyWritten;
    if (inBuffer > m_bufferLen) {
        // The gap must hold defined bytes: it reaches the file on commit.
        const std::int64_t gap = inBuffer - m_bufferLen;
        m_pos = m_bufferLen;
        reserveBytes(gap);
        SystemMemory::memzero(m_buffer + m_pos, static_cast<std::size_t>(gap));
        m_pos += gap;
    } else {
        m_pos = inBuffer;
    }
}

void BinaryOutput::reserveSlow(std::int64_t n) {
    // Each round either grows the buffer or moves some of it to disk, so this ends.
    for (;;) {
        std::int64_t end;
        if (__builtin_add_overflow(m_pos, n, &end)) {
            end = std::numeric_limits<std::int64_t>::max();
        }
        if (end <= m_maxBufferLen) {
            return;
        }
        const std::int64_t wanted = std::max(dataEnd(), end);
        // 1.5 times plus 100 bytes, kept from overflowing for absurd requests.
        constexpr std::int64_t kLargestGrowable = (std::numeric_limits<std::int64_t>::max() - 100) / 3 * 2;
        const std::int64_t newAllocation =
            wanted > kLargestGrowable ? std::numeric_limits<std::int64_t>::max() : wanted + wanted / 2 + 100;
        if ((isMemory() || newAllocation <= m_fileBufferLimit) && growTo(newAllocation)) {
            return;
        }
        if (isMemory()) {
            failureCheck("m_filename != \"<memory>\"", "Realloc failed while writing to memory.",
                         "CVB/source/BinaryOutput", 155);
            throw kNoRam;
        }
        if (n > kLargestFileRequest) {
            throw kNoLargeBuffer;
        }
        if (!flushToDisk()) {
            // Nothing before the position is left to move out of the way, so the request
            // itself needs the room: try for exactly that much, limit or not.
            if (!growTo(wanted)) {
                throw kNoLargeBuffer;
            }
            return;
        }
    }
}

bool BinaryOutput::growTo(std::int64_t newAllocation) {
    // Allocate, copy, then free: the old buffer must survive a refusal, since the flush that
    // follows one still writes it out.
    auto* fresh = static_cast<std::uint8_t*>(SystemMemory::malloc(static_cast<std::size_t>(newAllocation)));
    if (fresh == nullptr) {
        return false;
    }
    SystemMemory::memcpy(fresh, m_buffer, static_cast<std::size_t>(dataEnd()));
    SystemMemory::free(m_buffer);
    m_buffer = fresh;
    m_maxBufferLen = newAllocation;
    return true;
}

bool BinaryOutput::flushToDisk() {
    settleDataEnd();
    std::int64_t toFlush = m_bufferLen - kKeptInMemory;
    if (toFlush < m_bufferLen / 3) {
        toFlush = m_bufferLen;
    }
    // Only bytes before the position may go: the pending write lands at the position.
    toFlush = std::min(toFlush, m_pos);
    if (toFlush <= 0) {
        return false;
    }

    FILE* file = FileSystem::fopen(m_filename, m_alreadyWritten > 0 ? "ab" : "wb");
    if (file == nullptr) {
        m_ok = false;
        throw kCannotOpen;
    }
    const bool written = std::fwrite(m_buffer, 1, static_cast<std::size_t>(toFlush), file) ==
                         static_cast<std::size_t>(toFlush);
    const bool closed = closeLocked(file);
    if (!written || !closed) {
        // The file now ends in an unknown part of the buffer; committing after it would only
        // add to the damage.
        m_ok = false;
        throw kCannotWrite;
    }
    m_alreadyWritten += toFlush;
    m_bufferLen -= toFlush;
    m_pos -= toFlush;
    std::memmove(m_buffer, m_buffer + toFlush, static_cast<std::size_t>(m_bufferLen));
    return true;
}

void BinaryOutput::commit(bool flush) {
    m_committed = true;
    if (isMemory()) {
        return;
    }

    createParentFolders(m_filename);

    FILE* file = FileSystem::fopen(m_filename, m_alreadyWritten > 0 ? "ab" : "wb");
    if (file == nullptr) {
        logPrintf("Error %d while trying to open \"%s\"\n", errno, m_filename.c_str());
        m_ok = false;
        return;
    }
    settleDataEnd();
    bool good = true;
    if (m_ok) {
        if (m_buffer != nullptr && m_bufferLen > 0) {
            good = std::fwrite(m_buffer, 1, static_cast<std::size_t>(m_bufferLen), file) ==
                   static_cast<std::size_t>(m_bufferLen);
        }
        if (good && flush) {
            good = std::fflush(file) == 0;
        }
    }
    // Buffered bytes meet a full disk only here, so the close decides as much as the write.
    if (!closeLocked(file)) {
        good = false;
    }
    if (!good) {
        m_ok = false;
    } else if (m_ok) {
        m_alreadyWritten += m_bufferLen;
    }
}

void BinaryOutput::commit(std::uint8_t* destination) {
    settleDataEnd();
    if (m_bufferLen > 0) {
        SystemMemory::memcpy(destination, m_buffer, static_cast<std::size_t>(m_bufferLen));
    }
    m_committed = true;
}

void BinaryOutput::writeBytes(const void* bytes, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    if (count > std::numeric_limits<std::int64_t>::max() / 2) {
        reserveSlow(count);
    } else {
        reserveBytes(count);
    }
    SystemMemory::memcpy(m_buffer + m_pos, bytes, static_cast<std::size_t>(count));
    m_pos += count;
}

template <typename T>
void BinaryOutput::writeArray(const T* values, std::int32_t count) {
    if (count <= 0) {
        return;
    }
    const std::int64_t bytes = std::int64_t{count} * std::int64_t{sizeof(T)};
    if (sizeof(T) == 1 || !m_swapBytes) {
        writeBytes(values, bytes);
        return;
    }
    reserveBytes(bytes);
    std::uint8_t* out = m_buffer + m_pos;
    for (std::int32_t i = 0; i < count; ++i, out += sizeof(T)) {
        if constexpr (sizeof(T) == 2) {
            const auto swapped = __builtin_bswap16(std::bit_cast<std::uint16_t>(values[i]));
            std::memcpy(out, &swapped, sizeof(T));
        } else if constexpr (sizeof(T) == 4) {
            const auto swapped = __builtin_bswap32(std::bit_cast<std::uint32_t>(values[i]));
            std::memcpy(out, &swapped, sizeof(T));
        } else if constexpr (sizeof(T) == 8) {
            const auto swapped = __builtin_bswap64(std::bit_cast<std::uint64_t>(values[i]));
            std::memcpy(out, &swapped, sizeof(T));
        }
    }
    m_pos += bytes;
}

template <typename T, typename Container>
void BinaryOutput::writeContainer(const Container& values, std::int32_t count) {
    if (count > 0 && static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>(values.size())) {
        failureCheck("count <= values.size()", "Asked to write more elements than the array holds.",
                     "CVB/source/BinaryOutput", __LINE__);
        return;
    }
    // An empty container may have no storage at all.
    if (count > 0) {
        writeArray<T>(&*values.begin(), count);
    }
}

#define CVB_BINARY_OUTPUT_ARRAY_WRITERS(name, T)                                                            \
    void BinaryOutput::name(const T* values, std::int32_t count) { writeArray<T>(values, count); }           \
    void BinaryOutput::name(const Array<T>& values, std::int32_t count) { writeContainer<T>(values, count); } \
    void BinaryOutput::name(const std::vector<T>& values, std::int32_t count) { writeContainer<T>(values, count); }

CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeUInt8, std::uint8_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeInt8, std::int8_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeUInt16, std::uint16_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeInt16, std::int16_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeUInt32, std::uint32_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeInt32, std::int32_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeUInt64, std::uint64_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeInt64, std::int64_t)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeFloat32, float)
CVB_BINARY_OUTPUT_ARRAY_WRITERS(writeFloat64, double)

#undef CVB_BINARY_OUTPUT_ARRAY_WRITERS

void BinaryOutput::writeBool8(const bool* values, std::int32_t count) {
    writeArray<bool>(values, count);
}

void BinaryOutput::writeBool8(const Array<bool>& values, std::int32_t count) {
    writeContainer<bool>(values, count);
}

void BinaryOutput::writeBool8(const std::vector<bool>& values, std::int32_t count) {
    if (count > 0 && static_cast<std::uint64_t>(count) > values.size()) {
        failureCheck("count <= values.size()", "Asked to write more elements than the array holds.",
                     "CVB/source/BinaryOutput", __LINE__);
        return;
    }
    if (count <= 0) {
        return;
    }
    // The packed vector has no bytes to copy; each element becomes one.
    reserveBytes(count);
    for (std::int32_t i = 0; i < count; ++i) {
        m_buffer[m_pos + i] = values[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    m_pos += count;
}

void BinaryOutput::writeString(std::string_view text) {
    // Zero-terminated text ends at its first NUL; writing past it would leave a reader one
    // string behind.
    const std::size_t length = std::min(text.find('\0'), text.size());
    reserveBytes(static_cast<std::int64_t>(length) + 1);
    std::memcpy(m_buffer + m_pos, text.data(), length);
    m_buffer[m_pos + static_cast<std::int64_t>(length)] = 0;
    m_pos += static_cast<std::int64_t>(length) + 1;
}

void BinaryOutput::writeStringEven(std::string_view text) {
    const std::size_t length = std::min(text.find('\0'), text.size());
    writeString(text.substr(0, length));
    if (length % 2 == 0) {
        writeUInt8(0);
    }
}

void BinaryOutput::writeString32(std::string_view text) {
    const std::size_t length = std::min(text.find('\0'), text.size());
    writeUInt32(static_cast<std::uint32_t>(length + 1));
    writeString(text.substr(0, length));
}

void BinaryOutput::beginBits() {
    m_beginEndBits = 1;
    m_bitString = 0;
    m_bitPos = 0;
}

void BinaryOutput::writeBits(std::uint32_t value, int count) {
    std::uint64_t bits = value;
    // Whole runs of each byte at once rather than one bit at a time.
    while (count > 0) {
        const int take = std::min(count, 8 - m_bitPos);
        const std::uint64_t mask = (std::uint64_t{1} << take) - 1;
        m_bitString = static_cast<std::uint8_t>(m_bitString | ((bits & mask) << m_bitPos));
        bits >>= take;
        m_bitPos += take;
        count -= take;
        if (m_bitPos == 8) {
            writeUInt8(m_bitString);
            m_bitString = 0;
            m_bitPos = 0;
        }
    }
}

void BinaryOutput::endBits() {
    if (m_bitPos > 0) {
        writeUInt8(m_bitString);
    }
    m_bitString = 0;
    m_bitPos = 0;
    m_beginEndBits = 0;
}

void BinaryOutput::compress(const std::string& header, int level) {
    if (m_alreadyWritten > 0) {
        throw kCompressAfterFlush;
    }
    settleDataEnd();
    if (m_bufferLen >= 0xFFFFFFFF) {
        failureCheck("m_bufferLen < 0xFFFFFFFF", "Compress only works for 32-bit files.", "CVB/source/BinaryOutput",
                     314);
        // The length field cannot hold the size: whatever came out would not read back.
        throw "Compress only works for 32-bit files.";
    }
    level = std::clamp(level, 0, 12);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) {
        throw kCompressNoRam;
    }
    const std::int64_t headerSize = header.empty() ? 0 : static_cast<std::int64_t>(header.size()) + 1;
    const std::int64_t dataLen = m_bufferLen;
    // Room for ceil(length x 1.001) + 12 bytes of stream, or libdeflate's own bound when that
    // is larger, so that the stream always fits.
    const std::int64_t roomyEstimate = dataLen + (dataLen + 999) / 1000 + 12;
    const auto bound = static_cast<std::int64_t>(
        libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(dataLen)));
    const std::int64_t streamRoom = std::max(roomyEstimate, bound);
    const std::int64_t allocation = headerSize + 4 + streamRoom;
    auto* fresh = static_cast<std::uint8_t*>(SystemMemory::malloc(static_cast<std::size_t>(allocation)));
    if (fresh == nullptr) {
        libdeflate_free_compressor(compressor);
        throw kCompressNoRam;
    }

    if (headerSize > 0) {
        std::memcpy(fresh, header.data(), header.size());
        fresh[headerSize - 1] = 0;
    }
    auto length = static_cast<std::uint32_t>(dataLen);
    if (m_swapBytes) {
        length = __builtin_bswap32(length);
    }
    std::memcpy(fresh + headerSize, &length, 4);

    // libdeflate wants a valid input pointer even for no input.
    static const std::uint8_t kNothing = 0;
    const std::size_t produced =
        libdeflate_zlib_compress(compressor, m_buffer != nullptr ? m_buffer : &kNothing, static_cast<std::size_t>(dataLen),
                                 fresh + headerSize + 4, static_cast<std::size_t>(streamRoom));
    libdeflate_free_compressor(compressor);
    if (produced == 0) {
        SystemMemory::free(fresh);
        throw kCompressFailed;
    }

    SystemMemory::free(m_buffer);
    m_buffer = fresh;
    m_maxBufferLen = allocation;
    m_bufferLen = headerSize + 4 + static_cast<std::int64_t>(produced);
    m_pos = m_bufferLen;
}

}  // namespace CVB
