/// \class CVB::Random
/// The library's seeded pseudo-random generator: a 32-bit Mersenne Twister (MT19937) with its
/// own state per object, and the distributions geometry code needs. Every drawing function is
/// virtual so that a derived generator can replace any of them.
///
/// A generator made threadsafe holds its lock for each whole draw (a direction or a normal
/// deviate included), so any number of threads may draw from it; a generator made without the
/// flag takes no lock and serves one thread at a time. Random::common() is threadsafe.
/// \ingroup math
#pragma once

#include "CVB/GMutex.h"

#include <atomic>
#include <cstdint>

namespace CVB {

class Random {
public:
    /// A generator seeded with seed; threadsafe says whether draws take the lock.
    explicit Random(std::uint32_t seed, bool threadsafe = true);
    virtual ~Random();

    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    /// The process-wide generator, made on first use with the seed 0xF018A4D2, threadsafe.
    static Random& common();

    /// Restarts the sequence from seed and sets whether draws take the lock.
    virtual void reset(std::uint32_t seed, bool threadsafe);
    /// The next 32-bit output of the generator.
    virtual std::uint32_t bits();
    /// An integer in [low, high], every value equally likely; high when low > high.
    virtual int integer(int low, int high);
    /// A float in [low, high].
    virtual float uniform(float low, float high);
    /// A float in [0, 1]; the top outputs round up to exactly 1.
    virtual float uniform();
    /// A normal deviate about mean whose standard deviation is spread squared.
    virtual float gaussian(float mean, float spread);
    /// A unit direction about +z, cosine-weighted.
    virtual void cosHemi(float& x, float& y, float& z);
    /// A unit direction, cosine-weighted about +z or -z with equal chance.
    virtual void cosSphere(float& x, float& y, float& z);
    /// A unit direction about +z weighted by cos^k of its angle to +z.
    virtual void cosPowHemi(float k, float& x, float& y, float& z);
    /// A uniformly distributed unit direction with z >= 0.
    virtual void hemi(float& x, float& y, float& z);
    /// A uniformly distributed unit direction.
    virtual void sphere(float& x, float& y, float& z);

protected:
    enum { N = 624 };

    /// For derived generators that draw on their own: no state, not threadsafe. Such a
    /// generator overrides every drawing function it uses (or calls reset first).
    explicit Random(void*);

    /// Replaces the whole state with its next block of N words; index becomes 0.
    virtual void generate();

    /// Holds the lock of a threadsafe generator for one draw; the lock is recursive, so a
    /// draw may be built on other draws.
    class DrawLock {
    public:
        /// Locks random's mutex when random is threadsafe; otherwise nothing.
        explicit DrawLock(Random& random)
            : m_mutex(random.threadsafe.load(std::memory_order_relaxed) ? &random.mutex : nullptr) {
            if (m_mutex) {
                m_mutex->lock();
            }
        }
        ~DrawLock() {
            if (m_mutex) {
                m_mutex->unlock();
            }
        }
        DrawLock(const DrawLock&) = delete;
        DrawLock& operator=(const DrawLock&) = delete;

    private:
        GMutex* m_mutex;
    };

    /// The lock a threadsafe generator holds for each draw (see DrawLock).
    GMutex mutex;
    /// N words, allocated when the generator is seeded; null for a derived generator.
    std::uint32_t* state = nullptr;
    /// The next word to use; N means that the state is regenerated before the next draw.
    int index = 0;
    /// Atomic because a draw reads it before it holds the lock, while reset may change it.
    std::atomic<bool> threadsafe{false};
};

}  // namespace CVB
