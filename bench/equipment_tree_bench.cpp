// equipment_tree_bench [benchmark flags]
//
// The registry's tree of a whole site, 20,000 equipment five levels deep, on the registry's own
// path, each against a plain QStandardItemModel tree of the same names in the same run:
// - build: the registry's nodes (registryNodes without a search) put in its tree model, against
//   the plain tree made from the list by parent id; then the same with a 390 by 800 tree view
//   opened as the registry opens it and painted once, against the plain tree in a view;
// - search: the registry's search as a typed search runs it (the tree built again from the list,
//   filtered, put in its model), against a recursive QSortFilterProxyModel over the plain tree
//   that folds the same texts, every kept row walked.
// The plain tree takes the list's order, which for this site is the sibling order, so it sorts
// nothing. It prints the ratios of CPU and wall time (goal: build within 2x, search within
// 1.5x) and the heap each side holds (goal: within 2x). Run it pinned to one CPU (taskset -c 0).

#include "blocs/equipment/equipment_tree.h"
#include "core/utils/utilities.h"
#include "heap_in_use.h"
#include "modules/equipment/equipment_tree_model.h"
#include "modules/equipment/equipment_view.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tarvik;
using tarvik::bench::heapInUse;
using tarvik::bench::kilobytes;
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

// The text the registry searches when the company names no record: the name.
class NameRecord final : public IRecordGetter
{
public:
    QString getStringOf(const Equipment &equipment) const override { return equipment.name; }
};

const RecordGetterPtr &byName()
{
    static const RecordGetterPtr getter = std::make_shared<NameRecord>();
    return getter;
}

// The registry's rebuild: its nodes for the search, in its model.
void registryRebuild(EquipmentTreeModel &model, const std::optional<QString> &search)
{
    const QList<EquipmentNode> nodes = registryNodes(site(), search, false, byName());
    model.setNodes(nodes);
}

// What a plain program does: one item per equipment, hung under its parent by id.
void plainBuild(QStandardItemModel &model)
{
    const QList<Equipment> &list = site();
    std::vector<QStandardItem *> items;
    items.reserve(static_cast<size_t>(list.size()));
    QHash<qint64, QStandardItem *> byId;
    byId.reserve(list.size());
    for (const Equipment &e : list) {
        items.push_back(new QStandardItem(e.name));
        byId.insert(e.id, items.back());
    }
    QList<QStandardItem *> roots;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QStandardItem *item = items[static_cast<size_t>(i)];
        const std::optional<qint64> parentId = list[i].parentId;
        if (!parentId) {
            roots.append(item);
        } else if (QStandardItem *parent = byId.value(*parentId)) {
            parent->appendRow(item);
        } else {
            delete item;
        }
    }
    for (QStandardItem *root : roots)
        model.appendRow(root);
}

// A plain tree search: every word of the search, accents and case aside, in the row's text;
// the rows leading to a kept one are kept too.
class PlainSearch final : public QSortFilterProxyModel
{
public:
    void setSearch(const QString &search)
    {
        m_terms = removeAccents(search).split(u' ');
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QString text = removeAccents(sourceModel()->index(row, 0, parent).data().toString());
        for (const QString &term : m_terms) {
            if (!text.contains(term))
                return false;
        }
        return true;
    }

private:
    QStringList m_terms;
};

int walk(const QAbstractItemModel &model, const QModelIndex &parent)
{
    int rows = 0;
    for (int r = 0; r < model.rowCount(parent); ++r)
        rows += 1 + walk(model, model.index(r, 0, parent));
    return rows;
}

void BM_RegistryBuild(benchmark::State &state)
{
    for (auto _ : state) {
        EquipmentTreeModel model;
        registryRebuild(model, std::nullopt);
        benchmark::DoNotOptimize(model.nodeCount());
    }
}

void BM_PlainBuild(benchmark::State &state)
{
    for (auto _ : state) {
        QStandardItemModel model;
        plainBuild(model);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_RegistryBuildAndPaint(benchmark::State &state)
{
    QImage image(390, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        EquipmentTreeModel model;
        registryRebuild(model, std::nullopt);
        QTreeView view;
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        for (const QModelIndex &index : model.expandedIndexes())
            view.expand(index);
        view.resize(390, 800);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PlainBuildAndPaint(benchmark::State &state)
{
    QImage image(390, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QStandardItemModel model;
        plainBuild(model);
        QTreeView view;
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.resize(390, 800);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_RegistrySearch(benchmark::State &state)
{
    EquipmentTreeModel model;
    for (auto _ : state) {
        registryRebuild(model, kQuery);
        benchmark::DoNotOptimize(model.nodeCount());
    }
    state.counters["shown"] = double(model.nodeCount());
}

void BM_PlainSearch(benchmark::State &state)
{
    QStandardItemModel model;
    plainBuild(model);
    PlainSearch proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setSourceModel(&model);
    int shown = 0;
    for (auto _ : state) {
        proxy.setSearch(kQuery);
        shown = walk(proxy, {});
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
}

} // namespace

BENCHMARK(BM_RegistryBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBuildAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    site();
    long nodes = 0;
    long model = 0;
    long plain = 0;
    {
        const std::size_t before = heapInUse();
        const QList<EquipmentNode> built = registryNodes(site(), std::nullopt, false, byName());
        const std::size_t withNodes = heapInUse();
        EquipmentTreeModel registry;
        registry.setNodes(built);
        nodes = kilobytes(before, withNodes);
        model = kilobytes(withNodes, heapInUse());
    }
    {
        const std::size_t before = heapInUse();
        QStandardItemModel tree;
        plainBuild(tree);
        plain = kilobytes(before, heapInUse());
    }
    // Both share their names with the list they were made from; what is counted is what they
    // hold beyond it.
    std::printf("heap held for %lld equipment: the registry's nodes %ld kB and its model %ld kB "
                "(%ld kB in all); a plain item model of the same names %ld kB\n",
                static_cast<long long>(site().size()), nodes, model, nodes + model, plain);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio against the plain tree             CPU    wall\n");
    const auto line = [&reporter](const char *what, const char *a, const char *b) {
        std::printf("  %-38s %6.2f %6.2f\n", what, reporter.cpuRatio(a, b), reporter.ratio(a, b));
    };
    line("build (goal: within 2x)", "BM_RegistryBuild", "BM_PlainBuild");
    line("build and first paint", "BM_RegistryBuildAndPaint", "BM_PlainBuildAndPaint");
    line("search (goal: within 1.5x)", "BM_RegistrySearch", "BM_PlainSearch");
    benchmark::Shutdown();
    return 0;
}
