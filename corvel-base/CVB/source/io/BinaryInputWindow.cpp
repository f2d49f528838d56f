#include "CVB/BinaryInput.h"

#include "BinaryInputSource.h"
#include "BinaryInputWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace CVB {

namespace {

std::atomic<std::int64_t> s_maxWindowLength{_internal::DEFAULT_MAX_WINDOW};

}  // namespace

void _internal::setMaxWindowLength(std::int64_t bytes) {
    s_maxWindowLength = std::max<std::int64_t>(bytes, 1);
}

std::int64_t _internal::maxWindowLength() {
    return s_maxWindowLength;
}

void BinaryInput::loadWindow(std::int64_t startPosition, std::int64_t minLength) {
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
    const std::int64_t toRead = std::min(m_length - startPosition, m_windowCapacity);
    std::size_t got = 0;
    if (fseeko(file, static_cast<off_t>(startPosition), SEEK_SET) == 0) {
        got = std::fread(const_cast<std::uint8_t*>(m_buffer), 1, static_cast<std::size_t>(toRead), file);
    }
    std::fclose(file);
    if (static_cast<std::int64_t>(got) != toRead) {
        throw couldNotRead(m_filename);
    }
    m_bufferLength = toRead;
}

}  // namespace CVB
