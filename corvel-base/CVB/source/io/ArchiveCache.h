// The zip archives the file layer keeps open, so that reading many members of one archive
// opens it once rather than once per member. An archive is reused while the file on the disk
// is unchanged (same device, inode, size, and modification and change times to the
// nanosecond, one stat per use); a changed archive is opened afresh, a removed one no longer
// opens. File times advance in clock ticks, so an archive changed within the tick in which it
// was opened could change again unseen: such an opening serves its caller and is not reused.
// At most ArchiveCache::CAPACITY archives stay open, the least recently used closed first.
// libzip handles are not thread-safe: every call below, and every use of an archive it hands
// out, happens while holding FileSystem::mutex. Internal to the library.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace CVB {

// What identifies one version of a file on the disk.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& st);
    bool operator==(const FileStamp& other) const;
};

// One archive opened read-only with the consistency check; closed when the last holder lets go.
class OpenArchive {
public:
    OpenArchive(zip_t* handle, const FileStamp& stamp, std::uint64_t opening, bool signature, bool settled);
    ~OpenArchive();
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    zip_t* handle() const { return m_handle; }
    const FileStamp& stamp() const { return m_stamp; }
    // Unique to this opening in the process (never 0): equal numbers mean the same contents.
    std::uint64_t opening() const { return m_opening; }
    // Whether the file began with the zip local file header signature when it was opened.
    bool startsWithSignature() const { return m_signature; }
    // Whether the file was last changed before the clock tick of the opening, so that any later
    // change shows in its stamp; only such openings are reused.
    bool settled() const { return m_settled; }
    // The first member named like name without regard to ASCII case, as zip_name_locate with
    // ZIP_FL_NOCASE answers, but through an index instead of a scan of every member; -1 when none.
    zip_int64_t locateIgnoringCase(const std::string& name);

private:
    zip_t* m_handle;
    FileStamp m_stamp;
    std::uint64_t m_opening;
    bool m_signature;
    bool m_settled;
    // Folded member name -> first index with that name; built on the first lookup.
    std::unordered_map<std::string, zip_uint64_t> m_folded;
    bool m_indexed = false;
};

using ArchiveRef = std::shared_ptr<OpenArchive>;

namespace ArchiveCache {

constexpr int CAPACITY = 8;

// The archive at path, open and unchanged; null when it cannot be opened as an archive. The
// reference stays usable after later calls evict it (it is closed when released), but only
// while holding FileSystem::mutex.
ArchiveRef open(const std::string& path);
// The signature test of a file that is, unchanged, an archive open here; nothing otherwise.
std::optional<bool> knownSignature(const std::string& path);
// Whether path was found, unchanged, to be an archive open here since the outermost session
// began (so it is a file, not a folder); asks nothing of the disk.
bool checkedInSession(const std::string& path);
// Whether path names something inside such an archive (the archive's name, '/', more): then
// it is neither a file nor a folder of the disk, since the archive is a file.
bool insideCheckedArchive(const std::string& path);
// Closes every archive no one holds and forgets the rest (takes the mutex itself).
void closeAll();
// How many archives are open in the cache (takes the mutex itself).
int openCount();

}  // namespace ArchiveCache

// One question about a file (read it, size it), asked in several steps that each consult the
// cache: while a session lives, an archive checked against the disk once is not checked
// again, so the steps see one version of it and the question costs one stat, not one per
// step. Holds FileSystem::mutex for its life; sessions nest.
class ArchiveSession {
public:
    ArchiveSession();
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;
};

}  // namespace CVB
