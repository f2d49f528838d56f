#include "CVB/Log.h"

namespace CVB {

Log::Log(const std::string& /*filename*/, int stripFromStackBottom)
    : m_logFile(nullptr), m_stripFromStackBottom(stripFromStackBottom) {}

Log::~Log() {
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
    }
}

Log* Log::common() {
    // Never destroyed, so that failure reports from static destructors still find it.
    static Log* const log = new Log("log.txt", 0);
    return log;
}

std::string Log::getCommonLogFilename() {
    return std::string();
}

FILE* Log::getFile() const {
    return m_logFile;
}

void Log::print(const std::string& text) {
    if (m_logFile != nullptr) {
        std::fwrite(text.data(), 1, text.size(), m_logFile);
        std::fflush(m_logFile);
    }
}

void Log::println(const std::string& /*text*/) {}

void Log::printf(const char* /*fmt*/, ...) {}

void Log::vprintf(const char* /*fmt*/, va_list /*argPtr*/) {}

void Log::lazyvprintf(const char* /*fmt*/, va_list /*argPtr*/) {}

void Log::section(const std::string& /*name*/) {}

void logPrintf(const char* /*fmt*/, ...) {}

void logLazyPrintf(const char* /*fmt*/, ...) {}

}  // namespace CVB
