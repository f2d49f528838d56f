#include "CVB/Random.h"

#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using CVB::Random;

namespace {

// A generator whose outputs the test chooses, to reach the edges of each distribution.
class ScriptedRandom : public Random {
public:
    explicit ScriptedRandom(std::vector<std::uint32_t> outputs) : Random(nullptr), m_outputs(std::move(outputs)) {}
    std::uint32_t bits() override { return m_outputs.at(m_next++ % m_outputs.size()); }

private:
    std::vector<std::uint32_t> m_outputs;
    std::size_t m_next = 0;
};

struct Moments {
    double mean = 0;
    double variance = 0;
};

Moments momentsOf(int count, const std::function<double()>& draw) {
    double sum = 0;
    double sumSquares = 0;
    for (int i = 0; i < count; ++i) {
        const double x = draw();
        sum += x;
        sumSquares += x * x;
    }
    Moments m;
    m.mean = sum / count;
    m.variance = sumSquares / count - m.mean * m.mean;
    return m;
}

constexpr int SAMPLES = 200000;

}  // namespace

TEST(RandomSequence, MatchesTheReferenceOutputsForSeed5489) {
    Random random(5489u, false);
    std::vector<std::uint32_t> outputs(10000);
    for (std::uint32_t& x : outputs) {
        x = random.bits();
    }
    EXPECT_EQ(outputs[0], 3499211612u);
    EXPECT_EQ(outputs[227], 2397746050u);
    EXPECT_EQ(outputs[9999], 4123659995u);

    // reset starts the same sequence again, whatever the flag.
    random.reset(5489u, true);
    EXPECT_EQ(random.bits(), 3499211612u);
}

TEST(RandomSequence, SameSeedSameSequenceOtherSeedAnother) {
    Random a(42u, false);
    Random b(42u, true);
    Random c(43u, false);
    int differing = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t x = a.bits();
        ASSERT_EQ(x, b.bits()) << "draw " << i;
        differing += x != c.bits();
    }
    EXPECT_GT(differing, 1990);
}

TEST(RandomSequence, CommonStartsFromItsFixedSeed) {
    // The shared generator's start shows only in a process that has not drawn from it yet,
    // and a forked child inherits what earlier tests drew: the test runs again alone, as a
    // new program, and checks there.
    if (std::getenv("CVB_TEST_FRESH_RANDOM") != nullptr) {
        Random expected(0xF018A4D2u, false);
        Random& common = Random::common();
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(common.bits(), expected.bits()) << "draw " << i;
        }
        EXPECT_EQ(&common, &Random::common());
        return;
    }
    const testsupport::ChildResult child = testsupport::runInChild("", [] {
        ::setenv("CVB_TEST_FRESH_RANDOM", "1", 1);
        const char* const argv[] = {"/proc/self/exe", "--gtest_filter=RandomSequence.CommonStartsFromItsFixedSeed",
                                    nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        return 127;
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.out << child.err;
}

TEST(RandomInteger, EdgesOfTheOutputRange) {
    struct Case {
        int low;
        int high;
        std::uint32_t bits;
        int expected;
    };
    const Case cases[] = {
        {3, 3, 0u, 3},
        {3, 3, 0xFFFFFFFFu, 3},
        {0, 1, 0u, 0},
        {0, 1, 0x7FFFFFFFu, 0},
        {0, 1, 0x80000000u, 1},
        {0, 1, 0xFFFFFFFFu, 1},
        {-5, 5, 0u, -5},
        {-5, 5, 0xFFFFFFFFu, 5},
        {INT_MIN, INT_MAX, 0u, INT_MIN},
        {INT_MIN, INT_MAX, 0x80000000u, 0},
        {INT_MIN, INT_MAX, 0x7FFFFFFFu, -1},
        {INT_MIN, INT_MAX, 0xFFFFFFFFu, INT_MAX},
        {INT_MAX - 1, INT_MAX, 0xFFFFFFFFu, INT_MAX},
        {INT_MIN, INT_MIN + 1, 0u, INT_MIN},
        {0, INT_MAX, 0xFFFFFFFFu, INT_MAX},
        {INT_MIN, 0, 0xFFFFFFFFu, 0},
        // An empty range gives high.
        {5, 3, 0u, 3},
        {5, 3, 0xFFFFFFFFu, 3},
        {INT_MAX, INT_MIN, 0u, INT_MIN},
        {INT_MAX, INT_MIN, 0xFFFFFFFFu, INT_MIN},
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.bits});
        EXPECT_EQ(random.integer(c.low, c.high), c.expected)
            << "integer(" << c.low << ", " << c.high << ") with bits " << c.bits;
    }
}

TEST(RandomInteger, EveryValueEquallyLikely) {
    Random random(7u, false);
    const int low = -3;
    const int high = 4;
    std::vector<int> counts(high - low + 1);
    for (int i = 0; i < SAMPLES; ++i) {
        const int x = random.integer(low, high);
        ASSERT_GE(x, low);
        ASSERT_LE(x, high);
        ++counts[x - low];
    }
    // Chi-square with 7 degrees of freedom: 30 lies far beyond the 0.9999 quantile.
    const double expected = double(SAMPLES) / counts.size();
    double chiSquare = 0;
    for (int count : counts) {
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chiSquare, 30.0);

    Random wide(8u, false);
    int negative = 0;
    for (int i = 0; i < 10000; ++i) {
        negative += wide.integer(INT_MIN, INT_MAX) < 0;
    }
    EXPECT_NEAR(negative, 5000, 300);
}

TEST(RandomUniform, EdgesOfTheOutputRange) {
    ScriptedRandom random({0u, 0xFFFFFFFFu, 0x80000000u});
    EXPECT_EQ(random.uniform(), 0.0f);
    EXPECT_EQ(random.uniform(), 1.0f);
    EXPECT_EQ(random.uniform(), 0.5f);
    EXPECT_EQ(random.uniform(2.0f, 4.0f), 2.0f);
    EXPECT_EQ(random.uniform(2.0f, 4.0f), 4.0f);
    EXPECT_EQ(random.uniform(2.0f, 4.0f), 3.0f);
}

TEST(RandomUniform, RangeAndMoments) {
    Random random(11u, false);
    const Moments unit = momentsOf(SAMPLES, [&] {
        const float x = random.uniform();
        EXPECT_TRUE(x >= 0.0f && x <= 1.0f) << x;
        return x;
    });
    EXPECT_NEAR(unit.mean, 0.5, 0.005);
    EXPECT_NEAR(unit.variance, 1.0 / 12.0, 0.002);

    const Moments ranged = momentsOf(SAMPLES, [&] {
        const float x = random.uniform(2.0f, 4.0f);
        EXPECT_TRUE(x >= 2.0f && x <= 4.0f) << x;
        return x;
    });
    EXPECT_NEAR(ranged.mean, 3.0, 0.01);
    EXPECT_NEAR(ranged.variance, 4.0 / 12.0, 0.008);
}

TEST(RandomGaussian, MeanAndSpread) {
    Random random(12u, false);
    // The spread enters squared: spread 2 gives a standard deviation of 4.
    const Moments m = momentsOf(SAMPLES, [&] { return random.gaussian(3.0f, 2.0f); });
    EXPECT_NEAR(m.mean, 3.0, 0.05);
    EXPECT_NEAR(std::sqrt(m.variance), 4.0, 0.05);

    // Within one standard deviation: 68.3 % of a normal distribution.
    int inside = 0;
    for (int i = 0; i < SAMPLES; ++i) {
        inside += std::fabs(random.gaussian(0.0f, 1.0f)) < 1.0f;
    }
    EXPECT_NEAR(double(inside) / SAMPLES, 0.6827, 0.005);
}

TEST(RandomGaussian, DrawsAgainAtTheCentre) {
    // 0x80000000 maps to exactly 0 on [-1, 1]: s = 0 has no deviate and is drawn again.
    ScriptedRandom random({0x80000000u, 0x80000000u, 0x40000000u, 0x40000000u});
    const float x = random.gaussian(0.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_NEAR(x, -0.5f * std::sqrt(-2.0f * std::log(0.5f) / 0.5f), 1e-5f);
}

// For each direction function: every result is a unit vector; the mean of z (and of x and y)
// is what the weighting implies, and the sign of z follows the half it covers.
TEST(RandomDirections, UnitLengthAndWeighting) {
    struct Case {
        const char* name;
        std::function<void(Random&, float&, float&, float&)> draw;
        double meanZ;
        double negativeZShare;
    };
    const Case cases[] = {
        {"sphere", [](Random& r, float& x, float& y, float& z) { r.sphere(x, y, z); }, 0.0, 0.5},
        {"hemi", [](Random& r, float& x, float& y, float& z) { r.hemi(x, y, z); }, 0.5, 0.0},
        {"cosHemi", [](Random& r, float& x, float& y, float& z) { r.cosHemi(x, y, z); }, 2.0 / 3.0, 0.0},
        {"cosSphere", [](Random& r, float& x, float& y, float& z) { r.cosSphere(x, y, z); }, 0.0, 0.5},
        {"cosPowHemi(0)", [](Random& r, float& x, float& y, float& z) { r.cosPowHemi(0.0f, x, y, z); }, 0.5, 0.0},
        {"cosPowHemi(1)", [](Random& r, float& x, float& y, float& z) { r.cosPowHemi(1.0f, x, y, z); }, 2.0 / 3.0,
         0.0},
        {"cosPowHemi(20)", [](Random& r, float& x, float& y, float& z) { r.cosPowHemi(20.0f, x, y, z); },
         21.0 / 22.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random random(13u, false);
        double sumX = 0;
        double sumY = 0;
        double sumZ = 0;
        int negativeZ = 0;
        for (int i = 0; i < SAMPLES / 2; ++i) {
            float x;
            float y;
            float z;
            c.draw(random, x, y, z);
            ASSERT_NEAR(x * x + y * y + z * z, 1.0f, 2e-6f);
            sumX += x;
            sumY += y;
            sumZ += z;
            negativeZ += std::signbit(z);
        }
        const double n = SAMPLES / 2;
        EXPECT_NEAR(sumX / n, 0.0, 0.01);
        EXPECT_NEAR(sumY / n, 0.0, 0.01);
        EXPECT_NEAR(sumZ / n, c.meanZ, 0.01);
        EXPECT_NEAR(negativeZ / n, c.negativeZShare, 0.01);
    }
}

TEST(RandomDirections, SphereDrawsAgainAtTheOrigin) {
    // Three outputs at the centre put the point at the origin, which has no direction.
    ScriptedRandom random({0x80000000u, 0x80000000u, 0x80000000u, 0xC0000000u, 0x80000000u, 0x80000000u});
    float x;
    float y;
    float z;
    random.sphere(x, y, z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
}

// Draws from one threadsafe generator on several threads: each whole draw holds the lock, so
// the results are exactly the single-threaded ones, in some order; nothing lost or repeated.
class RandomThreads : public ::testing::Test {
protected:
    static constexpr int THREADS = 4;
    static constexpr int DRAWS = 20000;

    template <typename Draw>
    static std::vector<float> drawnTogether(Random& random, Draw draw) {
        std::vector<std::vector<float>> perThread(THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < DRAWS; ++i) {
                    perThread[t].push_back(draw(random));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::vector<float> all;
        for (const std::vector<float>& results : perThread) {
            all.insert(all.end(), results.begin(), results.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    template <typename Draw>
    static std::vector<float> drawnAlone(std::uint32_t seed, Draw draw) {
        Random random(seed, false);
        std::vector<float> all;
        for (int i = 0; i < THREADS * DRAWS; ++i) {
            all.push_back(draw(random));
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

TEST_F(RandomThreads, BitsAreSharedOutNotRepeated) {
    const auto draw = [](Random& r) { return static_cast<float>(r.bits() >> 8); };
    Random shared(99u, true);
    EXPECT_EQ(drawnTogether(shared, draw), drawnAlone(99u, draw));
}

TEST_F(RandomThreads, CompositeDrawsStayWhole) {
    // A normal deviate takes a varying number of outputs, and a direction several: a draw
    // interleaved with another thread's would give values the sequence never gives.
    const auto gaussian = [](Random& r) { return r.gaussian(0.0f, 1.0f); };
    Random forGaussian(100u, true);
    EXPECT_EQ(drawnTogether(forGaussian, gaussian), drawnAlone(100u, gaussian));

    const auto sphere = [](Random& r) {
        float x;
        float y;
        float z;
        r.sphere(x, y, z);
        return x + 2.0f * y + 4.0f * z;
    };
    Random forSphere(101u, true);
    EXPECT_EQ(drawnTogether(forSphere, sphere), drawnAlone(101u, sphere));
}

TEST_F(RandomThreads, ResetWhileOthersDraw) {
    // A reset lands between two whole draws: every draw still comes out of some sequence.
    Random shared(5u, true);
    std::atomic<bool> stop{false};
    std::thread resetter([&] {
        for (std::uint32_t seed = 0; !stop; ++seed) {
            shared.reset(seed % 7, true);
            std::this_thread::yield();
        }
    });
    int outside = 0;
    for (int i = 0; i < DRAWS; ++i) {
        const float x = shared.uniform(-1.0f, 1.0f);
        outside += x < -1.0f || x > 1.0f;
        float a;
        float b;
        float c;
        shared.sphere(a, b, c);
        outside += std::fabs(a * a + b * b + c * c - 1.0f) > 2e-6f;
    }
    stop = true;
    resetter.join();
    EXPECT_EQ(outside, 0);
}

TEST_F(RandomThreads, CommonFromSeveralThreads) {
    // The first use may itself come from several threads at once.
    std::vector<std::thread> threads;
    std::vector<int> outside(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            Random& common = Random::common();
            for (int i = 0; i < DRAWS; ++i) {
                const int x = common.integer(1, 6);
                outside[t] += x < 1 || x > 6;
                float a;
                float b;
                float c;
                common.hemi(a, b, c);
                outside[t] += c < 0.0f;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(outside[t], 0) << "thread " << t;
    }
}
