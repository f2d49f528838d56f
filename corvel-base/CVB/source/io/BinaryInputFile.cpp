/*
 * Constructs a reader from an archive member or a plain file, then decompresses the bytes if
 * asked. Either way the loader leaves the block in m_buffer and the full size in m_length. A large
 * uncompressed plain file gets only its first window, and loadWindow fetches later parts.
 */
#include "CVB/BinaryInput.h"

#include "BinaryInputSource.h"
#include "BinaryInputWindow.h"
#include "CVB/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace CVB {

BinaryInput::BinaryInput(const std::string& filename, CVBEndian fileEndian, bool compressed,
                         const std::string& header)
    : m_filename(filename) {
    // The byte order has to be set before decompressLoaded reads the size field.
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
        // Clearing m_buffer leaves the block with one owner, since decompressLoaded frees it.
        auto* raw = const_cast<std::uint8_t*>(std::exchange(m_buffer, nullptr));
        decompressLoaded(raw, m_length, header);
    }
}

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
            // The FILE has no owner object, so it is closed by hand before each throw.
            closeLocked(file);
            throw "Not enough memory to load compressed file. (1)";
        }
        // Under memory pressure a smaller window still reads the file, only in more steps.
        while (buffer.get() == nullptr && bufferLength >= 1025) {
            // A refused 4096 bytes is retried as 2048, then 1024, and then the loop ends.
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
    // Handed over last, because a throwing constructor runs no destructor to free m_buffer.
    m_buffer = buffer.release();
    m_length = length;
    m_bufferLength = bufferLength;
    // With a limit of 4, a 10-byte file gets a capacity of 4, which loadWindow reuses until a read
    // needs more.
    if (bufferLength < length) {
        m_windowCapacity = bufferLength;
    }
}

}  // namespace CVB
