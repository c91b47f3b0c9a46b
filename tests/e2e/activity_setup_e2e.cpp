// The set-up of an activity as a supervisor meets it, against the demo company: the activities
// from the drawer's "Activités" entry, the equipment of the draft inventory, and a new element
// added from the add view, whose success is told once the server made and imported it.
// Screenshots go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/activity_pages.h"
#include "pages/equipment_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

using namespace tarvik::e2e;

namespace {

// The demo's draft activity, the only one not yet valid.
const QString kDraft = QStringLiteral("4");

int shownRows(const char *prefix)
{
    int rows = 0;
    if (QWidget *window = hostWindow()) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->objectName().startsWith(QLatin1StringView(prefix)))
                ++rows;
        }
    }
    return rows;
}

// The shown tree label of the node of that key.
QWidget *treeLabel(const QString &key)
{
    if (QWidget *window = hostWindow()) {
        for (QWidget *w : window->findChildren<QWidget *>(TreePage::row.objectName())) {
            if (w->isVisible() && w->property("nodeKey").toString() == key)
                return w->findChild<QWidget *>(TreePage::label.objectName());
        }
    }
    return nullptr;
}

void activityScenario()
{
    signInInTheRunsLanguage(kFirstUser);
    if (::testing::Test::HasFatalFailure())
        return;
    // A phone: the add view is a page with its own button.
    hostWindow()->resize(390, 844);
    openDrawer();
    if (::testing::Test::HasFatalFailure())
        return;
    QWidget *entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&entry] { return (entry = shownWith("key", QStringLiteral("menu-8"))) != nullptr; },
            10000))
            << "the drawer has no activity entry";
    clickWidget(entry);
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/edition"; }, kScreenTimeoutMs))
            << "the activities did not open; routes: " << routesSoFar();
    const QString draftRow = QString::fromLatin1(ActivityPage::kRowPrefix) + kDraft;
    ASSERT_TRUE(waitShown(qPrintable(draftRow))) << "the draft activity is not listed";
    EXPECT_NE(ActivityPage::create.get(), nullptr) << "a supervisor may create activities";
    screenshot(QStringLiteral("activity-list"));

    clickWidget(shown(qPrintable(draftRow)));
    ASSERT_TRUE(
            QTest::qWaitFor([] { return lastRoute() == u"activity_equipment"; }, kScreenTimeoutMs))
            << "the equipment screen did not open; routes: " << routesSoFar();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows(ActivityPage::kEquipmentRowPrefix) == 3; },
                                kScreenTimeoutMs))
            << "the draft's three equipment are not shown";
    screenshot(QStringLiteral("activity-equipment"));

    ActivityPage::addEquipment.click();
    QWidget *element = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&element] { return (element = treeLabel("0")) != nullptr; },
                                kScreenTimeoutMs))
            << "the add view shows no new element";
    clickWidget(element);
    ASSERT_TRUE(ActivityPage::validateAdd.waitEnabled(10000)) << "nothing chosen";
    screenshot(QStringLiteral("activity-equipment-add"));
    const QByteArray import = "PUT /api/activite_equipement/import";
    const int importsBefore = demoLogLines(import);
    ActivityPage::validateAdd.click();
    EXPECT_TRUE(noticeShows(inLanguage(QStringLiteral("Importation de l'équipement réussie"),
                                       QStringLiteral("تم استيراد المعدات بنجاح")),
                            20000));
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows(ActivityPage::kEquipmentRowPrefix) == 4; },
                                kScreenTimeoutMs))
            << "the new element is not listed";
    EXPECT_EQ(demoLogLines(import), importsBefore + 1);
    screenshot(QStringLiteral("activity-equipment-imported"));
}

TEST(ActivitySetup, AnActivitysEquipmentGetsANewElementToldOnceTheServerImportedIt)
{
    EXPECT_EQ(runScenario(activityScenario), 0);
}

} // namespace
