/// \file
/// Allocator objects through which containers choose where their storage comes from.
/// Each class has one process-wide instance, made on first use and shared by create().
/// \ingroup memory
#pragma once

#include "CVB/ReferenceCountedObject.h"

#include <cstddef>
#include <memory>

namespace CVB {

/// Storage from System::malloc / System::free.
/// \ingroup memory
class MemoryManager : public ReferenceCountedObject {
public:
    /// Shared ownership of a manager.
    using Ref = std::shared_ptr<MemoryManager>;

    ~MemoryManager() override = default;
    /// Uninitialised storage, or null.
    virtual void* alloc(std::size_t bytes);
    /// Accepts null.
    virtual void free(void* pointer);
    /// True: the storage comes from threadsafe primitives.
    virtual bool isThreadsafe() const;

    /// The process-wide instance, made on first use.
    static Ref create();

protected:
    MemoryManager() = default;
};

/// Storage from System::alignedMalloc (16-byte request) / System::alignedFree.
/// \ingroup memory
class AlignedMemoryManager : public MemoryManager {
public:
    /// Shared ownership of a manager.
    using Ref = std::shared_ptr<AlignedMemoryManager>;

    void* alloc(std::size_t bytes) override;
    void free(void* pointer) override;
    /// True.
    bool isThreadsafe() const override;

    /// The process-wide instance, made on first use.
    static Ref create();

protected:
    AlignedMemoryManager() = default;
};

/// Storage straight from the kit allocator, bypassing the System primitives.
/// \ingroup memory
class CRTMemoryManager : public MemoryManager {
public:
    /// Shared ownership of a manager.
    using Ref = std::shared_ptr<CRTMemoryManager>;

    void* alloc(std::size_t bytes) override;
    void free(void* pointer) override;
    /// True.
    bool isThreadsafe() const override;

    /// The process-wide instance, made on first use.
    static Ref create();

protected:
    CRTMemoryManager() = default;
};

}  // namespace CVB
