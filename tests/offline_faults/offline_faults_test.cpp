#include "fault_run.h"

#include <gtest/gtest.h>

// The client program the build made, set by the build (cmake/PathConstant.cmake).
extern const char tarvikOfflineFaultClient[];

using namespace tarvik::faults;

// Realistic offline work of every kind the device keeps (processes on the server and made on the
// device, each with a child made from its form; values, signatures, files, risks, signed and
// validated steps; routine rows with pictures, pointed; a routine type made and one changed,
// with pictures and validity; equipment readings with photos) replayed through the one replay
// against a server that drops connections, answers 500, hangs past the time-out, applies a
// request after the client gave up on it, answers 200 without content, loses answers after
// applying the work and kills the client in the middle. In the end the server has every piece
// once, never under a local id, never before what it needs, never older than what it had; a
// piece comes twice only where its earlier answer never reached the client, which only the
// server can recognise.
TEST(OfflineFaults, EveryPieceReachesTheServerOnceThroughFaultsAndKills)
{
    FaultCounts total;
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
        total.add(counts);
    }
    std::printf("%s\n", total.perKind().toUtf8().constData());
    // Every fault the server can make was met.
    for (const char *mode :
         {"drop", "500", "hang past the time-out", "late application", "200 without content",
          "apply and drop", "kill before applying", "kill after applying"})
        EXPECT_GT(total.faultModes.value(QString::fromLatin1(mode)), 0) << mode;
}
