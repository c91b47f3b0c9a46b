// The long run of the offline fault test (tests/offline_faults): scenario after scenario of
// offline work, each replayed against a hostile server until the server has it all, until the
// rounds asked for are done. Prints the counts of each scenario, their sum, a line per kind of
// work and the faults met per mode; exits 1 when a piece was lost, duplicated, sent under a
// local id, sent older than the server's, out of order, or ended with a wrong value.
//
//   offline_faults_bench [--rounds N] [--seed S] [--processes N]

#include "fault_run.h"

#include <QCoreApplication>

#include <cstdio>

// The client program the build made, set by the build (cmake/PathConstant.cmake).
extern const char tarvikOfflineFaultClient[];

using namespace tarvik::faults;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 2000;
    quint32 seed = 1;
    int processes = 4;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == u"--seed")
            seed = args[i + 1].toUInt();
        else if (args[i] == u"--processes")
            processes = args[i + 1].toInt();
    }

    FaultCounts total;
    int scenarios = 0;
    while (total.rounds < rounds) {
        FaultPlan plan;
        plan.seed = seed + quint32(scenarios);
        plan.existingProcesses = processes;
        plan.createdProcesses = processes;
        plan.faultRounds = 150;
        plan.calmRounds = 6;
        plan.hangPercent = 2;
        plan.lateApplyPercent = 3;
        plan.roundsPerClient = 4;
        const FaultCounts c = runFaultScenario(QString::fromUtf8(tarvikOfflineFaultClient), plan);
        ++scenarios;
        std::printf("scenario %d (seed %u): %s\n", scenarios, plan.seed,
                    c.summary().toUtf8().constData());
        std::fflush(stdout);
        total.add(c);
        if (!c.problems.isEmpty() && c.pieces == 0)
            break;
    }
    std::printf("total of %d scenarios: %s\n%s\n", scenarios, total.summary().toUtf8().constData(),
                total.perKind().toUtf8().constData());
    return total.clean() ? 0 : 1;
}
