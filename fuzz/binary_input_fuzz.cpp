// Runs a script of reads over a BinaryInput. Input layout: a flags byte (bit 0 big-endian,
// bit 1 compressed, bit 2 copied, bit 3 read from a file, bit 4 with the header line "HDR\n",
// bit 5 through a window of 5 to 20 bytes set by bits 6-7), a script length byte, the script,
// then the data. Each script byte picks a read and takes its argument from the following
// script bytes.
// Every read must either stay inside the data or throw the past-the-end error; the checks
// below trap when a successful read reports something the data cannot hold.
#include "CVB/BinaryInput.h"
#include "scratch_file.h"

#include "BinaryInputWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

using CVB::BinaryInput;

// The size prefix of a compressed block sizes an allocation; larger ones only test the
// system allocator.
constexpr std::uint32_t kMaxUncompressed = 1u << 20;
constexpr int kMaxOps = 256;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

class Script {
public:
    Script(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    bool done() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_bytes[m_at++] : 0; }

    // Small counts most of the time, with the edges of the signed range reachable.
    std::int64_t count() {
        const std::uint8_t b = byte();
        switch (b) {
            case 0xFF: return -1;
            case 0xFE: return std::numeric_limits<std::int64_t>::max();
            case 0xFD: return std::numeric_limits<std::int64_t>::min();
            case 0xFC: return std::int64_t{1} << 62;
            case 0xFB: return std::int64_t{byte()} << 8 | byte();
            default: return b;
        }
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Reads count elements into a buffer of exactly count elements when the data could hold
// them, and into a single element otherwise: a read that cannot succeed must throw before it
// writes anything, or the sanitizer sees the overflow.
template <typename T>
void readArray(BinaryInput& in, std::int64_t count, void (BinaryInput::*read)(T*, std::int64_t)) {
    const std::int64_t before = in.getPosition();
    const bool fits = count >= 0 && count <= in.getLength() / std::int64_t{sizeof(T)};
    auto out = std::make_unique<T[]>(fits ? static_cast<std::size_t>(count) : 1);
    (in.*read)(out.get(), count);
    check(fits && in.getPosition() == before + count * std::int64_t{sizeof(T)});
}

// The whole data the reader serves: the payload itself, or the reader's buffer once a
// compressed payload is decoded (a reader holding a window of a file has only part of it).
const std::uint8_t* g_data = nullptr;

std::uint64_t decodeAt(const BinaryInput& in, std::int64_t position, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int shift = in.endian() == CVB::ENDIAN_BIG ? 8 * (size - 1 - i) : 8 * i;
        value |= std::uint64_t{g_data[position + i]} << shift;
    }
    return value;
}

// A successful read that consumed bytes took them from inside the data. Reads of nothing
// succeed anywhere, also where skip left the position outside the data.
void checkInside(const BinaryInput& in, std::int64_t before) {
    const std::int64_t after = in.getPosition();
    check(after == before || (before >= 0 && after > before && after <= in.getLength()));
}

void runOp(BinaryInput& in, Script& script) {
    const std::int64_t before = in.getPosition();
    switch (script.byte() % 35) {
        case 0: in.readUInt8(); check(in.getPosition() == before + 1); break;
        case 1: in.readInt8(); check(in.getPosition() == before + 1); break;
        case 2: in.readBool8(); check(in.getPosition() == before + 1); break;
        case 3: {
            const std::uint16_t v = in.readUInt16();
            check(v == decodeAt(in, before, 2));
            break;
        }
        case 4: in.readInt16(); check(in.getPosition() == before + 2); break;
        case 5: {
            const std::uint32_t v = in.readUInt32();
            check(v == decodeAt(in, before, 4));
            break;
        }
        case 6: in.readInt32(); check(in.getPosition() == before + 4); break;
        case 7: {
            const std::uint64_t v = in.readUInt64();
            check(v == decodeAt(in, before, 8));
            break;
        }
        case 8: in.readInt64(); check(in.getPosition() == before + 8); break;
        case 9: in.readFloat32(); check(in.getPosition() == before + 4); break;
        case 10: in.readFloat64(); check(in.getPosition() == before + 8); break;
        case 11: {
            const std::int64_t n = script.count();
            const bool fits = n >= 0 && n <= in.getLength();
            auto out = std::make_unique<std::uint8_t[]>(fits ? static_cast<std::size_t>(n) : 1);
            in.readBytes(out.get(), n);
            check(fits);
            checkInside(in, before);
            break;
        }
        case 12: readArray<std::uint8_t>(in, script.count(), &BinaryInput::readUInt8); break;
        case 13: readArray<std::int8_t>(in, script.count(), &BinaryInput::readBool8); break;
        case 14: readArray<std::uint16_t>(in, script.count(), &BinaryInput::readUInt16); break;
        case 15: readArray<std::int32_t>(in, script.count(), &BinaryInput::readInt32); break;
        case 16: readArray<std::uint64_t>(in, script.count(), &BinaryInput::readUInt64); break;
        case 17: readArray<float>(in, script.count(), &BinaryInput::readFloat32); break;
        case 18: readArray<double>(in, script.count(), &BinaryInput::readFloat64); break;
        case 19: {
            const std::string s = in.readString();
            check(in.getPosition() - before >= static_cast<std::int64_t>(s.size()));
            check(s.find('\0') == std::string::npos);
            checkInside(in, before);
            break;
        }
        case 20: {
            const std::int64_t n = script.count();
            const std::string s = in.readString(n);
            check(in.getPosition() == before + n && static_cast<std::int64_t>(s.size()) <= n);
            checkInside(in, before);
            break;
        }
        case 21: {
            const std::string s = in.readString32();
            check(in.getPosition() - before >= 4 + static_cast<std::int64_t>(s.size()));
            checkInside(in, before);
            break;
        }
        case 22: {
            const std::string s = in.readStringEven();
            check((in.getPosition() - before) % 2 == 0 || !in.hasMore());
            checkInside(in, before);
            break;
        }
        case 23: {
            const std::string s = in.readStringNewline();
            check(in.getPosition() - before >= std::max<std::int64_t>(1, s.size()));
            check(s.find_first_of(std::string("\0\n\r", 3)) == std::string::npos);
            checkInside(in, before);
            break;
        }
        case 24: {
            const auto n = static_cast<std::int32_t>(script.count());
            in.readFixedLengthString(n);
            check(in.getPosition() == before + n);
            break;
        }
        case 25: in.beginBits(); check(in.getPosition() == before + 1); break;
        case 26: {
            const int count = static_cast<std::int8_t>(script.byte());
            const std::uint32_t bits = in.readBits(count);
            check(count >= 32 || count <= 0 || (bits >> count) == 0);
            check(count > 0 || (bits == 0 && in.getPosition() == before));
            checkInside(in, before);
            break;
        }
        case 27: in.endBits(); break;
        case 28: {
            const std::int64_t n = script.count();
            const bool backwards = (script.byte() & 1) != 0 && n != std::numeric_limits<std::int64_t>::min();
            in.skip(backwards ? -n : n);
            break;
        }
        case 29: in.setPosition(script.count()); break;
        case 30: in.setEndian(script.byte() & 1 ? CVB::ENDIAN_BIG : CVB::ENDIAN_LITTLE); break;
        case 31: readArray<std::int8_t>(in, script.count(), &BinaryInput::readInt8); break;
        case 32: readArray<std::int16_t>(in, script.count(), &BinaryInput::readInt16); break;
        case 33: readArray<std::uint32_t>(in, script.count(), &BinaryInput::readUInt32); break;
        default: readArray<std::int64_t>(in, script.count(), &BinaryInput::readInt64); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::size_t scriptLength = std::min<std::size_t>(data[1], size - 2);
    const std::uint8_t* payload = data + 2 + scriptLength;
    const std::size_t payloadSize = size - 2 - scriptLength;

    const CVB::CVBEndian endian = (flags & 1) ? CVB::ENDIAN_BIG : CVB::ENDIAN_LITTLE;
    const bool compressed = (flags & 2) != 0;
    const bool copy = (flags & 4) != 0;
    const bool fromFile = (flags & 8) != 0;
    const std::string header = (flags & 16) != 0 ? "HDR\n" : "";
    if (compressed && header.empty() && payloadSize >= 4) {
        std::uint32_t stored;
        std::memcpy(&stored, payload, 4);
        if (endian == CVB::ENDIAN_BIG) {
            stored = __builtin_bswap32(stored);
        }
        if (stored > kMaxUncompressed) {
            return 0;
        }
    }

    // An exact-size heap block, so that a read past its end is an overflow the sanitizer sees.
    auto block = std::make_unique<std::uint8_t[]>(payloadSize);
    if (payloadSize > 0) {
        std::memcpy(block.get(), payload, payloadSize);
    }
    std::unique_ptr<BinaryInput> reader;
    if (fromFile) {
        const std::string& path = fuzzScratchFile("cvb-binary-input-fuzz", ".bin");
        FILE* file = std::fopen(path.c_str(), "wb");
        check(file != nullptr);
        check(std::fwrite(block.get(), 1, payloadSize, file) == payloadSize);
        check(std::fclose(file) == 0);
        const bool window = (flags & 32) != 0 && !compressed;
        CVB::_internal::setMaxWindowLength(window ? 5 + 5 * (flags >> 6) : CVB::_internal::DEFAULT_MAX_WINDOW);
        reader = std::make_unique<BinaryInput>(path, endian, compressed, header);
        check(compressed || reader->getLength() == static_cast<std::int64_t>(payloadSize));
    } else {
        reader = std::make_unique<BinaryInput>(block.get(), static_cast<std::int64_t>(payloadSize), endian,
                                               compressed, copy);
        check(compressed || copy || reader->getCArray() == block.get());
        check(compressed || reader->getLength() == static_cast<std::int64_t>(payloadSize));
    }
    BinaryInput& in = *reader;
    g_data = compressed ? in.getCArray() : block.get();
    check(in.getPosition() == 0);
    check(in.isIntact() || in.getLength() == 0);

    Script script(data + 2, scriptLength);
    for (int op = 0; op < kMaxOps && !script.done(); ++op) {
        try {
            runOp(in, script);
        } catch (const char* error) {
            check(std::strcmp(error, "Tried to read past the end of the data.") == 0);
        }
    }
    return 0;
}
