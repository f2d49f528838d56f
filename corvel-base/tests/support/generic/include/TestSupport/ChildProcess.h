// Child processes for tests: a piece of the test run in a forked child (for code that reads
// the console, exits or aborts), or another program run with a given environment. Either way
// standard output and error are collected, and a child that hangs is killed and fails the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct ChildResult {
    // As waitpid reports it; -1 when the child could not be run.
    int status = -1;
    std::string out;
    std::string err;

    bool exited() const;
    int exitCode() const;
    bool exitedWith(int code) const { return exited() && exitCode() == code; }
    bool killedBy(int signal) const;
};

// Replaces standard input with a pipe holding input, after which reading meets its end.
void replaceStdin(const std::string& input);

// Runs body in a forked child whose standard input holds input; body's result becomes the
// child's exit status. A child that runs for over ten seconds, writes over a megabyte or
// stops is killed and fails the test rather than holding up the suite.
ChildResult runInChild(const std::string& input, const std::function<int()>& body);

// This process's environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// Another program (argv[0] is its path, or a name looked up in PATH), its output collected
// as it comes and its standard input kept open until the test closes it.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    // Kills the program if it still runs.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits until text appears on standard error (a guard against a hang, not a measurement).
    bool waitForError(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));
    void closeStdin();
    // Waits for the program to end; one still running after limit is killed and fails the test.
    ChildResult finish(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    void collect(int fd, std::string& into);
    void joinReaders();

    pid_t m_pid = -1;
    int m_stdin = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ChildResult m_result;
    int m_finishedStreams = 0;
    std::vector<std::thread> m_readers;
};

// Runs a program to its end with nothing on standard input.
ChildResult runProgram(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment = currentEnvironment());

}  // namespace testsupport
