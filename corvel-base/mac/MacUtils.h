// Platform helpers for code written against standard strings: where the application's
// bundle keeps its resources, the user's documents folder, file operations that log their
// failures, image files decoded to RGBA and a symbolised call stack. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CVB {

// The library's diagnostic stream; the host sets it at start-up. Null writes nothing.
extern std::ostream* err;

}  // namespace CVB

namespace MacUtils {

// Distinct strings kept in the order they were first given; membership is exact.
class OrderedStringSet {
public:
    OrderedStringSet(std::initializer_list<const char*> entries);
    bool contains(std::string_view entry) const;
    std::size_t size() const { return m_entries.size(); }
    const std::string& operator[](std::size_t index) const { return m_entries[index]; }
    std::vector<std::string>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<std::string> m_entries;
};

// The bundle's resource folder.
void getResourcePath(std::string& out);
// Same as getResourcePath.
void getToolsPath(std::string& out);
// The bundle folder itself, not the executable inside it.
void getExecutablePath(std::string& out);
// The bundle's private frameworks folder.
void getFrameworksPath(std::string& out);
// The developer's local assets folder: the build setting CORVEL_PROJECTS_PATH, else
// "$HOME/PigmoraProjects".
void getProjectsPath(std::string& out);

// Whether the bundle path contains "DerivedData" (case-sensitive).
bool isAppInXcodeBuildDir();
// Whether the process runs inside a Flatpak sandbox.
bool isSandboxed();
// Whether a sandboxed process sees path inside its home folder; false when unsandboxed.
bool isPathInSandbox(const std::string& path);

// Replaces out with the display name of an existing path and traces it to CVB::err.
void getLocalizedFolderName(const std::string& path, std::string& out);
// Replaces out with the user's documents folder when one is known; traces it to CVB::err.
void getDocumentsPath(std::string& out);

// Whether path names something reachable (symbolic links followed).
bool fileExists(const std::string& path);
// Moves a file or folder; refuses an existing destination. Failures are logged.
bool moveFile(const std::string& from, const std::string& to);
// Copies a file or folder recursively; refuses an existing destination. Failures are logged.
bool copyFile(const std::string& from, const std::string& to);
// Removes a file or a whole folder. Failures are logged.
bool removeFile(const std::string& path);

// The lower-case extensions, without dot, that image files are recognised by.
const OrderedStringSet& loadImageSupportedExts();
// The image at path as straight RGBA bytes, top row first, released with System::free;
// null on failure, when width and height are left untouched. Either output may be null.
std::uint8_t* loadImageToRGBA(const std::string& path, std::size_t* width, std::size_t* height);

// Writes the calling thread's call stack to standard error.
void printBacktrace();

}  // namespace MacUtils
