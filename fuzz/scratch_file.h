// The one file a fuzz target writes its input to, when the code under test reads from a path:
// named after the process, so that parallel jobs do not share it, and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& fuzzScratchFile(const char* stem, const char* extension) {
    static const std::string path = std::string("/tmp/") + stem + "-" + std::to_string(::getpid()) + extension;
    [[maybe_unused]] static const int removeAtExit = std::atexit([] { std::remove(path.c_str()); });
    return path;
}
