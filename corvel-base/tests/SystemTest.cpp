/*
 * Compares what System reports about the processor, process, clock, environment and console with
 * independent sources such as /proc, the C library and the standard clocks. Small readers fetch
 * the reference values, and tests that lack one on this machine skip themselves. Tests that
 * replace standard input, change the time zone or might hang run in a child process, so the test
 * binary keeps its own state; most of these report through the exit code. The application-name
 * rule is checked as a pure function first and then from real directories, which a fixture creates
 * and leaves again.
 */
#include "CVB/GThread.h"
#include "CVB/System.h"

#include "SystemInternal.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Environment.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

using CVB::System;
using testsupport::runInChild;

namespace {

// The first processor of /proc/cpuinfo as the kernel describes it.
struct KernelCpu {
    // Stays empty when the kernel prints no vendor_id line, which the tests take as a reason to
    // skip.
    std::string vendor;
    std::set<std::string> flags;
};

KernelCpu readKernelCpu() {
    KernelCpu cpu;
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    // A blank line ends the block of one processor, so reading stops after the first. If the file
    // cannot be opened, the loop does not run and the record stays empty.
    while (std::getline(info, line) && !line.empty()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // The key is padded with tabs before the colon, so it is cut at the first blank. That
        // shortens "model name" to "model", which does no harm because the two wanted keys are
        // single words.
        const std::string key = line.substr(0, line.find_first_of(" \t"));
        std::istringstream value(line.substr(colon + 1));
        if (key == "vendor_id") {
            value >> cpu.vendor;
        } else if (key == "flags") {
            std::string flag;
            while (value >> flag) {
                cpu.flags.insert(flag);
            }
        }
    }
    return cpu;
}

// The steady clock is unaffected when the wall clock is set, so measured waits stay correct.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread stands still while the thread sleeps, which lets a test tell
// sleeping from spinning.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double localWallClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the number of seconds east of UTC, so the sum counts seconds as the local clock
    // shows them.
    return static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
}

std::string strftimeNow(const char* pattern, std::tm& local) {
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    char text[64];
    // strftime returns the number of characters written, which becomes the string's length. The
    // broken-down time goes back to the caller so that two readings can be compared.
    return std::string(text, std::strftime(text, sizeof text, pattern, &local));
}

}  // namespace

TEST(SystemProcessor, VendorAndArchitectureMatchTheKernel) {
    const KernelCpu kernel = readKernelCpu();
    if (kernel.vendor.empty()) {
        GTEST_SKIP() << "/proc/cpuinfo names no vendor on this processor";
    }
    EXPECT_TRUE(System::hasCPUID());
    EXPECT_EQ(System::cpuVendor(), kernel.vendor);
    // Vendors other than Intel and AMD are expected to give this text, including those whose name
    // the kernel does report.
    std::string architecture = "Unknown Processor Vendor";
    if (kernel.vendor == "GenuineIntel") {
        architecture = "Intel Processor";
    } else if (kernel.vendor == "AuthenticAMD") {
        architecture = "AMD Processor";
    }
    EXPECT_EQ(System::cpuArchitecture(), architecture);
}

TEST(SystemProcessor, FeatureFlagsMatchTheKernel) {
    const KernelCpu kernel = readKernelCpu();
    if (kernel.flags.empty()) {
        GTEST_SKIP() << "/proc/cpuinfo lists no flags on this processor";
    }
    // The kernel lists SSE3 under the name pni. The functions are stored as plain pointers, so one
    // loop can check them.
    const struct {
        const char* kernelName;
        bool (*ours)();
    } cases[] = {
        {"tsc", System::hasRDTSC}, {"mmx", System::hasMMX}, {"sse", System::hasSSE},
        {"sse2", System::hasSSE2}, {"pni", System::hasSSE3}, {"ssse3", System::hasSSSE3},
        {"sse4_1", System::hasSSE41}, {"sse4_2", System::hasSSE42}, {"avx", System::hasAVX},
        {"3dnow", System::has3DNow}, {"3dnowext", System::has3DNow2}, {"mmxext", System::hasAMDMMX},
    };
    for (const auto& c : cases) {
        // The comparison works both ways: a feature missing from the kernel's list must be
        // reported as absent.
        EXPECT_EQ(c.ours(), kernel.flags.count(c.kernelName) == 1) << c.kernelName;
    }
}

TEST(SystemProcessor, CoreCountIsPlausible) {
    // CPUID function 4 holds the count in six bits.
    EXPECT_GE(System::numCores(), 1);
    // The six-bit field stores the count less one, so 0 to 63 stands for 1 to 64.
    EXPECT_LE(System::numCores(), 64);
    EXPECT_EQ(CVB::GThread::numCores(), System::numCores());
}

TEST(SystemIdentity, FixedTexts) {
    EXPECT_EQ(System::version(), "Duskbolt Engine / CVB 9.00, 64-bit");
    EXPECT_EQ(System::build(), "Release");
    EXPECT_EQ(System::operatingSystem(), "Uninitialized");
    EXPECT_EQ(System::machineEndian(), CVB::ENDIAN_LITTLE);
}

TEST(SystemProcess, ProgramFilenameIsTheWholePathOfThisExecutable) {
    const std::string path = System::currentProgramFilename();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Longer than the 15 characters the process table keeps of a command name.
    const std::string ownName = std::string("/") + program_invocation_short_name;
    // Without this check a shorter path would make the subtraction below wrap around, and substr
    // would throw.
    ASSERT_GE(path.size(), ownName.size());
    // The slash in front of the name makes the whole last component match, not just its ending.
    EXPECT_EQ(path.substr(path.size() - ownName.size()), ownName);
    // This compares the files themselves and not their spelling, so a path through a link also
    // passes.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(SystemProcess, ApplicationDataDirectoryDefaultsToTheExecutablesFolder) {
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    // parent_path drops the trailing slash that the directory is expected to carry, so it is added
    // back.
    EXPECT_EQ(System::appDataDir(), executable.parent_path().string() + "/");
}

TEST(SystemProcess, AppNameAppliesTheRuleToThisExecutableOnce) {
    const std::string& name = System::appName();
    // Equal addresses show that both calls return the same stored string and not a fresh copy.
    EXPECT_EQ(&name, &System::appName());
    // The working directory has to be the one in which the name was first worked out, so tests
    // that change it must put it back.
    EXPECT_EQ(name, CVB::_internal::appNameFor(program_invocation_short_name,
                                                CVB::_internal::currentWorkingDirectory()));
}

TEST(SystemProcess, AppNameRule) {
    // A trailing d is dropped only if the rest equals the name of the parent or grandparent of the
    // working directory. For "viewerd" in /opt/Viewer/build/bin the rest is "viewer", the parent
    // is build and the grandparent Viewer matches without regard to case; the result keeps the
    // spelling of the program name. In /srv/apps/viewer the match is the directory itself, so the
    // d stays.
    const struct {
        const char* baseName;
        const char* workingDirectory;
        const char* expected;
    } cases[] = {
        {"viewerd", "/home/viewer/build", "viewer"},       // parent matches
        {"viewerd", "/opt/Viewer/build/bin", "viewer"},    // grandparent matches, case ignored
        {"viewerd", "D:\\work\\viewer\\build", "viewer"},  // either separator
        {"viewerd", "/tmp", "viewerd"},                    // no parent to compare
        {"viewerd", "/viewer/x", "viewerd"},               // path list too short
        {"viewerd", "/srv/apps/viewer", "viewerd"},        // the directory itself does not count
        {"viewerd", "/a/viewer/b/c/d", "viewerd"},         // nor does a great-grandparent
        {"viewerd", "", "viewerd"},                        // unreadable working directory
        {"viewer", "/home/viewer/build", "viewer"},        // no trailing d
        {"viewerD", "/home/viewer/build", "viewerD"},      // only a lower-case d is the suffix
        {"dd", "/x/d/y", "d"},                             // shortest name that can lose its d
        {"d", "/home/d/build", "d"},                       // one character
        {"", "/home/viewer/build", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVB::_internal::appNameFor(c.baseName, c.workingDirectory), c.expected)
            << c.baseName << " in " << c.workingDirectory;
    }
}

// Runs a test from a scratch directory tree and puts the working directory back afterwards.
class WorkingDirectory : public ::testing::Test {
protected:
    // Creates root/relative and makes it the working directory.
    void enter(const std::filesystem::path& relative) {
        // Directories that already exist are not an error, so one test can enter several places
        // below the same root.
        std::filesystem::create_directories(root() / relative);
        std::filesystem::current_path(root() / relative);
    }
    // Resolved, as getcwd reports it.
    const std::filesystem::path& root() const { return m_scratch.path(); }

private:
    const testsupport::ScratchFolder m_scratch{"cvb-system"};
    // Members are destroyed in reverse order, so declaring this after the scratch folder restores
    // the working directory before the folder's destructor runs.
    const testsupport::ScopedWorkingDirectory m_saved;
};

TEST_F(WorkingDirectory, AppNameLooksAtTheRealParentAndGrandparent) {
    const struct {
        const char* directory;
        const char* expected;
    } cases[] = {
        {"home/viewer/build", "viewer"},
        {"opt/Viewer/build/bin", "viewer"},
        {"viewer", "viewerd"},
        {"plain/x", "viewerd"},
    };
    for (const auto& c : cases) {
        enter(c.directory);
        const std::string cwd = CVB::_internal::currentWorkingDirectory();
        // Confirms that the real path was read, so that the name check below does not pass merely
        // on an empty string.
        EXPECT_EQ(std::filesystem::path(cwd), root() / c.directory);
        EXPECT_EQ(CVB::_internal::appNameFor("viewerd", cwd), c.expected) << c.directory;
    }
}

TEST_F(WorkingDirectory, UnreadableWorkingDirectoryReadsAsEmpty) {
    enter("gone");
    // Linux lets an empty directory be removed while it is the working directory; asking for its
    // path then fails.
    std::filesystem::remove(root() / "gone");
    EXPECT_EQ(CVB::_internal::currentWorkingDirectory(), "");

    std::filesystem::path deep;
    // Each part adds ten characters with its slash, so the loop ends at 111 parts and 1109
    // characters. That is below Linux's limit of 4096 for a path, so the directory can be created
    // and entered, yet its path must still read as empty.
    while (deep.string().size() <= 1100) {
        deep /= "component";
    }
    enter(deep);
    EXPECT_EQ(CVB::_internal::currentWorkingDirectory(), "");
}

TEST(SystemClock, TimeIsLocalWallClockSeconds) {
    const double before = localWallClock();
    const double now = System::time();
    const double after = localWallClock();
    // std::time counts whole seconds, so either reference can lag by up to a second; the margin of
    // one second covers that.
    EXPECT_GE(now, before - 1.0);
    EXPECT_LE(now, after + 1.0);
}

TEST(SystemClock, TimeIncludesTheTimeZoneOffset) {
    // Five hours east of UTC; the clock origin is taken again under that zone.
    const auto child = runInChild("", [] {
        // In POSIX zone strings the sign is reversed: "CVB-5" names a zone CVB that is five hours
        // ahead of UTC. The change affects the whole process, hence the child.
        setenv("TZ", "CVB-5", 1);
        tzset();
        System::instance().initTime();
        const double expected = static_cast<double>(std::time(nullptr)) + 5 * 3600;
        return std::fabs(System::time() - expected) < 2.0 ? 0 : 1;
    });
    EXPECT_TRUE(child.exited() && child.exitCode() == 0);
}

TEST(SystemClock, TimeHasSubsecondResolution) {
    const double first = System::time();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double second = System::time();
    // The sleep lasts at least 2 ms. A clock that moved in whole seconds would usually show no
    // difference here.
    EXPECT_GT(second - first, 0.001);
    EXPECT_LT(second - first, 5.0);
}

TEST(SystemClock, DateAndTimeStringsShowLocalTime) {
    // Retried when the second (or the day) turns between the readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::tm before{};
        std::tm after{};
        const std::string expectedDate = strftimeNow("%Y-%m-%d", before);
        const std::string date = System::currentDateString();
        const std::string time = System::currentTimeString();
        const std::string expectedTime = strftimeNow("%H:%M:%S", after);
        // The two references enclose both readings, so equal seconds mean that the date and time
        // strings were taken within that second and belong to the same day.
        if (before.tm_sec != after.tm_sec) {
            continue;
        }
        EXPECT_EQ(date, expectedDate);
        EXPECT_EQ(time, expectedTime);
        return;
    }
    FAIL() << "the clock never stood still for a second";
}

TEST(SystemSleep, NothingToWaitForReturnsAtOnce) {
    // NaN fails every ordered comparison, so a check such as t <= 0 would let it through; it has
    // to return at once like zero and negative times.
    for (const double t : {0.0, -1.0, std::nan("")}) {
        const auto start = std::chrono::steady_clock::now();
        System::sleep(t);
        EXPECT_LT(secondsSince(start), 0.1) << t;
    }
}

TEST(SystemSleep, WaitsAboutTheRequestedTimeMostlyAsleep) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    System::sleep(0.05);
    const double cpu = threadCpuSeconds() - cpuStart;
    const double elapsed = secondsSince(start);
    // The wait may end up to 5 ms early. The generous upper limit allows for a busy machine.
    EXPECT_GE(elapsed, 0.045);
    EXPECT_LT(elapsed, 1.0);
    // Only the last few milliseconds are yielded or spun.
    EXPECT_LT(cpu, 0.035);
}

TEST(SystemSleep, HugeWaitSleepsInsteadOfSpinningOrReturning) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 1e12 seconds is more than 30000 years, a number that overflows if converted carelessly
        // to small units such as nanoseconds. The exit code below is reached only if the sleep
        // returns.
        System::sleep(1e12);
        // _exit skips the exit handlers and stdio buffers that the child copied from the test
        // process.
        _exit(3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "sleep returned early";
    kill(child, SIGKILL);
    rusage usage{};
    // wait4 collects the killed child together with its CPU usage, which is why it is used here.
    // About 0.5 s has passed, so a spinning child would show far more than the 0.25 s allowed.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    EXPECT_LT(cpu, 0.25);
}

TEST(SystemEnvironment, SetReplacesAndGetReadsBack) {
    const std::string name = "CVB_SYSTEM_TEST_VARIABLE";
    // Clears a value inherited from outside, so that the first read really tests an unset name.
    unsetenv(name.c_str());
    EXPECT_EQ(System::getEnv(name), nullptr);
    System::setEnv(name, "first");
    ASSERT_NE(System::getEnv(name), nullptr);
    EXPECT_STREQ(System::getEnv(name), "first");
    EXPECT_STREQ(std::getenv(name.c_str()), "first");
    System::setEnv(name, "second");
    EXPECT_STREQ(System::getEnv(name), "second");
    System::setEnv(name, "");
    // A variable set to "" still exists: reading it gives an empty string, not the null pointer of
    // an unset one.
    ASSERT_NE(System::getEnv(name), nullptr);
    EXPECT_STREQ(System::getEnv(name), "");
    unsetenv(name.c_str());
}

TEST(SystemConsole, KeysAreSeenOneByteAtATimeAsSignedCharacters) {
    const auto child = runInChild("", [] {
        int fds[2];
        // The pipe takes the place of standard input. Its write end stays open in the child, so an
        // empty pipe means that no key is waiting, not end of file. Codes from 10 up mark a failed
        // setup, lower ones the failed check.
        if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) {
            return 10;
        }
        std::clearerr(stdin);
        if (System::consoleKeyPressed()) {
            return 1;
        }
        if (write(fds[1], "\xE9z", 2) != 2) {
            return 11;
        }
        if (!System::consoleKeyPressed()) {
            return 2;
        }
        // 0xE9 is 233, which as a signed character is 233 - 256 = -23.
        if (System::consoleReadKey() != -23) {
            return 3;
        }
        // A buffered stream would have taken the 'z' out of the pipe along with the first byte.
        if (!System::consoleKeyPressed()) {
            return 4;
        }
        if (System::consoleReadKey() != 'z') {
            return 5;
        }
        return System::consoleKeyPressed() ? 6 : 0;
    });
    EXPECT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(SystemConsole, KeyPressedSeesAKeyWithoutEnterOnATerminal) {
    const auto child = runInChild("", [] {
        int terminal = -1;
        int keyboard = -1;
        // The pair acts as a terminal: bytes written to the first end arrive on the second, which
        // becomes standard input, as if they had been typed.
        if (openpty(&terminal, &keyboard, nullptr, nullptr, nullptr) != 0 || dup2(keyboard, STDIN_FILENO) < 0) {
            return 10;
        }
        termios mode{};
        // The terminal must start in line mode, where input is held back until Enter; otherwise
        // the check below would prove nothing.
        if (tcgetattr(STDIN_FILENO, &mode) != 0 || (mode.c_lflag & ICANON) == 0) {
            return 11;
        }
        if (System::consoleKeyPressed()) {
            return 1;
        }
        // The first query for a key must have switched line mode off, even though no key was
        // waiting.
        if (tcgetattr(STDIN_FILENO, &mode) != 0 || (mode.c_lflag & ICANON) != 0) {
            return 2;
        }
        // No line feed follows the k, so it can be seen only outside line mode.
        if (write(terminal, "k", 1) != 1) {
            return 12;
        }
        // The terminal hands the byte over asynchronously.
        const auto start = std::chrono::steady_clock::now();
        while (!System::consoleKeyPressed()) {
            if (secondsSince(start) > 5.0) {
                return 3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return System::consoleReadKey() == 'k' ? 0 : 4;
    });
    EXPECT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(SystemConsole, ClearScreenRunsTheTerminalsClear) {
    if (std::system("command -v clear > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no clear command on this machine";
    }
    const auto child = runInChild("", [] {
        // Fixes the terminal type, so that the clear command sends the xterm sequence whatever the
        // surrounding environment sets.
        setenv("TERM", "xterm", 1);
        System::consoleClearScreen();
        return 0;
    });
    // ESC [ 2 J is the standard sequence for erasing the whole display; it is looked for anywhere
    // in the output because cursor movements may surround it.
    EXPECT_NE(child.out.find("\x1b[2J"), std::string::npos);
}
