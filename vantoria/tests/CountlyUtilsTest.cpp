/*
 * Checks the text countlyLogger writes to the console, and that the OpenGL renderer is empty just
 * when no context can be made. The logger tests point the global console stream at a stream of
 * their own through ConsoleCapture and then read what arrived. For the threaded test that stream
 * sits on a buffer which invites thread switches between characters, so a line written without
 * mutual exclusion would probably come out torn.
 */
#include "UI/CountlyUtils.h"

#include "OpenGLProbe.h"

#include <CorvelCore/Console.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

using Level = cly::Countly::LogLevel;

// Points the console stream at a stream of the test's while it lives.
class ConsoleCapture {
public:
    // The stream must outlive the capture, so tests declare it first; destruction in reverse order
    // then restores the console before the stream goes.
    explicit ConsoleCapture(std::ostream& stream) : m_previous(out) { out = &stream; }
    ~ConsoleCapture() { out = m_previous; }

private:
    std::ostream* m_previous;
};

TEST(CountlyLogger, WritesOneLineForEachLevelFromWarningOn) {
    struct Case {
        int level;
        std::string line;
    };
    // Levels 1 and 2 are dropped. Values without a name, below or above the known ones, are still
    // written, with an empty name that leaves two spaces after the colon.
    const Case cases[] = {
        {1, ""},
        {2, ""},
        {3, "Countly: WARNING \"m\"\n"},
        {4, "Countly: ERROR \"m\"\n"},
        {5, "Countly: FATAL \"m\"\n"},
        {7, "Countly:  \"m\"\n"},
        {0, "Countly:  \"m\"\n"},
        {-1, "Countly:  \"m\"\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream console;
        const ConsoleCapture capture(console);
        countlyLogger(static_cast<Level>(c.level), "m");
        EXPECT_EQ(console.str(), c.line) << "level " << c.level;
    }
}

// A stream buffer without a buffer that lets other threads in between any two characters.
class InterleavingBuffer : public std::streambuf {
public:
    std::string text() {
        const std::lock_guard guard(m_mutex);
        return m_text;
    }

protected:
    // With no put area set, the stream buffer hands over each character here. The lock covers a
    // single append and is released before the yield, so the buffer itself does not keep lines
    // together.
    int_type overflow(int_type c) override {
        {
            const std::lock_guard guard(m_mutex);
            m_text.push_back(static_cast<char>(c));
        }
        std::this_thread::yield();
        return c;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

TEST(CountlyLogger, KeepsLinesFromManyThreadsWhole) {
    InterleavingBuffer buffer;
    std::ostream stream(&buffer);
    const ConsoleCapture capture(stream);
    constexpr int kThreads = 6;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                countlyLogger(Level::Warning, "thread " + std::to_string(t) + " line " + std::to_string(i));
            }
        });
    }
    // The buffer is read after the join, when no thread can still be writing.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The order among threads is free, so the 6 x 150 = 900 lines are compared as sets: a torn
    // line is not among the expected ones, and a lost line makes the sets differ.
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            expected.insert("Countly: WARNING \"thread " + std::to_string(t) + " line " + std::to_string(i) + "\"");
        }
    }
    std::istringstream lines(buffer.text());
    std::string line;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        EXPECT_EQ(expected.count(line), 1u) << "torn line: " << line;
        seen.insert(line);
    }
    EXPECT_EQ(seen, expected);
}

TEST(OpenGLRenderer, IsEmptyExactlyWhenNoContextCanBeMadeCurrent) {
    // QGuiApplication keeps referring to argc and argv, so they must live as long as the static
    // application.
    static int argc = 1;
    static char name[] = "launcher-tests";
    static char* argv[] = {name, nullptr};
    static const auto application = std::make_unique<QGuiApplication>(argc, argv);

    EXPECT_EQ(CountlyUtils::openGLRenderer().empty(), !currentOpenGLVersion().has_value());
}

}  // namespace
