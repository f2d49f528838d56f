// Spline evaluation and the sRGB curves against what a game programmer writes by hand:
// Catmull-Rom over a sorted std::vector found with std::upper_bound, and the sRGB formula
// inline with std::pow. Same data, same number of evaluations, in one process.
#include "CVB/Color3.h"
#include "CVB/Spline.h"
#include "CVB/Vector3.h"
#include "ratio.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kKeys = 1000;
constexpr int kSamples = 1000000;

// The keys are stored twice, once in the spline and once as parallel vectors of times and values,
// so both evaluators interpolate the same curve at the same query times.
struct SplineData {
    CVB::Spline<CVB::Vector3> spline;
    std::vector<float> times;
    std::vector<CVB::Vector3> values;
    std::vector<float> queries;

    SplineData() {
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> step(0.5f, 1.5f);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        float t = 0.0f;
        for (int k = 0; k < kKeys; ++k) {
            const CVB::Vector3 v(coordinate(engine), coordinate(engine), coordinate(engine));
            spline.append(t, v);
            times.push_back(t);
            values.push_back(v);
            // Each step is at least 0.5, so the times rise strictly. The binary search needs them
            // sorted, and the division by the interval length needs them distinct.
            t += step(engine);
        }
        // These modes correspond to the hand-written version, which wraps the time into a period
        // and blends four neighbouring keys.
        spline.extrapolationMode = CVB::SplineExtrapolationMode::CYCLIC;
        spline.interpolationMode = CVB::SplineInterpolationMode::CUBIC;
        std::uniform_real_distribution<float> when(0.0f, spline.duration());
        for (int k = 0; k < kSamples; ++k) {
            queries.push_back(when(engine));
        }
    }
};

const SplineData& splineData() {
    static const SplineData data;
    return data;
}

void SplineEvaluate(benchmark::State& state) {
    const SplineData& d = splineData();
    for (auto _ : state) {
        CVB::Vector3 sum;
        for (float s : d.queries) {
            sum += d.spline.evaluate(s);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// The usual cyclic Catmull-Rom: wrap the time into the period, find the key with
// upper_bound, blend the four neighbours (indices modulo n) with the uniform weights.
void HandWrittenCatmullRom(benchmark::State& state) {
    const SplineData& d = splineData();
    const int n = static_cast<int>(d.times.size());
    const float t0 = d.times.front();
    const float last = d.times.back();
    // A closed curve needs an interval from the last key back to the first, which the key times do
    // not give. It is taken as the mean of the first and last intervals: 0.6 and 1.0 give 0.8.
    // This reads two keys at each end, so n must be at least 2.
    const float finalInterval = (d.times[1] - d.times[0] + d.times[n - 1] - d.times[n - 2]) * 0.5f;
    const float period = last - t0 + finalInterval;
    for (auto _ : state) {
        CVB::Vector3 sum;
        for (float s : d.queries) {
            float local = std::fmod(s - t0, period);
            // fmod keeps the sign of its first argument, so a time before the first key comes out
            // negative: with a period of 10, -0.3 stays -0.3 and becomes 9.7 here.
            if (local < 0.0f) {
                local += period;
            }
            local += t0;
            // upper_bound finds the first key later than the time, so one before it is the key
            // that starts the interval. With keys at 0, 1 and 2.2, a time of 1.5 gives index 2 and
            // i = 1. The time is never below the first key, so i does not fall under 0.
            const int i = static_cast<int>(std::upper_bound(d.times.begin(), d.times.end(), local) - d.times.begin()) - 1;
            // After the last key there is no next time to read, so the closing interval supplies
            // the end.
            const float next = i + 1 < n ? d.times[i + 1] : last + finalInterval;
            const float u = (local - d.times[i]) / (next - d.times[i]);
            // Adding n before the modulo matters for i = 0, since -1 % n is negative in C++; with
            // 1000 keys it yields 999. At i = 999 the two following keys wrap to 0 and 1.
            const CVB::Vector3& p0 = d.values[(i - 1 + n) % n];
            const CVB::Vector3& p1 = d.values[i];
            const CVB::Vector3& p2 = d.values[(i + 1) % n];
            const CVB::Vector3& p3 = d.values[(i + 2) % n];
            const float u2 = u * u;
            const float u3 = u2 * u;
            // At u = 0 only p1 * 2 remains and halving gives p1; at u = 1 the terms add up to p2 *
            // 2 and give p2. Neighbouring intervals therefore meet exactly at the keys.
            sum += (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
                    (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
                   0.5f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// One list feeds both directions of the conversion, as channels between 0 and 1 are valid input to
// either curve.
const std::vector<CVB::Color3>& colors() {
    static const std::vector<CVB::Color3> data = [] {
        std::mt19937 engine(11);
        std::uniform_real_distribution<float> channel(0.0f, 1.0f);
        std::vector<CVB::Color3> c;
        for (int k = 0; k < kSamples; ++k) {
            c.emplace_back(channel(engine), channel(engine), channel(engine));
        }
        return c;
    }();
    return data;
}

void Color3ToSRGB(benchmark::State& state) {
    const std::vector<CVB::Color3>& c = colors();
    // Allocated once before the timed loop, so the passes measure conversion and writing, not
    // memory allocation.
    std::vector<CVB::Color3> out(c.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.size(); ++k) {
            out[k] = c[k].RGBTosRGB();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void InlinePowToSRGB(benchmark::State& state) {
    const std::vector<CVB::Color3>& c = colors();
    std::vector<CVB::Color3> out(c.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.size(); ++k) {
            const CVB::Color3& x = c[k];
            if (x.r <= 0.00304f && x.g <= 0.00304f && x.b <= 0.00304f) {
                out[k] = CVB::Color3(x.r * 12.92f, x.g * 12.92f, x.b * 12.92f);
            } else {
                // The power part of the curve brightens middle values: 0.5 raised to 1 / 2.4 is
                // about 0.749, which gives about 0.735.
                out[k] = CVB::Color3(1.055f * std::pow(x.r, 1.0f / 2.4f) - 0.055f,
                                     1.055f * std::pow(x.g, 1.0f / 2.4f) - 0.055f,
                                     1.055f * std::pow(x.b, 1.0f / 2.4f) - 0.055f);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void Color3ToLinear(benchmark::State& state) {
    const std::vector<CVB::Color3>& c = colors();
    std::vector<CVB::Color3> out(c.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.size(); ++k) {
            out[k] = c[k].sRGBToRGB();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void InlinePowToLinear(benchmark::State& state) {
    const std::vector<CVB::Color3>& c = colors();
    std::vector<CVB::Color3> out(c.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.size(); ++k) {
            const CVB::Color3& x = c[k];
            if (x.r <= 0.03928f && x.g <= 0.03928f && x.b <= 0.03928f) {
                out[k] = CVB::Color3(x.r / 12.92f, x.g / 12.92f, x.b / 12.92f);
            } else {
                // The inverse of the power part in InlinePowToSRGB: 0.5 becomes 0.555 / 1.055,
                // about 0.526, and raised to 2.4 about 0.214.
                out[k] = CVB::Color3(std::pow((x.r + 0.055f) / 1.055f, 2.4f), std::pow((x.g + 0.055f) / 1.055f, 2.4f),
                                     std::pow((x.b + 0.055f) / 1.055f, 2.4f));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

}  // namespace

BENCHMARK(SplineEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(HandWrittenCatmullRom)->Unit(benchmark::kMillisecond);
BENCHMARK(Color3ToSRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(InlinePowToSRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Color3ToLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(InlinePowToLinear)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Each of the three library functions is paired with its hand-written counterpart. The strings
    // have to follow any renaming of the benchmark functions.
    return bench::runWithRatios(argc, argv,
                                {{"SplineEvaluate", "HandWrittenCatmullRom", "<= 1.2"},
                                 {"Color3ToSRGB", "InlinePowToSRGB", "<= 1.1"},
                                 {"Color3ToLinear", "InlinePowToLinear", "<= 1.1"}});
}
