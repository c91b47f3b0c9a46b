// A board's list as a technician meets it against the demo company: the safety rounds board
// opened from the drawer as cards on a phone, its second page reached by scrolling, a search,
// the table on a wider window, a process created online, one created offline, and the
// synchronisation screen passed once the device is back online, the server receiving the
// offline creation once. Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QScrollBar>

using namespace tarvik::e2e;

namespace {

// The safety rounds: 170 processes at the top of the tree, 215 in all.
const char *const kBoard = "page-4";
constexpr int kFirstPageRoots = 50;

QAbstractItemView *shownList(const char *kind)
{
    return qobject_cast<QAbstractItemView *>(shownWith("kind", QString::fromLatin1(kind)));
}

QAbstractItemView *boardList()
{
    if (QAbstractItemView *cards = shownList(ProcessListPage::cards.name))
        return cards;
    return shownList(ProcessListPage::table.name);
}

int shownRows()
{
    QAbstractItemView *view = boardList();
    return view && view->model() ? view->model()->rowCount() : -1;
}

void openBoard()
{
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWith("key", kBoard) != nullptr; }, 10000))
            << "the drawer has no safety rounds board";
    clickWidget(shownWith("key", kBoard));
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the board did not open; routes: " << routesSoFar();
}

// Creates a process from the board's button; the new process opens, and its back button
// brings the board back.
void createFromTheBoard(const QString &shot)
{
    ProcessListPage::create.click();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processForm"; }, kScreenTimeoutMs))
            << "the new process did not open; routes: " << routesSoFar();
    ASSERT_TRUE(ProcessFormPage{}.waitBack()) << "the new process shows no steps";
    screenshot(shot);
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    // A phone held upright: the board shows cards.
    hostWindow()->resize(390, 844);
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    switchLanguageInTheDrawer(language(), language() != u"fr");
    // The switch rebuilds the board shown, which loads again; a board opened before that load
    // is answered races it in the shared list holder.
    static_cast<void>(QTest::qWaitFor([] { return shownRows() > 0; }, 30000));

    // The first page: fifty processes at the top of the tree, with their children.
    openBoard();
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return shownList(ProcessListPage::cards.name) && shownRows() >= kFirstPageRoots; },
            kScreenTimeoutMs))
            << "rows shown: " << shownRows();
    const int firstPage = shownRows();
    screenshot(QStringLiteral("list-cards"));

    // Scrolled to its end, the list asks for the second page and shows it below the first.
    ASSERT_TRUE(QTest::qWaitFor(
            [firstPage] {
                QScrollBar *bar = boardList() ? boardList()->verticalScrollBar() : nullptr;
                if (bar)
                    bar->setValue(bar->maximum());
                return shownRows() > firstPage;
            },
            kScreenTimeoutMs))
            << "no second page; rows shown: " << shownRows();
    screenshot(QStringLiteral("list-second-page"));

    // A search by number narrows the board to that round.
    ProcessListPage::search.type(QStringLiteral("RS-2026-0150"));
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows() == 1; }, kScreenTimeoutMs))
            << "rows shown: " << shownRows();
    screenshot(QStringLiteral("list-search"));
    ProcessListPage::search.clear();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows() >= kFirstPageRoots; }, kScreenTimeoutMs))
            << "the search did not clear; rows shown: " << shownRows();

    // A wider window held sideways shows the table.
    hostWindow()->resize(1024, 768);
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return shownList(ProcessListPage::table.name) && shownRows() > 0; },
            kScreenTimeoutMs))
            << "the board did not switch to its table";
    screenshot(QStringLiteral("list-table"));

    // Online, the server makes the process.
    const QByteArray online = "POST /api/process/create";
    const int onlineBefore = demoLogLines(online);
    createFromTheBoard(QStringLiteral("list-created-online"));
    EXPECT_EQ(demoLogLines(online), onlineBefore + 1);

    // Offline, the request cannot reach the server: the process is made on the device.
    const QByteArray replay = "POST /api/v3/process/create";
    goOffline();
    const int refusedBefore = demoLogLines(online);
    createFromTheBoard(QStringLiteral("list-created-offline"));
    EXPECT_EQ(demoLogLines(online), refusedBefore);
    EXPECT_EQ(demoLogLines(replay), 0);

    // Back online, the synchronisation screen shows while the work is replayed, then leaves.
    const qsizetype routesBefore = run().routes->routes.size();
    goOnline();
    ASSERT_TRUE(QTest::qWaitFor(
            [routesBefore] {
                return run().routes->routes.mid(routesBefore).contains(u"/processSyncing");
            },
            kScreenTimeoutMs))
            << "no synchronisation screen; routes: " << routesSoFar();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processSyncing"; }, kScreenTimeoutMs))
            << "the synchronisation screen stayed; routes: " << routesSoFar();
    const QByteArray made = "process created offline, replayed as ";
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(made) >= 1; }, kScreenTimeoutMs))
            << "the offline creation never reached the server";
    // Once, and the replay is over.
    EXPECT_EQ(demoLogLines(replay), 1);
    EXPECT_EQ(demoLogLines(made), 1);
    screenshot(QStringLiteral("list-synced"));
}

} // namespace

TEST(ProcessListFlow, PagesSearchTableAndCreationsOnlineAndOfflineReplayedOnce)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
