// What it costs that a queue box's write reaches stable storage before it returns: one saved
// process body (about 2 KB, as the form queues it offline) put into "processData", with the
// system's data sync, against the same put left to the system's write-back, and against the
// floor of the file system: the same bytes written with pwrite() and made durable with
// fdatasync(), and written alone. Wall time decides here (the wait for the disk); CPU time is
// printed beside it. Prints the ratios at the end.
//
// Usage: queue_flush_bench [benchmark options]

#include "ratio_reporter.h"

#include "core/async.h"
#include "core/value.h"
#include "database/store.h"

#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::bench;

namespace {

constexpr int kKeys = 50;

ValueMap savedBody(qint64 id)
{
    ValueMap values;
    ValueMap stamps;
    for (int e = 0; e < 40; ++e) {
        values.insert(QString::number(100 + e), QStringLiteral("valeur saisie %1").arg(e));
        stamps.insert(QString::number(100 + e), qint64(1'700'000'000'000) + e);
    }
    values.insert("modified", Value(std::move(stamps)));
    return ValueMap{{"id", id},
                    {"processId", id},
                    {"processModeleId", 3},
                    {"stepId", 40},
                    {"rawData", Value(std::move(values))},
                    {"version", 4},
                    {"inputMetriqueIds", ValueList{101, 102}}};
}

struct NoFlush final : BoxFlush
{
    void flush(BoxFile &) override { }
};

void putQueued(benchmark::State &state, bool durable)
{
    QTemporaryDir dir;
    NoFlush none;
    Store store;
    if (!durable)
        store.setFlush(none);
    store.setHomePath(dir.path());
    Box &queue = store.openBox(QStringLiteral("processData"));
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 id = 1000 + i++ % kKeys;
        runSync(queue.put(MapKey(id), Value(savedBody(id))));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QueuePutDurable(benchmark::State &state)
{
    putQueued(state, true);
}

void BM_QueuePutLeftToTheSystem(benchmark::State &state)
{
    putQueued(state, false);
}

// The same bytes as one put's frame, appended with pwrite(), made durable or not.
void floorWrite(benchmark::State &state, bool sync)
{
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/floor")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    QByteArray bytes(2100, 'x');
    off_t at = 0;
    for (auto _ : state) {
        if (::pwrite(fd, bytes.constData(), size_t(bytes.size()), at) != bytes.size()
            || (sync && ::fdatasync(fd) != 0)) {
            state.SkipWithError("the floor's write failed");
            break;
        }
        at += bytes.size();
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}

void BM_FloorWriteDataSync(benchmark::State &state)
{
    floorWrite(state, true);
}

void BM_FloorWrite(benchmark::State &state)
{
    floorWrite(state, false);
}

} // namespace

BENCHMARK(BM_QueuePutDurable)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorWriteDataSync)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueuePutLeftToTheSystem)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nwall time, ratio against its peer\n");
    std::printf("  durable put / put left to the system : %8.2f  (the cost of the flush)\n",
                reporter.ratio("BM_QueuePutDurable", "BM_QueuePutLeftToTheSystem"));
    std::printf("  durable put / pwrite + fdatasync     : %8.2f  (against the durable floor)\n",
                reporter.ratio("BM_QueuePutDurable", "BM_FloorWriteDataSync"));
    std::printf("  put left to the system / pwrite      : %8.2f\n",
                reporter.ratio("BM_QueuePutLeftToTheSystem", "BM_FloorWrite"));
    benchmark::Shutdown();
    return 0;
}
