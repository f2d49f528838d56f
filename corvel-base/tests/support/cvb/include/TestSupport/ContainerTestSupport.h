// Shared by the container tests: a memory manager that counts its calls and can be told to refuse.
#pragma once

#include "CVB/MemoryManager.h"
#include "CVB/System.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace containertest {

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
