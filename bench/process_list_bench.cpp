// process_list_bench [benchmark flags]
//
// A board of 10,000 processes (a tenth of them with children, some two levels deep) through the
// program's own screen: the board's `ProcessView`, its pager and model, its measurement of the
// last column's widest text, shown and painted as cards (390 by 800) and as a table (1024 by
// 700). Two figures, each against a plain QStandardItemModel of the same texts in a shown
// QListView or QTableView with Qt's own delegate, in the same run:
// - the first screen: the view opened, the decoded answer made into the process tree and
//   published by the list's holder, the screen painted;
// - a page of 50 appended to a board of 9,000 rows that is already shown, and painted.
// No request answers (the server is unreachable, as offline): the holder publishes the pages as
// its handler does once an answer is decoded. The last column shows one of four states, or with
// --last-column=validated a date and time of each process's own. It prints the ratios of CPU and
// wall time (goal: within 2x) and the heap each side holds. Run it pinned to one CPU (taskset -c 0)
// as the README says.

#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/process_list/process_display.h"
#include "blocs/process_list/process_tree.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/quiet_notify.h"
#include "heap_in_use.h"
#include "modules/process_list/process_list_model.h"
#include "modules/process_list/process_list_view.h"
#include "ratio_reporter.h"
#include "repositories/page_repository.h"
#include "repositories/permission_repository.h"
#include "repositories/process_repository.h"
#include "storages/access_boxes.h"
#include "storages/box_registry.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <memory>

using namespace tarvik;
using tarvik::bench::heapInUse;
using tarvik::bench::kilobytes;
using tarvik::bench::RatioReporter;

namespace {

constexpr int kProcesses = 10000;
// The board shown when a further page comes, and that page.
constexpr int kShownRows = 9000;
constexpr int kPage = ProcessListPager::kPageSize;
constexpr qint64 kBoard = 12;
constexpr qint64 kWorkflow = 4;
// --last-column=validated: the last column holds each process's own validation date and time
// instead of one of four states, so that no two rows share their last text.
bool g_validatedLast = false;

const QList<Metric> &columns()
{
    static const QList<Metric> list = [] {
        QList<Metric> out;
        const char *names[] = {"Numéro", "Objet", "Zone", g_validatedLast ? "Validé le" : "État"};
        const char *defaults[]
                = {"processNumber", nullptr, nullptr, g_validatedLast ? "lastValidateAt" : "etat"};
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
            p.lastValidateAt = QDateTime(QDate(2026, 1, 5), QTime(6, 0), Qt::UTC)
                                       .addSecs(qint64(i) * 397)
                                       .toString(Qt::ISODate);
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

// The list's holders, published to as their handlers do.
template<class Holder>
struct Published : Holder
{
    using Holder::emitState;
    using Holder::Holder;
};

// What the board's screen works with: a store of its own, a server that never answers, and
// the holders of the pages, the rights and the processes.
struct Screen
{
    Screen()
    {
        store.setHomePath(dir.path());
        registerStoreAdapters(store.codec());
        for (const BoxLayoutEntry &entry : storeBoxes())
            store.openBox(entry.name, entry.kind);
        // Takes the connections and never answers: no request ends during a figure.
        silent.listen(QHostAddress::LocalHost);
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
        client.setTimeouts(3600 * 1000, 3600 * 1000);
        Page page;
        page.id = kBoard;
        page.nom = QStringLiteral("Rondes");
        Workflow workflow;
        workflow.id = kWorkflow;
        workflow.libelle = QStringLiteral("Ronde de sécurité");
        page.workflows = {workflow};
        page.metriques = columns();
        pages.emitState(PageState{{page}, StatusEnum::success});
        Rights all;
        all.canRead = all.canCreate = all.canEdit = all.canRemove = all.allowMobileAccess = true;
        permissions.emitState(PermissionState{
                {{QStringLiteral("page-12"), all}, {QStringLiteral("page-12-4"), all}},
                StatusEnum::success});
    }

    std::unique_ptr<ProcessView> open(QSize size)
    {
        ProcessViewServices services{processes, pages, permissions, navigator, notify, client};
        ValueMap arguments{{"softwareId", Value(3)}, {"pageId", Value(kBoard)}};
        auto view = std::make_unique<ProcessView>(services, ProcessListArguments::from(arguments));
        view->resize(size);
        view->show();
        return view;
    }

    // As the holder's handler publishes a page: loading once asked, then the decoded page,
    // `offset` roots shown with it.
    void publish(QList<Process> tree, qint64 offset)
    {
        processes.emitState(processes.state().copyWith(
                {.data = QList<Process>(), .status = StatusEnum::loading}));
        processes.emitState(processes.state().copyWith({.data = std::move(tree),
                                                        .pageId = kBoard,
                                                        .status = StatusEnum::success,
                                                        .offset = offset}));
    }

    QTemporaryDir dir;
    QTcpServer silent;
    Store store;
    ScopedBoxStore scoped{store};
    ApiClient client;
    ProcessBox processBox{store};
    PageRepository pageRepository{client};
    PermissionRepository permissionRepository{client};
    ProcessRepository processRepository{client};
    Published<PageBloc> pages{pageRepository, PageBox::instance()};
    Published<PermissionBloc> permissions{permissionRepository, PermissionBox::instance()};
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 26))};
    Published<ProcessBloc> processes{processRepository, processBox, clock};
    tarvik::bench::StillNavigator navigator;
    QuietNotify notify;
};

Screen &screen()
{
    static Screen *one = new Screen; // left to the process's end, as the program's holders
    return *one;
}

// Counts the paints of a list's viewport: a figure without one painted nothing.
struct PaintCount : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QAbstractItemView &shownList(ProcessView &view, bool table)
{
    if (table)
        return *view.table();
    return *view.cards();
}

QSize windowSize(bool table)
{
    return table ? QSize(1024, 700) : QSize(390, 800);
}

// The answer as the state holder has it: a list of its own, whose processes the tree takes.
QList<Process> ownAnswer(qsizetype from = 0, qsizetype count = kProcesses)
{
    return QList<Process>(answer().cbegin() + from, answer().cbegin() + from + count);
}

// The rows up to `count` as the plain peer shows them.
void fillPlain(QStandardItemModel &model, bool table, int from, int count)
{
    for (int r = from; r < from + count; ++r) {
        const QStringList &row = texts().at(r);
        if (!table) {
            model.appendRow(new QStandardItem(row.join(QLatin1Char(' '))));
            continue;
        }
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items.append(new QStandardItem(text));
        model.appendRow(items);
    }
}

// The screen's rebuild runs on the event loop's next turn after the holder published.
void untilRows(ProcessView &view, int rows)
{
    for (int turn = 0; turn < 100 && view.model().rowCount() != rows; ++turn)
        QCoreApplication::processEvents();
}

// False, with the run marked failed, when the list painted nothing.
bool paintShown(QWidget &window, benchmark::State &state, const PaintCount &count)
{
    window.repaint();
    if (count.paints == 0)
        state.SkipWithError("the list painted nothing");
    return count.paints > 0;
}

void firstScreen(benchmark::State &state, bool table)
{
    Screen &s = screen();
    for (auto _ : state) {
        state.PauseTiming();
        QList<Process> flat = ownAnswer();
        state.ResumeTiming();
        std::unique_ptr<ProcessView> view = s.open(windowSize(table));
        PaintCount count;
        shownList(*view, table).viewport()->installEventFilter(&count);
        const QList<Process> tree = buildProcessTree(std::move(flat));
        s.publish(tree, countRoots(tree));
        untilRows(*view, kProcesses);
        if (!paintShown(*view, state, count))
            break;
        if (view->model().rowCount() != kProcesses || view->shownPage() != (table ? 2 : 1)) {
            state.SkipWithError("the board did not show its processes");
            break;
        }
        state.PauseTiming();
        view.reset();
        // Closing is not timed, on either side: the holder lets the board's processes go too,
        // or the next figure would free them.
        s.publish({}, 0);
        state.ResumeTiming();
    }
}

std::unique_ptr<QAbstractItemView> plainView(bool table)
{
    if (table)
        return std::make_unique<QTableView>();
    auto list = std::make_unique<QListView>();
    list->setUniformItemSizes(true);
    return list;
}

void plainFirstScreen(benchmark::State &state, bool table)
{
    for (auto _ : state) {
        auto model = std::make_unique<QStandardItemModel>(0, table ? int(columns().size()) : 1);
        fillPlain(*model, table, 0, kProcesses);
        std::unique_ptr<QAbstractItemView> view = plainView(table);
        PaintCount count;
        view->viewport()->installEventFilter(&count);
        view->setModel(model.get());
        view->resize(windowSize(table));
        view->show();
        QCoreApplication::processEvents();
        if (!paintShown(*view, state, count))
            break;
        // As on the board's side, closing is not timed.
        state.PauseTiming();
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
}

void pageAtTheEnd(benchmark::State &state, bool table)
{
    Screen &s = screen();
    std::unique_ptr<ProcessView> view = s.open(windowSize(table));
    PaintCount count;
    shownList(*view, table).viewport()->installEventFilter(&count);
    const QList<Process> shown = buildProcessTree(ownAnswer(0, kShownRows));
    const qint64 shownRoots = countRoots(shown);
    for (auto _ : state) {
        state.PauseTiming();
        // The board of 9,000 rows, shown and painted.
        s.publish(shown, shownRoots);
        untilRows(*view, kShownRows);
        view->repaint();
        QList<Process> flat = ownAnswer(kShownRows, kPage);
        count.paints = 0;
        state.ResumeTiming();
        // The user reached the end: the pager asks for the next page, which then comes.
        view->pager().nextPage();
        const QList<Process> page = buildProcessTree(std::move(flat));
        s.publish(page, shownRoots + countRoots(page));
        untilRows(*view, kShownRows + kPage);
        if (!paintShown(*view, state, count))
            break;
        if (view->model().rowCount() != kShownRows + kPage) {
            state.SkipWithError("the page was not appended");
            break;
        }
    }
}

void plainPageAtTheEnd(benchmark::State &state, bool table)
{
    QStandardItemModel model(0, table ? int(columns().size()) : 1);
    fillPlain(model, table, 0, kShownRows);
    std::unique_ptr<QAbstractItemView> view = plainView(table);
    PaintCount count;
    view->viewport()->installEventFilter(&count);
    view->setModel(&model);
    view->resize(windowSize(table));
    view->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        model.removeRows(kShownRows, model.rowCount() - kShownRows);
        QCoreApplication::processEvents();
        view->repaint();
        count.paints = 0;
        state.ResumeTiming();
        fillPlain(model, table, kShownRows, kPage);
        QCoreApplication::processEvents();
        if (!paintShown(*view, state, count))
            break;
    }
}

void BM_CardsFirstScreen(benchmark::State &state)
{
    firstScreen(state, false);
}
void BM_PlainListFirstScreen(benchmark::State &state)
{
    plainFirstScreen(state, false);
}
void BM_TableFirstScreen(benchmark::State &state)
{
    firstScreen(state, true);
}
void BM_PlainTableFirstScreen(benchmark::State &state)
{
    plainFirstScreen(state, true);
}
void BM_CardsPageAtTheEnd(benchmark::State &state)
{
    pageAtTheEnd(state, false);
}
void BM_PlainListPageAtTheEnd(benchmark::State &state)
{
    plainPageAtTheEnd(state, false);
}
void BM_TablePageAtTheEnd(benchmark::State &state)
{
    pageAtTheEnd(state, true);
}
void BM_PlainTablePageAtTheEnd(benchmark::State &state)
{
    plainPageAtTheEnd(state, true);
}

} // namespace

BENCHMARK(BM_CardsFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsPageAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListPageAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePageAtTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTablePageAtTheEnd)->Unit(benchmark::kMillisecond);

namespace {

// The heap each side holds with the first screen of the board shown as a table, beyond the
// answer both share their texts with.
void printHeaps()
{
    Screen &s = screen();
    long program = 0;
    long plain = 0;
    {
        QImage image(windowSize(true), QImage::Format_ARGB32_Premultiplied);
        const std::size_t before = heapInUse();
        std::unique_ptr<ProcessView> view = s.open(windowSize(true));
        const QList<Process> tree = buildProcessTree(ownAnswer());
        s.publish(tree, countRoots(tree));
        untilRows(*view, kProcesses);
        view->render(&image);
        program = kilobytes(before, heapInUse());
        // The next one starts from an empty holder, as a board opened again.
        s.publish({}, 0);
    }
    {
        QImage image(windowSize(true), QImage::Format_ARGB32_Premultiplied);
        const std::size_t before = heapInUse();
        QStandardItemModel model(0, int(columns().size()));
        fillPlain(model, true, 0, kProcesses);
        QTableView view;
        view.setModel(&model);
        view.resize(windowSize(true));
        view.show();
        QCoreApplication::processEvents();
        view.render(&image);
        plain = kilobytes(before, heapInUse());
    }
    std::printf("heap held with %d processes shown as a table: the board's screen (tree, model, "
                "view) %ld kB; a plain item model and table view of the same texts %ld kB "
                "(%.2fx)\n",
                kProcesses, program, plain, plain > 0 ? double(program) / double(plain) : 0.0);
}

void printRatio(const RatioReporter &reporter, const char *what, const char *ours, const char *peer)
{
    std::printf("  %-44s: CPU %6.2f  wall %6.2f\n", what, reporter.cpuRatio(ours, peer),
                reporter.ratio(ours, peer));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each page asked for leaves a request that never ends; its line at the end says nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvik.data.info=false"));
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--last-column=validated") == 0)
            g_validatedLast = true;
    answer();
    texts();
    screen();
    printHeaps();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio against its plain peer (goal: within 2x)\n");
    printRatio(reporter, "cards, first screen / plain list", "BM_CardsFirstScreen",
               "BM_PlainListFirstScreen");
    printRatio(reporter, "table, first screen / plain table", "BM_TableFirstScreen",
               "BM_PlainTableFirstScreen");
    printRatio(reporter, "cards, page at row 9,000 / plain list", "BM_CardsPageAtTheEnd",
               "BM_PlainListPageAtTheEnd");
    printRatio(reporter, "table, page at row 9,000 / plain table", "BM_TablePageAtTheEnd",
               "BM_PlainTablePageAtTheEnd");
    benchmark::Shutdown();
    // The requests still out end, refused, before the program does.
    Screen &s = screen();
    s.silent.close();
    while (QTcpSocket *taken = s.silent.nextPendingConnection())
        delete taken;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return 0;
}
