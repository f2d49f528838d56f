/*
 * Gives a test a uniquely named folder that is deleted with its contents when the object goes, and
 * reads or writes whole files byte for byte.
 */
#include "TestSupport/ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

ScratchFolder::ScratchFolder(const std::string& prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot make a scratch folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    }
    m_path = std::filesystem::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
    // A test may have left the folder read-only or already removed it; neither may throw here.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
