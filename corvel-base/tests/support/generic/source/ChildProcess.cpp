/*
 * Runs code or programs in a separate process and gathers exit status, output and error text in a
 * ChildResult. runInChild forks and calls a function in the copy, with temporary files taking its
 * output. Process starts another program over three pipes, and one reader thread for each output
 * stream fills the shared m_result under m_mutex until the stream ends. finish() or the destructor
 * must reap the program before the readers are joined, since they stop only at end of stream.
 */
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace testsupport {

// A status of -1 stands for a child that gave no result; it is tested first so that it is never
// decoded as a wait status.
bool ChildResult::exited() const {
    return status != -1 && WIFEXITED(status);
}

// Meaningful only when exited() is true. Just the low eight bits survive, so a body returning 256
// reads as 0.
int ChildResult::exitCode() const {
    return WEXITSTATUS(status);
}

bool ChildResult::killedBy(int signal) const {
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

void replaceStdin(const std::string& input) {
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
    // An end-of-file mark left by earlier reads would otherwise hide the new input.
    std::clearerr(stdin);
}

namespace {

std::string readAll(FILE* file) {
    std::string text;
    // The child wrote through a shared file offset, which now stands at the end of its output.
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace

// The body works on a forked copy of memory, so only its return value and what it writes come back
// to the test.
ChildResult runInChild(const std::string& input, const std::function<int()>& body) {
    ChildResult result;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary files";
        return result;
    }
    // Text still buffered here would be copied by the fork and flushed a second time, into the
    // child's captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        // 1 << 20 is 1048576 bytes per file; writing beyond that raises SIGXFSZ, which is reported
        // below.
        const rlimit outputLimit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &outputLimit);
        replaceStdin(input);
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        const int status = body();
        // _exit does not flush stdio buffers, so unflushed output would be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    // A stopped child would wait for ever: its alarm is not delivered until it runs again.
    if (child < 0 || ::waitpid(child, &result.status, WUNTRACED) != child) {
        ADD_FAILURE() << "could not run the child";
        result.status = -1;
    } else if (WIFSTOPPED(result.status)) {
        ADD_FAILURE() << "the child stopped";
        ::kill(child, SIGKILL);
        ::waitpid(child, &result.status, 0);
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

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int in[2];
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the program; holding in[1] itself, it
    // would never see its input end. The dup2 copies do not carry the flag.
    if (argv.empty() || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
        ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no program or no pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // These pointers borrow from argv and environment, and both lists must end in a null pointer.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment) {
        env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);
    if (::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
        ADD_FAILURE() << "cannot run " << argv[0];
        m_pid = -1;
    }
    // The parent must give up its copies of the program's ends, or the readers would never reach
    // end of stream. This also lets them finish when the spawn failed.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    m_stdin = in[1];
    m_readers.emplace_back([this, fd = outPipe[0]] { collect(fd, m_result.out); });
    m_readers.emplace_back([this, fd = errPipe[0]] { collect(fd, m_result.err); });
}

// Kills a program that finish() has not reaped; its pipe ends close with it, so the joins can
// return.
Process::~Process() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    closeStdin();
    joinReaders();
}

bool Process::waitForError(const std::string& text, std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    // The wait also ends once both streams have closed, as no more text can come; the second
    // search tells a match from that or a timeout.
    return m_changed.wait_for(lock, limit,
                              [&] { return m_result.err.find(text) != std::string::npos || m_finishedStreams == 2; }) &&
           m_result.err.find(text) != std::string::npos;
}

void Process::closeStdin() {
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
}

// Input stays open during the wait, so a program that reads to its end needs closeStdin() first.
// Without a started program the status stays -1.
ChildResult Process::finish(std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    int status = -1;
    while (m_pid > 0) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // A reaped id may be reused by the system, so the destructor must not signal it.
            m_pid = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the program did not end";
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    closeStdin();
    // Joined before taking m_mutex, which the readers need to store their last bytes.
    joinReaders();
    const std::lock_guard guard(m_mutex);
    m_result.status = status;
    return m_result;
}

void Process::collect(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // Locked only after read() returns, so a silent stream never blocks waitForError().
        const std::lock_guard guard(m_mutex);
        into.append(buffer, static_cast<std::size_t>(got));
        m_changed.notify_all();
    }
    ::close(fd);
    const std::lock_guard guard(m_mutex);
    ++m_finishedStreams;
    m_changed.notify_all();
}

void Process::joinReaders() {
    for (std::thread& reader : m_readers) {
        reader.join();
    }
    m_readers.clear();
}

ChildResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    Process process(argv, environment);
    return process.finish();
}

}  // namespace testsupport
