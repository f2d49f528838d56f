// CVB::format of a short failure-style message against the hand-written equivalent: a
// direct snprintf into a stack buffer and a std::string built from it.
#include "CVB/format.h"
#include "ratio.h"

#include <cstdio>
#include <string>

namespace {

const char* volatile kFile = "CVB/include/CVB/Array";
volatile int kLine = 236;
const char* volatile kMessage = "Index out of bounds";

void CvbFormatShort(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = CVB::format("%s:%d: %s", kFile, kLine, kMessage);
        benchmark::DoNotOptimize(text.data());
    }
}

void SnprintfStackShort(benchmark::State& state) {
    for (auto _ : state) {
        char buffer[161];
        const int length = std::snprintf(buffer, sizeof buffer, "%s:%d: %s", kFile, kLine, kMessage);
        std::string text(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

BENCHMARK(CvbFormatShort);
BENCHMARK(SnprintfStackShort);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"CvbFormatShort", "SnprintfStackShort", "<= 1.2"}});
}
