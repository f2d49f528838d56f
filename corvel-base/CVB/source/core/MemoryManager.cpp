/*
 * Hands out shared allocator objects that differ only in where their memory comes from:
 * SystemMemory, its aligned variant, or the ipps allocator. A block must go back through the same
 * kind of manager that gave it, since each free matches its own alloc.
 */
#include "CVB/MemoryManager.h"

#include "CVB/SystemMemory.h"

#include <ipps.h>

#include <climits>

namespace CVB {

namespace {

// make_shared cannot reach the protected constructors; this gives it a public one.
template <typename T>
struct Constructible : T {};

// The function-local static is built on first use, once per T even when threads race, so repeated
// create calls share one object.
template <typename T>
std::shared_ptr<T> sharedInstance() {
    static const std::shared_ptr<T> instance = std::make_shared<Constructible<T>>();
    return instance;
}

}  // namespace

void* MemoryManager::alloc(std::size_t bytes) {
    return SystemMemory::malloc(bytes);
}

void MemoryManager::free(void* pointer) {
    SystemMemory::free(pointer);
}

bool MemoryManager::isThreadsafe() const {
    return true;
}

MemoryManager::Ref MemoryManager::create() {
    return sharedInstance<MemoryManager>();
}

void* AlignedMemoryManager::alloc(std::size_t bytes) {
    return SystemMemory::alignedMalloc(bytes, 16);
}

void AlignedMemoryManager::free(void* pointer) {
    SystemMemory::alignedFree(pointer);
}

bool AlignedMemoryManager::isThreadsafe() const {
    return true;
}

AlignedMemoryManager::Ref AlignedMemoryManager::create() {
    return sharedInstance<AlignedMemoryManager>();
}

void* CRTMemoryManager::alloc(std::size_t bytes) {
    // ippsMalloc_8u takes an int, so a larger request is refused before the cast could change its
    // value.
    if (bytes > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    return ippsMalloc_8u(static_cast<int>(bytes));
}

void CRTMemoryManager::free(void* pointer) {
    ippsFree(pointer);
}

bool CRTMemoryManager::isThreadsafe() const {
    return true;
}

CRTMemoryManager::Ref CRTMemoryManager::create() {
    return sharedInstance<CRTMemoryManager>();
}

}  // namespace CVB
