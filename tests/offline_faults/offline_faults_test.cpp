#include "fault_run.h"

#include <gtest/gtest.h>

// The client program the build made, set by the build (cmake/PathConstant.cmake).
extern const char tarvikOfflineFaultClient[];

using namespace tarvik::faults;

// Realistic offline work (processes on the server and made on the device, each with a child
// made from its form; values, signatures, files, risks, signed and validated steps) replayed
// against a server that drops connections, answers 500, hangs past the time-out, loses answers
// after applying the work and kills the client in the middle. In the end the server has every
// piece once, never under a local id, never older than what it had; a piece comes twice only
// where its earlier answer never reached the client, which only the server can recognise.
TEST(OfflineFaults, EveryPieceReachesTheServerOnceThroughFaultsAndKills)
{
    for (const quint32 seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        FaultPlan plan;
        plan.seed = seed;
        const FaultCounts counts
                = runFaultScenario(QString::fromUtf8(tarvikOfflineFaultClient), plan);
        EXPECT_TRUE(counts.clean()) << counts.summary().toStdString();
        EXPECT_GT(counts.kills, 0) << counts.summary().toStdString();
        EXPECT_GT(counts.faults, 0) << counts.summary().toStdString();
        EXPECT_EQ(counts.received, counts.pieces) << counts.summary().toStdString();
        std::printf("seed %u: %s\n", seed, counts.summary().toUtf8().constData());
    }
}
