#include "MacUtils.h"

#include "MacUtilsInternal.h"

#include "CVB/System.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace CVB {

std::ostream* err = nullptr;

}  // namespace CVB

namespace MacUtils {

namespace {

std::atomic<_internal::LogHookFn> g_logHook{nullptr};

// The one way failures reach the system log, so that tests can watch what is logged.
void logError(const char* message, const std::string& description) {
    const std::string line = message + description;
    syslog(LOG_ERR, "%s", line.c_str());
    if (const _internal::LogHookFn hook = g_logHook.load()) {
        hook(line);
    }
}

std::string describeErrno(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void trace(const std::string& line) {
    if (CVB::err != nullptr) {
        *CVB::err << line << '\n';
        CVB::err->flush();
    }
}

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

// $HOME first, as the shell and every desktop library do; the password database only
// when it is unset.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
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
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The path as an absolute, dot-free file URL with a trailing slash for folders, the form
// in which a sandbox compares locations. Percent-encoding is left out: it maps byte for
// byte, so it cannot change whether one URL starts with another.
std::string fileURL(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    std::string normal = withoutTrailingSlashes(absolute.lexically_normal().string());
    struct stat info {};
    if (::stat(normal.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && normal.back() != '/') {
        normal += '/';
    }
    return "file://" + normal;
}

std::string unquoteUserDir(const std::string& text, std::size_t start) {
    std::string value;
    for (std::size_t i = start; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        }
        value += text[i];
    }
    return value;
}

// The documents entry of user-dirs.dirs: a quoted "$HOME/..." or absolute path, the only
// two forms the file allows; the last valid line wins, as when a shell sources it.
std::string xdgDocumentsDir(const std::string& home, const std::string& configDir) {
    std::ifstream file(configDir + "/user-dirs.dirs");
    static const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string found;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        const std::string value = unquoteUserDir(line, start + key.size());
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            found = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return withoutTrailingSlashes(found);
}

bool copyTree(const std::string& from, const std::string& to, std::string& reason) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) {
        reason = describeErrno(errno);
        return false;
    }
    if (pathExists(to)) {
        reason = describeErrno(EEXIST);
        return false;
    }
    std::error_code sourceError;
    std::error_code targetError;
    const fs::path source = fs::weakly_canonical(from, sourceError);
    const fs::path target = fs::weakly_canonical(to, targetError);
    // A folder copied into itself would keep finding the copy it is making.
    if (S_ISDIR(info.st_mode) && !sourceError && !targetError) {
        const auto mismatch = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
        if (mismatch.first == source.end()) {
            reason = describeErrno(EINVAL);
            return false;
        }
    }
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        reason = error.message();
        // The destination did not exist a moment ago, so whatever is there now is ours.
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return false;
    }
    return true;
}

bool removeTree(const std::string& path, std::string& reason) {
    if (!pathExists(path)) {
        reason = describeErrno(errno);
        return false;
    }
    std::error_code error;
    fs::remove_all(path, error);
    if (error) {
        reason = error.message();
        return false;
    }
    return true;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace

OrderedStringSet::OrderedStringSet(std::initializer_list<const char*> entries) {
    for (const char* entry : entries) {
        if (!contains(entry)) {
            m_entries.emplace_back(entry);
        }
    }
}

bool OrderedStringSet::contains(std::string_view entry) const {
    return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}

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

void getLocalizedFolderName(const std::string& path, std::string& out) {
    // Folders here have no separate display name: the standard user folders are created
    // under names already in the user's language, so the last component is what is shown.
    if (!path.empty() && pathExists(path)) {
        std::error_code error;
        fs::path absolute = fs::absolute(path, error);
        if (error) {
            absolute = path;
        }
        const std::string normal = withoutTrailingSlashes(absolute.lexically_normal().string());
        const std::size_t slash = normal.find_last_of('/');
        out = normal == "/" || slash == std::string::npos ? normal : normal.substr(slash + 1);
    }
    trace("MacUtils::getLocalizedFolderName " + out);
}

void getDocumentsPath(std::string& out) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    _internal::getDocumentsPathFor(homeDirectory(), configHome != nullptr ? configHome : "", out);
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool moveFile(const std::string& from, const std::string& to) {
    // The no-replace flag refuses an existing destination without a window in which one
    // could appear between a check and the rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // File systems without the flag: check first, and accept the small race.
        if (pathExists(to)) {
            error = EEXIST;
        } else if (std::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        } else {
            error = errno;
        }
    }
    std::string reason = describeErrno(error);
    if (error == EXDEV) {
        std::string removeReason;
        if (copyTree(from, to, reason)) {
            if (removeTree(from, removeReason)) {
                return true;
            }
            // The copy stays: the source may already be partly gone.
            reason = "copied, but the source could not be removed: " + removeReason;
        }
    }
    logError("Move File error: ", quoted(from) + " couldn't be moved to " + quoted(to) + ": " + reason);
    return false;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::string reason;
    if (copyTree(from, to, reason)) {
        return true;
    }
    logError("Copy File error: ", quoted(from) + " couldn't be copied to " + quoted(to) + ": " + reason);
    return false;
}

bool removeFile(const std::string& path) {
    std::string reason;
    if (removeTree(path, reason)) {
        return true;
    }
    logError("Remove File error: ", quoted(path) + " couldn't be removed: " + reason);
    return false;
}

const OrderedStringSet& loadImageSupportedExts() {
    // Names the desktop recognises as images, whether or not this machine can decode them.
    static const OrderedStringSet extensions{
        "jpeg", "png", "gif", "tif", "dng", "dxo", "cr2", "cr3", "mos", "fff", "3fr", "nef",
        "nrw", "pef", "srw", "srf", "sr2", "arw", "erf", "dcr", "tiff", "jp2", "astc", "ktx",
        "avci", "jxl", "avif", "heic", "heics", "heif", "crw", "raf", "raw", "rw2", "raw", "rwl",
        "mrw", "orf", "orf", "orf", "iiq", "ico", "bmp", "icns", "psd", "tga", "exr", "webp",
        "sgi", "pic", "pbm", "mpo", "pvr", "dds", "pict", "pdf", "jpg"};
    return extensions;
}

std::uint8_t* loadImageToRGBA(const std::string& path, std::size_t* width, std::size_t* height) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        if (error != nullptr) {
            g_error_free(error);
        }
        return nullptr;
    }

    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const bool usable = w > 0 && h > 0 && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels == (hasAlpha ? 4 : 3);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    if (!usable || rowBytes > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(h)) {
        g_object_unref(pixbuf);
        return nullptr;
    }
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(h);
    auto* buffer = static_cast<std::uint8_t*>(CVB::System::malloc(bytes));
    if (buffer == nullptr) {
        g_object_unref(pixbuf);
        return nullptr;
    }
    CVB::System::memzero(buffer, bytes);

    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
        const guint8* source = pixels + y * stride;
        std::uint8_t* target = buffer + y * rowBytes;
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x, source += channels, target += 4) {
            const std::uint8_t alpha = hasAlpha ? source[3] : 255;
            // The decoder keeps colour behind fully transparent pixels; callers have always
            // received those as zero, because a premultiplied round trip cannot keep it.
            if (alpha != 0) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
            target[3] = alpha;
        }
    }
    g_object_unref(pixbuf);

    if (width != nullptr) {
        *width = static_cast<std::size_t>(w);
    }
    if (height != nullptr) {
        *height = static_cast<std::size_t>(h);
    }
    return buffer;
}

void printBacktrace() {
    constexpr int kMaxFrames = 128;
    constexpr int kAddressWidth = 18;
    std::cerr << "+ --------------------- +" << std::endl;

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** descriptions = ::backtrace_symbols(frames, count);

    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[1024];
        int length = 0;
        Dl_info info{};
        if (::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr && info.dli_saddr != nullptr) {
            char* demangled = nullptr;
            const char* name = info.dli_sname;
            if (name[0] == '_') {
                int status = 0;
                demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
                if (status == 0 && demangled != nullptr) {
                    name = demangled;
                }
            }
            const auto offset = static_cast<ssize_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_saddr));
            length = std::snprintf(line, sizeof line, "%-3d %*p %s + %zd\n", i, kAddressWidth, frames[i], name, offset);
            std::free(demangled);
        } else {
            const char* description = descriptions != nullptr ? descriptions[i] : "???";
            length = std::snprintf(line, sizeof line, "%-3d %*p %s\n", i, kAddressWidth, frames[i], description);
        }
        // A cut line still ends its line, so the next frame starts on its own.
        if (length >= static_cast<int>(sizeof line)) {
            line[sizeof line - 2] = '\n';
        }
        text += line;
    }
    if (count == kMaxFrames) {
        text += "[truncated]\n";
    }
    std::free(descriptions);

    std::cerr << text << std::endl << "- --------------------- -" << std::endl;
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

void getDocumentsPathFor(const std::string& home, const std::string& configHome, std::string& out) {
    if (!home.empty()) {
        // A relative configuration folder is invalid and ignored, as the convention asks.
        const std::string configDir = !configHome.empty() && configHome[0] == '/' ? configHome : home + "/.config";
        const std::string documents = xdgDocumentsDir(home, configDir);
        out = documents.empty() ? withoutTrailingSlashes(home) + "/Documents" : documents;
    }
    trace("MacUtils::getDocumentsPath " + out);
}

LogHookFn setLogHook(LogHookFn hook) {
    return g_logHook.exchange(hook);
}

}  // namespace _internal

}  // namespace MacUtils
