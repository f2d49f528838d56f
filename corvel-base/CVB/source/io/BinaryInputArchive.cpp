/*
 * Loads a whole archive member into one aligned block, which the reader takes over only once the
 * read has succeeded.
 */
#include "CVB/BinaryInput.h"

#include "BinaryInputSource.h"
#include "CVB/FileSystem.h"

namespace CVB {

void BinaryInput::openArchiveMember(const std::string& archive) {
    FileSystem::markFileUsed(m_filename);
    AlignedBlock buffer(std::int64_t{0});
    const std::int64_t length = readArchiveMember(m_filename, archive, [&](const std::string&, std::int64_t size) {
        buffer.allocate(size);
        // An empty member leaves the block null without being a failure.
        if (size > 0 && buffer.get() == nullptr) {
            throw "Not enough memory to load the archive member.";
        }
        return buffer.get();
    });
    m_buffer = buffer.release();
    m_length = m_bufferLength = length;
}

}  // namespace CVB
