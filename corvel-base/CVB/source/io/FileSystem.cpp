/*
 * Answers questions about names on disk and inside zip archives, and changes files and folders,
 * through one shared object created on first use. The static methods take the mutex and hold it
 * while they hand over to the underscore methods; these call static methods in turn, so one thread
 * locks it more than once. Listings come from getContents, which keeps them in m_cache under
 * absolute names and renews them by age. Opening with 'w', creating a directory and removing a
 * file drop the listings they affect through _clearCache.
 */
#include "CVB/FileSystem.h"

#include "FileAccess.h"

#include "CVB/FilePath.h"
#include "CVB/debugAssert.h"
#include "CVB/fileutils.h"
#include "MacUtils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace CVB {

// Has to be recursive: exists, for one, holds it while instance() locks it again. Defined ahead of
// the two objects below, it also outlives them at exit.
GMutex FileSystem::mutex;

namespace {

// Process-wide like the mutex: created before main so that markFileUsed never races its construction.
Set<std::string> _filesUsed;

// Destroyed at exit; the Table inside keeps its memory manager alive through its own reference.
std::unique_ptr<FileSystem> s_instance;

using Lock = std::lock_guard<GMutex>;

constexpr int MATCH_FLAGS = FNM_NOESCAPE | FNM_PATHNAME | FNM_PERIOD;

bool nameMatches(const std::string& name, const std::string& pattern, bool caseSensitive) {
    return cvbfnmatch(pattern.c_str(), name.c_str(), MATCH_FLAGS | (caseSensitive ? 0 : FNM_CASEFOLD)) == 0;
}

bool endsWithSeparator(const std::string& name) {
    return !name.empty() && isSeparator(name.back());
}

// The cache key of a directory: absolute, '/' only, no trailing separator (except the root).
std::string cacheKey(const std::string& name) {
    // Only a relative name needs the working directory, which costs a system call to ask for.
    const std::string expanded = FilePath::expandEnvironmentVariables(name);
    const bool absolute = !expanded.empty() && isSeparator(expanded[0]);
    // An empty name becomes the working directory, which is how the empty parent of a bare "x"
    // finds its listing. With "/w" as the working directory, "data/" gives "/w/data". "." and ".."
    // are not folded, so "/w/./data" is a different key for the same directory.
    return FilePath::removeTrailingSlash(
        FilePath::canonicalize(FileSystem::resolve(name, absolute ? std::string() : FileSystem::currentDirectory())));
}


}  // namespace

// Name lookup for a long listing. count is the number of entries it was built from, by which
// contains notices that the listing has changed.
struct FileSystem::Dir::NameIndex {
    std::uint64_t count = 0;
    std::unordered_set<std::string> exact;
    std::unordered_set<std::string> folded;
};

bool FileSystem::Dir::contains(const std::string& name, bool caseSensitive) const {
    // Short listings are scanned; a long one (an archive folder of thousands of members, asked
    // once per member read) gets an index so that each question costs one lookup.
    constexpr std::uint64_t SCANNED = 16;
    if (entries.size() <= SCANNED) {
        for (const Entry& entry : entries) {
            if (caseSensitive ? entry.name == name : strcasecmp(entry.name.c_str(), name.c_str()) == 0) {
                return true;
            }
        }
        return false;
    }
    // Comparing counts does not notice a name swapped for another, so code that replaces entries
    // without changing their number has to reset m_index. Both sets are filled at once, as one
    // listing can be asked with and without regard to case.
    if (!m_index || m_index->count != entries.size()) {
        auto index = std::make_shared<NameIndex>();
        index->count = entries.size();
        for (const Entry& entry : entries) {
            index->exact.insert(entry.name);
            index->folded.insert(asciiFolded(entry.name.c_str()));
        }
        m_index = std::move(index);
    }
    return caseSensitive ? m_index->exact.count(name) != 0 : m_index->folded.count(asciiFolded(name.c_str())) != 0;
}

void FileSystem::Dir::computeZipListing(const std::string& archive, const std::string& innerPath) {
    Dir none;
    listArchive(archive, innerPath, none);
}

// Fills this Dir from the members below innerPath, or moves the content out of previous when the
// archive has not been reopened. The caller sets isArchive or insideArchive beforehand, because
// the comparison with previous reads them.
void FileSystem::Dir::listArchive(const std::string& archive, const std::string& innerPath, Dir& previous) {
    ArchiveLock lock(mutex);
    const ArchiveRef zip = ArchiveCache::open(FilePath::removeTrailingSlash(archive));
    // The same opening of an archive lists the same children as before, so a listing that is
    // only due for renewal is taken over rather than made again from every member.
    if (zip && zip->opening() == previous.m_archiveOpening && isArchive == previous.isArchive &&
        insideArchive == previous.insideArchive) {
        exists = previous.exists;
        entries = std::move(previous.entries);
        m_index = std::move(previous.m_index);
        m_archiveOpening = previous.m_archiveOpening;
        return;
    }
    m_archiveOpening = zip ? zip->opening() : 0;
    const std::string inner = FilePath::removeTrailingSlash(FilePath::canonicalize(innerPath));
    Set<std::string> added;
    forEachMemberName(zip, [&](const std::string& name) {
        const std::string member = FilePath::canonicalize(name);
        // A bare prefix test would let "doc" claim "docs/a.txt" and make a folder appear that is not there.
        if (!inner.empty() &&
            (member.size() <= inner.size() || member.compare(0, inner.size(), inner) != 0 || member[inner.size()] != '/')) {
            return;
        }
        exists = true;
        std::size_t start = inner.size();
        if (start < member.size() && member[start] == '/') {
            ++start;
        }
        std::string child;
        std::int32_t type = ENTRY_FILE;
        const std::size_t separator = member.find('/', start);
        // A member name that ends in '/' is a folder, and its first part below the inner path
        // becomes a directory child: inside "docs", both "docs/img/" and "docs/img/sub/" give
        // "img", which added lets through once.
        if (member.back() == '/' && separator != std::string::npos) {
            child = member.substr(start, separator - start);
            type = ENTRY_DIRECTORY;
        } else {
            child = member.substr(start);
        }
        // The folder's own member ("docs/" listed inside "docs") names no child.
        if (!child.empty() && added.insert(child)) {
            entries.append(Entry(child, type));
        }
    });
}

// Made on demand, also again after cleanup, when a new object with a new cache takes over. A
// reference kept across cleanup dangles.
FileSystem& FileSystem::instance() {
    Lock lock(mutex);
    if (!s_instance) {
        s_instance.reset(new FileSystem());
    }
    return *s_instance;
}

void FileSystem::init() {
    instance();
}

void FileSystem::cleanup() {
    Lock lock(mutex);
    s_instance.reset();
    ArchiveCache::closeAll();
}

bool FileSystem::exists(const std::string& name, bool trustCache, bool caseSensitive) {
    // Locked before instance() is called and held to the end, so cleanup on another thread cannot
    // destroy the object in between. The other static methods that forward to the instance do the
    // same.
    Lock lock(mutex);
    return instance()._exists(name, trustCache, caseSensitive);
}

bool FileSystem::isDirectory(const std::string& name) {
    Lock lock(mutex);
    return instance()._isDirectory(name);
}

bool FileSystem::isZipfile(const std::string& name) {
    Lock lock(mutex);
    return instance()._isZipfile(name);
}

bool FileSystem::inZipfile(const std::string& name) {
    std::string archive;
    return inZipfile(name, archive);
}

bool FileSystem::inZipfile(const std::string& name, std::string& archive) {
    Lock lock(mutex);
    return instance()._inZipfile(name, archive);
}

std::int64_t FileSystem::size(const std::string& name) {
    Lock lock(mutex);
    return instance()._size(name);
}

FILE* FileSystem::fopen(const std::string& name, const std::string& mode) {
    Lock lock(mutex);
    return instance()._fopen(name, mode);
}

void FileSystem::createDirectory(const std::string& name) {
    Lock lock(mutex);
    instance()._createDirectory(name);
}

void FileSystem::list(const std::string& pattern, Array<std::string>& names, const ListSettings& settings) {
    Lock lock(mutex);
    instance()._list(pattern, names, settings);
}

void FileSystem::getFiles(const std::string& pattern, Array<std::string>& names, bool withParentPath) {
    ListSettings settings;
    settings.listFiles = true;
    settings.listDirectories = false;
    settings.matchCase = false;
    settings.recurse = false;
    settings.withParentPath = withParentPath;
    list(pattern, names, settings);
}

std::string FileSystem::resolve(const std::string& name, const std::string& directory) {
    Lock lock(mutex);
    const std::string path = FilePath::expandEnvironmentVariables(name);
    if (!path.empty() && isSeparator(path[0])) {
        return path;
    }
    return FilePath::concat(FilePath::expandEnvironmentVariables(directory), path);
}

std::string FileSystem::currentDirectory() {
    Lock lock(mutex);
    char buffer[2048];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return std::string();
    }
    return buffer;
}

float FileSystem::cacheLifetime() {
    Lock lock(mutex);
    return instance().m_cacheLifetime;
}

void FileSystem::markFileUsed(const std::string& name) {
    Lock lock(mutex);
    _filesUsed.insert(name);
}

Set<std::string> FileSystem::usedFiles() {
    // A reference would be read by the caller while other threads insert.
    Lock lock(mutex);
    return _filesUsed;
}

// There are three ways to an answer: a name with a wildcard is matched against the parent's
// listing, a name in an archive is looked up in the listing of its archive folder, and the rest is
// asked of the disk. Only the last component works as a pattern; wildcards further up are taken
// literally.
bool FileSystem::_exists(const std::string& name, bool trustCache, bool caseSensitive) {
    std::string path = FilePath::expandEnvironmentVariables(name);
    if (FilePath::isRoot(path)) {
        return true;
    }
    path = FilePath::removeTrailingSlash(path);
    const std::string parent = FilePath::parent(path);

    if (FilePath::containsWildcards(path)) {
        const Dir& dir = getContents(parent, !trustCache);
        if (!dir.exists) {
            return false;
        }
        const std::string pattern = FilePath::baseExt(path);
        for (const Entry& entry : dir.entries) {
            if (nameMatches(entry.name, pattern, caseSensitive)) {
                return true;
            }
        }
        return false;
    }

    std::string archive;
    // parent ends in a separator, which _inZipfile needs to test its last component: for
    // "x.zip/a.txt" it sees "x.zip/" and tries "x.zip". The archive itself, "x.zip", is left to
    // the disk check.
    if (_inZipfile(parent, archive)) {
        const Dir& dir = getContents(parent, !trustCache);
        return dir.exists && dir.contains(FilePath::baseExt(path), caseSensitive);
    }
    return MacUtils::fileExists(path);
}

bool FileSystem::_isDirectory(const std::string& name) {
    return CVB::isDirectory(FilePath::removeTrailingSlash(FilePath::expandEnvironmentVariables(name)));
}

bool FileSystem::_isZipfile(const std::string& name) {
    const std::string path =
        FilePath::removeTrailingSlash(FilePath::canonicalize(FilePath::expandEnvironmentVariables(name)));
    // An archive open in the cache and unchanged since answers without a read; the name is
    // recorded as used just as opening it (named as _fopen names it) would.
    const std::string opened = FilePath::canonicalize(FilePath::expandEnvironmentVariables(path));
    if (const std::optional<bool> known = ArchiveCache::knownSignature(opened)) {
        markFileUsed(opened);
        return *known;
    }
    // Mode "r" matters: a 'w' would make _fopen clear listings, and getContents calls this method
    // while it holds a reference into m_cache.
    FILE* file = _fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    const bool archive = startsWithZipSignature(file);
    fclose(file);
    return archive;
}

// Tries the leading parts of the name that end at a separator and have a dot in their last
// component, shortest first: "a.b/c.zip/d.txt" tries "a.b", then "a.b/c.zip". Components without a
// dot are passed over unopened. The final component is not tried, so an archive does not count as
// inside itself. Use archive only after true, as a false can leave the last part tried in it.
bool FileSystem::_inZipfile(const std::string& name, std::string& archive) {
    const std::string path = FilePath::expandEnvironmentVariables(name);
    std::size_t dot = path.find('.');
    if (dot == std::string::npos) {
        archive.clear();
        return false;
    }
    while (dot != std::string::npos) {
        std::size_t separator = dot;
        while (separator < path.size() && !isSeparator(path[separator])) {
            ++separator;
        }
        if (separator == path.size()) {
            return false;
        }
        archive = path.substr(0, separator);
        if (_isZipfile(archive)) {
            return true;
        }
        dot = path.find('.', separator + 1);
    }
    return false;
}

std::int64_t FileSystem::_size(const std::string& name) {
    return diskOrMemberSize(FilePath::canonicalize(FilePath::expandEnvironmentVariables(name)));
}

FILE* FileSystem::_fopen(const std::string& name, const std::string& mode) {
    const std::string path = FilePath::canonicalize(FilePath::expandEnvironmentVariables(name));
    if (mode.find('w') != std::string::npos) {
        // resolve comes first because a bare "x" has an empty parent, and _clearCache takes an
        // empty name to mean the whole cache.
        _clearCache(FilePath::parent(resolve(path, currentDirectory())));
    }
    markFileUsed(path);
    return ::fopen(path.c_str(), mode.c_str());
}

void FileSystem::_createDirectory(const std::string& name) {
    std::string path = FilePath::expandEnvironmentVariables(name);
    if (path.empty()) {
        return;
    }
    path = resolve(path, currentDirectory());
    if (!endsWithSeparator(path)) {
        // The final separator makes parse count the last component as a directory and not as base
        // and extension, so "b.c/" yields "b.c".
        path += '/';
    }
    if (_exists(FilePath::removeTrailingSlash(path), true, true)) {
        return;
    }
    std::string root;
    Array<std::string> components;
    std::string base;
    std::string ext;
    FilePath::parse(path, root, components, base, ext);

    // Every listing from the first directory made downwards is stale, not only the deepest one's.
    std::string firstCreated;
    // sofar is the name given to the disk, and plain is the same directory without the "." after
    // the root. Cache keys are compared as text, so plain is the one used to clear them. For
    // "/a/b" they run "/./a", "/./a/b" and "/a", "/a/b".
    std::string sofar = root + ".";
    std::string plain = root;
    for (const std::string& component : components) {
        sofar += "/" + component;
        plain = FilePath::concat(plain, component);
        if (!_exists(sofar, true, true)) {
            ::mkdir(sofar.c_str(), 0777);
            if (firstCreated.empty()) {
                firstCreated = plain;
            }
        }
    }
    // Clearing a parent takes everything below it along: if "/a" was there and "/a/b" is the first
    // one made, the listings of "/a" and below go.
    _clearCache(FilePath::parent(firstCreated.empty() ? FilePath::removeTrailingSlash(path) : firstCreated));
}

void FileSystem::_list(const std::string& pattern, Array<std::string>& names, const ListSettings& settings) {
    const std::string path = FilePath::expandEnvironmentVariables(pattern);
    listHelper(FilePath::baseExt(path), FilePath::parent(path), names, settings);
}

bool FileSystem::_removeFile(const std::string& name) {
    const std::string path = FilePath::expandEnvironmentVariables(name);
    std::string archive;
    if (_inZipfile(path, archive)) {
        failureCheck("! inZipfile(path)", "Cannot invoke removeFile() on files inside zipfiles.", "CVB/source/FileSystem",
                     618);
        // Going on would hand a path through the archive to the disk: "x.zip/" names the archive itself.
        return false;
    }
    const bool removed = MacUtils::removeFile(path);
    _clearCache(FilePath::parent(path));
    return removed;
}

bool FileSystem::_copyFile(const std::string& source, const std::string& destination, bool) {
    return MacUtils::copyFile(FilePath::expandEnvironmentVariables(source),
                              FilePath::expandEnvironmentVariables(destination));
}

bool FileSystem::_moveFile(const std::string& source, const std::string& destination) {
    return MacUtils::moveFile(FilePath::expandEnvironmentVariables(source),
                              FilePath::expandEnvironmentVariables(destination));
}

bool FileSystem::_isNewer(const std::string& a, const std::string& b) {
    struct stat statA {};
    struct stat statB {};
    // a is looked at first, so when both are missing the answer is false. Times are compared in
    // whole seconds, and equal ones do not count as newer.
    if (::stat(FilePath::expandEnvironmentVariables(a).c_str(), &statA) != 0) {
        return false;
    }
    if (::stat(FilePath::expandEnvironmentVariables(b).c_str(), &statB) != 0) {
        return true;
    }
    return statA.st_mtime > statB.st_mtime;
}

void FileSystem::_setCacheLifetime(float seconds) {
    m_cacheLifetime = seconds;
}

void FileSystem::_clearCache(const std::string& name) {
    const std::string path = FilePath::expandEnvironmentVariables(name);
    if (path.empty() || FilePath::isRoot(path)) {
        m_cache.clear();
        return;
    }
    const std::string key = cacheKey(path);
    std::vector<std::string> stale;
    for (const auto& entry : m_cache) {
        const std::string& cached = entry.key;
        // The cached name has to end after the key or go on with '/': clearing "/a" takes "/a/b"
        // with it but not "/ab".
        if (cached.compare(0, key.size(), key) == 0 && (cached.size() == key.size() || cached[key.size()] == '/')) {
            stale.push_back(cached);
        }
    }
    // Removed in a second pass because remove changes the table that the first loop walks.
    // References from getContents to these listings end here.
    for (const std::string& cached : stale) {
        m_cache.remove(cached);
    }
}

// Returns the cached listing for name, made anew when it is too old or forceUpdate is set. The key
// is tried as a directory on disk, then as an archive, then as a name inside one. When none fits,
// the entry stays with its check time, so a miss is remembered like a hit. The reference holds
// until the entry is cleared.
FileSystem::Dir& FileSystem::getContents(const std::string& name, bool forceUpdate) {
    const std::string key = cacheKey(name);
    Dir& dir = m_cache.getCreateEntry(key).value;
    // Only the age of a listing matters, so the wall clock alone serves.
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!forceUpdate && now <= dir.checkedAt + m_cacheLifetime) {
        return dir;
    }
    Dir previous = std::move(dir);
    dir = Dir();
    dir.checkedAt = now;

    // An archive already checked against the disk for the question being answered is a file,
    // and a name inside it is no name of the disk: asking the disk again whether they are
    // folders or archives would only repeat that check (and fail for a name inside).
    const bool insideArchive = ArchiveCache::insideCheckedArchive(key);
    if (!insideArchive && !ArchiveCache::checkedInSession(key) && CVB::isDirectory(key)) {
        dir.exists = true;
        if (DIR* listing = opendir(key.c_str())) {
            while (const dirent* item = readdir(listing)) {
                if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
                    // The type is left open, as finding it costs a question per entry; listHelper
                    // fills it in when it matters.
                    dir.entries.append(Entry(item->d_name, ENTRY_UNKNOWN));
                }
            }
            closedir(listing);
        }
        return dir;
    }
    if (!insideArchive && _isZipfile(key)) {
        dir.isArchive = true;
        dir.listArchive(key, "", previous);
        return dir;
    }
    // The key, not the caller's spelling, so that the inner path carries no trailing separator or '\\'.
    std::string archive;
    if (_inZipfile(key, archive)) {
        dir.insideArchive = true;
        // archive is a leading part of key: with "/w/x.zip/docs" it has 8 characters, and the text
        // from index 9 on is "docs".
        dir.listArchive(archive, key.substr(archive.size() + 1), previous);
    }
    return dir;
}

void FileSystem::listHelper(const std::string& pattern, const std::string& directory, Array<std::string>& names,
                            const ListSettings& settings) {
    // Table nodes never move, so the reference survives the listings the recursion adds.
    Dir& dir = getContents(directory, false);
    if (!dir.exists) {
        return;
    }
    // With files and directories both wanted and no recursion, a match is taken whatever its type,
    // so the disk is not asked.
    const bool typeNeeded = !settings.listFiles || !settings.listDirectories || settings.recurse;
    for (std::uint64_t i = 0; i < dir.entries.size(); ++i) {
        Entry& entry = dir.entries[i];
        const std::string path = FilePath::concat(directory, entry.name);
        if (nameMatches(entry.name, pattern, settings.matchCase)) {
            if (entry.type == ENTRY_UNKNOWN && typeNeeded) {
                // Written through the reference into the cached listing, so later calls find the
                // type there until the listing is renewed.
                entry.type = _isDirectory(path) ? ENTRY_DIRECTORY : ENTRY_FILE;
            }
            if ((settings.listFiles && settings.listDirectories) || (settings.listFiles && entry.type == ENTRY_FILE) ||
                (settings.listDirectories && entry.type == ENTRY_DIRECTORY)) {
                names.append(settings.withParentPath ? path : entry.name);
            }
        }
        // Descends whether or not the directory's own name matches, so "*.txt" also reaches files
        // in "docs".
        if (settings.recurse) {
            if (entry.type == ENTRY_UNKNOWN) {
                entry.type = _isDirectory(path) ? ENTRY_DIRECTORY : ENTRY_FILE;
            }
            if (entry.type == ENTRY_DIRECTORY) {
                listHelper(pattern, path, names, settings);
            }
        }
    }
}

// Splits name into an archive and a member by trying leading parts as the archive, longest first.
// The first one that exists decides, and archive and member are written only on success. The last
// component of name is not tried as an archive.
bool zipfileExists(const std::string& name, std::string& archive, std::string& member) {
    std::string root;
    Array<std::string> parsed;
    std::string base;
    std::string ext;
    parseFilename(name, root, parsed, base, ext);
    std::string inner = (!base.empty() && !ext.empty()) ? base + "." + ext : base + ext;

    std::vector<std::string> components;
    for (const std::string& component : parsed) {
        if (component != ".") {
            components.push_back(component);
        }
    }
    // After a pair is erased, i steps back, since the next ".." may now cancel the component
    // before it: "a", "b", "..", ".." shrinks to "a", ".." and then to nothing. Leading ".." have
    // nothing to cancel and stay.
    for (std::size_t i = 1; i < components.size();) {
        if (components[i] == ".." && components[i - 1] != "..") {
            components.erase(components.begin() + static_cast<std::ptrdiff_t>(i - 1),
                             components.begin() + static_cast<std::ptrdiff_t>(i + 1));
            i = i > 1 ? i - 1 : 1;
        } else {
            ++i;
        }
    }
    if (components.empty()) {
        return false;
    }

    const std::size_t count = components.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::string candidate = root;
        // The last k components belong to the member: with "p", "q", "r" and the file "f", k = 1
        // tries "p/q" as the archive and "r/f" as the member. inner grows from round to round and
        // is not rebuilt.
        for (std::size_t c = 0; c < count - k; ++c) {
            candidate += (c == 0 ? "" : "/") + components[c];
        }
        if (k > 0) {
            inner = components[count - k] + "/" + inner;
        }
        // Once the pairs are cancelled, ".." can only stand at the front, so the shorter
        // candidates would end in ".." too.
        if (candidate.size() >= 2 && candidate.compare(candidate.size() - 2, 2, "..") == 0) {
            return false;
        }
        if (!FileSystem::exists(candidate, false, false)) {
            continue;
        }
        if (!FileSystem::isZipfile(candidate)) {
            return false;
        }
        {
            // The archive cache is used under the mutex, and the block releases zip before the
            // lock. A negative index means there is no such member.
            Lock lock(FileSystem::mutex);
            const ArchiveRef zip = ArchiveCache::open(candidate);
            if (!zip || zip->locateIgnoringCase(inner) < 0) {
                return false;
            }
        }
        archive = candidate;
        member = inner;
        return true;
    }
    return false;
}

bool zipfileExists(const std::string& name) {
    std::string archive;
    std::string member;
    return zipfileExists(name, archive, member);
}

}  // namespace CVB
