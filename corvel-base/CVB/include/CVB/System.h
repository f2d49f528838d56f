// The process-wide service object. Its memory primitives are static and work before and
// after the singleton exists; every container and serialiser of the library obtains,
// copies and clears its storage through them. The singleton identifies the processor once,
// keeps the clock origin, the application data directory and the engine version text, and
// offers small process helpers (sleeping, environment, console keys, dates, own file name).
#pragma once

#include "CVB/AllocatorConfig.h"
#include "CVB/CVBEndian.h"

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace CVB {

class TextOutput;

class System {
public:
    // Blocks from malloc, calloc, realloc and alignedMalloc are 64-byte aligned and
    // interchangeable: any of them may be released with free or alignedFree. Lengths of
    // 0, or of 2^31 bytes or more, give null; allocation failure is reported by null only.
    // Allocation and release are inline so that every container's fast path is the allocator's
    // own; the allocator is the one the library was built with (CVB/AllocatorConfig.h), so a
    // block may be released on either side of the library boundary.
    static void* malloc(std::size_t bytes) {
        if (bytes - 1 < _internal::kInlineAllocationLimit) [[likely]] {
            void* block = _internal::allocateMultipleOf64((bytes + 63) & ~std::size_t{63});
            if ((reinterpret_cast<std::uintptr_t>(block) & 63) == 0) [[likely]] {
                return block;
            }
            _internal::releaseBlock(block);
        }
        return mallocThroughKit(bytes);
    }
    // count x size bytes, zero-filled; null when the product is 0 or overflows.
    static void* calloc(std::size_t count, std::size_t size);
    // A new block of newSize bytes holding min(oldSize, newSize) bytes of the old one. The
    // old block is released in every case, also when the new one cannot be had (null).
    static void* realloc(void* block, std::size_t newSize, std::size_t oldSize);
    // Accepts null.
    static void free(void* block) { _internal::releaseBlock(block); }
    // Every block is 64-byte aligned, which covers every alignment the library asks for.
    static void* alignedMalloc(std::size_t bytes, std::size_t /*alignment*/) { return malloc(bytes); }
    static void alignedFree(void* block) { free(block); }

    // Non-overlapping copy, byte fill and zero fill of any length.
    static void memcpy(void* destination, const void* source, std::size_t bytes);
    static void memset(void* destination, unsigned char value, std::size_t bytes);
    static void memzero(void* destination, std::size_t bytes);

    // This build has no buffer pool: these exist so callers can use them unconditionally.
    static void createBufferPool();
    static void destroyBufferPool();
    static void resetMallocPerformanceCounters();
    static std::string mallocStatus();
    static std::string mallocPerformance();

    // The single instance, built and initialised on first use from any thread.
    static System& instance();
    // Identifies the processor, starts the clock and finds the application data directory;
    // only the first call does anything.
    void init();
    // Runs CPUID with the function number (sub-leaf 0); all zeros where there is no CPUID.
    static void cpuid(std::uint32_t function, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                      std::uint32_t& d);

    // Processor features as CPUID reports them (false where there is no CPUID).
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
    // The 12-character CPUID vendor ("GenuineIntel"); "Uninitialized" without CPUID.
    static const std::string& cpuVendor();
    // "Intel Processor", "AMD Processor" or "Unknown Processor Vendor".
    static const std::string& cpuArchitecture();
    // Cores per package from CPUID function 4; 1 when the processor does not report it.
    static int numCores();
    static CVBEndian machineEndian();
    // "Uninitialized": this build does not name the operating system.
    static const std::string& operatingSystem();
    // "Duskbolt Engine / CVB 9.00, 64-bit".
    static const std::string& version();
    // The directory data files are searched from; by default the executable's directory.
    static const std::string& appDataDir();
    // The path of a data file: as given, where it was found before, else the first hit in the
    // data directories; "" when nowhere and !errorIfNotFound, FileNotFound otherwise.
    static std::string findDataFile(const std::string& full, bool errorIfNotFound = true, bool caseSensitive = true);
    // Replaces the application data directory; found names and the directory list are forgotten.
    static void setAppDataDir(const std::string& directory);
    // Appends directory, as it is, to the end of the data directory list (built first if needed).
    static void appDataDirectory(const std::string& directory);
    // Forgets found names and the data directory list (the next search rebuilds the list) and
    // closes the archives the file layer keeps open.
    static void cleanup();

    // Stores the clock origin and the local wall-clock time it stands for.
    void initTime();
    // Local wall-clock seconds since the epoch (time zone offset included), microsecond resolution.
    static double time();
    // Waits t seconds: long sleeps first, yields and a short spin at the end for accuracy.
    static void sleep(double t);
    // Local date as "2024-05-07".
    static std::string currentDateString();
    // Local time as "09:05:03".
    static std::string currentTimeString();

    // Full path of the running executable; "" when it cannot be found.
    static std::string currentProgramFilename();
    // The executable's base name, without a trailing debug 'd' when the working directory sits
    // in a folder of that name; computed once.
    static const std::string& appName();
    // "Release".
    static const std::string& build();
    // Sets or replaces an environment variable of the process.
    static void setEnv(const std::string& name, const std::string& value);
    // The variable's value, or null when it is not set.
    static const char* getEnv(const std::string& name);

    // Clears the terminal through the shell's "clear".
    static void consoleClearScreen();
    // Whether a byte waits on standard input; the first call turns off line buffering.
    static bool consoleKeyPressed();
    // One byte of standard input as a signed character value.
    static int consoleReadKey();

    // Appends a report of the program, operating system, processor and engine version.
    static void describeSystem(TextOutput& t);
    // The same report, laid out by a writer with default settings, stored in s.
    static void describeSystem(std::string& s);

    System(const System&) = delete;
    System& operator=(const System&) = delete;

private:
    // Every size the inline path leaves: 0, huge blocks, too long, and the rare unaligned block.
    static void* mallocThroughKit(std::size_t bytes);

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
    timeval m_start{};
    std::string m_version = "Uninitialized";
    double m_realWorldTimeAtStart = 0.0;
    std::uint32_t m_highestCPUIDFunction = 0;
};

}  // namespace CVB
