#include "Confinement.h"
#include "FileDescriptor.h"
#include "SystemCallFilter.h"

#include <linux/filter.h>
#include <linux/seccomp.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

// Rights of later Landlock versions than the installed kernel headers may describe.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace corvel::quicklook {

namespace {

#include "SystemCallFilter.inc"

// ---- Landlock: which paths can be opened at all ----------------------------------------------
//
// Every file right the kernel knows is handled, so each is refused unless a rule grants it.
// Rules grant only reading: the document, and the font configuration, caches and folders the
// error tile's text may need. Files already open (the output, standard error) are not affected.

int landlockAbi() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

std::uint64_t handledRights(int abi) {
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // version 1: execute .. make symlink
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
    if (abi >= 5) {
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    }
    return rights;
}

bool addRule(int ruleset, int fd, std::uint64_t rights) {
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// The ABI version in force, or 0 when the kernel has no Landlock (or a sandbox we run in
// refuses its calls); a kernel that has it but fails a step is a problem.
int restrictPaths(const std::vector<int>& readableFiles, const std::vector<std::string>& readableFolders,
                  std::string& problem) {
    const int abi = landlockAbi();
    if (abi == 0) {
        return 0;
    }
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = handledRights(abi);
    const FileDescriptor ruleset(
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (ruleset.get() < 0) {
        problem = std::string("cannot make the file rules: ") + std::strerror(errno);
        return -1;
    }
    for (const int fd : readableFiles) {
        if (!addRule(ruleset.get(), fd, LANDLOCK_ACCESS_FS_READ_FILE)) {
            problem = std::string("cannot let the document be read: ") + std::strerror(errno);
            return -1;
        }
    }
    std::vector<std::string> folders = readableFolders;
#ifdef CORVEL_SANITIZER_RUNTIME
    // The sanitizers' leak check lists the process's threads, and their reports read its
    // memory map.
    folders.emplace_back("/proc/self");
#endif
    for (const std::string& folder : folders) {
        const FileDescriptor fd(open(folder.c_str(), O_PATH | O_CLOEXEC));
        if (fd.get() < 0) {
            continue;
        }
        // A plain file (a configuration file) takes only the file right.
        struct stat status{};
        std::uint64_t rights = LANDLOCK_ACCESS_FS_READ_FILE;
        if (fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
            rights |= LANDLOCK_ACCESS_FS_READ_DIR;
        }
        if (!addRule(ruleset.get(), fd.get(), rights)) {
            problem = "cannot let " + folder + " be read: " + std::strerror(errno);
            return -1;
        }
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
        problem = std::string("cannot apply the file rules: ") + std::strerror(errno);
        return -1;
    }
    return abi;
}

// ---- The system-call filter ---------------------------------------------------------------
//
// The allow-list (SystemCallFilter.cpp) is compiled to a filter program by libseccomp when
// the thumbnailer is built: making it here would cost a file manager more time for every
// thumbnail than the rest of the confinement. Only the output's descriptor and the process
// id are filled in.

bool installFilter(int outputFd, std::string& problem) {
    sock_filter program[std::size(kSystemCallFilter)];
    int outputs = 0;
    int processes = 0;
    for (std::size_t i = 0; i < std::size(kSystemCallFilter); ++i) {
        program[i] = kSystemCallFilter[i];
        if (program[i].code != (BPF_JMP | BPF_JEQ | BPF_K)) {
            continue;
        }
        if (program[i].k == kOutputFdPlaceholder) {
            program[i].k = static_cast<std::uint32_t>(outputFd);
            ++outputs;
        } else if (program[i].k == kProcessIdPlaceholder) {
            program[i].k = static_cast<std::uint32_t>(getpid());
            ++processes;
        }
    }
    if (outputs == 0 || processes == 0) {
        problem = "the system-call filter names no output or no process";
        return false;
    }
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        problem = std::string("cannot install the system-call filter: ") + std::strerror(errno);
        return false;
    }
    // Also the threads a runtime may have started already.
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) != 0) {
        problem = std::string("cannot install the system-call filter: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

ConfinementOutcome confineProcess(const std::vector<int>& readableFiles, const std::vector<std::string>& readableFolders,
                                  int outputFd) {
    ConfinementOutcome outcome;
    // The file rules first: the filter refuses the calls that make them.
    const int abi = restrictPaths(readableFiles, readableFolders, outcome.problem);
    if (abi < 0) {
        return outcome;
    }
    outcome.landlockAbi = abi;
    outcome.filtered = installFilter(outputFd, outcome.problem);
    return outcome;
}

}  // namespace corvel::quicklook
