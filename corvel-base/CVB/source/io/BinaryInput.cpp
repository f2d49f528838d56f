/*
 * Reads numbers, arrays, strings and runs of bits, swapping bytes where needed, from a caller's
 * memory, a zip archive member or a plain file. The data is held whole, except that a plain file
 * too large for one buffer is seen through a window. m_buffer starts at data offset m_alreadyRead
 * and m_pos counts from there, so the logical position is their sum and survives a window move.
 * Reads call prepareToRead before touching m_buffer; since that can replace the window, pointers
 * into it must be formed afterwards. Failed decompression clears m_intact, while file errors and
 * reads outside the data throw.
 */
#include "CVB/BinaryInput.h"

#include "BinaryInputSource.h"
#include "BinaryInputWindow.h"
#include "CVB/FileSystem.h"
#include "CVB/SystemMemory.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace CVB {

namespace {

// Thrown as a plain const char*, so a handler for std::exception does not catch it.
const char* const kPastEnd = "Tried to read past the end of the data.";

// Reverses the bytes of each element in place, so a 16-bit 0x1234 becomes 0x3412. Elements pass
// through memcpy, which needs no alignment and lets the same code serve integers and
// floating-point values.
template <std::size_t Size>
void swapEach(void* elements, std::int64_t count) {
    // Size must be 2, 4 or 8; another width fails to compile at the static_assert below.
    auto* bytes = static_cast<std::uint8_t*>(elements);
    for (std::int64_t i = 0; i < count; ++i, bytes += Size) {
        if constexpr (Size == 2) {
            std::uint16_t v;
            std::memcpy(&v, bytes, Size);
            v = __builtin_bswap16(v);
            std::memcpy(bytes, &v, Size);
        } else if constexpr (Size == 4) {
            std::uint32_t v;
            std::memcpy(&v, bytes, Size);
            v = __builtin_bswap32(v);
            std::memcpy(bytes, &v, Size);
        } else {
            static_assert(Size == 8);
            std::uint64_t v;
            std::memcpy(&v, bytes, Size);
            v = __builtin_bswap64(v);
            std::memcpy(bytes, &v, Size);
        }
    }
}

// The string held by the first n bytes of a field, cut at its first NUL.
std::string fieldString(const std::uint8_t* field, std::int64_t n) {
    // Without a NUL the whole field is the string, so a completely filled field needs no
    // terminator.
    const auto* chars = reinterpret_cast<const char*>(field);
    const void* nul = std::memchr(chars, 0, static_cast<std::size_t>(n));
    return std::string(chars, nul != nullptr ? static_cast<const char*>(nul) : chars + n);
}

bool isLineEnd(std::uint8_t c) {
    return c == 0 || c == '\n' || c == '\r';
}

}  // namespace

// Reads from memory in one of three ways: decompressed into a new block, copied, or used in place.
// In the last case the reader owns nothing, and the caller's bytes must outlive it.
BinaryInput::BinaryInput(const std::uint8_t* data, std::int64_t dataLen, CVBEndian dataEndian,
                         bool compressed, bool copyMemory)
    : m_filename("<memory>") {
    // Comes before decompress, which consults m_swapBytes to read the size at the front of the
    // block.
    setEndian(dataEndian);
    dataLen = std::max<std::int64_t>(dataLen, 0);
    // Only blocks allocated here may be freed; a block used in place stays the caller's.
    m_freeBuffer = compressed || copyMemory;
    if (compressed) {
        decompress(data, dataLen);
    } else if (copyMemory) {
        if (dataLen > 0) {
            auto* copy = static_cast<std::uint8_t*>(
                SystemMemory::alignedMalloc(static_cast<std::size_t>(dataLen), 16));
            if (copy == nullptr) {
                // Like an undecodable compressed block: an empty reader the caller can detect.
                m_intact = false;
                return;
            }
            SystemMemory::memcpy(copy, data, static_cast<std::size_t>(dataLen));
            m_buffer = copy;
        }
        m_length = m_bufferLength = dataLen;
    } else {
        m_buffer = data;
        m_length = m_bufferLength = dataLen;
    }
}

BinaryInput::~BinaryInput() {
    if (m_freeBuffer) {
        // Owned buffers were allocated by this reader, so casting away const is sound.
        SystemMemory::alignedFree(const_cast<std::uint8_t*>(m_buffer));
    }
    m_buffer = nullptr;
}

// Checks a range in data offsets and, for a windowed file, brings it into the buffer.
void BinaryInput::loadIntoMemory(std::int64_t startPosition, std::int64_t minLength) {
    // Moving the read position outside the data is allowed; reading there is not.
    if (minLength == 0) {
        return;
    }
    // Subtracting after startPosition is known to lie within the data avoids the overflow that
    // adding the two values could cause. With 100 bytes, start 90 and length 10 pass, while length
    // 11 throws.
    if (minLength < 0 || startPosition < 0 || startPosition > m_length ||
        minLength > m_length - startPosition) {
        throw kPastEnd;
    }
    // Every source but a huge plain file holds all of its data, so a range inside the data is
    // already there.
    if (m_windowCapacity > 0) {
        loadWindow(startPosition, minLength);
    }
}

// Moves the read position without loading anything. Positions beyond either end are accepted, and
// the bounds are enforced when bytes are next requested.
void BinaryInput::setPosition(std::int64_t position) {
    std::int64_t pos;
    if (__builtin_sub_overflow(position, m_alreadyRead, &pos)) {
        throw kPastEnd;
    }
    m_pos = pos;
    if (m_pos < 0 || m_pos > m_bufferLength) {
        // A request for zero bytes returns at once, so the window stays where it is until a read
        // needs it.
        loadIntoMemory(position, 0);
    }
}

void BinaryInput::skip(std::int64_t bytes) {
    std::int64_t position;
    if (__builtin_add_overflow(getPosition(), bytes, &position)) {
        throw kPastEnd;
    }
    setPosition(position);
}

void BinaryInput::readBytes(void* destination, std::int64_t n) {
    prepareToRead(n);
    // A zero-length read may sit outside the buffer, where even forming the pointer is wrong.
    if (n == 0) {
        return;
    }
    // The pointer is formed after prepareToRead, which may have moved the window and changed both
    // m_buffer and m_pos.
    SystemMemory::memcpy(destination, m_buffer + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
}

// Copies the elements as one block, then swaps them in the destination if the byte order requires
// it, leaving the source bytes untouched.
template <typename T>
void BinaryInput::readArray(T* out, std::int64_t count) {
    // The limit keeps the byte count below from overflowing; for 8-byte elements it is one eighth
    // of the largest 64-bit value.
    if (count < 0 || count > std::numeric_limits<std::int64_t>::max() / std::int64_t{sizeof(T)}) {
        throw kPastEnd;
    }
    readBytes(out, count * std::int64_t{sizeof(T)});
    if constexpr (sizeof(T) > 1) {
        if (m_swapBytes) {
            swapEach<sizeof(T)>(out, count);
        }
    }
}

// The template body is visible only in this source file, so code elsewhere can link only against
// the element types instantiated here.
template void BinaryInput::readArray(std::uint8_t*, std::int64_t);
template void BinaryInput::readArray(std::int8_t*, std::int64_t);
template void BinaryInput::readArray(std::uint16_t*, std::int64_t);
template void BinaryInput::readArray(std::int16_t*, std::int64_t);
template void BinaryInput::readArray(std::uint32_t*, std::int64_t);
template void BinaryInput::readArray(std::int32_t*, std::int64_t);
template void BinaryInput::readArray(std::uint64_t*, std::int64_t);
template void BinaryInput::readArray(std::int64_t*, std::int64_t);
template void BinaryInput::readArray(float*, std::int64_t);
template void BinaryInput::readArray(double*, std::int64_t);

void BinaryInput::readBool8(std::vector<bool>& out, std::int32_t count) {
    if (count < 0) {
        throw kPastEnd;
    }
    // vector<bool> offers no plain array of elements to copy into, so the values are read one byte
    // at a time; any nonzero byte counts as true.
    out.assign(static_cast<std::size_t>(count), false);
    for (std::int32_t i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i)] = readInt8() != 0;
    }
}

void BinaryInput::readUInt8(std::uint8_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readInt8(std::int8_t* out, std::int64_t count) { readArray(out, count); }
// Keeps the raw bytes, so a true value may be something other than 1.
void BinaryInput::readBool8(std::int8_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readUInt16(std::uint16_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readInt16(std::int16_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readUInt32(std::uint32_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readInt32(std::int32_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readUInt64(std::uint64_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readInt64(std::int64_t* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readFloat32(float* out, std::int64_t count) { readArray(out, count); }
void BinaryInput::readFloat64(double* out, std::int64_t count) { readArray(out, count); }

// Returns the distance from the read position to the first hit, or to the end of the data with
// found false. The position itself does not advance; callers do that once they have copied the
// bytes.
template <typename Find>
std::int64_t BinaryInput::scanFor(Find find, bool& found) {
    prepareToRead(1);
    // The scan stays inside the buffer and only asks for more when the buffer ends before
    // the data does, so a source holding a window of its data is scanned across it.
    std::int64_t n = 0;
    for (;;) {
        const std::int64_t toEnd = m_length - getPosition();
        const std::int64_t available = std::min(m_bufferLength - m_pos, toEnd);
        // Recomputed on every round because the last prepareToRead may have replaced the buffer.
        // The distance n is relative to the logical position, so it stays valid and only the bytes
        // not yet searched are examined.
        const std::uint8_t* start = m_buffer + m_pos;
        if (const std::uint8_t* hit = find(start + n, start + available)) {
            found = true;
            return hit - start;
        }
        n = available;
        if (n == toEnd) {
            found = false;
            return n;
        }
        // Asking for one byte more than was searched forces the window to cover new data while
        // keeping the start of the string in it.
        prepareToRead(n + 1);
    }
}

std::string BinaryInput::readString() {
    bool found;
    const std::int64_t n = scanFor(
        [](const std::uint8_t* begin, const std::uint8_t* end) {
            return static_cast<const std::uint8_t*>(std::memchr(begin, 0, static_cast<std::size_t>(end - begin)));
        },
        found);
    std::string result(reinterpret_cast<const char*>(m_buffer + m_pos), static_cast<std::size_t>(n));
    // The terminator is consumed but not returned; at the end of the data there is none to step
    // over.
    m_pos += found ? n + 1 : n;
    return result;
}

// Reads a field of fixed width. The position moves by the full maxLength even when a NUL ends the
// string early: an 8-byte field holding "ab" and a NUL yields "ab" and consumes 8 bytes.
std::string BinaryInput::readString(std::int64_t maxLength) {
    prepareToRead(maxLength);
    // prepareToRead has refused negative lengths already.
    if (maxLength <= 0) {
        return std::string();
    }
    std::string result = fieldString(m_buffer + m_pos, maxLength);
    m_pos += maxLength;
    return result;
}

std::string BinaryInput::readString32() {
    // Widening the unsigned length to 64 bits keeps values from 2^31 upward positive.
    return readString(static_cast<std::int64_t>(readUInt32()));
}

std::string BinaryInput::readStringEven() {
    std::string result = readString();
    // Text plus its NUL takes an odd number of bytes when the text length is even, so one padding
    // byte follows: "ab" takes 3 bytes and is padded to 4. At the end of the data there is nothing
    // to skip.
    if (hasMore() && result.size() % 2 == 0) {
        skip(1);
    }
    return result;
}

// Ends a line at NUL, LF, CR, or a CR/LF pair in either order, and returns it without the
// terminator. In "a\r\nb" the first call returns "a" and consumes 3 bytes. Two equal terminators
// in a row are two line ends, with an empty line between them.
std::string BinaryInput::readStringNewline() {
    bool found;
    const std::int64_t n = scanFor(
        [](const std::uint8_t* begin, const std::uint8_t* end) -> const std::uint8_t* {
            const std::uint8_t* hit = std::find_if(begin, end, isLineEnd);
            return hit != end ? hit : nullptr;
        },
        found);
    if (!found) {
        // A last line without a terminator: everything up to the end is the line.
        std::string result(reinterpret_cast<const char*>(m_buffer + m_pos), static_cast<std::size_t>(n));
        m_pos += n;
        return result;
    }

    const std::uint8_t terminator = m_buffer[m_pos + n];
    // Copied before the pair check, whose prepareToRead may replace the buffer these bytes come
    // from.
    std::string result(reinterpret_cast<const char*>(m_buffer + m_pos), static_cast<std::size_t>(n));
    std::int64_t consumed = n + 1;
    // The pair check needs the byte after the terminator and is skipped when that byte is the
    // last of the data, which therefore starts the next line.
    if (terminator != 0 && getPosition() + n + 2 < m_length) {
        prepareToRead(n + 2);
        const std::uint8_t next = m_buffer[m_pos + n + 1];
        if ((terminator == '\r' && next == '\n') || (terminator == '\n' && next == '\r')) {
            consumed = n + 2;
        }
    }
    m_pos += consumed;
    return result;
}

std::string BinaryInput::readFixedLengthString(std::int32_t n) {
    return readString(static_cast<std::int64_t>(n));
}

// Fetches the first byte ahead of any readBits call, which is why endBits may have to give it
// back.
void BinaryInput::beginBits() {
    m_beginEndBits = 1;
    m_bitPos = 0;
    m_bitString = readUInt8();
}

// Takes bits from the low end of each byte upward, and earlier bits land lower in the result. From
// byte 0xB4, reading 3 bits gives 4 and the next 5 give 22. At most 32 bits are read; a larger
// count is cut to 32.
std::uint32_t BinaryInput::readBits(int count) {
    if (count <= 0) {
        return 0;
    }
    int remaining = std::min(count, 32);
    int shift = 0;
    std::uint32_t result = 0;
    // Takes the bits of each byte as one run instead of one at a time.
    while (remaining > 0) {
        // The next byte is fetched only when a bit of it is needed, so ending exactly on a byte
        // boundary consumes nothing beyond it.
        if (m_bitPos > 7) {
            m_bitPos = 0;
            m_bitString = readUInt8();
        }
        const int take = std::min(remaining, 8 - m_bitPos);
        const std::uint32_t mask = (1u << take) - 1u;
        result |= (m_bitString & mask) << shift;
        m_bitString >>= take;
        m_bitPos += take;
        shift += take;
        remaining -= take;
    }
    return result;
}

void BinaryInput::endBits() {
    // Position 0 means no bit of the fetched byte was used, so it is returned to the stream. A
    // fully used byte leaves 8 here and a partly used one 1 to 7; both stay consumed, and the
    // unused bits are dropped.
    if (m_bitPos == 0) {
        skip(-1);
    }
    m_beginEndBits = 0;
    m_bitPos = 0;
}

void BinaryInput::openArchiveMember(const std::string& archive) {
    FileSystem::markFileUsed(m_filename);
    // Owns the memory until release, so an exception during the read frees it. The size becomes
    // known only inside the callback, which allocates then.
    AlignedBlock buffer(std::int64_t{0});
    const std::int64_t length = readArchiveMember(m_filename, archive, [&](const std::string&, std::int64_t size) {
        buffer.allocate(size);
        if (size > 0 && buffer.get() == nullptr) {
            throw "Not enough memory to load the archive member.";
        }
        return buffer.get();
    });
    m_buffer = buffer.release();
    m_length = m_bufferLength = length;
}

void BinaryInput::decompressLoaded(std::uint8_t* raw, std::int64_t rawLength, const std::string& header) {
    // Takes ownership of raw, so every return below frees the compressed bytes.
    AlignedBlock compressed(raw);
    // Reset first, so each early return leaves an empty reader with m_intact false.
    m_length = m_bufferLength = 0;
    m_intact = false;

    std::int64_t d = 0;
    if (!header.empty()) {
        // The header must end in its line feed and fit in the first 256 bytes, or the match below
        // fails.
        const auto scan = static_cast<std::size_t>(std::min<std::int64_t>(rawLength, 256));
        const void* lineFeed = scan > 0 ? std::memchr(compressed.get(), '\n', scan) : nullptr;
        const std::int64_t lineLength =
            lineFeed != nullptr ? static_cast<const std::uint8_t*>(lineFeed) - compressed.get() + 1 : 0;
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
    // The pointer passed on still includes the 4-byte size, which decompress reads again.
    decompress(compressed.get() + d, rawLength - d);
}

// Expects a 4-byte uncompressed size in the reader's byte order, followed by a zlib stream. Each
// early return leaves m_intact false; only a complete decode sets it.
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
    // Passing this to libdeflate permits a stream shorter than the stated size; the length then
    // comes from what was produced. A stream that would exceed n bytes is an error.
    std::size_t produced = 0;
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

BinaryInput::BinaryInput(const std::string& filename, CVBEndian fileEndian, bool compressed,
                         const std::string& header)
    : m_filename(filename) {
    setEndian(fileEndian);
    m_freeBuffer = true;
    std::string archive;
    bool inArchive;
    {
        // A member is found and read from one version of its archive, checked once.
        ArchiveSession session;
        inArchive = FileSystem::inZipfile(m_filename, archive);
        if (inArchive) {
            openArchiveMember(archive);
        }
    }
    if (!inArchive) {
        openPlainFile(compressed);
    }
    if (compressed) {
        // Clearing m_buffer as the block is handed over leaves it with a single owner, so the
        // destructor cannot free it a second time.
        auto* raw = const_cast<std::uint8_t*>(std::exchange(m_buffer, nullptr));
        decompressLoaded(raw, m_length, header);
    }
}

// Loads the file whole if it fits the window limit, otherwise only its beginning. Compressed input
// is exempt from the limit because decompression needs all of it at once.
void BinaryInput::openPlainFile(bool compressed) {
    const std::int64_t length = FileSystem::size(m_filename);
    FILE* file = FileSystem::fopen(m_filename, "rb");
    if (file == nullptr || length < 0) {
        if (file != nullptr) {
            closeLocked(file);
        }
        throw fileNotFound(m_filename);
    }
    std::int64_t bufferLength = length;
    if (!compressed) {
        bufferLength = std::min(bufferLength, _internal::maxWindowLength());
    }
    AlignedBlock buffer(bufferLength);
    if (bufferLength > 0 && buffer.get() == nullptr) {
        if (compressed) {
            closeLocked(file);
            throw "Not enough memory to load compressed file. (1)";
        }
        // Under memory pressure a smaller window still reads the file, only in more steps.
        while (buffer.get() == nullptr && bufferLength >= 1025) {
            bufferLength /= 2;
            buffer.allocate(bufferLength);
        }
        if (buffer.get() == nullptr) {
            closeLocked(file);
            throw "Not enough memory to load file.";
        }
    }
    const std::size_t got =
        bufferLength > 0 ? std::fread(buffer.get(), 1, static_cast<std::size_t>(bufferLength), file) : 0;
    closeLocked(file);
    if (static_cast<std::int64_t>(got) != bufferLength) {
        throw couldNotRead(m_filename);
    }
    if (compressed && bufferLength != length) {
        throw "Not enough memory to load compressed file. (2)";
    }
    m_buffer = buffer.release();
    m_length = length;
    m_bufferLength = bufferLength;
    // Whether the limit or a memory shortage shortened the buffer, a nonzero capacity makes later
    // reads refill it from the file.
    if (bufferLength < length) {
        m_windowCapacity = bufferLength;
    }
}

namespace {

// Atomic because readers may be opened on one thread while another changes the limit.
std::atomic<std::int64_t> s_maxWindowLength{_internal::DEFAULT_MAX_WINDOW};

}  // namespace

void _internal::setMaxWindowLength(std::int64_t bytes) {
    // A limit of 0 would yield an empty buffer with capacity 0, which loadIntoMemory takes for
    // data held whole.
    s_maxWindowLength = std::max<std::int64_t>(bytes, 1);
}

std::int64_t _internal::maxWindowLength() {
    return s_maxWindowLength;
}

// Refills the window from startPosition, enlarging it first if minLength exceeds its capacity.
// loadIntoMemory has already checked the range.
void BinaryInput::loadWindow(std::int64_t startPosition, std::int64_t minLength) {
    // Saved before m_alreadyRead changes, so that m_pos can be rebased and the logical position
    // stays the same.
    const std::int64_t position = getPosition();
    if (m_windowCapacity < minLength) {
        // The window is refilled from the file below, so its old bytes need no copy; the old
        // block stays in place until the new one exists.
        auto* larger = static_cast<std::uint8_t*>(SystemMemory::alignedMalloc(static_cast<std::size_t>(minLength), 16));
        if (larger == nullptr) {
            throw "Tried to read a larger memory chunk than could fit in memory. (2)";
        }
        SystemMemory::alignedFree(const_cast<std::uint8_t*>(m_buffer));
        m_buffer = larger;
        m_windowCapacity = minLength;
    }
    // Until the bytes are in, the window holds nothing, so a failure leaves no stale bytes
    // that a later read could take for data.
    m_alreadyRead = startPosition;
    m_bufferLength = 0;
    m_pos = position - m_alreadyRead;

    FILE* file = std::fopen(m_filename.c_str(), "rb");
    if (file == nullptr) {
        throw fileNotFound(m_filename);
    }
    // Fills the whole window rather than just minLength, so nearby reads need no further file
    // access. Near the end it stops with the data: at offset 900 of 1000, a 256-byte window
    // receives 100 bytes.
    const std::int64_t toRead = std::min(m_length - startPosition, m_windowCapacity);
    std::size_t got = 0;
    if (fseeko(file, static_cast<off_t>(startPosition), SEEK_SET) == 0) {
        got = std::fread(const_cast<std::uint8_t*>(m_buffer), 1, static_cast<std::size_t>(toRead), file);
    }
    std::fclose(file);
    if (static_cast<std::int64_t>(got) != toRead) {
        throw couldNotRead(m_filename);
    }
    // Set only after a complete read, which is what makes the new bytes available to readers.
    m_bufferLength = toRead;
}

}  // namespace CVB
