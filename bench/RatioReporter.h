// bench/RatioReporter.h: a console reporter that also keeps each benchmark's time, so a
// benchmark's main can print ratios against a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    /// Real time per iteration of the named benchmark (its median when repetitions were asked
    /// for), in the benchmark's own unit; 0 when it did not run or failed.
    double time(const std::string& name) const {
        auto median = times_.find(name + "_median");
        if (median != times_.end())
            return median->second;
        auto single = times_.find(name);
        return single != times_.end() ? single->second : 0.0;
    }

    /// Every recorded benchmark name with its time.
    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_;
};
