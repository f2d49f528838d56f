/// \class CVB::Log
/// The library's log. In this system it is an interface whose output is discarded: no log
/// file is ever opened, so every operation that would write to one does nothing.
/// \ingroup system
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace CVB {

class Log {
public:
    /// Neither opens nor remembers filename; the integer is kept and not used.
    explicit Log(const std::string& filename = "log.txt", int stripFromStackBottom = 0);
    virtual ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// The process-wide log, made on first use ("log.txt", 0) and never destroyed.
    static Log* common();
    /// Name of the common log's file: "" since there is none.
    static std::string getCommonLogFilename();

    /// The log file; null in this system.
    FILE* getFile() const;
    /// Writes and flushes when there is a file.
    void print(const std::string& text);
    /// These discard their input.
    ///@{
    void println(const std::string& text);
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* fmt, va_list argPtr) __attribute__((format(printf, 2, 0)));
    void lazyvprintf(const char* fmt, va_list argPtr) __attribute__((format(printf, 2, 0)));
    void section(const std::string& name);
    ///@}

private:
    FILE* m_logFile;
    std::string m_filename;
    [[maybe_unused]] int m_stripFromStackBottom;
};

/// Both discard their input.
///@{
void logPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logLazyPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
///@}

}  // namespace CVB
