#include "SystemCallFilter.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

namespace corvel::quicklook {

namespace {

// ---- The system-call filter ---------------------------------------------------------------
//
// An allow-list: any call not named here fails with EPERM (clone3 with ENOSYS, see below), so
// that a request that strays ends in an error the provider answers with its tile, not in a
// killed process. Landlock cannot see the calls below that take no path; the filter also
// stands alone where the kernel has no Landlock.
//
//   call                            allowed                      why
//   ------------------------------  ---------------------------  --------------------------------------------
//   read, pread64, readv, lseek     always                       reading the document and font files
//   write, writev, pwrite64         fd 2 or the output only      the PNG; the one line on standard error
//   ftruncate                       the output only              the PNG replaces what the file held
//   openat                          read-only flags only         the provider opens the document by name;
//                                                                 fontconfig/FreeType open fonts (Landlock
//                                                                 limits which paths); no O_WRONLY, O_RDWR,
//                                                                 O_CREAT, O_TRUNC, O_APPEND or O_TMPFILE
//                                                                 (the older open, which the C library no
//                                                                 longer calls, is refused)
//   close                           always                       files the provider and fonts open
//   fstat, newfstatat, statx,       always                       stdio sizes a FILE; fontconfig checks its
//     fstatfs, statfs                                             caches against folder times and types
//   getdents64, readlink,           always                       fontconfig scans font folders and resolves
//     readlinkat, access,                                          configuration links on the first tile
//     faccessat, faccessat2
//   fadvise64, fcntl                always                       fontconfig reads its caches sequentially and
//                                                                 marks its files close-on-exec
//   mmap, mprotect                  without PROT_EXEC            allocation (large blocks, pixel buffers,
//                                                                 thread stacks); fontconfig maps its caches;
//                                                                 no new executable memory
//   munmap, mremap, brk, madvise    always                       allocation; madvise also pre-faults large
//                                                                 pixel buffers on a helper thread
//   clone                           CLONE_THREAD set only        threads (the page prefetch of large
//                                                                 previews, a provider answering later); no
//                                                                 new processes
//   clone3                          fails with ENOSYS            its flags sit in memory the filter cannot
//                                                                 read; the C library then uses clone
//   futex, set_robust_list, rseq,   always                       thread start, locks, waits, thread exit
//     sched_yield, gettid, getpid,
//     rt_sigprocmask
//   rt_sigaction, rt_sigreturn,     always                       abort() and the signal handling of the C
//     sigaltstack                                                  library and sanitizers
//   tgkill                          this process only            abort() raising SIGABRT on itself
//   clock_gettime, clock_getres,    always                       the wait for a reply has a timeout; the
//     gettimeofday, clock_nanosleep,                              clock is mostly read without a call, but
//     nanosleep                                                   not on every machine
//   getrandom                       always                       the XML parser under fontconfig seeds its
//                                                                 hash tables
//   getuid, geteuid, getgid,        always                       fontconfig asks who owns a cache
//     getegid
//   sched_getaffinity               always                       the C library counts processors
//   prlimit64                       reading only                 the thread library reads the stack limit
//   exit, exit_group                always                       ending threads and the process
//
// Refused among others: socket and every network call, execve, execveat, fork and vfork (and
// clone without CLONE_THREAD), ptrace, process_vm_readv/writev, kill, ioctl, mount, unshare,
// setns, bpf, perf_event_open, io_uring, userfaultfd, keyctl, and every call that changes the
// file system (open for writing, mkdir, unlink, rename, link, symlink, chmod, chown, utimes).
//
// The sanitizer builds also allow what their runtimes do while the process runs and at exit
// (see sanitizerCalls).

bool allow(scmp_filter_ctx filter, int call, std::initializer_list<scmp_arg_cmp> arguments = {}) {
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, static_cast<unsigned>(arguments.size()),
                                  arguments.size() > 0 ? arguments.begin() : nullptr) == 0;
}

bool allowAlways(scmp_filter_ctx filter, std::initializer_list<int> calls) {
    for (const int call : calls) {
        if (!allow(filter, call)) {
            return false;
        }
    }
    return true;
}

#ifdef CORVEL_SANITIZER_RUNTIME
// The sanitizer runtimes test whether memory is readable by writing it into a pipe (the
// undefined-behaviour checks of virtual calls do so for every object they have not seen), and
// open their own files with open. AddressSanitizer's leak check at exit stops the threads from
// a helper task that shares the memory but is not a thread, attaches to them with ptrace and
// reads their registers, then waits for it; the runtimes name their threads and ask whether
// the process may be dumped; the helper checks that its parent is still the process (and the
// file rules let it list the process's threads, with the older getdents, and read its memory map).
bool sanitizerCalls(scmp_filter_ctx filter) {
    // The helper shares the memory; a new process (fork) does not, and stays refused.
    const scmp_arg_cmp sharesMemory{0, SCMP_CMP_MASKED_EQ, CLONE_VM, CLONE_VM};
    return allow(filter, SCMP_SYS(clone), {sharesMemory}) &&
           allowAlways(filter, {SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(write), SCMP_SYS(open), SCMP_SYS(ptrace),
                                SCMP_SYS(wait4), SCMP_SYS(prctl), SCMP_SYS(getppid), SCMP_SYS(getdents)});
}
#endif

}  // namespace

bool buildSystemCallFilter(scmp_filter_ctx filter) {
    using Cmp = scmp_arg_cmp;
    const auto eq = [](unsigned argument, std::uint64_t value) { return Cmp{argument, SCMP_CMP_EQ, value, 0}; };
    const auto bitsClear = [](unsigned argument, std::uint64_t mask) {
        return Cmp{argument, SCMP_CMP_MASKED_EQ, mask, 0};
    };
    const auto bitsSet = [](unsigned argument, std::uint64_t mask) {
        return Cmp{argument, SCMP_CMP_MASKED_EQ, mask, mask};
    };
    const std::uint64_t output = kOutputFdPlaceholder;
    const std::uint64_t writingFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

    bool ok = allowAlways(filter, {
        SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close),
        SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(fstatfs), SCMP_SYS(statfs),
        SCMP_SYS(getdents64), SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat),
        SCMP_SYS(faccessat2), SCMP_SYS(fadvise64), SCMP_SYS(fcntl),
        SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise),
        SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield), SCMP_SYS(gettid),
        SCMP_SYS(getpid), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn),
        SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
        SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(getrandom), SCMP_SYS(getuid), SCMP_SYS(geteuid),
        SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(sched_getaffinity), SCMP_SYS(exit), SCMP_SYS(exit_group),
    });
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64)}) {
        ok = ok && allow(filter, call, {eq(0, STDERR_FILENO)}) && allow(filter, call, {eq(0, output)});
    }
    ok = ok && allow(filter, SCMP_SYS(ftruncate), {eq(0, output)});
    ok = ok && allow(filter, SCMP_SYS(openat), {bitsClear(2, writingFlags)});
    ok = ok && allow(filter, SCMP_SYS(mmap), {bitsClear(2, PROT_EXEC)});
    ok = ok && allow(filter, SCMP_SYS(mprotect), {bitsClear(2, PROT_EXEC)});
    ok = ok && allow(filter, SCMP_SYS(clone), {bitsSet(0, CLONE_THREAD)});
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    ok = ok && allow(filter, SCMP_SYS(tgkill), {eq(0, kProcessIdPlaceholder)});
    ok = ok && allow(filter, SCMP_SYS(prlimit64), {eq(2, 0)});
#ifdef CORVEL_SANITIZER_RUNTIME
    ok = ok && sanitizerCalls(filter);
#endif
    return ok;
}

}  // namespace corvel::quicklook
