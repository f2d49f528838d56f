/// \class CVB::AtomicInt32
/// A 32-bit counter with atomic increment, decrement, addition and compare-and-set, all with
/// full (sequentially consistent) ordering; the reference counts of shared values use it.
/// Arithmetic wraps around on overflow.
/// \ingroup system
#pragma once

#include <atomic>
#include <cstdint>

namespace CVB {

class AtomicInt32 {
public:
    /// Starts at 0.
    AtomicInt32() = default;
    /// Starts at x.
    AtomicInt32(std::int32_t x) : m_value(x) {}
    /// Starts at other's current value.
    AtomicInt32(const AtomicInt32& other) : m_value(other.value()) {}

    /// Stores x.
    AtomicInt32& operator=(std::int32_t x) {
        m_value.store(x);
        return *this;
    }
    /// Stores other's current value.
    AtomicInt32& operator=(const AtomicInt32& other) {
        m_value.store(other.value());
        return *this;
    }

    /// The current value.
    std::int32_t value() const { return m_value.load(); }

    /// Each returns the new value.
    ///@{
    std::int32_t increment() { return ++m_value; }
    std::int32_t decrement() { return --m_value; }
    ///@}

    /// Each returns the value the addition replaced.
    ///@{
    std::int32_t add(std::int32_t x) { return m_value.fetch_add(x); }
    std::int32_t sub(std::int32_t x) { return m_value.fetch_sub(x); }
    ///@}

    /// Stores exchange when the value equals comparand; returns the value found before, so
    /// the exchange took place exactly when the result equals comparand.
    std::int32_t compareAndSet(std::int32_t comparand, std::int32_t exchange) {
        std::int32_t found = comparand;
        m_value.compare_exchange_strong(found, exchange);
        return found;
    }

private:
    alignas(4) std::atomic<std::int32_t> m_value{0};
};

}  // namespace CVB
