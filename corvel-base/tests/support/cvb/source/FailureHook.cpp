#include "TestSupport/FailureHook.h"

#include <mutex>

namespace testsupport {

namespace {

// The hook is a plain function, so what it records lives here.
std::mutex g_mutex;
std::vector<FailureReport> g_reports;

bool record(const char* expression, const std::string& message, const char* filename, int lineNumber, bool useGui) {
    const std::lock_guard lock(g_mutex);
    g_reports.push_back({expression, message, filename, lineNumber, useGui});
    return false;
}

// The recording hook, with what an earlier recorder kept thrown away.
CVB::AssertionHookFn freshRecordingHook() {
    const std::lock_guard lock(g_mutex);
    g_reports.clear();
    return &record;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const FailureReport& report) {
    return out << "{\"" << report.expression << "\", \"" << report.message << "\", " << report.file << ":" << report.line
               << (report.useGui ? ", gui" : "") << "}";
}

FailureRecorder::FailureRecorder() : m_hook(freshRecordingHook()) {}

std::vector<FailureReport> FailureRecorder::reports() const {
    const std::lock_guard lock(g_mutex);
    return g_reports;
}

std::size_t FailureRecorder::count() const {
    const std::lock_guard lock(g_mutex);
    return g_reports.size();
}

}  // namespace testsupport
