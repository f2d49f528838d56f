// A fresh folder for one test's files, removed with everything in it when the test is done,
// and the two file helpers the tests read and write through.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
public:
    // Makes "<parent>/<prefix>-XXXXXX", by default in the temporary folder; throws
    // std::filesystem::filesystem_error when it cannot, which fails the test that asked for it.
    explicit ScratchFolder(const std::string& prefix = "scratch",
                           const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with links resolved, as the working directory and getcwd report it.
    const std::filesystem::path& path() const { return m_path; }
    // "<path>/<relative>" as text.
    std::string at(const std::string& relative) const { return m_path.string() + "/" + relative; }

private:
    std::filesystem::path m_path;
};

// Replaces the file's contents with content, byte for byte.
void writeFile(const std::filesystem::path& path, const std::string& content);
// The file's bytes; "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace testsupport
