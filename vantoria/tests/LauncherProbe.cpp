// Loaded into the launcher ahead of everything else by the tests (LD_PRELOAD). It notes, one
// line each, in the file named by PIGMORA_PROBE_LOG what a library loaded by the launcher
// sees: the exported forceExitCrash when it is loaded and when the process ends, the calls
// of the analytics client's start and stop (which it then passes on), and at the end how
// numbers are written and which locale the process runs in.
#include <cly/Countly.h>

#include <dlfcn.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* format, ...) {
    const char* path = std::getenv("PIGMORA_PROBE_LOG");
    if (path == nullptr) {
        return;
    }
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

const char* flagText() {
    const auto* flag = static_cast<const bool*>(::dlsym(RTLD_DEFAULT, "forceExitCrash"));
    return flag == nullptr ? "missing" : (*flag ? "true" : "false");
}

template <typename Function>
Function real(const char* symbol) {
    void* found = ::dlsym(RTLD_NEXT, symbol);
    if (found == nullptr) {
        note("missing %s", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

__attribute__((constructor)) void atLoad() {
    note("load forceExitCrash=%s", flagText());
}

__attribute__((destructor)) void atEnd() {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", 0.5);
    note("end forceExitCrash=%s", flagText());
    note("end number=%s", number);
    note("end locale=%s", std::setlocale(LC_ALL, nullptr));
}

}  // namespace

void cly::Countly::start(const std::string& app_key, const std::string& host, int port, bool start_thread) {
    note("start");
    using Start = void (*)(Countly*, const std::string&, const std::string&, int, bool);
    static const Start start =
        real<Start>("_ZN3cly7Countly5startERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_ib");
    start(this, app_key, host, port, start_thread);
}

void cly::Countly::stop() {
    note("stop");
    using Stop = void (*)(Countly*);
    static const Stop stop = real<Stop>("_ZN3cly7Countly4stopEv");
    stop(this);
}
