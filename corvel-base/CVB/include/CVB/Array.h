/// \class CVB::Array
/// Growable contiguous sequence: every list the library keeps is an Array. Storage comes from a
/// MemoryManager; the first allocation is exact, later growth is geometric with a factor that
/// falls as the array gets larger, and the capacity never shrinks while the array lives.
///
/// Invariant: count <= capacity and count < 0xFFFFFFFF; slots [0, count) hold constructed
/// elements, slots [count, capacity) are raw storage; data is null exactly when capacity is 0.
/// Failures (a count of 0xFFFFFFFF or more, a manager without storage) go through the failure
/// check; if the hook lets the operation go on, it throws std::length_error or std::bad_alloc
/// and leaves the array as it was.
/// \ingroup memory
#pragma once

#include "CVB/MemoryManager.h"
#include "CVB/SystemMemory.h"
#include "CVB/debugAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace CVB {

template <class T, std::size_t MIN_ELEMENTS = 10>
class Array {
public:
    /// The element type.
    using value_type = T;
    /// Pointer iteration over the elements.
    using Iterator = T*;
    /// Pointer iteration over constant elements.
    using ConstIterator = const T*;

    /// Empty, with the process-wide default manager; allocates nothing.
    Array() : memoryManager(MemoryManager::create()) {}
    /// Empty, allocating from manager.
    explicit Array(MemoryManager::Ref manager) : memoryManager(std::move(manager)) {}
    /// Deep copy with the default manager; the first allocation is exactly other.size() slots.
    Array(const Array& other) : memoryManager(MemoryManager::create()) {
        if (other.count == 0) {
            return;
        }
        T* fresh = allocateSlots(other.count);
        try {
            copyConstruct(fresh, other.data, other.count);
        } catch (...) {
            memoryManager->free(fresh);
            throw;
        }
        data = fresh;
        count = other.count;
        capacity = other.count;
    }
    /// Takes the storage and shares the manager that allocated it; other is left empty.
    Array(Array&& other) noexcept
        : data(std::exchange(other.data, nullptr)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0)),
          memoryManager(other.memoryManager) {}
    ~Array() { release(); }

    /// Resizes to other's count (shrinking allowed), then copy-assigns slot by slot.
    ///@{
    Array& operator=(const Array& other) {
        resize(other.count, true);
        for (std::uint64_t i = 0; i < count; ++i) {
            data[i] = other.data[i];
        }
        return *this;
    }
    ///@}
    /// Takes other's storage and manager after releasing this array's; other is left empty.
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            release();
            data = std::exchange(other.data, nullptr);
            count = std::exchange(other.count, 0);
            capacity = std::exchange(other.capacity, 0);
            memoryManager = other.memoryManager;
        }
        return *this;
    }

    /// The number of elements.
    std::uint64_t size() const { return count; }
    /// The number of slots allocated.
    std::uint64_t getCapacity() const { return capacity; }
    /// max(MIN_ELEMENTS, 32 bytes / element size): 32 slots for bytes, 16 for 16-bit values, else 10.
    static constexpr std::uint64_t minCapacity() {
        return std::max<std::uint64_t>(MIN_ELEMENTS, 32 / sizeof(T));
    }
    /// The manager the storage comes from.
    const MemoryManager::Ref& getMemoryManager() const { return memoryManager; }

    /// Unchecked.
    ///@{
    T& operator[](std::uint64_t i) { return data[i]; }
    const T& operator[](std::uint64_t i) const { return data[i]; }
    ///@}
    /// Pointers to the first element and one past the last.
    ///@{
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
    ///@}

    /// Destroys or default-initialises at the end; moves to a fresh buffer when growing, or (same
    /// capacity) when shrinkAllowed and n falls to a third of the capacity.
    void resize(std::uint64_t n, bool shrinkAllowed) {
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>) {
            // Within the storage, and elements that need no construction or destruction: only
            // the count moves. Text writers grow a character array by a few bytes at a time.
            if (n <= capacity && n < 0xFFFFFFFFULL && (n >= count || !shrinkAllowed)) [[likely]] {
                count = n;
                return;
            }
        } else if constexpr (std::is_trivially_destructible_v<T>) {
            // Dropping elements that need no destruction and keeping the storage: only the count
            // moves. Queries that fill result arrays empty them on every call.
            if (n <= count && (n == count || !shrinkAllowed)) [[likely]] {
                count = n;
                return;
            }
        }
        resizeStorage(n, shrinkAllowed);
    }

    /// Adds a copy of value at the end; value may be an element of this array.
    void append(const T& value) {
        if (count < capacity) [[likely]] {
            new (data + count) T(value);
            ++count;
            return;
        }
        appendGrowing(value);
    }

    /// Removes [position, position + k) from this array, keeping the order of the rest; may shrink.
    void remove(T* position, std::uint64_t k = 1) {
        const auto start = static_cast<std::uint64_t>(position - data);
        for (std::uint64_t i = start; i + k < count; ++i) {
            data[i] = data[i + k];
        }
        resize(count - k, true);
    }

    /// Drops every element and keeps the storage.
    void fastClear() { resize(0, false); }
    /// Drops every element; with shrink, the storage is released too.
    void clear(bool shrink = true) { resize(0, shrink); }

    /// True when an element == value; scans from the front.
    bool contains(const T& value) const {
        for (std::uint64_t i = 0; i < count; ++i) {
            if (data[i] == value) {
                return true;
            }
        }
        return false;
    }

    /// Introspective sort (not stable): ascending by operator< when direction is 1, otherwise
    /// descending by compareGT.
    void sort(int direction = 1) {
        if (direction == 1) {
            std::sort(begin(), end(), [](const T& a, const T& b) { return a < b; });
        } else {
            std::sort(begin(), end(), [](const T& a, const T& b) { return compareGT(a, b); });
        }
    }

    /// True when a is greater than b; for strings, bytewise with the longer string winning ties.
    static bool compareGT(const T& a, const T& b) { return b < a; }

private:
    static constexpr bool kRelocateByBytes = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

    T* data = nullptr;
    std::uint64_t count = 0;
    std::uint64_t capacity = 0;
    MemoryManager::Ref memoryManager;

    // resize in general; kept out of line, so that the common case above inlines.
    [[gnu::noinline]] void resizeStorage(std::uint64_t n, bool shrinkAllowed) {
        if (n >= 0xFFFFFFFFULL) {
            failureCheck("n < 0xFFFFFFFF",
                         "This implementation does not support arrays with more than 2^32 elements, although the "
                         "size in memory may be larger.",
                         "CVB/include/CVB/Array", 504);
            // The hook let us go on, but such a count breaks the invariant and could not be
            // allocated by any manager of this library anyway.
            throw std::length_error("CVB::Array: more than 2^32 elements requested");
        }
        if (n == count) {
            return;
        }
        const std::uint64_t oldCount = count;

        // Obtained before any element is touched, so that a refusal leaves the array unchanged.
        std::uint64_t newCapacity = capacity;
        T* fresh = nullptr;
        if (n > capacity) {
            newCapacity = grownCapacity(n);
            fresh = allocateSlots(newCapacity);
        } else if (shrinkAllowed && n > minCapacity() && n <= capacity / 3) {
            fresh = allocateSlots(capacity);
        }

        if (n < oldCount) {
            count = n;
            destroy(data + n, oldCount - n);
        }
        if (fresh != nullptr) {
            relocate(fresh, std::min(oldCount, n), newCapacity);
        }
        if (n > oldCount) {
            constructDefault(oldCount, n);
            count = n;
        }
    }

    std::uint64_t grownCapacity(std::uint64_t n) const {
        if (capacity == 0) {
            return n;
        }
        if (n < minCapacity()) {
            return minCapacity();
        }
        const std::uint64_t bytes = capacity * sizeof(T);
        double factor = 3.0;
        if (bytes > 10000000) {
            factor = static_cast<double>(1.2f);
        } else if (bytes > 400000) {
            factor = 1.5;
        } else if (bytes > 64000) {
            factor = 2.0;
        }
        const auto scaled = static_cast<std::uint64_t>(static_cast<double>(capacity) * factor);
        return std::max((n - capacity) + scaled, minCapacity());
    }

    T* allocateSlots(std::uint64_t slotCount) {
        // A byte count that wraps could otherwise come back as a small, valid block.
        void* block = slotCount > SIZE_MAX / sizeof(T) ? nullptr : memoryManager->alloc(slotCount * sizeof(T));
        if (block == nullptr) {
            failureCheck("data", "Memory manager returned NULL: out of memory?", "CVB/include/CVB/Array", 167);
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }

    // On an exception, the copies already made are destroyed again.
    static void copyConstruct(T* to, const T* from, std::uint64_t n) {
        if constexpr (kRelocateByBytes) {
            if (n != 0) {
                SystemMemory::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(T));
            }
        } else {
            std::uint64_t i = 0;
            try {
                for (; i < n; ++i) {
                    new (to + i) T(from[i]);
                }
            } catch (...) {
                destroy(to, i);
                throw;
            }
        }
    }

    // Default-initialisation: scalars stay uninitialised, class types get their default constructor.
    void constructDefault(std::uint64_t from, std::uint64_t to) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            std::uint64_t i = from;
            try {
                for (; i < to; ++i) {
                    new (data + i) T;
                }
            } catch (...) {
                destroy(data + from, i - from);
                throw;
            }
        }
    }

    static void destroy(T* first, std::uint64_t n) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::uint64_t i = 0; i < n; ++i) {
                first[i].~T();
            }
        }
    }

    // Copy-constructs the first live elements into fresh, destroys them in the old buffer and
    // returns the old buffer to the manager. A throwing copy leaves the array on its old buffer.
    void relocate(T* fresh, std::uint64_t live, std::uint64_t newCapacity) {
        T* old = data;
        try {
            copyConstruct(fresh, old, live);
        } catch (...) {
            memoryManager->free(fresh);
            throw;
        }
        destroy(old, live);
        data = fresh;
        capacity = newCapacity;
        memoryManager->free(old);
    }

    // Kept out of line so that append's fast path stays small enough to inline everywhere.
    [[gnu::noinline]] void appendGrowing(const T& value) {
        if (&value >= data && &value < data + count) {
            // Growth moves the elements, so the source must be copied out first.
            const T copy(value);
            resize(count + 1, false);
            data[count - 1] = copy;
        } else {
            resize(count + 1, false);
            data[count - 1] = value;
        }
    }

    void release() {
        destroy(data, count);
        memoryManager->free(data);
        data = nullptr;
        count = 0;
        capacity = 0;
    }
};

/// Its first N elements live inside the object (all default-constructed with it); elements N
/// and up live in an Array.
/// \ingroup memory
template <class T, int N>
class SmallArray {
public:
    SmallArray() = default;

    /// The number of elements.
    int size() const { return count; }
    /// rest holds max(0, n - N) elements; the inline elements stay constructed whatever n is.
    void resize(int n, bool shrinkAllowed) {
        rest.resize(n > N ? static_cast<std::uint64_t>(n - N) : 0, shrinkAllowed);
        count = n;
    }
    /// Adds a copy of value at the end.
    void append(const T& value) {
        resize(count + 1, false);
        (*this)[count - 1] = value;
    }
    /// Element i: inline for i < N, else in the overflow Array. No bounds check.
    ///@{
    T& operator[](int i) { return i < N ? embedded[i] : rest[static_cast<std::uint64_t>(i - N)]; }
    const T& operator[](int i) const { return i < N ? embedded[i] : rest[static_cast<std::uint64_t>(i - N)]; }
    ///@}
    /// The elements beyond the inline ones, for callers that need to see where they live.
    const Array<T>& overflow() const { return rest; }

private:
    std::int32_t count = 0;
    T embedded[N];
    Array<T> rest;
};

}  // namespace CVB
