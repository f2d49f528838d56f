/*
 * Probes the machine once, keeps what it finds in a single System object, and adds clock, sleep,
 * console, environment and data-file helpers around it. The static getters go through instance(),
 * whose first call runs init(): processor identification comes first, then the clock origin, then
 * the feature bits, then a default data directory. findDataFile resolves short names through a
 * list of directories that the first search needing it builds, and remembers where names were
 * found. That list and the table of found names are shared by all threads under FileSystem::mutex;
 * setAppDataDir and cleanup empty them, so the next such search builds them afresh.
 */
#include "CVB/System.h"

#include "ArchiveCache.h"
#include "CVB/Array.h"
#include "CVB/FileNotFound.h"
#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/Log.h"
#include "CVB/Table.h"
#include "CVB/TextOutput.h"
#include "CVB/format.h"
#include "SystemInternal.h"

#include <cpuid.h>
#include <strings.h>
#include <sys/select.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace CVB {

namespace {

// __get_cpuid_max returns 0 when the instruction is not supported, so a nonzero answer means the
// other cpuid calls may be made.
bool processorHasCPUID() {
#if defined(__x86_64__) || defined(__i386__)
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

// index counts from 0 at the low end and must stay below 32: bit(0x10, 4) is true, since 0x10 >> 4
// is 1.
bool bit(std::uint32_t reg, int index) {
    return ((reg >> index) & 1u) != 0;
}

// One sleep is cut to an hour so the conversion to whole microseconds cannot overflow; the
// caller's loop sleeps again for whatever remains.
constexpr double kLongestSleepMicroseconds = 3600.0 * 1e6;

// Splits the time into whole seconds and nanoseconds: 1.5 s becomes 1500000 microseconds, then
// tv_sec 1 and tv_nsec 500000000. A signal can end nanosleep early; its result is ignored because
// the caller measures the clock again after each call.
void sleepMicroseconds(double seconds) {
    const double microseconds = std::min(seconds * 1e6, kLongestSleepMicroseconds);
    const auto whole = static_cast<long long>(microseconds);
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(whole / 1000000);
    duration.tv_nsec = static_cast<long>(whole % 1000000) * 1000;
    nanosleep(&duration, nullptr);
}

}  // namespace

System::System() {
    init();
}

// The object is built on the first call, so it is ready even for code that runs during static
// initialisation. The language makes that first construction happen once when several threads
// arrive together.
System& System::instance() {
    static System theSystem;
    return theSystem;
}

// Runs inside the constructor, while the static in instance() is still being built. Code called
// from here must therefore work on the members directly and must not go through instance() or the
// getters based on it, which would enter that unfinished initialisation again.
void System::init() {
    if (m_initialized) {
        return;
    }
    m_initialized = true;
    // %02d pads the second number, so 9 and 0 print as 9.00.
    m_version = format("Duskbolt Engine / CVB %d.%02d, %s%s", 9, 0, "64-bit", "");
    m_machineEndian = ENDIAN_LITTLE;
    m_hasCPUID = processorHasCPUID();

    if (m_hasCPUID) {
        std::uint32_t highest = 0;
        std::uint32_t b = 0;
        std::uint32_t c = 0;
        std::uint32_t d = 0;
        // Function 0 returns the highest basic function in the first register and the vendor text
        // in the other three. The text runs in the order b, d, c, so an Intel part yields "Genu",
        // "ineI", "ntel". The thirteenth byte of vendor stays zero and ends the string.
        cpuid(0, highest, b, c, d);
        char vendor[13] = {};
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        m_cpuVendor = vendor;
        // Function 4 may be asked for only when the processor reports it. Its top six bits hold a
        // core count less one, so a value of 7 there gives 8 cores.
        if (highest >= 4) {
            std::uint32_t a = 0;
            cpuid(4, a, b, c, d);
            m_numCores = static_cast<std::int32_t>(a >> 26) + 1;
        }
        // Asks for the highest extended function. readProcessorExtensions compares against this
        // number, so it has to be stored before that call below.
        cpuid(0x80000000u, m_highestCPUIDFunction, b, c, d);
    }
    if (m_cpuVendor.compare(0, 4, "Genu") == 0) {
        m_cpuArch = "Intel Processor";
    } else if (m_cpuVendor.compare(0, 4, "Auth") == 0) {
        m_cpuArch = "AMD Processor";
    } else {
        m_cpuArch = "Unknown Processor Vendor";
    }

    initTime();
    readProcessorExtensions();

    // A directory that is already set is kept; otherwise data is looked for beside the executable.
    if (m_appDataDir.empty()) {
        m_appDataDir = FilePath::parent(currentProgramFilename());
    }
}

// Needs m_hasCPUID and m_highestCPUIDFunction from init(). Function 1 reports the basic features
// in registers d and c; the extended function reports the AMD additions in d.
void System::readProcessorExtensions() {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t d = 0;
    if (m_hasCPUID) {
        cpuid(1, a, b, c, d);
        m_hasRDTSC = bit(d, 4);
        m_hasMMX = bit(d, 23);
        m_hasSSE = bit(d, 25);
        m_hasSSE2 = bit(d, 26);
        m_hasSSE3 = bit(c, 0);
        m_hasSSSE3 = bit(c, 9);
        m_hasSSE41 = bit(c, 19);
        m_hasSSE42 = bit(c, 20);
        m_hasAVX = bit(c, 28);
    }
    // A processor whose extended range ends before 0x80000001 has no such feature word to read, so
    // the three flags are cleared instead of being taken from a meaningless answer.
    if (m_highestCPUIDFunction < 0x80000001u) {
        m_has3DNow = false;
        m_has3DNow2 = false;
        m_hasAMDMMX = false;
    } else {
        cpuid(0x80000001u, a, b, c, d);
        m_has3DNow = bit(d, 31);
        m_has3DNow2 = bit(d, 30);
        m_hasAMDMMX = bit(d, 22);
    }
}

void System::cpuid(std::uint32_t function, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                   std::uint32_t& d) {
#if defined(__x86_64__) || defined(__i386__)
    // The second argument selects sub-function 0. Function 4 reads that selector from a register,
    // so leaving it unset would give an answer that depends on whatever the register held before.
    __cpuid_count(function, 0, a, b, c, d);
#else
    static_cast<void>(function);
    a = b = c = d = 0;
#endif
}

// This getter and those after it read through instance(), so whichever is called first triggers
// the probing. Later calls just return stored values.
bool System::hasCPUID() {
    return instance().m_hasCPUID;
}
bool System::hasRDTSC() {
    return instance().m_hasRDTSC;
}
bool System::hasMMX() {
    return instance().m_hasMMX;
}
bool System::hasSSE() {
    return instance().m_hasSSE;
}
bool System::hasSSE2() {
    return instance().m_hasSSE2;
}
bool System::hasSSE3() {
    return instance().m_hasSSE3;
}
bool System::hasSSSE3() {
    return instance().m_hasSSSE3;
}
bool System::hasSSE41() {
    return instance().m_hasSSE41;
}
bool System::hasSSE42() {
    return instance().m_hasSSE42;
}
bool System::hasAVX() {
    return instance().m_hasAVX;
}
bool System::has3DNow() {
    return instance().m_has3DNow;
}
bool System::has3DNow2() {
    return instance().m_has3DNow2;
}
bool System::hasAMDMMX() {
    return instance().m_hasAMDMMX;
}
const std::string& System::cpuVendor() {
    return instance().m_cpuVendor;
}
const std::string& System::cpuArchitecture() {
    return instance().m_cpuArch;
}
int System::numCores() {
    return instance().m_numCores;
}
CVBEndian System::machineEndian() {
    return instance().m_machineEndian;
}
const std::string& System::operatingSystem() {
    return instance().m_operatingSystem;
}
const std::string& System::version() {
    return instance().m_version;
}
// The reference is to the live member, which setAppDataDir overwrites. Copy the string if it has
// to survive such a change.
const std::string& System::appDataDir() {
    return instance().m_appDataDir;
}

// Records two views of the starting moment: the raw clock, from which time() measures elapsed
// time, and the local time in seconds, to which that elapsed time is added. For a zone one hour
// ahead of UTC, tm_gmtoff adds 3600. The offset is read once, so a daylight-saving change during
// the run does not make time() jump.
void System::initTime() {
    timeval start{};
    gettimeofday(&start, nullptr);
    m_startSeconds = start.tv_sec;
    m_startMicroseconds = start.tv_usec;
    const std::time_t now = std::time(nullptr);
    double realWorld = static_cast<double>(now);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        realWorld += static_cast<double>(local.tm_gmtoff);
    }
    m_realWorldTimeAtStart = realWorld;
}

double System::time() {
    const System& system = instance();
    timeval now{};
    gettimeofday(&now, nullptr);
    // Subtracting the whole numbers before converting keeps the fraction precise. The microsecond
    // part may be negative: from 10.9 s to 11.1 s it is 1 + (-800000 / 1000000), which gives 0.2.
    const double elapsed = static_cast<double>(now.tv_sec - system.m_startSeconds) +
                           static_cast<double>(now.tv_usec - system.m_startMicroseconds) / 1000000.0;
    return elapsed + system.m_realWorldTimeAtStart;
}

// Sleeps half of what remains, again and again, so that a late wake-up cannot overshoot by much.
// For t = 0.1 the sleeps are about 0.05, 0.025 and so on, until 0.0075 or less remains. From there
// to 0.003 it makes zero-length sleeps, and below that it spins on the clock. A zero or negative t
// returns at once.
void System::sleep(double t) {
    // The scheduler rarely wakes a sleeper sooner than this, so the last stretch is yielded
    // or spun away instead of slept.
    static const float minimumSleep = 0.003f;
    const double wakeup = time() + t - 0.00006f;
    double remaining = wakeup - time();
    while (remaining > 0.0) {
        if (remaining > 2.5 * minimumSleep) {
            sleepMicroseconds(std::max(remaining * 0.5, 0.0005));
        } else if (remaining > minimumSleep) {
            sleepMicroseconds(0.0);
        }
        remaining = wakeup - time();
    }
}

std::string System::currentDateString() {
    return localDateString();
}

std::string System::currentTimeString() {
    return localTimeString();
}

std::string System::currentProgramFilename() {
    // The process table truncates command names to 15 characters; the kernel's link to the
    // executable gives the full path.
    std::error_code error;
    // The overload taking an error code does not throw for a failed read; the failure shows up as
    // an empty result.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.string();
}

// Worked out on the first call and then fixed, so the working directory at that moment decides the
// name; changing directory later has no effect on it.
const std::string& System::appName() {
    static const std::string name =
        _internal::appNameFor(FilePath::base(currentProgramFilename()), _internal::currentWorkingDirectory());
    return name;
}

const std::string& System::build() {
    static const std::string name = "Release";
    return name;
}

void System::setEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

// Returns null for an undefined name. The text belongs to the environment, and a later setEnv of
// the same name may invalidate the pointer, so copy it if it must last.
const char* System::getEnv(const std::string& name) {
    return std::getenv(name.c_str());
}

void System::consoleClearScreen() {
    // Without "clear" or a terminal the screen simply stays as it is.
    if (std::system("clear") == -1) {
        return;
    }
}

bool System::consoleKeyPressed() {
    // Keys must show up as they are typed, not when Enter completes a line.
    static const bool unbuffered = [] {
        // Runs once, on the first call. When standard input is not a terminal tcgetattr fails and
        // the mode is left alone. Buffering is turned off as well, because select looks at the
        // descriptor and would not see characters already waiting in the stdio buffer.
        termios mode{};
        if (tcgetattr(STDIN_FILENO, &mode) == 0) {
            mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        }
        std::setbuf(stdin, nullptr);
        return true;
    }();
    static_cast<void>(unbuffered);

    fd_set waiting;
    FD_ZERO(&waiting);
    FD_SET(STDIN_FILENO, &waiting);
    // A zero timeout makes select report the present state and return without waiting. An error
    // gives -1, which counts as no key.
    timeval noWait{};
    return select(STDIN_FILENO + 1, &waiting, nullptr, nullptr, &noWait) > 0;
}

// The cast keeps the sign of the byte, so 0xE9 comes back as -23. End of input is -1.
int System::consoleReadKey() {
    return static_cast<signed char>(std::getchar());
}

void System::describeSystem(TextOutput& t) {
    const auto beginSection = [&t](const char* title) {
        t.writeSymbols(title, "{");
        t.writeNewline();
        t.pushIndent();
    };
    const auto endSection = [&t] {
        t.popIndent();
        t.writeSymbols("}");
        t.writeNewline();
        t.writeNewline();
    };
    const auto text = [&t](const char* name, const std::string& value) {
        t.writeSymbols(name, "=");
        t.writeString(value);
        t.writeNewline();
    };
    const auto yesNo = [&t](const char* name, bool value) {
        t.writeSymbols(name, "=", value ? "Yes" : "No");
        t.writeNewline();
    };
    const auto number = [&t](const char* name, int value) {
        t.writeSymbols(name, "=");
        t.writeNumber(value);
        t.writeNewline();
    };

    beginSection("App");
    text("Name", currentProgramFilename());
    text("cwd", _internal::currentWorkingDirectory());
    endSection();

    beginSection("OS");
    text("Name", operatingSystem());
    endSection();

    beginSection("CPU");
    text("Vendor", cpuVendor());
    text("Architecture", cpuArchitecture());
    yesNo("hasCPUID", hasCPUID());
    yesNo("hasMMX", hasMMX());
    yesNo("hasSSE", hasSSE());
    yesNo("hasSSE2", hasSSE2());
    yesNo("hasSSE3", hasSSE3());
    yesNo("has3DNow", has3DNow());
    yesNo("hasRDTSC", hasRDTSC());
    number("numCores", numCores());
    endSection();

    beginSection("CVB");
    number("Link version", 90000);
    text("Compile version", version());
    const char* data = getEnv("CORVDATA");
    // A std::string must not be built from a null pointer, so an undefined variable is shown as
    // empty text.
    text("CORVDATA", data != nullptr ? data : "");
    endSection();
}

void System::describeSystem(std::string& s) {
    TextOutput t;
    describeSystem(t);
    t.commitString(s);
}

namespace _internal {

std::string appNameFor(const std::string& baseName, const std::string& workingDirectory) {
    if (baseName.size() < 2 || baseName.back() != 'd') {
        return baseName;
    }
    // For "viewerd" the candidate is "viewer", which is accepted if one of the last two path
    // entries matches it. Without a match the full name is returned, so a name that simply ends in
    // 'd', such as "world", is not cut.
    const std::string shortName = baseName.substr(0, baseName.size() - 1);
    std::string root;
    std::string base;
    std::string ext;
    Array<std::string> path;
    parseFilename(workingDirectory, root, path, base, ext);
    const std::uint64_t n = path.size();
    // The two size tests keep the indexes in range and leave path[0] out of the comparison: with
    // two entries just path[1] is looked at, with three path[2] and then path[1].
    if (n > 1 && strcasecmp(path[n - 1].c_str(), shortName.c_str()) == 0) {
        return shortName;
    }
    if (n > 2 && strcasecmp(path[n - 2].c_str(), shortName.c_str()) == 0) {
        return shortName;
    }
    return baseName;
}

std::string currentWorkingDirectory() {
    char buffer[1024];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return "";
    }
    return buffer;
}

}  // namespace _internal

// The data-file search of System: short data-file names resolved against the working
// directory, the application data directory with its archive and resource forms, $CORVDATA
// and their conventional sub-folders, with a cache of names already found.
FileNotFound::FileNotFound(const std::string& filename, const std::string& message)
    : filename(filename), message(message) {}

FileNotFound::~FileNotFound() = default;

namespace {

// Both are shared by every thread that loads data files. They are touched only while
// FileSystem::mutex is held: every existence test of a search takes that lock anyway, so
// holding it across the search costs nothing extra and keeps a concurrent cleanup or a
// second first search from freeing or rebuilding them under a reader.
Table<std::string, std::string> lastFound;
// Empty until the first search after start-up, setAppDataDir or cleanup builds it.
Array<std::string> directoryArray;

// Ends with an empty name.
const std::string* subFolders() {
    // The order counts: folders enter the search list in this sequence, and a search takes the
    // first directory that has the file.
    static const std::string names[] = {
        "Cubemaps", "CVB-Cubemaps", "Models", "CVB-Models", "Icons", "CVB-Icons", "Shaders", "CVB-Shaders",
        "Fonts",    "CVB-Fonts",    "GUIs",   "CVB-GUIs",   "font",  "gui",       "shader",  "model",
        "cubemap",  "icon",         "material", "image",    "md2",   "md3",       "ifs",     "3ds",
        "sky",      "music",        "sound",  "scene",      ""};
    return names;
}

// Where the application keeps its data, relative to the application data directory.
constexpr const char* kDataForms[] = {"data",           "data.zip",           "data.dkb",
                                      "data.dkb/Data",  "Resources/data",     "Resources/data.zip",
                                      "Resources/data.dkb", "Resources/data.dkb/Data"};

// Appends to directoryArray without clearing it, so callers check that it is empty first and hold
// FileSystem::mutex. Base directories go in by priority: working directory, application data
// directory, its data forms, then $CORVDATA. Each is followed directly by those of its sub-folders
// that exist.
void buildDirectoryArray(const std::string& appDataDir, const std::optional<std::string>& corvData,
                         bool caseSensitive) {
    const double start = System::time();

    Array<std::string> baseDirs;
    baseDirs.append(FileSystem::currentDirectory());
    if (!appDataDir.empty()) {
        baseDirs.append(appDataDir);
        for (const char* form : kDataForms) {
            baseDirs.append(pathConcat(appDataDir, form));
        }
    } else {
        for (const char* form : kDataForms) {
            baseDirs.append(form);
        }
    }
    // When both name the same directory, a second entry would only repeat tests that have already
    // failed.
    if (corvData && *corvData != appDataDir) {
        baseDirs.append(*corvData);
    }

    for (const std::string& dir : baseDirs) {
        // The list outlives the listing cache, so a base directory is checked on the disk.
        if (!dir.empty() && !FileSystem::exists(dir, false, false)) {
            continue;
        }
        directoryArray.append(dir);
        for (const std::string* sub = subFolders(); !sub->empty(); ++sub) {
            const std::string path = pathConcat(dir, *sub);
            if (FileSystem::exists(path, true, caseSensitive)) {
                directoryArray.append(path);
            }
        }
    }

    logLazyPrintf("Initializing System::findDataFile took %fs\n", System::time() - start);
}

// Lists the same directories the search went through, so it needs the lock still held and the list
// already built.
std::string notFoundReport(const std::string& expanded, const std::string& appDataDir,
                           const std::optional<std::string>& corvData, bool caseSensitive) {
    std::string report = "Could not find '" + expanded + "'.\n\n";
    report += "  cwd                    = '" + FileSystem::currentDirectory() + "'\n";
    if (corvData) {
        report += "  CORVDATA               = '" + *corvData + "'";
        if (!FileSystem::exists(*corvData, true, caseSensitive)) {
            report += " (illegal path!)";
        }
        report += "\n";
    } else {
        report += "  CORVDATA               = (environment variable is not defined)\n";
    }
    report += "  CApp::Settings.dataDir = '" + appDataDir + "'";
    if (!FileSystem::exists(appDataDir, true, caseSensitive)) {
        report += " (illegal path!)";
    }
    report += "\n";
    report += "\nFilenames tested:\n";
    for (const std::string& dir : directoryArray) {
        report += "'" + pathConcat(dir, expanded) + "'\n";
    }
    return report;
}

}  // namespace

// Tries the expanded name as it stands, then the remembered location, then each directory of the
// list in order. A failure gives an empty string or, if errorIfNotFound is set, a logged report
// and a FileNotFound carrying it. The lock must allow its holder to take it again, since
// appDataDirectory calls this method while holding it.
std::string System::findDataFile(const std::string& full, bool errorIfNotFound, bool caseSensitive) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);

    const std::string expanded = FilePath::expandEnvironmentVariables(full);
    if (FileSystem::exists(expanded, true, caseSensitive)) {
        return expanded;
    }

    if (const std::string* found = lastFound.getPointer(expanded)) {
        // A remembered file may have gone since, so it is tested again before use. A stale entry
        // is dropped and the full search runs.
        if (FileSystem::exists(*found, true, caseSensitive)) {
            return *found;
        }
        lastFound.remove(expanded);
    }

    const std::string appDataDir = system.m_appDataDir;
    std::optional<std::string> corvData;
    if (const char* value = getEnv("CORVDATA")) {
        corvData = value;
    }

    // $CORVDATA is read on each search that gets this far, but it enters the list just when the
    // list is built. A later change to the variable shows up in searches after the next rebuild.
    if (directoryArray.size() == 0) {
        buildDirectoryArray(appDataDir, corvData, caseSensitive);
    }

    for (const std::string& dir : directoryArray) {
        std::string path = pathConcat(dir, expanded);
        if (FileSystem::exists(path, true, caseSensitive)) {
            lastFound.set(expanded, path);
            return path;
        }
    }

    if (!errorIfNotFound) {
        return "";
    }
    const std::string report = notFoundReport(expanded, appDataDir, corvData, caseSensitive);
    logPrintf("%s\n", report.c_str());
    throw FileNotFound(expanded, report);
}

// Both containers hold results derived from the old directory, so they are emptied together.
// Directories added through appDataDirectory are lost with them.
void System::setAppDataDir(const std::string& directory) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    system.m_appDataDir = directory;
    lastFound.clear();
    directoryArray.clear();
}

void System::appDataDirectory(const std::string& directory) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    // Called for its side effect of building the list, so the result is ignored; false keeps a
    // missing file from throwing.
    findDataFile("dummy", false, true);
    // A file named "dummy" in the working directory answers before the list is built; an
    // appended directory must not then stand in for the whole list.
    if (directoryArray.size() == 0) {
        std::optional<std::string> corvData;
        if (const char* value = getEnv("CORVDATA")) {
            corvData = value;
        }
        buildDirectoryArray(system.m_appDataDir, corvData, true);
    }
    // Goes to the end, so the directories already listed win when a file exists in both.
    directoryArray.append(directory);
}

// The archives are closed under the lock that searches hold, so no search is in progress while
// they go.
void System::cleanup() {
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    lastFound.clear();
    directoryArray.clear();
    ArchiveCache::closeAll();
}

}  // namespace CVB
