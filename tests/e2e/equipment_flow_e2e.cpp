// The equipment screens as a technician meets them, against the demo company: the registry of
// the site from the drawer, a search, an equipment's detail and its tabs, a reading saved
// online, a reading changed offline and kept when the detail closes at once, and its replay
// once the user is signed in again. Screenshots go to the build's e2e-shots folder.

#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeView>

using namespace tarvik::e2e;

namespace {

// The demo's press has two value readings.
constexpr qint64 kPress = 5;

QModelIndex indexOf(QTreeView *tree, qint64 id)
{
    QAbstractItemModel *model = tree->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::UserRole, id, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void openRegistry()
{
    openDrawer();
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&row] { return (row = shownWith("key", QStringLiteral("menu-1"))) != nullptr; },
            10000))
            << "the drawer has no registry entry";
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement"; }, kScreenTimeoutMs))
            << "the registry did not open; routes: " << routesSoFar();
}

QWidget *reading(int index)
{
    QWidget *window = hostWindow();
    int seen = 0;
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("equipmentReading"))) {
        if (w->isVisible() && seen++ == index)
            return w;
    }
    return nullptr;
}

void typeReading(int index, const QString &text)
{
    QWidget *input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (input = reading(index)) != nullptr; }, 20000))
            << "no reading input " << index;
    QWidget *editor = editorOf(input);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

void showTab(const QString &name)
{
    auto *tabs = shown<QTabBar>("equipmentTabs");
    ASSERT_NE(tabs, nullptr) << "the detail shows no tabs";
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == name) {
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
            return;
        }
    }
    FAIL() << "no tab " << name.toStdString();
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(waitShown("loginEmail")) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    switchLanguageInTheDrawer(language(), language() != u"fr");

    // The site's registry.
    openRegistry();
    QTreeView *tree = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&tree] {
                tree = shown<QTreeView>("equipmentTree");
                return tree && tree->model()->rowCount() > 0;
            },
            kScreenTimeoutMs))
            << "the registry shows no equipment";
    screenshot(QStringLiteral("equipment-registry"));

    // The map tab beside the tree, then the tree again.
    auto *registryTabs = shown<QTabBar>("equipmentTabs");
    ASSERT_NE(registryTabs, nullptr) << "the registry has no tabs";
    ASSERT_EQ(registryTabs->count(), 2);
    registryTabs->setCurrentIndex(1);
    ASSERT_TRUE(waitShown("equipmentMapTab", 10000)) << "the map tab did not show";
    screenshot(QStringLiteral("equipment-map"));
    registryTabs->setCurrentIndex(0);
    ASSERT_TRUE(waitShown("equipmentTree", 10000));

    // A search narrows the tree to the press and the branch that leads to it.
    QWidget *search = shownWith("role", QStringLiteral("equipmentSearch"));
    ASSERT_NE(search, nullptr) << "the registry has no search field";
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Presse hydraulique"));
    ASSERT_TRUE(QTest::qWaitFor(
            [tree] {
                const QModelIndex press = indexOf(tree, kPress);
                return press.isValid() && tree->model()->rowCount() < 5;
            },
            10000))
            << "the search did not find the press";
    screenshot(QStringLiteral("equipment-search"));

    // The press's detail, with the tabs of the registry's entries.
    const QModelIndex press = indexOf(tree, kPress);
    tree->scrollTo(press);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(press).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement/detail"; }, 10000))
            << "the detail did not open; routes: " << routesSoFar();
    ASSERT_TRUE(waitShown("equipmentTitle", 10000));
    EXPECT_TRUE(shown<QLabel>("equipmentTitle")->text().startsWith(u"Presse hydraulique"));
    screenshot(QStringLiteral("equipment-detail"));

    // A reading saved online, 2.5 s after the change.
    showTab(inLanguage(QStringLiteral("Relevés"), QStringLiteral("القراءات")));
    // The incident button lies under the readings.
    EXPECT_TRUE(waitShown("equipmentIncident", 10000));
    const QByteArray save = "PUT /api/v3/equipment_survey/update";
    const int savesBefore = demoLogLines(save);
    typeReading(0, QStringLiteral("42"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(save) > savesBefore; }, 20000))
            << "the reading was not saved";
    screenshot(QStringLiteral("equipment-reading-saved"));

    // Offline: a change made just before the detail closes is kept for the replay.
    run().server->stop();
    typeReading(1, QStringLiteral("61"));
    click("equipmentBack");
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement"; }, 10000))
            << "the detail did not close; routes: " << routesSoFar();
    screenshot(QStringLiteral("equipment-offline"));

    // The server is back; its sessions ended, the user signs in again and the start-up
    // synchronisation replays the queued readings.
    const QByteArray replay = "POST /api/v3/equipment_survey/sync";
    restartServer();
    const int replaysBefore = demoLogLines(replay);
    openRegistry();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the ended session did not lead to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(waitShown("loginEmail"));
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu after signing in again; routes: " << routesSoFar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(replay) > replaysBefore; }, 30000))
            << "the readings changed offline were not replayed";
    screenshot(QStringLiteral("equipment-replayed"));
}

TEST(EquipmentFlow, RegistrySearchDetailReadingsOnlineOfflineAndReplay)
{
    EXPECT_EQ(runScenario(scenario), 0);
}

} // namespace
