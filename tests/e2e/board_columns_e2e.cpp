// Every board of the demo company as a technician meets it: opened from the drawer, as cards on
// a phone and as a table on a wider window, each column the board declares shows a value for
// every process listed. A board whose server sends its display values empty shows them mapped
// from the processes' values. Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>

using namespace tarvik::e2e;

namespace {

// The technician's boards of tools/fake-server/demo and the columns each declares for a wide
// window, in their order; a phone shows those flagged for it. ("Suivi HSE" and the routine
// board "Consignations" are not among the technician's boards.)
struct Board
{
    const char *key;
    QStringList columns;
};

const QList<Board> &boards()
{
    static const QList<Board> list = {
            {"page-1", {"Objet", "Équipement", "Priorité", "Date de constat", "État"}},
            {"page-2", {"Travaux", "Lieu", "Date", "Entreprise", "État"}},
            {"page-4", {"Numéro", "Objet", "Zone", "État", "Modifié le"}},
            {"page-11", {"Numéro", "Lieu", "Postes"}},
            {"page-12", {"Numéro", "État"}},
            {"page-13", {"Numéro", "Objet", "État"}},
            {"page-42001", {"Numéro", "Point de coupure"}},
            {"page-46000", {"Numéro", "Installation", "État"}},
            {"page-47001", {"Numéro", "Remarques", "État"}},
            {"page-49000", {"Numéro", "Objet", "État"}},
            {"page-51000", {"Numéro", "Objet"}},
    };
    return list;
}

// The model's last column holds the process colour, not a board column.
QStringList headersOf(const QAbstractItemModel *model)
{
    QStringList out;
    for (int c = 0; c + 1 < model->columnCount(); ++c)
        out.append(model->headerData(c, Qt::Horizontal).toString());
    return out;
}

// The list of that kind once it shows the board: on a phone some of its columns, on a wide
// window all of them.
QAbstractItemView *listShowing(const char *kind, const Board &board, bool all)
{
    QAbstractItemView *view = processBoardList();
    if (!view || !view->model() || view->property("kind").toString() != QLatin1String(kind))
        return nullptr;
    const QAbstractItemModel *model = view->model();
    const QStringList headers = headersOf(model);
    if (model->rowCount() == 0 || headers.isEmpty())
        return nullptr;
    if (all)
        return headers == board.columns ? view : nullptr;
    for (const QString &header : headers)
        if (!board.columns.contains(header))
            return nullptr;
    return view;
}

std::string shownHeaders()
{
    QAbstractItemView *view = processBoardList();
    if (!view || !view->model())
        return "no list";
    return (view->property("kind").toString() + QStringLiteral(" of ")
            + QString::number(view->model()->rowCount()) + QStringLiteral(" rows: ")
            + headersOf(view->model()).join(u", "))
            .toStdString();
}

// Each cell of each listed process that shows nothing, as "column of row n (id)".
QStringList blankCells(const QAbstractItemModel *model)
{
    QStringList out;
    const QStringList headers = headersOf(model);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int c = 0; c < headers.size(); ++c) {
            if (model->index(row, c).data().toString().trimmed().isEmpty())
                out.append(QStringLiteral("%1 of row %2 (process %3)")
                                   .arg(headers.at(c))
                                   .arg(row)
                                   .arg(model->index(row, 0).data(Qt::UserRole + 4).toLongLong()));
        }
    }
    return out;
}

void checkBoardAs(const Board &board, const char *kind, bool all, const QString &shot)
{
    QAbstractItemView *view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = listShowing(kind, board, all)) != nullptr; },
                                kScreenTimeoutMs))
            << board.key << " never listed its processes as " << kind
            << "; shown: " << shownHeaders();
    const QStringList blank = blankCells(view->model());
    EXPECT_TRUE(blank.isEmpty()) << board.key << " as " << kind << ": "
                                 << blank.mid(0, 8).join(u"; ").toStdString();
    screenshot(shot);
}

void walkBoard(const Board &board)
{
    hostWindow()->resize(390, 844);
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWith("key", board.key) != nullptr; }, 10000))
            << "the drawer has no board " << board.key;
    // Each board is a new screen: the list of the one before is gone once its route is in.
    const qsizetype before = run().routes->routes.size();
    clickWidget(shownWith("key", board.key));
    ASSERT_TRUE(QTest::qWaitFor(
            [before] { return run().routes->routes.size() > before && lastRoute() == u"process"; },
            kScreenTimeoutMs))
            << board.key << " did not open; routes: " << routesSoFar();
    const QString name = QString::fromLatin1(board.key);
    checkBoardAs(board, ProcessListPage::cards.name, false, name + QStringLiteral("-cards"));
    hostWindow()->resize(1400, 900);
    checkBoardAs(board, ProcessListPage::table.name, true, name + QStringLiteral("-table"));
}

void scenario()
{
    signInInTheRunsLanguage(kFirstUser);
    for (const Board &board : boards()) {
        SCOPED_TRACE(board.key);
        walkBoard(board);
    }
}

} // namespace

TEST(BoardColumns, EveryColumnOfEveryDemoBoardShowsAValueAsCardsAndAsATable)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
