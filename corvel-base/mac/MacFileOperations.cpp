#include "MacUtils.h"

#include "MacUtilsInternal.h"

#include "TextBytes.h"
#include "MacPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace MacUtils {

using CVB::quoted;
using _internal::pathExists;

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

}  // namespace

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

namespace _internal {

LogHookFn setLogHook(LogHookFn hook) {
    return g_logHook.exchange(hook);
}

}  // namespace _internal

}  // namespace MacUtils
