// The equipment screens as a technician meets them, against the demo company: on a phone, the
// registry of the site from the drawer, a search, an equipment's detail and its tabs, its notice
// opened as a PDF from a server path, its place under its location text, a reading
// saved online, a reading changed offline and kept when the detail closes at once, and its
// replay once the user is signed in again; on a wider window, an equipment picked in a process
// form, its number changed from the form and its detail opened from there. Screenshots go to
// the build's e2e-shots folder.

#include "e2e_driver.h"
#include "pages/dialog_pages.h"
#include "pages/equipment_pages.h"
#include "pages/login_pages.h"
#include "platform/fakes/fake_web.h"
#include "platform/platform_registry.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTransform>
#include <QTreeView>
#include <QWheelEvent>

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
    // Each reading's input, a plain field or a reading view, carries its reading's id.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->property("readingId").isValid() && w->isVisible() && seen++ == index)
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
    auto *tabs = EquipmentPage::tabs.get<QTabBar>();
    ASSERT_NE(tabs, nullptr) << "the detail shows no tabs";
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == name) {
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
            return;
        }
    }
    FAIL() << "no tab " << name.toStdString();
}

// The form's view of that element.
QWidget *element(const QString &key)
{
    return shownWith("elementKey", key);
}

QWidget *waitElement(const QString &key)
{
    QWidget *found = nullptr;
    static_cast<void>(
            QTest::qWaitFor([&] { return (found = element(key)) != nullptr; }, kScreenTimeoutMs));
    return found;
}

// The text an element's editor holds, whichever kind of editor the kit gives it.
QString editorText(QWidget *editor)
{
    const QVariant plain = editor->property("plainText");
    return plain.isValid() ? plain.toString() : editor->property("text").toString();
}

// A tap on the element's field.
void tapField(QWidget *view)
{
    QWidget *editor = editorOf(view);
    auto *plain = qobject_cast<QPlainTextEdit *>(editor);
    QWidget *target = plain ? plain->viewport() : editor;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// A shown tree row of the equipment of that id, in any open sheet.
QWidget *treeLabel(qint64 id)
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->isVisible() && w->objectName() == TreePage::row.objectName()
            && w->property("nodeKey").toString() == QString::number(id))
            return w->findChild<QWidget *>(TreePage::label.objectName());
    }
    return nullptr;
}

// The equipment sheet's form: the press picked in its tree, its number shown by the record
// element and changed from there, and its detail opened from the picker.
void pickAndEditInAProcessForm()
{
    openBoardProcess("page-51000", QStringLiteral("FE-2026-0001"));
    if (::testing::Test::HasFatalFailure())
        screenshot(QStringLiteral("equipment-form-failure"));
    // A wider window from here on.
    hostWindow()->resize(1024, 768);
    QWidget *picker = waitElement(QStringLiteral("51101"));
    ASSERT_NE(picker, nullptr) << "the sheet's form did not show";
    QWidget *number = waitElement(QStringLiteral("51102"));
    ASSERT_NE(number, nullptr);
    screenshot(QStringLiteral("equipment-form-empty"));

    tapField(picker);
    QWidget *search = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&search] { return (search = AutocompletePage::sheet.get()) != nullptr; }, 10000))
            << "the equipment tree's sheet did not open";
    QWidget *editor = editorOf(search);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("PH-250"));
    QWidget *label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&label] { return (label = treeLabel(kPress)) != nullptr; }, 10000))
            << "the sheet's search did not find the press";
    // The sheet has risen.
    QTest::qWait(800);
    label = treeLabel(kPress);
    ASSERT_NE(label, nullptr);
    screenshot(QStringLiteral("equipment-form-tree"));
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, label->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([] { return AutocompletePage::sheet.get() == nullptr; }, 10000))
            << "the sheet stayed open after an equipment was chosen";

    // The record element follows the equipment chosen.
    QWidget *numberText = nullptr;
    const bool shown = QTest::qWaitFor(
            [&] {
                QWidget *view = element(QStringLiteral("51102"));
                numberText = view ? editorOf(view) : nullptr;
                return numberText && editorText(numberText) == u"PH-250";
            },
            10000);
    if (!shown)
        screenshot(QStringLiteral("equipment-form-failure"));
    ASSERT_TRUE(shown) << "the number record does not show the press's number: "
                       << (numberText ? editorText(numberText).toStdString()
                                      : std::string("no field"));
    screenshot(QStringLiteral("equipment-form-picked"));

    // A number changed in the form goes to the equipment once the field is left.
    const QByteArray edit = "PUT /api/v2/equipements/5";
    const int editsBefore = demoLogLines(edit);
    numberText->setFocus(Qt::OtherFocusReason);
    QMetaObject::invokeMethod(numberText, "selectAll");
    typeText(numberText, QStringLiteral("PH-250-B"));
    numberText->clearFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(edit) > editsBefore; }, 20000))
            << "the number changed in the form did not reach the equipment";
    screenshot(QStringLiteral("equipment-form-edited"));

    // The detail opens from the picker, on the built-in tabs.
    ASSERT_TRUE(EquipmentPage::detailButton.waitShown(10000)) << "the picker has no detail button";
    EquipmentPage::detailButton.click();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement/detail"; }, 10000))
            << "the detail did not open from the form; routes: " << routesSoFar();
    ASSERT_TRUE(EquipmentPage::title.waitShown(10000));
    screenshot(QStringLiteral("equipment-form-detail"));
}

// A shown widget of the PDF viewer page, found by its property.
QWidget *pdfViewer()
{
    for (QWidget *w : hostWindow()->findChildren<QWidget *>(QStringLiteral("page"))) {
        if (w->isVisible() && w->property("kind").toString() == u"pdfViewer")
            return w;
    }
    return nullptr;
}

// The press's notice, a PDF under a path of the server, opens in the viewer.
void openTheNotice()
{
    showTab(inLanguage(QStringLiteral("Documents"), QStringLiteral("المستندات")));
    QListView *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&list] {
                for (auto *l : hostWindow()->findChildren<QListView *>()) {
                    if (l->isVisible() && l->property("kind").toString() == u"equipmentList"
                        && l->model()->rowCount() > 0)
                        list = l;
                }
                return list != nullptr;
            },
            20000))
            << "the press shows no document";
    screenshot(QStringLiteral("equipment-documents"));
    const QByteArray fetch = "GET /uploads/documents/doc-1.pdf";
    const int fetchesBefore = demoLogLines(fetch);
    const QModelIndex first = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(first).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return pdfViewer() != nullptr; }, 30000))
            << "the notice did not open; served: " << demoLogLines(fetch) - fetchesBefore;
    EXPECT_GT(demoLogLines(fetch), fetchesBefore);
    QWidget *viewer = pdfViewer();
    auto *error = viewer->findChild<QLabel *>(QStringLiteral("pdfError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
            [viewer] {
                auto *total = viewer->findChild<QLabel *>(QStringLiteral("pdfPageTotal"));
                return total && !total->text().isEmpty();
            },
            10000))
            << "the viewer counts no page";
    EXPECT_TRUE(error->text().isEmpty()) << error->text().toStdString();
    screenshot(QStringLiteral("equipment-notice-pdf"));
    clickWidget(viewer->findChild<QWidget *>(QStringLiteral("viewerBack")));
    ASSERT_TRUE(QTest::qWaitFor([] { return pdfViewer() == nullptr; }, 10000));
    ASSERT_TRUE(EquipmentPage::title.waitShown(10000));
}

// The press's place shows under its location text ("Bâtiment A, travée 2"), never a spinner, an
// empty tab or the refusal.
void seeTheLocations()
{
    showTab(inLanguage(QStringLiteral("Localisation"), QStringLiteral("الموقع")));
    QWidget *failure = nullptr;
    QLabel *heading = nullptr;
    const auto settled = [&] {
        failure = nullptr;
        heading = nullptr;
        QWidget *tab = shownWith("objectName", QStringLiteral("equipmentLocationTab"));
        if (!tab)
            return false;
        for (QWidget *w : tab->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == QLatin1String(tarvik::kEquipmentFailureName))
                failure = w;
            if (w->objectName() == u"equipmentHeading")
                heading = qobject_cast<QLabel *>(w);
            if (failure || heading || w->inherits("tarvik::NoneItemText"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 20000)) << "the location tab never settled";
    screenshot(QStringLiteral("equipment-locations"));
    EXPECT_EQ(failure, nullptr) << "the press's place was refused; server: "
                                << demoLogTail().toStdString();
    ASSERT_NE(heading, nullptr) << "the press shows no place";
    EXPECT_EQ(heading->text(), QStringLiteral("Bâtiment A, travée 2"));
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    // A phone first.
    hostWindow()->resize(390, 844);
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    switchLanguageInTheDrawer(language(), language() != u"fr");

    // The site's registry.
    openRegistry();
    QTreeView *tree = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&tree] {
                tree = EquipmentPage::tree.get<QTreeView>();
                return tree && tree->model()->rowCount() > 0;
            },
            kScreenTimeoutMs))
            << "the registry shows no equipment";
    screenshot(QStringLiteral("equipment-registry"));

    // The map tab beside the tree, then the tree again.
    auto *registryTabs = EquipmentPage::tabs.get<QTabBar>();
    ASSERT_NE(registryTabs, nullptr) << "the registry has no tabs";
    ASSERT_EQ(registryTabs->count(), 2);
    registryTabs->setCurrentIndex(1);
    ASSERT_TRUE(EquipmentPage::mapTab.waitShown(10000)) << "the map tab did not show";
    // The workshops' plan with its six pins; zoomed in, a tap on the press's pin opens it.
    QWidget *plan = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&plan] {
                plan = shownWith("objectName", QString::fromLatin1(tarvik::kEquipmentPlanName));
                return plan && plan->property("firstFrameShown").toBool()
                        && plan->property("shownPinCount").toInt() == 6;
            },
            20000))
            << "the plan or its pins did not show";
    int plansShown = 0;
    for (QWidget *w :
         hostWindow()->findChildren<QWidget *>(QString::fromLatin1(tarvik::kEquipmentPlanName)))
        plansShown += w->isVisible() ? 1 : 0;
    EXPECT_EQ(plansShown, 1) << "the map tab shows one location at a time";
    screenshot(QStringLiteral("equipment-map"));

    // A state ticked in the filter sheet leaves the pins of that state only; the reset shows
    // them all again.
    click("pinFilterButton");
    ASSERT_TRUE(waitShown("pinFilterSheet")) << "the filter sheet did not open";
    QWidget *state = shownWith("objectName", QStringLiteral("pinFilterState"));
    ASSERT_NE(state, nullptr) << "the filter offers no state";
    clickWidget(state);
    ASSERT_TRUE(QTest::qWaitFor(
            [&plan] {
                plan = shownWith("objectName", QString::fromLatin1(tarvik::kEquipmentPlanName));
                return plan && plan->property("shownPinCount").toInt() < 6;
            },
            10000))
            << "the ticked state did not filter the pins";
    screenshot(QStringLiteral("equipment-plan-filtered"));
    click("pinFilterReset");
    ASSERT_TRUE(QTest::qWaitFor(
            [&plan] {
                plan = shownWith("objectName", QString::fromLatin1(tarvik::kEquipmentPlanName));
                return plan && plan->property("shownPinCount").toInt() == 6;
            },
            10000))
            << "the reset did not show every pin again";
    QWidget *sheet = shownWith("objectName", QStringLiteral("pinFilterSheet"));
    if (sheet)
        QTest::keyClick(sheet->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return !shownWith("objectName", QStringLiteral("pinFilterSheet")); }, 10000))
            << "the filter sheet did not close";
    plan = shownWith("objectName", QString::fromLatin1(tarvik::kEquipmentPlanName));
    ASSERT_NE(plan, nullptr);

    const QPoint middle = plan->rect().center();
    QWheelEvent zoom(middle, plan->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plan, &zoom);
    const QTransform shown = plan->property("transformation").value<QTransform>();
    ASSERT_GT(shown.m11(), 0);
    // The press's pin stands at (220, 200) of the plan; its glyph's middle is 5 right and 20 up
    // on screen.
    const QPointF pin = shown.map(QPointF(220, 200)) + QPointF(5, -20);
    screenshot(QStringLiteral("equipment-plan-zoomed"));
    QTest::mouseClick(plan, Qt::LeftButton, Qt::NoModifier, pin.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement/detail"; }, 10000))
            << "the pin did not open its equipment; routes: " << routesSoFar();
    ASSERT_TRUE(EquipmentPage::title.waitShown(10000));
    EXPECT_TRUE(EquipmentPage::title.get<QLabel>()->text().startsWith(u"Presse hydraulique"));
    EquipmentPage::back.click();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement"; }, 10000));
    registryTabs = EquipmentPage::tabs.get<QTabBar>();
    ASSERT_NE(registryTabs, nullptr);
    registryTabs->setCurrentIndex(0);
    ASSERT_TRUE(EquipmentPage::tree.waitShown(10000));

    // A search narrows the tree to the press and the branch that leads to it.
    QWidget *search = shownWith("role", QString::fromLatin1(EquipmentPage::kSearchRole));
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
    ASSERT_TRUE(EquipmentPage::title.waitShown(10000));
    EXPECT_TRUE(EquipmentPage::title.get<QLabel>()->text().startsWith(u"Presse hydraulique"));
    screenshot(QStringLiteral("equipment-detail"));

    openTheNotice();
    seeTheLocations();

    // A reading saved online, 2.5 s after the change.
    showTab(inLanguage(QStringLiteral("Relevés"), QStringLiteral("القراءات")));
    // The incident button lies under the readings.
    EXPECT_TRUE(EquipmentPage::incident.waitShown(10000));
    const QByteArray save = "PUT /api/v3/equipment_survey/update";
    const int savesBefore = demoLogLines(save);
    typeReading(0, QStringLiteral("42"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(save) > savesBefore; }, 20000))
            << "the reading was not saved";
    screenshot(QStringLiteral("equipment-reading-saved"));

    // Offline: a change made just before the detail closes is kept for the replay.
    run().server->stop();
    typeReading(1, QStringLiteral("61"));
    EquipmentPage::back.click();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/mm_equipement"; }, 10000))
            << "the detail did not close; routes: " << routesSoFar();
    screenshot(QStringLiteral("equipment-offline"));
    // The plan still shows with its pins.
    registryTabs = EquipmentPage::tabs.get<QTabBar>();
    ASSERT_NE(registryTabs, nullptr);
    registryTabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QWidget *shown
                        = shownWith("objectName", QString::fromLatin1(tarvik::kEquipmentPlanName));
                return shown && shown->property("firstFrameShown").toBool()
                        && shown->property("shownPinCount").toInt() == 6;
            },
            20000))
            << "offline, the plan or its pins did not show";
    screenshot(QStringLiteral("equipment-plan-offline"));
    registryTabs->setCurrentIndex(0);

    // The server is back; its sessions ended, the user signs in again and the start-up
    // synchronisation replays the queued readings.
    const QByteArray replay = "POST /api/v3/equipment_survey/sync";
    restartServer();
    const int replaysBefore = demoLogLines(replay);
    openRegistry();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the ended session did not lead to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(LoginPage::email.waitShown());
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu after signing in again; routes: " << routesSoFar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(replay) > replaysBefore; }, 30000))
            << "the readings changed offline were not replayed";
    screenshot(QStringLiteral("equipment-replayed"));

    pickAndEditInAProcessForm();
}

TEST(EquipmentFlow, RegistrySearchDetailReadingsOnlineOfflineReplayAndAProcessFormsEquipment)
{
    // The map of a place loads into a stand-in web view: the browser engine's own allocations
    // trip the sanitizers of this build, and its page needs the map service on the internet.
    tarvik::fakes::FakeInAppWebViewFactory webViews;
    EXPECT_EQ(runScenario(scenario,
                          [&webViews](tarvik::PlatformRegistry &r) {
                              r.add<tarvik::InAppWebViewFactory>("in_app_web_view", &webViews);
                          }),
              0);
}

} // namespace
