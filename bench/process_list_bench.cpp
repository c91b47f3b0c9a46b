// process_list_bench [benchmark flags]
//
// A board of 10,000 processes (a tenth of them with children, some two levels deep): building
// the list and painting its first screen, as cards and as a table, each against a plain
// QStandardItemModel of the same texts in a list view and a table view with Qt's own delegate,
// in the same run. The build starts from the flat answer, a list of its own as the list's state
// holder has it once decoded: the process tree, the model's texts, and one paint of a 390 by 800
// list or a 1024 by 700 table. It prints the ratios of CPU time (goal: within 2x) and the heap
// that the tree and the model hold against the plain model's. Run it pinned to one CPU
// (taskset -c 0) as the README says.

#include "blocs/process_list/process_display.h"
#include "blocs/process_list/process_tree.h"
#include "modules/process_list/process_list_delegates.h"
#include "modules/process_list/process_list_model.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>

#include <cstddef>
#include <cstdio>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count; its allocator is not the C library's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace tarvik;
using tarvik::bench::RatioReporter;

namespace {

constexpr int kProcesses = 10000;

const QList<Metric> &columns()
{
    static const QList<Metric> list = [] {
        QList<Metric> out;
        const char *names[] = {"Numéro", "Objet", "Zone", "État"};
        const char *defaults[] = {"processNumber", nullptr, nullptr, "etat"};
        const char *keys[] = {nullptr, "4001", "4002", nullptr};
        for (int i = 0; i < 4; ++i) {
            Metric m;
            m.id = 41 + i;
            m.name = QString::fromUtf8(names[i]);
            m.idx = i;
            m.taille = 10 + 5 * i;
            m.mobile = m.tablet = true;
            if (defaults[i])
                m.defaultColumn = QString::fromLatin1(defaults[i]);
            else
                m.dataType = QStringLiteral("short_text");
            ValueMap entry;
            if (keys[i])
                entry.insert("id", qint64(QString::fromLatin1(keys[i]).toLongLong()));
            else
                entry.insert("ext", QString::fromLatin1(defaults[i]));
            m.workflowMetric = ValueMap{{"workflow_4", Value(entry)}};
            out.append(m);
        }
        return out;
    }();
    return list;
}

const QList<Process> &answer()
{
    static const QList<Process> list = [] {
        const QStringList subjects{"Extincteurs", "Issues de secours", "Éclairage de sécurité",
                                   "Portes coupe-feu", "Détecteurs de fumée"};
        const QStringList zones{"Atelier A", "Atelier B", "Quai", "Chaufferie"};
        const QStringList states{"Préparation", "Contrôle", "Validation", "Clôturé"};
        QList<Process> out;
        for (int i = 0; i < kProcesses; ++i) {
            Process p;
            p.id = 100000 + i;
            p.number = QStringLiteral("RS-2026-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            p.workflow.id = 4;
            p.workflow.libelle = QStringLiteral("Ronde de sécurité");
            p.status = states[i % 4];
            p.color = QStringLiteral("#1E88E5");
            p.rawDataDetail.insert("4001", subjects[i % 5] + QLatin1Char(' ') + QString::number(i));
            p.rawDataDetail.insert("4002", zones[i % 4]);
            if (i % 10 == 1 || i % 10 == 2)
                p.parentId = 100000 + i - 1;
            out.append(p);
        }
        return out;
    }();
    return list;
}

// The texts the plain peer shows: the same cells, computed the same way once.
const QList<QStringList> &texts()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        for (const Process &p : answer()) {
            const ValueMap display = processDisplayValues(p);
            QStringList row;
            for (const Metric &c : columns())
                row.append(cellText(c, p, display, QStringLiteral("fr")));
            out.append(row);
        }
        return out;
    }();
    return rows;
}

template<class View>
void paintOnce(View &view, QImage &image)
{
    view.render(&image);
}

// The answer as the state holder has it: a list of its own, whose processes the tree takes.
QList<Process> ownAnswer()
{
    return QList<Process>(answer().cbegin(), answer().cend());
}

void BM_CardsBuildAndPaint(benchmark::State &state)
{
    QImage image(390, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        QList<Process> flat = ownAnswer();
        state.ResumeTiming();
        const QList<Process> tree = buildProcessTree(std::move(flat));
        ProcessListModel model;
        model.setColumns(columns());
        model.setProcesses(tree, QStringLiteral("fr"));
        QListView view;
        view.setUniformItemSizes(true);
        auto *delegate = new ProcessCardDelegate(&view);
        delegate->setLastWidth(90);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.resize(390, 800);
        paintOnce(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PlainListBuildAndPaint(benchmark::State &state)
{
    QImage image(390, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QStandardItemModel model;
        for (const QStringList &row : texts())
            model.appendRow(new QStandardItem(row.join(QLatin1Char(' '))));
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(390, 800);
        paintOnce(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_TableBuildAndPaint(benchmark::State &state)
{
    QImage image(1024, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        QList<Process> flat = ownAnswer();
        state.ResumeTiming();
        const QList<Process> tree = buildProcessTree(std::move(flat));
        ProcessListModel model;
        model.setColumns(columns());
        model.setProcesses(tree, QStringLiteral("fr"));
        QTableView view;
        view.setItemDelegate(new ProcessCellDelegate(&view));
        view.setModel(&model);
        view.resize(1024, 700);
        paintOnce(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PlainTableBuildAndPaint(benchmark::State &state)
{
    QImage image(1024, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QStandardItemModel model(0, int(columns().size()));
        for (const QStringList &row : texts()) {
            QList<QStandardItem *> items;
            for (const QString &text : row)
                items.append(new QStandardItem(text));
            model.appendRow(items);
        }
        QTableView view;
        view.setModel(&model);
        view.resize(1024, 700);
        paintOnce(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// The heap the program holds, in bytes. Unlike the resident size it does not depend on which
// structure is measured first: the second would reuse the pages that the first freed.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

long kilobytes(std::size_t before, std::size_t after)
{
    return after > before ? long((after - before) / 1024) : 0;
}

} // namespace

BENCHMARK(BM_CardsBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableBuildAndPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    answer();
    texts();
    long tree = 0;
    long model = 0;
    long plain = 0;
    {
        const std::size_t before = heapInUse();
        QList<Process> built = buildProcessTree(ownAnswer());
        const std::size_t withTree = heapInUse();
        ProcessListModel list;
        list.setColumns(columns());
        list.setProcesses(built, QStringLiteral("fr"));
        tree = kilobytes(before, withTree);
        model = kilobytes(withTree, heapInUse());
    }
    {
        const std::size_t before = heapInUse();
        QStandardItemModel list(0, int(columns().size()));
        for (const QStringList &row : texts()) {
            QList<QStandardItem *> items;
            for (const QString &text : row)
                items.append(new QStandardItem(text));
            list.appendRow(items);
        }
        plain = kilobytes(before, heapInUse());
    }
    // Both share their texts with the answer they were made from; what is counted is what they
    // hold beyond it.
    std::printf("heap held for %d processes: the process tree %ld kB and the list model over it "
                "%ld kB (%ld kB in all); a plain item model of the same texts %ld kB\n",
                kProcesses, tree, model, tree + model, plain);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time, ratio against its peer (goal: within 2x)\n");
    std::printf("  cards, build and first paint / plain list  : %6.2f\n",
                reporter.cpuRatio("BM_CardsBuildAndPaint", "BM_PlainListBuildAndPaint"));
    std::printf("  table, build and first paint / plain table : %6.2f\n",
                reporter.cpuRatio("BM_TableBuildAndPaint", "BM_PlainTableBuildAndPaint"));
    benchmark::Shutdown();
    return 0;
}
