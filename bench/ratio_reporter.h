#pragma once

// Keeps each benchmark's time so a program can print how it compares with its peer at the end:
// the median when repetitions are asked for, else the single run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef QT_WIDGETS_LIB
#include "core/navigator.h"

#include <QApplication>
#include <QWidget>
#endif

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

#ifdef QT_WIDGETS_LIB
// What the screens' benchmarks share: a navigator that goes nowhere, and the run itself.

// The screen under measure never navigates.
class StillNavigator final : public Navigator
{
public:
    void push(const QString &, const Value &) override { }
    void pushThen(const QString &, const Value &, std::function<void(const Value &)>) override { }
    void replace(const QString &, const Value &) override { }
    void pop(const Value &) override { }
    void popUntil(const QString &) override { }
    void pushAndRemoveAll(const QString &, const Value &) override { }
    void pushScreen(const QString &, QWidget *screen, std::function<void(const Value &)>) override
    {
        delete screen;
    }
    QString currentRoute() const override { return {}; }
    Value currentArguments() const override { return {}; }
    bool canPop() const override { return false; }
};

// Runs the program's benchmarks off-screen, then prints the ratios `print` writes under one
// heading.
inline int runScreenBenchmarks(int argc, char **argv,
                               const std::function<void(const RatioReporter &)> &print)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time, ratio against its peer (goal: within 3x)\n");
    print(reporter);
    benchmark::Shutdown();
    return 0;
}
#endif

} // namespace tarvik::bench
