// What the reader's sources share: the owned block a source is loaded into, and the error
// texts of files that cannot be opened or read. Internal to the library.
#pragma once

#include "CVB/SystemMemory.h"
#include "FileAccess.h"

#include <cstdint>
#include <string>
#include <utility>

namespace CVB {

// An owned aligned block, released unless handed over.
class AlignedBlock {
public:
    explicit AlignedBlock(std::int64_t bytes) { allocate(bytes); }
    // Takes over a block from SystemMemory::alignedMalloc.
    explicit AlignedBlock(std::uint8_t* adopted) : m_data(adopted) {}
    ~AlignedBlock() { SystemMemory::alignedFree(m_data); }
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;

    // Replaces the block by a new one of the given size (none for 0 or less, or when refused).
    void allocate(std::int64_t bytes) {
        SystemMemory::alignedFree(std::exchange(m_data, nullptr));
        if (bytes > 0) {
            m_data = static_cast<std::uint8_t*>(SystemMemory::alignedMalloc(static_cast<std::size_t>(bytes), 16));
        }
    }
    std::uint8_t* get() const { return m_data; }
    std::uint8_t* release() { return std::exchange(m_data, nullptr); }

private:
    std::uint8_t* m_data = nullptr;
};

// "File not found: \"name\"".
inline std::string fileNotFound(const std::string& name) {
    return "File not found: " + quoted(name);
}

// "File could not be read: \"name\"".
inline std::string couldNotRead(const std::string& name) {
    return "File could not be read: " + quoted(name);
}

}  // namespace CVB
