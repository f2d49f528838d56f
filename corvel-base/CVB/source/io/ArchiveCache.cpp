#include "ArchiveCache.h"

#include "CVB/FileSystem.h"
#include "TextBytes.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace CVB {

FileStamp FileStamp::of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

OpenArchive::OpenArchive(zip_t* handle, const FileStamp& stamp, std::uint64_t opening, bool signature,
                         bool settled)
    : m_handle(handle), m_stamp(stamp), m_opening(opening), m_signature(signature), m_settled(settled) {}

OpenArchive::~OpenArchive() {
    // Nothing was changed, so closing writes nothing; discard frees what a failed close kept.
    if (zip_close(m_handle) != 0) {
        zip_discard(m_handle);
    }
}

zip_int64_t OpenArchive::locateIgnoringCase(const std::string& name) {
    if (!m_indexed) {
        const zip_int64_t count = zip_get_num_entries(m_handle, 0);
        m_folded.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* member = zip_get_name(m_handle, static_cast<zip_uint64_t>(i), 0)) {
                // emplace keeps the first: libzip's scan answers the lowest index.
                m_folded.emplace(asciiFolded(member), static_cast<zip_uint64_t>(i));
            }
        }
        m_indexed = true;
    }
    // Compared as C strings, as libzip compares them.
    const auto found = m_folded.find(asciiFolded(name.c_str()));
    return found == m_folded.end() ? -1 : static_cast<zip_int64_t>(found->second);
}

namespace ArchiveCache {

namespace {

struct Slot {
    ArchiveRef archive;
    // The name it was last asked for by, so that a file replaced under that name closes it.
    std::string path;
    std::uint64_t lastUse = 0;
};

// Touched only under FileSystem::mutex.
struct Cache {
    std::vector<Slot> slots;
    std::uint64_t clock = 0;
    // Open sessions, and the archives checked (by the name asked for) since the first began.
    int sessions = 0;
    std::vector<std::pair<std::string, ArchiveRef>> checked;

    ArchiveRef checkedAs(const std::string& path) const {
        for (const auto& entry : checked) {
            if (entry.first == path) {
                return entry.second;
            }
        }
        return nullptr;
    }
    void remember(const std::string& path, const ArchiveRef& archive) {
        if (sessions > 0) {
            checked.emplace_back(path, archive);
        }
    }
};

// All under FileSystem::mutex. The cache is made on first use; at exit it is closed and
// s_cacheGone set, after which callers get archives that nobody keeps.
constinit Cache* s_cache = nullptr;
constinit bool s_cacheGone = false;
constinit std::uint64_t s_openings = 0;

// Made on first use, after the mutex, so it runs at exit before the mutex is gone. A thread
// still inside the file layer then keeps the cache (the end of the process closes its
// descriptors): exit never waits for it.
struct CloseAtExit {
    ~CloseAtExit() {
        if (FileSystem::mutex.tryLock()) {
            delete std::exchange(s_cache, nullptr);
            s_cacheGone = true;
            FileSystem::mutex.unlock();
        }
    }
};

Cache& cache() {
    if (s_cache == nullptr) {
        static CloseAtExit closer;
        s_cache = new Cache;
    }
    return *s_cache;
}

bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Whether a file last changed at changed, looked at when the coarse clock (the one file times
// are taken from) read now, cannot change again without a later change time. Times without a
// fraction of a second come from a file system that keeps whole (or even pairs of) seconds.
bool settledBefore(const timespec& changed, const timespec& now) {
    if (changed.tv_nsec == 0) {
        return changed.tv_sec + 2 < now.tv_sec;
    }
    return changed.tv_sec < now.tv_sec || (changed.tv_sec == now.tv_sec && changed.tv_nsec < now.tv_nsec);
}

// The bytes of an archive file as libzip reads them: positioned reads of the descriptor
// through one window of the file kept in memory. libzip seeks before nearly every read (to
// each member's header while checking, before each block of a member's data); done through
// the descriptor, every seek is a system call, while here it only moves a number. A file cut
// short under an open archive reads short, and libzip reports the error.
class WindowedFile {
public:
    WindowedFile(int fd, off_t size) : m_fd(fd), m_size(size) { zip_error_init(&m_error); }
    ~WindowedFile() {
        zip_error_fini(&m_error);
        ::close(m_fd);
    }
    WindowedFile(const WindowedFile&) = delete;
    WindowedFile& operator=(const WindowedFile&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<WindowedFile*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->m_position = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<unsigned char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->m_error);
            if (st == nullptr) {
                return -1;
            }
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(self->m_size);
            st->valid = ZIP_STAT_SIZE;
            return static_cast<zip_int64_t>(sizeof *st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t position =
                zip_source_seek_compute_offset(static_cast<zip_uint64_t>(self->m_position),
                                               static_cast<zip_uint64_t>(self->m_size), data, length, &self->m_error);
            if (position < 0) {
                return -1;
            }
            self->m_position = static_cast<off_t>(position);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(self->m_position);
        case ZIP_SOURCE_ACCEPT_EMPTY:
            // An empty file is no archive, as libzip answers for the files it opens itself.
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    static constexpr std::size_t WINDOW = 64 * 1024;

    zip_int64_t read(unsigned char* out, zip_uint64_t length) {
        std::size_t wanted = static_cast<std::size_t>(
            std::min<zip_uint64_t>(length, m_position < m_size ? static_cast<zip_uint64_t>(m_size - m_position) : 0));
        zip_int64_t done = 0;
        while (wanted > 0) {
            const bool inWindow = m_position >= m_windowStart && m_position < m_windowStart + m_windowLength;
            if (!inWindow) {
                if (wanted >= WINDOW) {
                    // A large read goes straight to its destination.
                    const ssize_t got = ::pread(m_fd, out, wanted, m_position);
                    if (got < 0) {
                        zip_error_set(&m_error, ZIP_ER_READ, errno);
                        return -1;
                    }
                    m_position += got;
                    return done + got;
                }
                if (m_window.empty()) {
                    m_window.resize(WINDOW);
                }
                const ssize_t got = ::pread(m_fd, m_window.data(), WINDOW, m_position);
                if (got < 0) {
                    zip_error_set(&m_error, ZIP_ER_READ, errno);
                    return -1;
                }
                m_windowStart = m_position;
                m_windowLength = got;
                if (got == 0) {
                    return done;
                }
            }
            const std::size_t offset = static_cast<std::size_t>(m_position - m_windowStart);
            const std::size_t n = std::min(wanted, static_cast<std::size_t>(m_windowLength) - offset);
            std::memcpy(out, m_window.data() + offset, n);
            out += n;
            wanted -= n;
            done += static_cast<zip_int64_t>(n);
            m_position += static_cast<off_t>(n);
        }
        return done;
    }

    int m_fd;
    off_t m_size;
    off_t m_position = 0;
    std::vector<unsigned char> m_window;
    off_t m_windowStart = 0;
    off_t m_windowLength = 0;
    zip_error_t m_error;
};

ArchiveRef openFresh(const std::string& path) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // The stamp and the signature come from the very file libzip reads, whatever happens to the name meanwhile.
    struct stat st {};
    unsigned char header[4] = {};
    static const unsigned char signature[4] = {0x50, 0x4B, 0x03, 0x04};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    const bool startsWithSignature = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                                     std::memcmp(header, signature, sizeof header) == 0;
    // The source owns the descriptor from here on, and the archive owns the source once open.
    auto* file = new WindowedFile(fd, st.st_size);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(WindowedFile::callback, file, &error);
    zip_t* handle = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (handle == nullptr) {
        if (source != nullptr) {
            zip_source_free(source);
        } else {
            delete file;
        }
        return nullptr;
    }
    return std::make_shared<OpenArchive>(handle, FileStamp::of(st), ++s_openings, startsWithSignature,
                                         settledBefore(st.st_ctim, now));
}

}  // namespace

ArchiveRef open(const std::string& path) {
    if (s_cacheGone) {
        return openFresh(path);
    }
    Cache& c = cache();
    if (ArchiveRef known = c.checkedAs(path)) {
        return known;
    }
    struct stat st {};
    const bool present = ::stat(path.c_str(), &st) == 0;
    const FileStamp now = present ? FileStamp::of(st) : FileStamp();
    ArchiveRef found;
    // One pass drops every slot this call proves stale: the file's own older version and
    // whatever the name stood for before it was replaced or removed.
    for (std::size_t i = 0; i < c.slots.size();) {
        Slot& slot = c.slots[i];
        const FileStamp& stamp = slot.archive->stamp();
        const bool same = present && sameFile(stamp, now);
        if (same && stamp == now && slot.archive->settled()) {
            slot.lastUse = ++c.clock;
            slot.path = path;
            found = slot.archive;
            ++i;
        } else if (same || slot.path == path) {
            c.slots.erase(c.slots.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (found || !present) {
        if (found) {
            c.remember(path, found);
        }
        return found;
    }
    ArchiveRef fresh = openFresh(path);
    if (!fresh) {
        return nullptr;
    }
    if (c.slots.size() >= static_cast<std::size_t>(CAPACITY)) {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < c.slots.size(); ++i) {
            if (c.slots[i].lastUse < c.slots[oldest].lastUse) {
                oldest = i;
            }
        }
        c.slots.erase(c.slots.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    c.slots.push_back(Slot{fresh, path, ++c.clock});
    c.remember(path, fresh);
    return fresh;
}

std::optional<bool> knownSignature(const std::string& path) {
    if (s_cacheGone) {
        return std::nullopt;
    }
    Cache& c = cache();
    struct stat st {};
    if (const ArchiveRef known = c.checkedAs(path)) {
        return known->startsWithSignature();
    }
    if (c.slots.empty()) {
        return std::nullopt;
    }
    if (::stat(path.c_str(), &st) != 0) {
        // A removed archive gives back its descriptor at the first question about it.
        std::erase_if(c.slots, [&](const Slot& slot) { return slot.path == path; });
        return std::nullopt;
    }
    const FileStamp now = FileStamp::of(st);
    for (Slot& slot : c.slots) {
        if (slot.archive->stamp() == now && slot.archive->settled()) {
            slot.lastUse = ++c.clock;
            c.remember(path, slot.archive);
            return slot.archive->startsWithSignature();
        }
    }
    return std::nullopt;
}

bool checkedInSession(const std::string& path) {
    return !s_cacheGone && cache().checkedAs(path) != nullptr;
}

bool insideCheckedArchive(const std::string& path) {
    if (s_cacheGone) {
        return false;
    }
    for (const auto& entry : cache().checked) {
        const std::string& archive = entry.first;
        if (path.size() > archive.size() && path[archive.size()] == '/' && path.compare(0, archive.size(), archive) == 0) {
            return true;
        }
    }
    return false;
}

void closeAll() {
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    if (!s_cacheGone) {
        cache().slots.clear();
        cache().checked.clear();
    }
}

int openCount() {
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    return s_cacheGone ? 0 : static_cast<int>(cache().slots.size());
}

}  // namespace ArchiveCache

ArchiveSession::ArchiveSession() {
    FileSystem::mutex.lock();
    if (!ArchiveCache::s_cacheGone) {
        ++ArchiveCache::cache().sessions;
    }
}

ArchiveSession::~ArchiveSession() {
    if (!ArchiveCache::s_cacheGone) {
        ArchiveCache::Cache& c = ArchiveCache::cache();
        if (--c.sessions == 0) {
            c.checked.clear();
        }
    }
    FileSystem::mutex.unlock();
}

}  // namespace CVB
