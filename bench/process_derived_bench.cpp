// The display fields of a company's 5,000 processes (status, colour and derived values) against
// decoding the same processes from the server's JSON, in the same run: the lists compute the
// first for every process they show, so it must stay a fraction of what reading them costs.
// The processes are the demo board's, repeated under new ids; their workflow and board are in
// the store, as on a signed-in device.

#include "core/async.h"
#include "core/json.h"
#include "database/store.h"
#include "models/process/process.h"
#include "models/process/workflow.h"
#include "ratio_reporter.h"
#include "services/process/process_status_service.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// The demo company's folder in this clone, set by the build (cmake/PathConstant.cmake).
extern const char tarvikDemoDir[];

using namespace tarvik;

namespace {

constexpr int kProcesses = 5000;

ValueMap demoBoard()
{
    QFile file(QString::fromUtf8(tarvikDemoDir) + QStringLiteral("/process_board.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return parseJson(file.readAll()).toMap();
}

// The server's answer: the board's processes repeated under new ids up to kProcesses.
const QByteArray &answerJson()
{
    static const QByteArray json = [] {
        const ValueList processes = demoBoard().value("processes").toList();
        ValueList out;
        for (int i = 0; i < kProcesses; ++i) {
            ValueMap p = processes[i % processes.size()].toMap();
            const qint64 round = i / processes.size();
            p.insert("id", p.value("id").toInt() + round * 1000000);
            if (!p.value("parentId").isNull())
                p.insert("parentId", p.value("parentId").toInt() + round * 1000000);
            out.append(p);
        }
        return toJson(Value(out));
    }();
    return json;
}

QList<Process> decode(const QByteArray &json)
{
    QList<Process> out;
    const ValueList list = parseJson(json).toList();
    out.reserve(list.size());
    for (const Value &v : list)
        out.append(Process::fromJson(v.toMap()));
    return out;
}

void BM_DecodeFromJson(benchmark::State &state)
{
    for (auto _ : state) {
        QList<Process> processes = decode(answerJson());
        benchmark::DoNotOptimize(processes);
    }
}

// The box classes over the store in use, which the run fills.
ProcessStatusBoxes boxesInUse()
{
    static const WorkflowBox workflows;
    static const UserBox users;
    static const ProviderBox providers;
    static const ServiceBox services;
    return {workflows, {users, providers, services}};
}

void BM_Derived(benchmark::State &state)
{
    static const QList<Process> processes = decode(answerJson());
    const ProcessDisplayService services(boxesInUse());
    for (auto _ : state) {
        QList<Process> shown;
        shown.reserve(processes.size());
        for (const Process &p : processes)
            shown.append(p.derived(services));
        benchmark::DoNotOptimize(shown);
    }
}

BENCHMARK(BM_DecodeFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Derived)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    Store store;
    store.setHomePath(dir.path());
    registerStoreAdapters(store.codec());
    for (const BoxLayoutEntry &entry : storeBoxes())
        store.openBox(entry.name, entry.kind);
    ScopedBoxStore scoped(store);
    const ValueMap board = demoBoard();
    QList<Workflow> workflows;
    for (const Value &w : board.value("workflows").toList())
        workflows.append(Workflow::fromJson(w.toMap()));
    QList<Page> pages;
    for (const Value &p : board.value("pages").toList())
        pages.append(Page::fromJson(p.toMap()));
    WorkflowBox::instance().addAll(workflows);
    PageBox::instance().addAll(pages);

    // Derived fields that come out empty would measure nothing.
    const Process first = decode(answerJson()).first().derived(ProcessDisplayService(boxesInUse()));
    if (first.status.value_or(QString()).isEmpty() || first.rawDataDetail.isEmpty()) {
        std::fprintf(stderr, "the derived fields of the first process are empty\n");
        return 1;
    }

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time of the display fields of %d processes against decoding them from "
                "JSON: %.2f\n",
                kProcesses, reporter.cpuRatio("BM_Derived", "BM_DecodeFromJson"));
    benchmark::Shutdown();
    store.closeAll();
    return 0;
}
