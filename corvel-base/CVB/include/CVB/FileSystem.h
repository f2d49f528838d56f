/// \class CVB::FileSystem
/// The process-wide file layer: existence, size, listing and opening of files on the disk
/// and inside zip archives alike (an archive behaves as a read-only directory), with a cache
/// of directory listings trusted for a set lifetime and a record of every file used.
/// \ingroup files
#pragma once

#include "CVB/Array.h"
#include "CVB/GMutex.h"
#include "CVB/Set.h"
#include "CVB/Table.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace CVB {

class FileSystem {
public:
    /// What list() collects and how it names the results.
    class ListSettings {
    public:
        /// Whether files are listed.
        bool listFiles;
        /// Whether directories are listed.
        bool listDirectories;
        /// Whether the pattern's case must match.
        bool matchCase;
        /// Whether subdirectories are searched too.
        bool recurse;
        /// Whether each result carries its folder (else the bare name).
        bool withParentPath;

        /// The settings in the order of the members.
        ListSettings(bool files = true, bool directories = true, bool caseMatters = true, bool recursive = false,
                     bool parentPath = false)
            : listFiles(files),
              listDirectories(directories),
              matchCase(caseMatters),
              recurse(recursive),
              withParentPath(parentPath) {}
    };

    /// What a listed name is; ENTRY_UNKNOWN until looked at.
    enum EntryType { ENTRY_UNKNOWN = 0, ENTRY_FILE = 1, ENTRY_DIRECTORY = 2 };

    /// One name of a directory listing; its type is settled lazily by list().
    class Entry {
    public:
        /// The name within its directory.
        std::string name;
        /// An EntryType.
        std::int32_t type = ENTRY_UNKNOWN;

        Entry() = default;
        /// The entry name of type t.
        Entry(const std::string& n, std::int32_t t) : name(n), type(t) {}
    };

    /// One cached listing: a disk directory, an archive, or a folder inside an archive.
    class Dir {
    public:
        /// Whether the directory (or archive) exists.
        bool exists = false;
        /// Whether it is a zip archive.
        bool isArchive = false;
        /// Whether it lies inside a zip archive.
        bool insideArchive = false;
        /// The names it holds.
        Array<Entry> entries;
        /// System::time() of the listing; 0 until first made.
        double checkedAt = 0.0;

        /// Whether an entry carries this name (ASCII case ignored when !caseSensitive).
        bool contains(const std::string& name, bool caseSensitive) const;
        /// Fills the listing with the children of innerPath ("" for the archive's root).
        void computeZipListing(const std::string& archive, const std::string& innerPath);

    private:
        friend class FileSystem;
        struct NameIndex;

        // computeZipListing, taking over previous's entries instead when previous was listed
        // from the same opening of the same unchanged archive.
        void listArchive(const std::string& archive, const std::string& innerPath, Dir& previous);

        // Which opening of an archive the entries came from (0: none).
        std::uint64_t m_archiveOpening = 0;
        // The entry names for contains(), built on first use for as many entries as there
        // were then; made again when the count changed.
        mutable std::shared_ptr<const NameIndex> m_index;
    };

    /// Held by every static operation for its whole run; recursive. Files opened through
    /// fopen() are closed by their users while holding it.
    static GMutex mutex;

    // Every static operation below takes the mutex, and the instance when needed.

    /// The single instance, created on first call.
    static FileSystem& instance();
    /// Creates the instance if there is none.
    static void init();
    /// Destroys the instance and its cache, and closes the archives kept open; the next call
    /// creates a new instance.
    static void cleanup();

    /// Whether the name exists on the disk or inside an archive; '*' and '?' match in the last component.
    static bool exists(const std::string& name, bool trustCache = true, bool caseSensitive = true);
    /// Whether the name is a directory of the disk; folders inside archives answer false.
    static bool isDirectory(const std::string& name);
    /// Whether the file starts with the zip local file header signature.
    static bool isZipfile(const std::string& name);
    /// Whether the name lies inside an archive.
    static bool inZipfile(const std::string& name);
    /// The same, also giving the archive's name (meaningful only when true).
    static bool inZipfile(const std::string& name, std::string& archive);
    /// Size in bytes of a file or of an archive member (uncompressed); -1 when unknown.
    static std::int64_t size(const std::string& name);
    /// The standard fopen, after recording the name as used; a mode with 'w' drops the parent's listing.
    static FILE* fopen(const std::string& name, const std::string& mode);
    /// Creates every missing directory of the chain.
    static void createDirectory(const std::string& name);
    /// Appends the names matching the pattern's last component in the pattern's directory.
    static void list(const std::string& pattern, Array<std::string>& names,
                     const ListSettings& settings = ListSettings());
    /// list() of files only, ignoring case, not recursive.
    static void getFiles(const std::string& pattern, Array<std::string>& names, bool withParentPath = false);
    /// The name when absolute, else directory joined with it; both environment-expanded.
    static std::string resolve(const std::string& name, const std::string& directory = currentDirectory());
    /// The process's working directory.
    static std::string currentDirectory();
    /// Seconds a cached listing is trusted.
    static float cacheLifetime();
    /// Records the name in the set of used files.
    static void markFileUsed(const std::string& name);
    /// A copy of the set of used files.
    static Set<std::string> usedFiles();

    // Instance operations: the caller holds the mutex.

    /// Removes a disk file or folder; a name inside an archive raises the failure check.
    bool _removeFile(const std::string& name);
    /// Copies a file or folder; the flag has no effect.
    bool _copyFile(const std::string& source, const std::string& destination, bool flag = false);
    /// Moves a file or folder.
    bool _moveFile(const std::string& source, const std::string& destination);
    /// Whether a exists and b does not, or a was modified in a later second than b.
    bool _isNewer(const std::string& a, const std::string& b);
    /// Sets how many seconds a cached listing is trusted.
    void _setCacheLifetime(float seconds);
    /// Drops the listing of the directory and of every directory below it; "" or "/" drops all.
    void _clearCache(const std::string& name);
    /// The listing of a directory, archive or archive folder, remade when stale or forced.
    Dir& getContents(const std::string& name, bool forceUpdate);
    /// Appends the entries of directory matching pattern, recursing when asked.
    void listHelper(const std::string& pattern, const std::string& directory, Array<std::string>& names,
                    const ListSettings& settings);

private:
    FileSystem() = default;

    bool _exists(const std::string& name, bool trustCache, bool caseSensitive);
    bool _isDirectory(const std::string& name);
    bool _isZipfile(const std::string& name);
    bool _inZipfile(const std::string& name, std::string& archive);
    std::int64_t _size(const std::string& name);
    FILE* _fopen(const std::string& name, const std::string& mode);
    void _createDirectory(const std::string& name);
    void _list(const std::string& pattern, Array<std::string>& names, const ListSettings& settings);

    float m_cacheLifetime = 10.0f;
    Table<std::string, Dir> m_cache;
};

/// Whether the name denotes a member of an existing archive; gives the archive and member names.
bool zipfileExists(const std::string& name, std::string& archive, std::string& member);
/// The same, discarding the names.
bool zipfileExists(const std::string& name);

}  // namespace CVB
