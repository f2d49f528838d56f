#include "CVB/Random.h"

#include "CVB/SystemMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace CVB {

namespace {

constexpr int M = 397;
constexpr std::uint32_t UPPER_MASK = 0x80000000u;
constexpr std::uint32_t LOWER_MASK = 0x7FFFFFFFu;
constexpr std::uint32_t MATRIX_A = 0x9908B0DFu;
// 2^-32: maps a 32-bit output onto [0, 1].
constexpr float TO_UNIT = 1.0f / 4294967296.0f;
constexpr float TWO_PI = 6.2831855f;

inline std::uint32_t twist(std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
    const std::uint32_t y = (upper & UPPER_MASK) | (lower & LOWER_MASK);
    return far ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
}

}  // namespace

Random::Random(std::uint32_t seed, bool threadsafe) {
    reset(seed, threadsafe);
}

Random::Random(void*) {}

Random::~Random() {
    SystemMemory::free(state);
}

Random& Random::common() {
    static Random instance(0xF018A4D2u, true);
    return instance;
}

void Random::reset(std::uint32_t seed, bool threadsafe) {
    // The old flag decides the lock: a generator being made threadsafe is not yet shared.
    DrawLock lock(*this);
    if (!state) {
        state = static_cast<std::uint32_t*>(SystemMemory::malloc(N * sizeof(std::uint32_t)));
        if (!state) {
            throw std::bad_alloc();
        }
    }
    state[0] = seed;
    for (int i = 1; i < N; ++i) {
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    index = N;
    this->threadsafe.store(threadsafe, std::memory_order_relaxed);
}

void Random::generate() {
    // The one update of the published algorithm, split at the two wrap-arounds so that the
    // loops need no modulo.
    DrawLock lock(*this);
    int i = 0;
    for (; i < N - M; ++i) {
        state[i] = twist(state[i], state[i + 1], state[i + M]);
    }
    for (; i < N - 1; ++i) {
        state[i] = twist(state[i], state[i + 1], state[i + M - N]);
    }
    state[N - 1] = twist(state[N - 1], state[0], state[M - 1]);
    index = 0;
}

std::uint32_t Random::bits() {
    DrawLock lock(*this);
    if (index >= N) {
        generate();
    }
    std::uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int Random::integer(int low, int high) {
    const double r = bits();
    // The span and the clamp stay in double: high - low + 1 reaches 2^32, and the top output
    // of r lands on high + 1, which need not fit an int.
    const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    const double x = std::floor(r * span / 4294967295.0 + static_cast<double>(low));
    return static_cast<int>(std::min(x, static_cast<double>(high)));
}

float Random::uniform(float low, float high) {
    return static_cast<float>(bits()) * TO_UNIT * (high - low) + low;
}

float Random::uniform() {
    return static_cast<float>(bits()) * TO_UNIT;
}

float Random::gaussian(float mean, float spread) {
    DrawLock lock(*this);
    float w1;
    float w2;
    float s;
    // s = 0 would divide zero by zero; the polar method draws again.
    do {
        w1 = uniform(-1.0f, 1.0f);
        w2 = uniform(-1.0f, 1.0f);
        s = w1 * w1 + w2 * w2;
    } while (s > 1.0f || s == 0.0f);
    return w2 * spread * spread * std::sqrt(-2.0f * std::log(s) / s) + mean;
}

void Random::cosHemi(float& x, float& y, float& z) {
    DrawLock lock(*this);
    const float e1 = uniform();
    const float e2 = uniform();
    const float phi = TWO_PI * e2;
    const float r = std::sqrt(1.0f - e1);
    x = std::cos(phi) * r;
    y = std::sin(phi) * r;
    z = std::sqrt(e1);
}

void Random::cosSphere(float& x, float& y, float& z) {
    DrawLock lock(*this);
    cosHemi(x, y, z);
    if (bits() & 1u) {
        z = -z;
    }
}

void Random::cosPowHemi(float k, float& x, float& y, float& z) {
    DrawLock lock(*this);
    const float e1 = uniform();
    const float e2 = uniform();
    const float c = std::pow(e1, 1.0f / (k + 1.0f));
    const float s = std::sqrt(1.0f - c * c);
    const float phi = TWO_PI * e2;
    x = std::cos(phi) * s;
    y = std::sin(phi) * s;
    z = c;
}

void Random::hemi(float& x, float& y, float& z) {
    DrawLock lock(*this);
    sphere(x, y, z);
    z = std::fabs(z);
}

void Random::sphere(float& x, float& y, float& z) {
    DrawLock lock(*this);
    float lengthSquared;
    // The origin has no direction: a point exactly there is drawn again.
    do {
        x = 2.0f * uniform() - 1.0f;
        y = 2.0f * uniform() - 1.0f;
        z = 2.0f * uniform() - 1.0f;
        lengthSquared = x * x + y * y + z * z;
    } while (lengthSquared >= 1.0f || lengthSquared == 0.0f);
    const float length = std::sqrt(lengthSquared);
    x /= length;
    y /= length;
    z /= length;
}

}  // namespace CVB
