/// \file
/// Writer of typed values into a growable in-memory buffer, in a byte order chosen by the
/// caller, with the same encoding BinaryInput reads. A file writer hands its buffer to the file
/// on commit, and flushes the front of the buffer to disk when a huge output outgrows memory.
/// \ingroup files
#pragma once

#include "CVB/Array.h"
#include "CVB/BinaryInput.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace CVB {

/// The math wing defines the readers and writers of its vectors and colours beside the types
/// themselves (Vector3.cpp ...), so files know them by name only.
class Vector2;
class Vector3;
class Vector4;
class Color3;
class Color4;

/// Errors are thrown as character strings (type const char*): running out of memory, a disk
/// write that fails during a flush, and refusals of compress.
/// \ingroup files
class BinaryOutput {
public:
    /// Writes to memory, in the machine byte order until setEndian is called.
    BinaryOutput();
    /// Writes to the named file, creating its directory and creating or truncating the file at
    /// once; ok() is false when that fails.
    BinaryOutput(const std::string& filename, CVBEndian fileEndian);
    /// Frees the buffer; writes nothing to the file.
    virtual ~BinaryOutput();

    BinaryOutput(const BinaryOutput&) = delete;
    BinaryOutput& operator=(const BinaryOutput&) = delete;

    /// Writes the buffer to the file, appending after what is already there. The buffer is kept,
    /// so committing twice writes it twice. ok() turns false when the file cannot be opened or
    /// the bytes cannot all be written; later commits then write nothing.
    virtual void commit(bool flush = true);
    /// Copies the bufferLength() bytes of the buffer to destination.
    virtual void commit(std::uint8_t* destination);

    /// Byte order of the values written from now on.
    void setEndian(CVBEndian endian) {
        m_fileEndian = endian;
        m_swapBytes = endian != BinaryInput::machineEndian();
    }
    /// The byte order in use.
    CVBEndian endian() const { return m_fileEndian; }
    /// "<memory>" for a memory writer.
    const std::string& getFilename() const { return m_filename; }
    /// False once the file could not be opened or not all bytes written.
    bool ok() const { return m_ok; }
    /// Whether commit has run since construction or the last reset.
    bool committed() const { return m_committed; }
    /// Empties a memory writer for reuse, keeping its allocation. A file writer raises the
    /// failure check and is left as it was.
    void reset();

    /// Bytes of the output, including those already flushed to the file.
    std::int64_t length() const { return m_alreadyWritten + dataEnd(); }
    /// Offset in the output of the next byte to write.
    std::int64_t position() const { return m_alreadyWritten + m_pos; }
    /// Moves the write position; a position past the end pads with zero bytes. Bytes already
    /// flushed to the file cannot be reached: such a position throws.
    void setPosition(std::int64_t position);
    /// The bytes held in memory: the output from offset length() - bufferLength() on.
    const std::uint8_t* getCArray() const { return m_buffer; }
    /// The number of bytes held in memory.
    std::int64_t bufferLength() const { return dataEnd(); }

    /// One value in the byte order set by setEndian.
    ///@{
    void writeUInt8(std::uint8_t value) { writeRaw(value); }
    void writeInt8(std::int8_t value) { writeRaw(static_cast<std::uint8_t>(value)); }
    /// One byte, 0 or 1.
    void writeBool8(bool value) { writeRaw(static_cast<std::uint8_t>(value ? 1 : 0)); }
    void writeUInt16(std::uint16_t value) { writeRaw(m_swapBytes ? __builtin_bswap16(value) : value); }
    void writeInt16(std::int16_t value) { writeUInt16(static_cast<std::uint16_t>(value)); }
    void writeUInt32(std::uint32_t value) { writeRaw(m_swapBytes ? __builtin_bswap32(value) : value); }
    void writeInt32(std::int32_t value) { writeUInt32(static_cast<std::uint32_t>(value)); }
    void writeUInt64(std::uint64_t value) { writeRaw(m_swapBytes ? __builtin_bswap64(value) : value); }
    void writeInt64(std::int64_t value) { writeUInt64(static_cast<std::uint64_t>(value)); }
    void writeFloat32(float value) { writeUInt32(std::bit_cast<std::uint32_t>(value)); }
    void writeFloat64(double value) { writeUInt64(std::bit_cast<std::uint64_t>(value)); }
    ///@}

    /// The components in order (x, y, z, w), one writeUInt32 each.
    ///@{
    void writeVector2(const Vector2& v);
    void writeVector3(const Vector3& v);
    void writeVector4(const Vector4& v);
    ///@}
    /// The channels r, g, b(, a) in order, one writeUInt32 each.
    ///@{
    void writeColor3(const Color3& c);
    void writeColor4(const Color4& c);
    ///@}

    /// Copies count bytes; a count of 0 or less writes nothing.
    void writeBytes(const void* bytes, std::int64_t count);

    /// The first count elements, in the file byte order: one block copy unless bytes are
    /// swapped. A count of 0 or less writes nothing; a count beyond the size of an Array or
    /// vector raises the failure check and writes nothing.
    ///@{
    void writeUInt8(const std::uint8_t* values, std::int32_t count);
    void writeUInt8(const Array<std::uint8_t>& values, std::int32_t count);
    void writeUInt8(const std::vector<std::uint8_t>& values, std::int32_t count);
    void writeInt8(const std::int8_t* values, std::int32_t count);
    void writeInt8(const Array<std::int8_t>& values, std::int32_t count);
    void writeInt8(const std::vector<std::int8_t>& values, std::int32_t count);
    void writeBool8(const bool* values, std::int32_t count);
    void writeBool8(const Array<bool>& values, std::int32_t count);
    /// One byte, 0 or 1, per element.
    void writeBool8(const std::vector<bool>& values, std::int32_t count);
    void writeUInt16(const std::uint16_t* values, std::int32_t count);
    void writeUInt16(const Array<std::uint16_t>& values, std::int32_t count);
    void writeUInt16(const std::vector<std::uint16_t>& values, std::int32_t count);
    void writeInt16(const std::int16_t* values, std::int32_t count);
    void writeInt16(const Array<std::int16_t>& values, std::int32_t count);
    void writeInt16(const std::vector<std::int16_t>& values, std::int32_t count);
    void writeUInt32(const std::uint32_t* values, std::int32_t count);
    void writeUInt32(const Array<std::uint32_t>& values, std::int32_t count);
    void writeUInt32(const std::vector<std::uint32_t>& values, std::int32_t count);
    void writeInt32(const std::int32_t* values, std::int32_t count);
    void writeInt32(const Array<std::int32_t>& values, std::int32_t count);
    void writeInt32(const std::vector<std::int32_t>& values, std::int32_t count);
    void writeUInt64(const std::uint64_t* values, std::int32_t count);
    void writeUInt64(const Array<std::uint64_t>& values, std::int32_t count);
    void writeUInt64(const std::vector<std::uint64_t>& values, std::int32_t count);
    void writeInt64(const std::int64_t* values, std::int32_t count);
    void writeInt64(const Array<std::int64_t>& values, std::int32_t count);
    void writeInt64(const std::vector<std::int64_t>& values, std::int32_t count);
    void writeFloat32(const float* values, std::int32_t count);
    void writeFloat32(const Array<float>& values, std::int32_t count);
    void writeFloat32(const std::vector<float>& values, std::int32_t count);
    void writeFloat64(const double* values, std::int32_t count);
    void writeFloat64(const Array<double>& values, std::int32_t count);
    void writeFloat64(const std::vector<double>& values, std::int32_t count);
    ///@}

    /// The text up to its first NUL byte, then a NUL.
    void writeString(std::string_view text);
    /// writeString, then one more NUL when the text's length is even, so that text and
    /// terminator always take an even number of bytes.
    void writeStringEven(std::string_view text);
    /// The text's length + 1 as an unsigned 32-bit value, then writeString.
    void writeString32(std::string_view text);
/// Starts a run of bit writes (writeBits ... endBits).

    void beginBits();
    /// The count lowest bits of value, lowest first, packed into bytes from their lowest bit
    /// up; bits past the 32nd are zero. A count below 1 writes nothing.
    void writeBits(std::uint32_t value, int count);
    /// Writes the partly filled byte, if any, with its remaining high bits zero.
    void endBits();

    /// Replaces the buffer by: header and a NUL (only when header is not empty), the length of
    /// the data as an unsigned 32-bit value, then a zlib stream of the data compressed at level
    /// (clamped to 0..12). Throws, leaving the buffer as it was, once part of the output has
    /// been flushed to disk or when compression cannot be done.
    void compress(const std::string& header = std::string(), int level = 6);

protected:
    /// A file writer's buffer never grows past this many bytes: beyond it the front of the
    /// buffer goes to disk. Tests lower it to reach that path without gigabytes of data.
    std::int64_t m_fileBufferLimit = 0x3FFFFFFF;

private:
    static_assert(std::endian::native == std::endian::little,
                  "the byte swapping assumes a little-endian processor");

    bool isMemory() const { return m_filename == "<memory>"; }

    std::int64_t dataEnd() const { return m_pos > m_bufferLen ? m_pos : m_bufferLen; }
    // Before the position moves back, the data's end must be recorded.
    void settleDataEnd() { m_bufferLen = dataEnd(); }
    // Makes room for n bytes at the position; the write that follows advances the position.
    void reserveBytes(std::int64_t n) {
        if (m_pos + n > m_maxBufferLen) [[unlikely]] {
            reserveSlow(n);
        }
    }
    void reserveSlow(std::int64_t n);
    // Moves the buffer into a block of newAllocation bytes; false, with the buffer unchanged,
    // when the block cannot be had.
    bool growTo(std::int64_t newAllocation);
    // Writes the front of a file writer's buffer to disk, all but its last 10 MiB (all of it
    // when that would be less than a third). False when nothing lies before the position.
    bool flushToDisk();

    template <typename T>
    void writeRaw(T value) {
        reserveBytes(sizeof(T));
        // Read once: the byte store may alias the fields, which would force a reload.
        const std::int64_t pos = m_pos;
        std::memcpy(m_buffer + pos, &value, sizeof(T));
        m_pos = pos + static_cast<std::int64_t>(sizeof(T));
    }
    template <typename T>
    void writeArray(const T* values, std::int32_t count);
    template <typename T, typename Container>
    void writeContainer(const Container& values, std::int32_t count);

    std::string m_filename;
    bool m_committed = false;
    std::int32_t m_beginEndBits = 0;
    std::uint8_t m_bitString = 0;
    std::int32_t m_bitPos = 0;
    bool m_swapBytes = false;
    CVBEndian m_fileEndian = BinaryInput::machineEndian();
    std::uint8_t* m_buffer = nullptr;
    // The data in the buffer ends at max(m_bufferLen, m_pos): a write only advances m_pos, and
    // m_bufferLen catches up whenever the position moves back (see settleDataEnd).
    std::int64_t m_bufferLen = 0;
    std::int64_t m_maxBufferLen = 0;
    std::int64_t m_pos = 0;
    // Bytes flushed to the file ahead of m_buffer[0].
    std::int64_t m_alreadyWritten = 0;
    bool m_ok = true;
};

}  // namespace CVB
