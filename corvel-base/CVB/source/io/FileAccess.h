// What the library's file readers and writers share: archives taken from the cache of open
// archives and members opened read-only through libzip, member names and their error texts, whole
// members read into a caller's buffer, the parent folders of a file made before it is
// written, and closing a file under the file system's lock. Internal to the library.
#pragma once

#include "ArchiveCache.h"
#include "TextBytes.h"
#include "PathSeparator.h"
#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/stringutils.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <mutex>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace CVB {


// Closes a file from FileSystem::fopen while holding the file system's lock; false when the
// close failed (it flushes what is still buffered, so a full disk may first show here).
inline bool closeLocked(FILE* file) {
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    return std::fclose(file) == 0;
}

// The folder a file name lies in: its root, then its directory components joined with '/'.
inline std::string directoryOf(const std::string& filename) {
    std::string root;
    Array<std::string> path;
    std::string base;
    std::string ext;
    parseFilename(filename, root, path, base, ext);
    return root + stringJoin(path, '/');
}

// Makes the missing folders above a file about to be written; false when they are still
// missing afterwards.
inline bool createParentFolders(const std::string& filename) {
    const std::string directory = directoryOf(filename);
    if (directory.empty() || FileSystem::exists(directory, false, false)) {
        return true;
    }
    FileSystem::createDirectory(directory);
    return FileSystem::exists(directory, false, false);
}

// The member a name denotes inside the archive FileSystem::inZipfile found for it: the rest
// of the (environment-expanded) name after the archive and its separator, canonicalised.
inline std::string archiveMemberName(const std::string& name, const std::string& archive) {
    const std::string expanded = FilePath::expandEnvironmentVariables(name);
    return FilePath::canonicalize(expanded.substr(std::min(archive.size() + 1, expanded.size())));
}

// "\"member\" inside \"archive\" " followed by what went wrong.
inline std::string memberError(const std::string& member, const std::string& archive, const char* what) {
    return quoted(member) + " inside " + quoted(archive) + " " + what;
}

using ArchiveLock = std::lock_guard<GMutex>;

// Calls visit(name) for the name of every member, in the archive's order; nothing when the
// archive did not open. The caller holds FileSystem::mutex.
template <class Visit>
void forEachMemberName(const ArchiveRef& zip, Visit visit) {
    if (!zip) {
        return;
    }
    // The name zip_stat_index would give, without the conversion of the member's time that
    // it makes (which asks the time zone, a system call per member).
    const zip_int64_t count = zip_get_num_entries(zip->handle(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(zip->handle(), static_cast<zip_uint64_t>(i), 0)) {
            visit(std::string(name));
        }
    }
}

// Uncompressed size of the member at index (as located ignoring case); -1 when there is no
// such member. The caller holds FileSystem::mutex.
inline std::int64_t memberSize(const ArchiveRef& zip, zip_int64_t index) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (!zip || index < 0 || zip_stat_index(zip->handle(), static_cast<zip_uint64_t>(index), 0, &info) != 0 ||
        (info.valid & ZIP_STAT_SIZE) == 0 || info.size > static_cast<zip_uint64_t>(INT64_MAX)) {
        return -1;
    }
    return static_cast<std::int64_t>(info.size);
}

// Size of the disk file, or else of the archive member the path denotes (zipfileExists);
// -1 when neither exists.
inline std::int64_t diskOrMemberSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return static_cast<std::int64_t>(st.st_size);
    }
    ArchiveSession session;
    std::string archive;
    std::string member;
    if (!zipfileExists(path, archive, member)) {
        return -1;
    }
    const ArchiveRef zip = ArchiveCache::open(archive);
    return memberSize(zip, zip ? zip->locateIgnoringCase(member) : -1);
}

// Whether the open file starts with the zip local file header signature. A directory opens
// but reads nothing, and a short file leaves bytes unread: neither is an archive.
inline bool startsWithZipSignature(FILE* file) {
    unsigned char header[4] = {};
    static const unsigned char signature[4] = {0x50, 0x4B, 0x03, 0x04};
    return std::fread(header, 1, sizeof header, file) == sizeof header &&
           std::memcmp(header, signature, sizeof header) == 0;
}

// A member opened for reading, closed when the scope ends; used under FileSystem::mutex.
struct ZipMember {
    zip_file_t* handle = nullptr;

    ZipMember(const ArchiveRef& archive, zip_int64_t index) {
        if (archive && index >= 0) {
            handle = zip_fopen_index(archive->handle(), static_cast<zip_uint64_t>(index), 0);
        }
    }
    ~ZipMember() {
        if (handle != nullptr) {
            zip_fclose(handle);
        }
    }
    ZipMember(const ZipMember&) = delete;
    ZipMember& operator=(const ZipMember&) = delete;

    // Reads exactly n bytes; false on an error or a short read.
    bool readExactly(void* destination, zip_uint64_t n) {
        auto* out = static_cast<unsigned char*>(destination);
        while (n > 0) {
            const zip_int64_t got = zip_fread(handle, out, n);
            if (got <= 0) {
                return false;
            }
            out += got;
            n -= static_cast<zip_uint64_t>(got);
        }
        return true;
    }
};

// Reads the whole member that name denotes inside archive (found by FileSystem::inZipfile)
// into the buffer allocate(member, size) hands back, and marks the archive used. Throws
// std::string "\"member\" inside \"archive\" could not be opened." (or "... could not be
// read."); whatever allocate throws passes through. Returns the member's size. The shared
// archive is read under FileSystem::mutex, allocate included.
template <class Allocate>
std::int64_t readArchiveMember(const std::string& name, const std::string& archive, Allocate allocate) {
    FileSystem::markFileUsed(archive);
    const std::string member = archiveMemberName(name, archive);
    const std::string cannotOpen = memberError(member, archive, "could not be opened.");
    ArchiveLock lock(FileSystem::mutex);
    const ArchiveRef zip = ArchiveCache::open(archive);
    const zip_int64_t index = zip ? zip->locateIgnoringCase(member) : -1;
    const std::int64_t size = memberSize(zip, index);
    if (size < 0) {
        throw cannotOpen;
    }
    ZipMember file(zip, index);
    if (file.handle == nullptr) {
        throw cannotOpen;
    }
    void* destination = allocate(member, size);
    if (!file.readExactly(destination, static_cast<zip_uint64_t>(size))) {
        throw memberError(member, archive, "could not be read.");
    }
    return size;
}

}  // namespace CVB
