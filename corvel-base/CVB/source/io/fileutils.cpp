/*
 * Reads and writes whole files, lists folders and creates directories, treating a zip archive on
 * the path much like a folder. Reading asks whether the name lies in an archive before it goes to
 * the disk, while listing tries the disk first and turns to an archive only if the folder is not
 * there or is itself an archive. Errors are mostly thrown as plain std::string values, so a
 * handler for std::exception alone does not see them. Each FILE is closed by hand on every way
 * out, because nothing owns it.
 */
#include "CVB/fileutils.h"

#include "CVB/FileNotFound.h"
#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/Set.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"
#include "FileAccess.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace CVB {

namespace {

// Large buffers are faulted in far faster as 2 MiB pages, as the kit allocator does for its
// own large blocks; the request covers the whole pages inside the string's storage.
void preferHugePages(char* data, std::size_t size) {
    constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
    // The threshold is four pages of 2 MiB, so buffers under 8 MiB keep ordinary pages.
    if (size < 4 * HUGE_PAGE) {
        return;
    }
    // The start is rounded up and the end down, so the advice never touches memory outside the
    // string. A buffer at 5 MiB that is 10 MiB long gives 6 to 14 MiB. The result of madvise is
    // ignored because the call is only a hint.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(HUGE_PAGE - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

// A string of exactly size bytes whose contents are about to be overwritten.
void sizeForOverwrite(std::string& text, std::size_t size) {
    // The order matters: reserve fixes the storage without touching its pages, the advice follows,
    // and only then does resize fill the bytes and fault the pages in. After the reserve, resize
    // does not move the storage.
    text.reserve(size);
    preferHugePages(text.data(), size);
    text.resize(size);
}

// The text up to the first zero byte: the result of reading a text file.
void cutAtZero(std::string& text) {
    // Text without a zero byte, including empty text, stays as it is; the five bytes a, b, 0, c, d
    // become "ab".
    const void* zero = std::memchr(text.data(), 0, text.size());
    if (zero != nullptr) {
        text.resize(static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
    }
}

std::string readMember(const std::string& filename, const std::string& archive) {
    std::string text;
    // The callback learns the member's size and hands back the buffer to fill, so the string has
    // to be sized before its data pointer is taken.
    readArchiveMember(filename, archive, [&](const std::string& member, std::int64_t size) {
        try {
            // A negative size turns into a huge unsigned one, which makes reserve throw, so it
            // ends in the same error as a member too big for memory.
            sizeForOverwrite(text, static_cast<std::size_t>(size));
        } catch (const std::exception&) {
            throw memberError(member, archive, "is too large to read.");
        }
        return text.data();
    });
    cutAtZero(text);
    return text;
}

std::string readDiskFile(const std::string& filename) {
    if (!FileSystem::exists(filename, false, false)) {
        // A missing file is reported as FileNotFound here, unlike the string errors further down.
        throw FileNotFound(filename, "File not found in readWholeFile: " + filename);
    }
    const std::int64_t size = FileSystem::size(filename);
    FILE* file = FileSystem::fopen(filename, "rb");
    if (file == nullptr || size < 0) {
        // The file may have opened although its size is unknown, so it is closed before the throw.
        if (file != nullptr) {
            closeLocked(file);
        }
        throw filename + " could not be opened";
    }
    std::string text;
    std::size_t got = 0;
    try {
        sizeForOverwrite(text, static_cast<std::size_t>(size));
        got = std::fread(text.data(), 1, text.size(), file);
    } catch (const std::exception&) {
        // Sizing the string can throw while the file is open, so this path closes it too.
        closeLocked(file);
        throw filename + " is too large to read";
    }
    closeLocked(file);
    // The size was taken before the read. A file that shrank in between gives a short count and is
    // refused, and one that grew is read only up to its earlier size.
    if (got != text.size()) {
        throw filename + " could not be read";
    }
    cutAtZero(text);
    return text;
}

void listArchive(const std::string& archive, const std::string& innerPath, Array<std::string>& names, bool wantFiles,
                 bool includePath) {
    // A set is used because many members share a folder: "a/x" and "a/y" both yield "a", which
    // must be listed once.
    Set<std::string> found;
    {
        // The lock covers both the cache lookup and the walk over the members, and is released
        // before the names are copied out.
        ArchiveLock lock(FileSystem::mutex);
        const ArchiveRef zip = ArchiveCache::open(archive);
        if (!zip) {
            return;
        }
        forEachMemberName(zip, [&](const std::string& member) {
            // A name no longer than the inner path is skipped too, which drops the folder's own
            // entry, such as "tex/" when listing "tex/".
            if (member.size() <= innerPath.size() || member.compare(0, innerPath.size(), innerPath) != 0) {
                return;
            }
            const std::string rest = member.substr(innerPath.size());
            // With the inner path "tex/", the member "tex/a.png" leaves "a.png" and counts as a
            // file, while "tex/wood/b.png" leaves "wood/b.png" and counts as the folder "wood".
            const std::size_t slash = rest.find('/');
            // Files lie directly in the folder; a folder shows as the first component below it.
            if (wantFiles != (slash == std::string::npos)) {
                return;
            }
            const std::string name = wantFiles ? rest : rest.substr(0, slash);
            found.insert(includePath ? archive + "/" + innerPath + name : name);
        });
    }
    found.getMembers(names);
}

void listDiskFolder(const std::string& pattern, Array<std::string>& names, bool wantFiles, bool includePath) {
    const std::size_t last = pattern.find_last_of("/\\:");
    const std::string prefix = last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
    // A pattern in the root folder keeps its "/" rather than asking for the folder "".
    std::string folder = prefix.empty() ? std::string(".") : prefix.substr(0, prefix.size() - 1);
    if (folder.empty()) {
        folder = prefix;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) {
            continue;
        }
        const std::string full = prefix + entryName;
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder and a link to
        // nothing is left out.
        if (::stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode) == wantFiles) {
            continue;
        }
        // Pattern and name both carry the prefix, so the full paths are compared. FNM_PATHNAME
        // keeps "*" from matching a slash.
        if (::fnmatch(pattern.c_str(), full.c_str(), FNM_PATHNAME) == 0) {
            names.append(includePath ? full : std::string(entryName));
        }
    }
    closedir(dir);
}

void getFilesOrDirs(const std::string& pattern, Array<std::string>& names, bool wantFiles, bool includePath) {
    const std::string path = filenamePath(pattern);
    const std::string directory = FilePath::removeTrailingSlash(path);
    // A folder inside an archive exists for FileSystem too, so the test is for the disk alone,
    // and the archive is found by its name rather than by a member named like the folder:
    // otherwise folders inside archives would be searched for on the disk and never listed.
    struct stat st {};
    if (!directory.empty() && ::stat(directory.c_str(), &st) != 0) {
        std::string archive;
        if (FileSystem::inZipfile(directory, archive)) {
            const std::string inner = archiveMemberName(directory, archive) + "/";
            listArchive(archive, inner, names, wantFiles, includePath);
        }
        return;
    }
    // Here the path names something on the disk; if that is an archive, the empty inner path lists
    // its top level.
    if (!directory.empty() && FileSystem::isZipfile(directory)) {
        listArchive(directory, "", names, wantFiles, includePath);
        return;
    }
    listDiskFolder(pattern, names, wantFiles, includePath);
    if (names.size() == 0) {
        names.append(directory);
    }
}

}  // namespace

std::string readWholeFile(const std::string& filename) {
    {
        // A member is found and read from one version of its archive, checked once.
        ArchiveSession session;
        if (!FileSystem::exists(filename, false, false)) {
            throw filename + " not found";
        }
        FileSystem::markFileUsed(filename);
        std::string archive;
        if (FileSystem::inZipfile(filename, archive)) {
            return readMember(filename, archive);
        }
    }
    // The disk read comes after the block, so the archive session has already ended.
    return readDiskFile(filename);
}

void writeWholeFile(const std::string& filename, const std::string& contents, bool flush) {
    // Opening for writing creates the file but not its folders, so these must exist first.
    createParentFolders(filename);
    FILE* file = FileSystem::fopen(filename, "wb");
    if (file == nullptr) {
        throw filename + " could not be opened for writing";
    }
    // Buffered data may fail only when flushed or closed, so all three results count towards
    // success. The flush runs even after a short write, and empty contents pass as 0 == 0.
    bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    if (flush) {
        written = std::fflush(file) == 0 && written;
    }
    const bool closed = closeLocked(file);
    if (!written || !closed) {
        throw filename + " could not be written";
    }
}

std::int64_t fileLength(const std::string& filename) {
    return diskOrMemberSize(filename);
}

void createDirectory(const std::string& dir) {
    if (dir.empty()) {
        return;
    }
    std::string name = dir;
    // The closing slash makes parseFilename take the last component as a folder instead of as a
    // file name.
    if (name.back() != '/' && name.back() != '\\') {
        name += '/';
    }
    if (FileSystem::exists(name.substr(0, name.size() - 1), false, false)) {
        return;
    }
    std::string root;
    Array<std::string> path;
    std::string base;
    std::string ext;
    parseFilename(name, root, path, base, ext);
    std::string sofar = root + ".";
    // mkdir makes one level at a time, so parents come first. With an empty root, "a/b" is built
    // as "./a" and then "./a/b".
    for (const std::string& component : path) {
        sofar += "/" + component;
        if (!FileSystem::exists(sofar, false, false)) {
            ::mkdir(sofar.c_str(), 0777);
        }
    }
}

void getFiles(const std::string& pattern, Array<std::string>& names, bool includePath) {
    getFilesOrDirs(pattern, names, true, includePath);
}

void getDirs(const std::string& pattern, Array<std::string>& names, bool includePath) {
    getFilesOrDirs(pattern, names, false, includePath);
}

bool isZipfile(const std::string& filename) {
    // The decision rests on the file's first bytes, not on its extension; a file that cannot be
    // opened is not an archive.
    FILE* file = std::fopen(filename.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const bool archive = startsWithZipSignature(file);
    std::fclose(file);
    return archive;
}

bool isDirectory(const std::string& filename) {
    struct stat st {};
    return ::stat(filename.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileIsNewer(const std::string& source, const std::string& destination) {
    struct stat sourceStat {};
    struct stat destinationStat {};
    // A missing source is never newer, and a missing destination always counts as older. Equal
    // times give false, and since st_mtime holds whole seconds, so do two writes within one
    // second.
    if (::stat(source.c_str(), &sourceStat) != 0) {
        return false;
    }
    if (::stat(destination.c_str(), &destinationStat) != 0) {
        return true;
    }
    return sourceStat.st_mtime > destinationStat.st_mtime;
}

std::string generateFilenameBase(const std::string& prefix, const std::string& suffix) {
    const std::string stem = prefix + localDateString() + "_";
    Array<std::string> existing;
    // Full paths are requested because the candidates below start with the prefix, path included.
    FileSystem::getFiles(stem + "*", existing, true);
    Set<std::string> used;
    for (const std::string& name : existing) {
        const std::string ext = FilePath::ext(name);
        // The extension and its dot are cut off, so "shot_007.png" blocks "shot_007" for other
        // extensions too.
        used.insert(ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1));
    }
    // The lowest free number wins, so gaps are filled again. The width of three is a minimum, and
    // 999 is followed by 1000.
    for (int n = 0;; ++n) {
        std::string candidate = stem + format("%03d", n) + suffix;
        if (!used.contains(candidate)) {
            return candidate;
        }
    }
}

}  // namespace CVB
