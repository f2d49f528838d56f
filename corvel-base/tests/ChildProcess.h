// Runs a piece of a test in a forked child with its standard input fed from a string and
// its standard output and error captured, for code that reads the console, exits or aborts.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace testing_child {

// Replaces standard input with a pipe holding input, after which reading meets its end.
inline void replaceStdin(const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) {
        std::abort();
    }
    // Inputs are a few bytes, far below what a pipe holds, so the write cannot block.
    if (::write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        std::abort();
    }
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    std::clearerr(stdin);
}

struct ChildResult {
    int status = 0;
    std::string out;
    std::string err;

    bool exited() const { return WIFEXITED(status); }
    int exitCode() const { return WEXITSTATUS(status); }
    bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

inline std::string readAll(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

// body's result becomes the child's exit status. A child that hangs (waiting for input
// that never comes) or writes without end (asking again and again) is killed rather than
// holding up the suite or filling the disk.
inline ChildResult runInChild(const std::string& input, const std::function<int()>& body) {
    ChildResult result;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary files";
        return result;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        const rlimit outputLimit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &outputLimit);
        replaceStdin(input);
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        const int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    if (child < 0 || ::waitpid(child, &result.status, 0) != child) {
        ADD_FAILURE() << "could not run the child";
    }
    if (result.killedBy(SIGALRM) || result.killedBy(SIGXFSZ)) {
        ADD_FAILURE() << "the child hung or wrote without end";
    }
    result.out = readAll(out);
    result.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

}  // namespace testing_child
