// Random::uniform() against std::mt19937 with std::uniform_real_distribution<float>: the same
// generator and the same kind of draw, so the ratio shows what our call and state cost.
#include "CVB/Random.h"
#include "ratio.h"

#include <random>

namespace {

void RandomUniform(benchmark::State& state) {
    CVB::Random random(5489u, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(random.uniform());
    }
}

void StdMt19937Uniform(benchmark::State& state) {
    std::mt19937 engine(5489u);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(distribution(engine));
    }
}

// The shared generator takes its lock on every draw; shown for its cost, with no target.
void RandomCommonUniform(benchmark::State& state) {
    CVB::Random& random = CVB::Random::common();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random.uniform());
    }
}

}  // namespace

BENCHMARK(RandomUniform);
BENCHMARK(StdMt19937Uniform);
BENCHMARK(RandomCommonUniform);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"RandomUniform", "StdMt19937Uniform", "<= 1.2"},
                                 {"RandomCommonUniform", "StdMt19937Uniform", ""}});
}
