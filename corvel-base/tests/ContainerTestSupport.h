// Shared by the container tests: a failure hook that records reports and lets the operation
// go on, and a memory manager that counts its calls and can be told to refuse.
#pragma once

#include "CVB/MemoryManager.h"
#include "CVB/System.h"
#include "CVB/debugAssert.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace containertest {

struct FailureReport {
    std::string expression;
    std::string message;
    std::string file;
    int line;
};

// Installs a hook that records every failure check and returns false (go on); the previous
// hook is back when the recorder goes out of scope.
class FailureRecorder {
public:
    FailureRecorder() : previous_(CVB::failureHook()) {
        reports().clear();
        CVB::setFailureHook(&record);
    }
    ~FailureRecorder() { CVB::setFailureHook(previous_); }
    FailureRecorder(const FailureRecorder&) = delete;
    FailureRecorder& operator=(const FailureRecorder&) = delete;

    static std::vector<FailureReport>& reports() {
        static std::vector<FailureReport> all;
        return all;
    }

private:
    static bool record(const char* expression, const std::string& message, const char* filename, int lineNumber,
                       bool) {
        reports().push_back({expression, message, filename, lineNumber});
        return false;
    }

    CVB::AssertionHookFn previous_;
};

// System::malloc-backed manager that counts calls and returns null once `allowed` allocations
// have been served.
class TestManager : public CVB::MemoryManager {
public:
    explicit TestManager(std::uint64_t allowed = std::numeric_limits<std::uint64_t>::max()) : allowed(allowed) {}

    void* alloc(std::size_t bytes) override {
        if (allocs >= allowed) {
            ++refused;
            return nullptr;
        }
        ++allocs;
        return CVB::System::malloc(bytes);
    }
    void free(void* pointer) override {
        if (pointer != nullptr) {
            ++frees;
        }
        CVB::System::free(pointer);
    }

    std::uint64_t allowed;
    std::uint64_t allocs = 0;
    std::uint64_t frees = 0;
    std::uint64_t refused = 0;
};

inline std::shared_ptr<TestManager> makeManager(std::uint64_t allowed = std::numeric_limits<std::uint64_t>::max()) {
    return std::make_shared<TestManager>(allowed);
}

}  // namespace containertest
