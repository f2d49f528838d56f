// A program built only from the installed headers and library. It checks that every block
// the library hands out can be released by every releasing operation and the reverse: the
// header-inline operations and the library's own must use one allocator. It prints the path
// of the base library it runs with, so the caller can check it is the installed one.
#include <CVB/Array.h>
#include <CVB/MemoryManager.h>
#include <CVB/System.h>
#include <CVB/Table.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using CVB::System;

struct Allocator {
    const char* name;
    void* (*allocate)(std::size_t bytes);
};

struct Releaser {
    const char* name;
    void (*release)(void* block, std::size_t bytes);
};

const Allocator kAllocators[] = {
    {"System::malloc", [](std::size_t n) { return System::malloc(n); }},
    {"System::calloc", [](std::size_t n) { return System::calloc(1, n); }},
    {"System::realloc", [](std::size_t n) { return System::realloc(nullptr, n, 0); }},
    {"System::alignedMalloc", [](std::size_t n) { return System::alignedMalloc(n, 16); }},
    {"MemoryManager", [](std::size_t n) { return CVB::MemoryManager::create()->alloc(n); }},
    {"AlignedMemoryManager", [](std::size_t n) { return CVB::AlignedMemoryManager::create()->alloc(n); }},
    {"CRTMemoryManager", [](std::size_t n) { return CVB::CRTMemoryManager::create()->alloc(n); }},
};

const Releaser kReleasers[] = {
    {"System::free", [](void* p, std::size_t) { System::free(p); }},
    {"System::alignedFree", [](void* p, std::size_t) { System::alignedFree(p); }},
    // realloc releases the old block; the new one goes back through free.
    {"System::realloc", [](void* p, std::size_t n) { System::free(System::realloc(p, n / 2 + 1, n)); }},
    {"MemoryManager", [](void* p, std::size_t) { CVB::MemoryManager::create()->free(p); }},
    {"AlignedMemoryManager", [](void* p, std::size_t) { CVB::AlignedMemoryManager::create()->free(p); }},
    {"CRTMemoryManager", [](void* p, std::size_t) { CVB::CRTMemoryManager::create()->free(p); }},
};

// Small, page-sized and a block large enough for the library's huge-page path.
constexpr std::size_t kSizes[] = {1, 100, 4096, std::size_t{9} << 20};

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "consumer: %s\n", what.c_str());
    ++failures;
}

void checkEveryPair() {
    for (const Allocator& allocator : kAllocators) {
        for (const Releaser& releaser : kReleasers) {
            for (std::size_t bytes : kSizes) {
                const std::string pair = std::string(allocator.name) + " -> " + releaser.name + " (" +
                                         std::to_string(bytes) + " bytes)";
                auto* block = static_cast<unsigned char*>(allocator.allocate(bytes));
                if (block == nullptr) {
                    fail(pair + ": no block");
                    continue;
                }
                if (reinterpret_cast<std::uintptr_t>(block) % 64 != 0) {
                    fail(pair + ": block not 64-byte aligned");
                }
                std::memset(block, 0xA5, bytes);
                releaser.release(block, bytes);
            }
        }
    }
}

// The containers' inline code allocates through the library's allocator objects.
void checkContainers() {
    CVB::Array<std::string> names;
    CVB::Table<std::string, int> lengths;
    for (int i = 0; i < 1000; ++i) {
        names.append("name" + std::to_string(i));
        const std::string& name = names[names.size() - 1];
        lengths.set(name, static_cast<int>(name.size()));
    }
    if (names.size() != 1000 || lengths.size() != 1000 || *lengths.getPointer("name999") != 7) {
        fail("containers hold the wrong contents");
    }
}

}  // namespace

int main() {
    checkEveryPair();
    checkContainers();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&System::calloc), &info) == 0 || info.dli_fname == nullptr) {
        fail("cannot tell which library holds System::calloc");
    } else {
        std::printf("library: %s\n", info.dli_fname);
    }
    if (failures != 0) {
        return 1;
    }
    std::printf("consumer: every allocation and release pair works\n");
    return 0;
}
