// Runs the registered benchmarks and then prints, for each pair of (ours, peer), the
// ratio of their CPU times measured side by side in this one process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RatioPair {
    std::string ours;
    std::string peer;
    std::string target;  // e.g. "<= 1.2", shown beside the ratio
};

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_;
};

inline int runWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-58s %10s  %s\n", "ratio (ours / peer, CPU time)", "ratio", "target");
    for (const RatioPair& pair : pairs) {
        const auto ours = reporter.times().find(pair.ours);
        const auto peer = reporter.times().find(pair.peer);
        if (ours == reporter.times().end() || peer == reporter.times().end() || peer->second <= 0) {
            continue;
        }
        std::printf("%-58s %10.3f  %s\n", (pair.ours + " / " + pair.peer).c_str(), ours->second / peer->second,
                    pair.target.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
