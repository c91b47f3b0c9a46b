// equipment_tree_bench [benchmark flags]
//
// The equipment tree of a whole site, 20,000 equipment five levels deep: building the tree and
// a search over it (the registry's search), each against a plain loop in the same run. The
// build's peer copies every equipment once into a flat list of nodes (the least any tree of
// them costs); the search's peer folds every name and serial number and tests the query terms,
// as a hand-written filter over the same texts would. It prints the ratios of CPU time (the
// goal is within 2x) and the resident memory the built tree holds.

#include "blocs/equipment/equipment_tree.h"
#include "core/utils/utilities.h"
#include "ratio_reporter.h"

#include <cstdio>

#include <unistd.h>

using namespace tarvik;
using tarvik::bench::RatioReporter;

namespace {

const QStringList kKinds{"Pompe centrifuge",   "Vanne papillon",      "Moteur électrique",
                         "Compresseur",        "Échangeur thermique", "Capteur de pression",
                         "Armoire électrique", "Convoyeur à bande"};

// 1 site, 9 buildings, 90 zones, 900 lines and the rest as machines under the lines.
const QList<Equipment> &site()
{
    static const QList<Equipment> list = [] {
        QList<Equipment> out;
        qint64 next = 1;
        const auto add = [&](const QString &name, std::optional<qint64> parent, qint64 idx) {
            Equipment e;
            e.id = next++;
            e.name = name;
            e.parentId = parent;
            e.idx = idx;
            General g;
            g.id = e.id + 100000;
            g.serial = QStringLiteral("SN-%1").arg(e.id, 6, 10, QLatin1Char('0'));
            e.general = g;
            out.append(e);
            return e.id;
        };
        const qint64 root = add(QStringLiteral("Usine de Saint-Priest"), std::nullopt, 0);
        QList<qint64> lines;
        for (int b = 0; b < 9; ++b) {
            const qint64 building = add(QStringLiteral("Bâtiment %1").arg(b + 1), root, b);
            for (int z = 0; z < 10; ++z) {
                const qint64 zone
                        = add(QStringLiteral("Zone %1.%2").arg(b + 1).arg(z + 1), building, z);
                for (int l = 0; l < 10; ++l)
                    lines.append(
                            add(QStringLiteral("Ligne %1.%2.%3").arg(b + 1).arg(z + 1).arg(l + 1),
                                zone, l));
            }
        }
        int i = 0;
        while (out.size() < 20000) {
            const qint64 line = lines[i % lines.size()];
            add(kKinds[i % kKinds.size()] + QStringLiteral(" %1").arg(i + 1), line, i);
            ++i;
        }
        return out;
    }();
    return list;
}

const QString kQuery = QStringLiteral("pompe 12");

long residentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_BuildTree(benchmark::State &state)
{
    const QList<Equipment> &list = site();
    for (auto _ : state) {
        QList<EquipmentNode> roots = buildTree(list);
        benchmark::DoNotOptimize(roots);
    }
}

void BM_CopyIntoFlatNodes(benchmark::State &state)
{
    const QList<Equipment> &list = site();
    for (auto _ : state) {
        QList<EquipmentNode> nodes;
        nodes.reserve(list.size());
        for (const Equipment &e : list)
            nodes.append(genNode(e, false, 0));
        benchmark::DoNotOptimize(nodes);
    }
}

void BM_SearchTree(benchmark::State &state)
{
    const QList<Equipment> &list = site();
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<Equipment> found = searchTree(list, kQuery);
        shown = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["shown"] = double(shown);
}

void BM_PlainTextLoop(benchmark::State &state)
{
    const QList<Equipment> &list = site();
    const QStringList terms = removeAccents(kQuery).split(u' ');
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Equipment &e : list) {
            const QString name = removeAccents(e.name);
            const QString serial = removeAccents(e.general->serial.value_or(QString()));
            const auto all = [&terms](const QString &text) {
                for (const QString &t : terms) {
                    if (!text.contains(t))
                        return false;
                }
                return true;
            };
            if (all(name) || all(serial))
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

} // namespace

BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIntoFlatNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const long before = residentKb();
    site();
    const long withList = residentKb();
    {
        const QList<EquipmentNode> roots = buildTree(site());
        const long withTree = residentKb();
        std::printf("resident memory: list of %lld equipment %ld kB, the built tree %ld kB more\n",
                    static_cast<long long>(site().size()), withList - before, withTree - withList);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time, ratio against its peer (goal: within 2x)\n");
    std::printf("  build the tree / copy into flat nodes : %6.2f\n",
                reporter.cpuRatio("BM_BuildTree", "BM_CopyIntoFlatNodes"));
    std::printf("  search the tree / plain text loop     : %6.2f\n",
                reporter.cpuRatio("BM_SearchTree", "BM_PlainTextLoop"));
    benchmark::Shutdown();
    return 0;
}
