// The library's failure hook under a test's control: a hook of the test's own for a scope,
// or a recorder that keeps every report and lets the reporting operation go on.
#pragma once

#include "CVB/debugAssert.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// Makes hook the failure hook for the life of the object, then puts the previous one back.
class ScopedFailureHook {
public:
    explicit ScopedFailureHook(CVB::AssertionHookFn hook) : m_previous(CVB::failureHook()) {
        CVB::setFailureHook(hook);
    }
    ~ScopedFailureHook() { CVB::setFailureHook(m_previous); }
    ScopedFailureHook(const ScopedFailureHook&) = delete;
    ScopedFailureHook& operator=(const ScopedFailureHook&) = delete;

private:
    CVB::AssertionHookFn m_previous;
};

// One failure check as the hook received it.
struct FailureReport {
    std::string expression;
    std::string message;
    std::string file;
    int line = 0;
    bool useGui = false;

    bool operator==(const FailureReport&) const = default;
};

// For test failure messages.
std::ostream& operator<<(std::ostream& out, const FailureReport& report);

// Records the failure checks raised on any thread while it lives; the hook answers false, so
// each reporting operation goes on past its check. One recorder at a time.
class FailureRecorder {
public:
    FailureRecorder();
    FailureRecorder(const FailureRecorder&) = delete;
    FailureRecorder& operator=(const FailureRecorder&) = delete;

    // The reports so far, oldest first.
    std::vector<FailureReport> reports() const;
    std::size_t count() const;

private:
    ScopedFailureHook m_hook;
};

}  // namespace testsupport
