#include "MacUtils.h"

#include "MacUtilsInternal.h"

#include "MacPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace CVB {

std::ostream* err = nullptr;

}  // namespace CVB

namespace MacUtils {

using _internal::absoluteNormal;
using _internal::homeDirectory;

namespace {

std::string readExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

const _internal::BundleLayout& mainBundle() {
    static const _internal::BundleLayout layout = _internal::bundleLayoutFor(readExecutablePath());
    return layout;
}

// The path as an absolute, dot-free file URL with a trailing slash for folders, the form
// in which a sandbox compares locations. Percent-encoding is left out: it maps byte for
// byte, so it cannot change whether one URL starts with another.
std::string fileURL(const std::string& path) {
    std::string normal = absoluteNormal(path);
    struct stat info {};
    if (::stat(normal.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && normal.back() != '/') {
        normal += '/';
    }
    return "file://" + normal;
}

}  // namespace

void getResourcePath(std::string& out) {
    out = mainBundle().resourcePath;
}

void getToolsPath(std::string& out) {
    getResourcePath(out);
}

void getExecutablePath(std::string& out) {
    out = mainBundle().bundlePath;
}

void getFrameworksPath(std::string& out) {
    out = mainBundle().frameworksPath;
}

void getProjectsPath(std::string& out) {
#ifdef CORVEL_PROJECTS_PATH
    out = CORVEL_PROJECTS_PATH;
#else
    const std::string home = homeDirectory();
    out = home.empty() ? std::string() : home + "/PigmoraProjects";
#endif
}

bool isAppInXcodeBuildDir() {
    return _internal::isInXcodeBuildDir(mainBundle().bundlePath);
}

bool isSandboxed() {
    // The sandbox runtime places this file at the root of every sandboxed process's view.
    return ::access("/.flatpak-info", F_OK) == 0;
}

bool isPathInSandbox(const std::string& path) {
    return isSandboxed() && _internal::isPathInsideHome(homeDirectory(), path);
}

namespace _internal {

BundleLayout bundleLayoutFor(const std::string& executablePath) {
    const fs::path folder = fs::path(executablePath).parent_path();
    const fs::path contents = folder.parent_path();
    if (folder.filename() == "MacOS" && contents.filename() == "Contents") {
        return {contents.parent_path().string(), (contents / "Resources").string(), (contents / "Frameworks").string()};
    }
    // Outside a bundle layout the executable's folder plays every part: data files and
    // plug-ins are installed beside the program.
    return {folder.string(), folder.string(), folder.string()};
}

bool isInXcodeBuildDir(const std::string& path) {
    return path.find("DerivedData") != std::string::npos;
}

bool isPathInsideHome(const std::string& home, const std::string& path) {
    if (home.empty() || path.empty()) {
        return false;
    }
    return fileURL(path).rfind(fileURL(home), 0) == 0;
}

}  // namespace _internal

}  // namespace MacUtils
