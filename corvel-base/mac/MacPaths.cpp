/*
 * Finds the user's home folder and provides the path checks and clean-up that the other MacUtils
 * sources build on. Normalising works on the text of a path, whereas the existence check asks the
 * file system.
 */
#include "MacPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace MacUtils::_internal {

// $HOME first, as the shell and every desktop library do; the password database only
// when it is unset.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, hence the fallback size.
    std::string buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry yields 0 with found left null, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return std::string();
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string withoutTrailingSlashes(std::string path) {
    // Stopping at one character keeps the root: "/a//" becomes "/a" and "//" becomes "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string absoluteNormal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    return withoutTrailingSlashes(absolute.lexically_normal().string());
}

}  // namespace MacUtils::_internal
