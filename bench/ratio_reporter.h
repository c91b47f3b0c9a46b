#pragma once

// Keeps each benchmark's time so a program can print how it compares with its peer at the end:
// the median when repetitions are asked for, else the single run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvik::bench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string &name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration && !m_medians.count(name)) {
                m_times[name] = r.GetAdjustedRealTime();
                m_cpuTimes[name] = r.GetAdjustedCPUTime();
            }
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_times[name] = r.GetAdjustedRealTime();
                m_cpuTimes[name] = r.GetAdjustedCPUTime();
                m_medians.insert(name);
            }
        }
    }

    // NaN when either did not run.
    double time(const std::string &name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? NAN : it->second;
    }
    // `a`'s time over `b`'s.
    double ratio(const std::string &a, const std::string &b) const { return time(a) / time(b); }
    // The same for the CPU time the benchmark measured.
    double cpuRatio(const std::string &a, const std::string &b) const
    {
        const auto ia = m_cpuTimes.find(a);
        const auto ib = m_cpuTimes.find(b);
        if (ia == m_cpuTimes.end() || ib == m_cpuTimes.end())
            return NAN;
        return ia->second / ib->second;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpuTimes;
    std::set<std::string> m_medians;
};

} // namespace tarvik::bench
