// The extension's sandbox on this system: what the main loop does to the process before the
// provider reads the first byte of a document.
#pragma once

#include <string>
#include <vector>

namespace corvel::quicklook {

struct ConfinementOutcome {
    // The system-call filter is in place. When false, problem says why and nothing changed.
    bool filtered = false;
    // The Landlock ABI version whose file rules are in place; 0 when the kernel has none (or
    // refused them), and the filter alone then confines.
    int landlockAbi = 0;
    std::string problem;
};

// Confines the calling process and every thread it starts later, for good:
//  - files: from now on nothing can be opened except, read-only, the files open in
//    readableFiles (the document, which the provider opens again by name) and what lies under
//    readableFolders (a missing one is skipped); nothing can be opened for writing, created,
//    removed, renamed or linked at all;
//  - system calls: only those that decoding, drawing and writing the files already open need;
//    any other fails with an error (no socket, no exec, no new process, no ptrace);
//  - writing: only to standard error and to outputFd (and ftruncate only of outputFd).
// Call it while the process has one thread: threads started before keep their freedom under
// Landlock.
ConfinementOutcome confineProcess(const std::vector<int>& readableFiles, const std::vector<std::string>& readableFolders,
                                  int outputFd);

}  // namespace corvel::quicklook
