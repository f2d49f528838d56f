// Runs a program with a given environment, its standard output and error collected as they
// come and its standard input kept open until the test closes it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The defaults describe a program that was never waited for: on Linux a status of -1 does not
// count as a normal exit, so exitedWith is false for every code.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;

    // status is the raw value from waitpid, not the exit code: exit(3) is stored as 0x0300 and
    // matches code 3, while a death by signal matches none.
    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        int in[2];
        int outPipe[2];
        int errPipe[2];
        // Close-on-exec keeps the test's pipe ends out of the child, which would otherwise hold
        // its own input open and never see it end. The dup2 copies made below do not inherit the
        // flag.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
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
        // posix_spawn does not search PATH, so argv[0] must be a usable path, and the child gets
        // exactly the given environment, with nothing inherited.
        if (::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
            ADD_FAILURE() << "cannot run " << argv[0];
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        m_stdin = in[1];
        // The readers start even when the spawn failed; with the write ends closed above, they
        // then meet end of file at once.
        m_readers.emplace_back([this, fd = outPipe[0]] { collect(fd, m_result.out); });
        m_readers.emplace_back([this, fd = errPipe[0]] { collect(fd, m_result.err); });
    }

    ~Process() {
        // Killing comes before joining, because a reader blocks until the program's end of its
        // pipe is closed.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        closeStdin();
        for (std::thread& reader : m_readers) {
            reader.join();
        }
    }

    // Waits until text appears on standard error (a guard against a hang, not a measurement).
    bool waitForError(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(m_mutex);
        // The whole collected text is searched, so a match split across two reads is found. Both
        // streams ending also stops the wait early, hence the second search.
        return m_changed.wait_for(lock, limit, [&] { return m_result.err.find(text) != std::string::npos || m_eof == 2; }) &&
               m_result.err.find(text) != std::string::npos;
    }

    void closeStdin() {
        if (m_stdin >= 0) {
            ::close(m_stdin);
            m_stdin = -1;
        }
    }

    // Waits for the program to end; one that is still running after limit is killed and fails the test.
    ProcessResult finish(std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        int status = -1;
        // Input is still open during this loop, so a program that reads to end of file needs
        // closeStdin called first.
        while (m_pid > 0) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                // Once reaped, the pid may be reused, so it is forgotten before the destructor
                // could signal it.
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
        for (std::thread& reader : m_readers) {
            reader.join();
        }
        // Joined threads must go, or the destructor would join them again, which throws.
        m_readers.clear();
        const std::lock_guard guard(m_mutex);
        m_result.status = status;
        return m_result;
    }

private:
    void collect(int fd, std::string& into) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            // The lock is not held during the blocking read, so waitForError can check the text
            // meanwhile.
            const std::lock_guard guard(m_mutex);
            into.append(buffer, static_cast<std::size_t>(got));
            m_changed.notify_all();
        }
        ::close(fd);
        const std::lock_guard guard(m_mutex);
        ++m_eof;
        m_changed.notify_all();
    }

    pid_t m_pid = -1;
    int m_stdin = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ProcessResult m_result;
    // Counts ended streams, from 0 to 2, under m_mutex.
    int m_eof = 0;
    std::vector<std::thread> m_readers;
};
