/// \file
/// Sequential reader of typed values (integers, floats, booleans, strings, bit fields and
/// arrays) from a block of bytes in a byte order chosen by the caller. Every deserialiser of
/// the library reads through it. The bytes come from memory (borrowed, copied or compressed),
/// from a file (whole, or through a moving window when it is huge) or from an archive member.
/// \ingroup files
#pragma once

#include "CVB/CVBEndian.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace CVB {

/// The math wing defines the readers and writers of its vectors and colours beside the types
/// themselves (Vector3.cpp ...), so files know them by name only.
class Vector2;
class Vector3;
class Vector4;
class Color3;
class Color4;

/// Only the container reads need it, so it is only declared here.
template <class T, std::size_t MIN_ELEMENTS>
class Array;

/// Every read that needs bytes outside the data throws the character string
/// "Tried to read past the end of the data." (type const char*) and never touches memory
/// outside the block. A read that throws may already have consumed part of what it reads
/// (the length of readString32, the bytes of a partly read bit field).
/// \ingroup files
class BinaryInput {
public:
    /// The data is borrowed (kept alive by the caller) unless copyMemory or compressed is set.
    /// A compressed block is a 4-byte uncompressed size in dataEndian followed by a zlib
    /// stream. When it cannot be decoded, or an owned buffer cannot be allocated, the reader is
    /// empty and isIntact() is false. A negative dataLen counts as 0.
    BinaryInput(const std::uint8_t* data, std::int64_t dataLen, CVBEndian dataEndian,
                bool compressed = false, bool copyMemory = false);
    /// Reads the file, or the member of a zip archive the name points into (member names
    /// compared ignoring case). A compressed source holds the compressed block above, preceded
    /// by header and a zero byte when header is not empty; a header that differs from the
    /// file's first line, or a block that cannot be decoded, leaves an empty reader with
    /// isIntact() false. Errors: std::string "File not found: \"name\"" or
    /// "\"member\" inside \"archive\" could not be opened."; const char* when memory is short.
    BinaryInput(const std::string& filename, CVBEndian fileEndian, bool compressed = false,
                const std::string& header = std::string());
    virtual ~BinaryInput();

    BinaryInput(const BinaryInput&) = delete;
    BinaryInput& operator=(const BinaryInput&) = delete;

    /// ENDIAN_LITTLE: the byte order of this machine.
    static constexpr CVBEndian machineEndian() { return ENDIAN_LITTLE; }

    /// Byte order of the values read from now on.
    void setEndian(CVBEndian endian) {
        m_fileEndian = endian;
        m_swapBytes = endian != machineEndian();
    }
    /// The byte order in use.
    CVBEndian endian() const { return m_fileEndian; }
    /// "<memory>" for in-memory sources.
    const std::string& getFilename() const { return m_filename; }
    /// Total length of the data in bytes.
    std::int64_t getLength() const { return m_length; }
    /// getLength().
    std::int64_t size() const { return m_length; }
    /// Absolute offset of the next byte to read.
    std::int64_t getPosition() const { return m_alreadyRead + m_pos; }
    /// Any offset is accepted; only a later read of bytes outside the data fails.
    void setPosition(std::int64_t position);
    /// Moves the position by bytes (negative moves back); an overflowing position throws.
    void skip(std::int64_t bytes);
    /// Whether the position lies before the end of the data.
    bool hasMore() const { return getPosition() < m_length; }
    /// False when a compressed block could not be decoded (or an owned copy not allocated).
    bool isIntact() const { return m_intact; }
    /// The bytes held by the reader; the first is at absolute offset 0 unless the reader holds
    /// a window of a huge file.
    const std::uint8_t* getCArray() const { return m_buffer; }

    /// One value in the byte order set by setEndian.
    ///@{
    std::uint8_t readUInt8() {
        prepareToRead(1);
        return m_buffer[m_pos++];
    }
    std::int8_t readInt8() { return static_cast<std::int8_t>(readUInt8()); }
    /// Any non-zero byte is true.
    bool readBool8() { return readUInt8() != 0; }
    std::uint16_t readUInt16() {
        const auto value = readRaw<std::uint16_t>();
        return m_swapBytes ? __builtin_bswap16(value) : value;
    }
    std::int16_t readInt16() { return static_cast<std::int16_t>(readUInt16()); }
    std::uint32_t readUInt32() {
        const auto value = readRaw<std::uint32_t>();
        return m_swapBytes ? __builtin_bswap32(value) : value;
    }
    std::int32_t readInt32() { return static_cast<std::int32_t>(readUInt32()); }
    std::uint64_t readUInt64() {
        const auto value = readRaw<std::uint64_t>();
        return m_swapBytes ? __builtin_bswap64(value) : value;
    }
    std::int64_t readInt64() { return static_cast<std::int64_t>(readUInt64()); }
    float readFloat32() { return std::bit_cast<float>(readUInt32()); }
    double readFloat64() { return std::bit_cast<double>(readUInt64()); }
    ///@}

    /// The components in order (x, y, z, w), one readUInt32 each, as the vectors store them.
    ///@{
    Vector2 readVector2();
    Vector3 readVector3();
    Vector4 readVector4();
    ///@}
    /// The channels r, g, b(, a) in order, one readUInt32 each.
    ///@{
    Color3 readColor3();
    Color4 readColor4();
    ///@}

    /// Copies the next n bytes to destination.
    void readBytes(void* destination, std::int64_t n);

    /// Reads count elements into out: one block copy, then an in-place byte swap when the
    /// data's byte order differs from the machine's.
    ///@{
    void readUInt8(std::uint8_t* out, std::int64_t count);
    void readInt8(std::int8_t* out, std::int64_t count);
    /// Raw bytes, each non-zero byte meaning true: a stored 2 stays 2. The elements are bytes
    /// rather than bool so that such values stay well-defined.
    void readBool8(std::int8_t* out, std::int64_t count);
    void readUInt16(std::uint16_t* out, std::int64_t count);
    void readInt16(std::int16_t* out, std::int64_t count);
    void readUInt32(std::uint32_t* out, std::int64_t count);
    void readInt32(std::int32_t* out, std::int64_t count);
    void readUInt64(std::uint64_t* out, std::int64_t count);
    void readInt64(std::int64_t* out, std::int64_t count);
    void readFloat32(float* out, std::int64_t count);
    void readFloat64(double* out, std::int64_t count);
    ///@}

    /// The same reads into containers, which are resized to count first (shrinking too).
    /// bool8 into Array copies raw bytes; into std::vector<bool> each byte is tested for non-zero.
    ///@{
    template <typename T, std::size_t N>
    void readUInt8(Array<T, N>& out, std::int32_t count) { readInto<std::uint8_t>(out, count); }
    template <typename T, std::size_t N>
    void readInt8(Array<T, N>& out, std::int32_t count) { readInto<std::int8_t>(out, count); }
    template <typename T, std::size_t N>
    void readBool8(Array<T, N>& out, std::int32_t count) { readInto<std::int8_t>(out, count); }
    template <typename T, std::size_t N>
    void readUInt16(Array<T, N>& out, std::int32_t count) { readInto<std::uint16_t>(out, count); }
    template <typename T, std::size_t N>
    void readInt16(Array<T, N>& out, std::int32_t count) { readInto<std::int16_t>(out, count); }
    template <typename T, std::size_t N>
    void readUInt32(Array<T, N>& out, std::int32_t count) { readInto<std::uint32_t>(out, count); }
    template <typename T, std::size_t N>
    void readInt32(Array<T, N>& out, std::int32_t count) { readInto<std::int32_t>(out, count); }
    template <typename T, std::size_t N>
    void readUInt64(Array<T, N>& out, std::int32_t count) { readInto<std::uint64_t>(out, count); }
    template <typename T, std::size_t N>
    void readInt64(Array<T, N>& out, std::int32_t count) { readInto<std::int64_t>(out, count); }
    template <typename T, std::size_t N>
    void readFloat32(Array<T, N>& out, std::int32_t count) { readInto<float>(out, count); }
    template <typename T, std::size_t N>
    void readFloat64(Array<T, N>& out, std::int32_t count) { readInto<double>(out, count); }

    void readUInt8(std::vector<std::uint8_t>& out, std::int32_t count) { readInto<std::uint8_t>(out, count); }
    void readInt8(std::vector<std::int8_t>& out, std::int32_t count) { readInto<std::int8_t>(out, count); }
    void readBool8(std::vector<bool>& out, std::int32_t count);
    void readUInt16(std::vector<std::uint16_t>& out, std::int32_t count) { readInto<std::uint16_t>(out, count); }
    void readInt16(std::vector<std::int16_t>& out, std::int32_t count) { readInto<std::int16_t>(out, count); }
    void readUInt32(std::vector<std::uint32_t>& out, std::int32_t count) { readInto<std::uint32_t>(out, count); }
    void readInt32(std::vector<std::int32_t>& out, std::int32_t count) { readInto<std::int32_t>(out, count); }
    void readUInt64(std::vector<std::uint64_t>& out, std::int32_t count) { readInto<std::uint64_t>(out, count); }
    void readInt64(std::vector<std::int64_t>& out, std::int32_t count) { readInto<std::int64_t>(out, count); }
    void readFloat32(std::vector<float>& out, std::int32_t count) { readInto<float>(out, count); }
    void readFloat64(std::vector<double>& out, std::int32_t count) { readInto<double>(out, count); }
    ///@}

    /// Bytes up to a NUL, which is consumed, or up to the end of the data.
    std::string readString();
    /// A field of exactly maxLength bytes; the string ends at its first NUL, if any.
    std::string readString(std::int64_t maxLength);
    /// An unsigned 32-bit length, then a field of that many bytes as readString(maxLength).
    std::string readString32();
    /// readString(), then one padding byte when the string's length is even and data remains.
    std::string readStringEven();
    /// One line ended by LF, CR, CR LF, LF CR or NUL (terminator consumed, not returned). A
    /// pair is taken as one terminator unless its first byte is the second-to-last of the
    /// data. A last line without a terminator runs to the end of the data, final byte included.
    std::string readStringNewline();
    /// Exactly n bytes; the string ends at their first NUL, if any.
    std::string readFixedLengthString(std::int32_t n);

    /// Enters bit mode by reading one byte.
    void beginBits();
    /// The next count bits (at most 32), lowest bit of each byte first; the first bit lands in
    /// bit 0 of the result. A count of 0 or less reads nothing and returns 0.
    std::uint32_t readBits(int count);
    /// Leaves bit mode, giving back a byte that was read ahead but none of whose bits was used.
    void endBits();

private:
    static_assert(std::endian::native == std::endian::little,
                  "machineEndian() assumes a little-endian processor");

    // Makes sure the n bytes from the current position are in the buffer.
    void prepareToRead(std::int64_t n) {
        if (n < 0 || m_pos < 0 || n > m_bufferLength - m_pos) [[unlikely]] {
            loadIntoMemory(m_alreadyRead + m_pos, n);
        }
    }
    // Makes the buffer hold at least minLength bytes from absolute offset startPosition on,
    // or throws when they lie outside the data. A minLength of 0 asks for nothing.
    void loadIntoMemory(std::int64_t startPosition, std::int64_t minLength);

    template <typename T>
    T readRaw() {
        prepareToRead(sizeof(T));
        T value;
        std::memcpy(&value, m_buffer + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }

    template <typename T>
    void readArray(T* out, std::int64_t count);
    // Container forms: resize, then the pointer form. A negative count is refused before the
    // container is touched. Element and storage types must have the same size.
    template <typename Element, typename Container>
    void readInto(Container& out, std::int32_t count) {
        static_assert(sizeof(typename Container::value_type) == sizeof(Element),
                      "container element size differs from the value read");
        if (count < 0) {
            throw "Tried to read past the end of the data.";
        }
        resizeTo(out, count);
        readArray(reinterpret_cast<Element*>(storage(out)), count);
    }
    template <typename T, std::size_t N>
    static void resizeTo(Array<T, N>& out, std::int32_t count) { out.resize(static_cast<std::uint64_t>(count), true); }
    template <typename T>
    static void resizeTo(std::vector<T>& out, std::int32_t count) { out.resize(static_cast<std::size_t>(count)); }
    template <typename T, std::size_t N>
    static T* storage(Array<T, N>& out) { return out.begin(); }
    template <typename T>
    static T* storage(std::vector<T>& out) { return out.data(); }

    // Offset from the position of the first byte find(begin, end) points at, loading more of
    // a windowed source as the scan needs it; the bytes to the end of the data, with found
    // false, when there is none. find returns null when its range holds no such byte.
    template <typename Find>
    std::int64_t scanFor(Find find, bool& found);
    void decompress(const std::uint8_t* data, std::int64_t dataLen);
    void openArchiveMember(const std::string& archive);
    void openPlainFile(bool compressed);
    // Decodes the loaded compressed source in place of the raw bytes, which it releases.
    void decompressLoaded(std::uint8_t* raw, std::int64_t rawLength, const std::string& header);
    // Moves the window of a plain file so that it starts at startPosition and holds at least
    // minLength bytes.
    void loadWindow(std::int64_t startPosition, std::int64_t minLength);

    CVBEndian m_fileEndian = ENDIAN_LITTLE;
    std::string m_filename;
    bool m_swapBytes = false;
    // Bits already taken from m_bitString (0 to 8) in bit mode.
    std::int32_t m_bitPos = 0;
    // Bits of the current byte not yet consumed, next bit lowest.
    std::uint32_t m_bitString = 0;
    std::int32_t m_beginEndBits = 0;
    // Absolute offset of m_buffer[0].
    std::int64_t m_alreadyRead = 0;
    std::int64_t m_length = 0;
    std::int64_t m_bufferLength = 0;
    const std::uint8_t* m_buffer = nullptr;
    // Offset of the next byte, relative to m_buffer.
    std::int64_t m_pos = 0;
    bool m_freeBuffer = false;
    bool m_intact = true;
    // Bytes allocated for the window of a plain file read in part (0 for whole sources).
    std::int64_t m_windowCapacity = 0;
};

}  // namespace CVB
