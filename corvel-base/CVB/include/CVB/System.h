/// \class CVB::System
/// The process-wide service object. It offers the memory primitives of CVB/SystemMemory.h as its
/// own static members (System::malloc ...). The singleton identifies the processor once,
/// keeps the clock origin, the application data directory and the engine version text, and
/// offers small process helpers (sleeping, environment, console keys, dates, own file name).
/// \ingroup system
#pragma once

#include "CVB/CVBEndian.h"
#include "CVB/SystemMemory.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace CVB {

class TextOutput;

class System : public SystemMemory {
public:
    /// The single instance, built and initialised on first use from any thread.
    static System& instance();
    /// Identifies the processor, starts the clock and finds the application data directory;
    /// only the first call does anything.
    void init();
    /// Runs CPUID with the function number (sub-leaf 0); all zeros where there is no CPUID.
    static void cpuid(std::uint32_t function, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                      std::uint32_t& d);

    /// Processor features as CPUID reports them (false where there is no CPUID).
    ///@{
    static bool hasCPUID();
    static bool hasRDTSC();
    static bool hasMMX();
    static bool hasSSE();
    static bool hasSSE2();
    static bool hasSSE3();
    static bool hasSSSE3();
    static bool hasSSE41();
    static bool hasSSE42();
    static bool hasAVX();
    static bool has3DNow();
    static bool has3DNow2();
    static bool hasAMDMMX();
    ///@}
    /// The 12-character CPUID vendor ("GenuineIntel"); "Uninitialized" without CPUID.
    static const std::string& cpuVendor();
    /// "Intel Processor", "AMD Processor" or "Unknown Processor Vendor".
    static const std::string& cpuArchitecture();
    /// Cores per package from CPUID function 4; 1 when the processor does not report it.
    static int numCores();
    /// ENDIAN_LITTLE on this machine.
    static CVBEndian machineEndian();
    /// "Uninitialized": this build does not name the operating system.
    static const std::string& operatingSystem();
    /// "Duskbolt Engine / CVB 9.00, 64-bit".
    static const std::string& version();
    /// The directory data files are searched from; by default the executable's directory.
    static const std::string& appDataDir();
    /// The path of a data file: as given, where it was found before, else the first hit in the
    /// data directories; "" when nowhere and !errorIfNotFound, FileNotFound otherwise.
    static std::string findDataFile(const std::string& full, bool errorIfNotFound = true, bool caseSensitive = true);
    /// Replaces the application data directory; found names and the directory list are forgotten.
    static void setAppDataDir(const std::string& directory);
    /// Appends directory, as it is, to the end of the data directory list (built first if needed).
    static void appDataDirectory(const std::string& directory);
    /// Forgets found names and the data directory list (the next search rebuilds the list) and
    /// closes the archives the file layer keeps open.
    static void cleanup();

    /// Stores the clock origin and the local wall-clock time it stands for.
    void initTime();
    /// Local wall-clock seconds since the epoch (time zone offset included), microsecond resolution.
    static double time();
    /// Waits t seconds: long sleeps first, yields and a short spin at the end for accuracy.
    static void sleep(double t);
    /// Local date as "2024-05-07".
    static std::string currentDateString();
    /// Local time as "09:05:03".
    static std::string currentTimeString();

    /// Full path of the running executable; "" when it cannot be found.
    static std::string currentProgramFilename();
    /// The executable's base name, without a trailing debug 'd' when the working directory sits
    /// in a folder of that name; computed once.
    static const std::string& appName();
    /// "Release".
    static const std::string& build();
    /// Sets or replaces an environment variable of the process.
    static void setEnv(const std::string& name, const std::string& value);
    /// The variable's value, or null when it is not set.
    static const char* getEnv(const std::string& name);

    /// Clears the terminal through the shell's "clear".
    static void consoleClearScreen();
    /// Whether a byte waits on standard input; the first call turns off line buffering.
    static bool consoleKeyPressed();
    /// One byte of standard input as a signed character value.
    static int consoleReadKey();

    /// Appends a report of the program, operating system, processor and engine version.
    static void describeSystem(TextOutput& t);
    /// The same report, laid out by a writer with default settings, stored in s.
    static void describeSystem(std::string& s);

    System(const System&) = delete;
    System& operator=(const System&) = delete;

private:
    System();
    void readProcessorExtensions();

    bool m_initialized = false;
    bool m_hasCPUID = false;
    bool m_hasRDTSC = false;
    bool m_hasMMX = false;
    bool m_hasSSE = false;
    bool m_hasSSE2 = false;
    bool m_hasSSE3 = false;
    bool m_hasSSSE3 = false;
    bool m_hasSSE41 = false;
    bool m_hasSSE42 = false;
    bool m_hasAVX = false;
    bool m_has3DNow = false;
    bool m_has3DNow2 = false;
    bool m_hasAMDMMX = false;
    std::string m_cpuVendor = "Uninitialized";
    std::int32_t m_numCores = 1;
    std::string m_appDataDir;
    CVBEndian m_machineEndian = ENDIAN_LITTLE;
    std::string m_cpuArch = "Uninitialized";
    std::string m_operatingSystem = "Uninitialized";
    // The wall-clock moment of initTime, the origin of time().
    std::int64_t m_startSeconds = 0;
    std::int64_t m_startMicroseconds = 0;
    std::string m_version = "Uninitialized";
    double m_realWorldTimeAtStart = 0.0;
    std::uint32_t m_highestCPUIDFunction = 0;
};

}  // namespace CVB
