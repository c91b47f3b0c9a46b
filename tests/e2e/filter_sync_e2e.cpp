// The board filters as a user meets them in the program against the demo company: saved groups
// chosen in the filter sheet narrow "Demandes d'intervention" by status and by a column's value,
// a search narrows them further, and the board opened again from the drawer keeps the group.
// Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/drawer_pages.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLabel>

using namespace tarvik::e2e;

namespace {

const QString kBoard = QStringLiteral("Demandes d'intervention");
const QString kOther = QStringLiteral("Permis de feu");

// The drawer's entry showing that text.
QWidget *drawerEntry(const QString &text)
{
    QWidget *window = hostWindow();
    if (!window)
        return nullptr;
    for (QWidget *row : window->findChildren<QWidget *>(DrawerPage::row.objectName())) {
        if (!row->isVisible())
            continue;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->text() == text)
                return row;
    }
    return nullptr;
}

void openBoard(const QString &name)
{
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([&name] { return drawerEntry(name) != nullptr; }, 10000))
            << "the drawer has no entry " << name.toStdString();
    clickWidget(drawerEntry(name));
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the board did not open; routes: " << routesSoFar();
}

// The rows the board shows now, as cards or as a table; -1 without either.
int shownRows()
{
    for (const char *kind : {ProcessListPage::cards.name, ProcessListPage::table.name}) {
        auto *view
                = qobject_cast<QAbstractItemView *>(shownWith("kind", QString::fromLatin1(kind)));
        if (view && view->model())
            return view->model()->rowCount();
    }
    return -1;
}

bool rowsBecome(int count)
{
    return QTest::qWaitFor([count] { return shownRows() == count; }, kScreenTimeoutMs);
}

bool filterActive()
{
    QWidget *button = ProcessListPage::filterButton.get();
    return button && button->property("active").toBool();
}

void chooseGroup(const QString &id)
{
    ASSERT_TRUE(ProcessListPage::filterButton.waitShown(20000)) << "the board has no filter button";
    ProcessListPage::filterButton.click();
    ASSERT_TRUE(QTest::qWaitFor([&id] { return shownWith("filterGroup", id) != nullptr; }, 20000))
            << "the filter sheet does not list group " << id.toStdString();
    ASSERT_TRUE(waitUntilStill(shownWith("filterGroup", id))) << "the filter sheet never settled";
    clickWidget(shownWith("filterGroup", id));
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    switchLanguageInTheDrawer(language());

    // The board lists its 18 requests unfiltered.
    openBoard(kBoard);
    ASSERT_TRUE(rowsBecome(18)) << "rows shown: " << shownRows();
    EXPECT_FALSE(filterActive());

    // By status: the closed ones. The demo's hub moves processes through their steps all the
    // time, so only the narrowing is certain.
    chooseGroup(QStringLiteral("9401"));
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows() > 0 && shownRows() < 18; }, 20000))
            << "rows shown: " << shownRows();
    ASSERT_TRUE(QTest::qWaitFor(filterActive, 10000)) << "the button does not show the filter";
    screenshot(QStringLiteral("filter-status"));

    // By a column's value, which nothing changes: the five high-priority requests.
    chooseGroup(QStringLiteral("9405"));
    ASSERT_TRUE(rowsBecome(5)) << "rows shown: " << shownRows();

    // And a search on top of the group: one of the two leaks is of high priority.
    ProcessListPage::search.type(QStringLiteral("fuite"));
    ASSERT_TRUE(rowsBecome(1)) << "rows shown: " << shownRows();
    screenshot(QStringLiteral("filter-search"));

    // Another board, then this one again: the group is still on.
    openBoard(kOther);
    openBoard(kBoard);
    ASSERT_TRUE(rowsBecome(5)) << "the saved filter was not kept; rows shown: " << shownRows();
    EXPECT_TRUE(filterActive());
    screenshot(QStringLiteral("filter-kept"));

    // "Tout" lists everything again.
    chooseGroup(QStringLiteral("tout"));
    ASSERT_TRUE(rowsBecome(18)) << "rows shown: " << shownRows();
    ASSERT_TRUE(QTest::qWaitFor([] { return !filterActive(); }, 10000));
}

} // namespace

TEST(FilterFlow, ABoardIsFilteredByStatusAndSearchAndKeepsItsFilter)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
