// An open process as a user meets it, with the real host running data/app.so against the demo
// company: the work-at-height board opened from the drawer, one of its processes opened from
// the board, a move between its steps and between the work stations of the step filled per
// station, a change the demo's hub pushes to the open process appearing in its form, and a
// value typed in the form reaching the demo server by the form's own save. Screenshots go to
// the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFile>
#include <QTabBar>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kNumber = QStringLiteral("TH-2026-0001");

QByteArray demoLog()
{
    QFile log(run().demoLog);
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// The shown widgets of a class of the application (its types are not linked here).
QList<QWidget *> shownOfClass(const char *className)
{
    QList<QWidget *> out;
    if (QWidget *window = hostWindow()) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
                out.append(w);
        }
    }
    return out;
}

QList<QWidget *> stepTabs()
{
    return shownOfClass("tarvik::TabItem");
}

QWidget *shownEditHolding(const QString &prefix)
{
    if (QWidget *window = hostWindow()) {
        for (QWidget *e : shownEditorsIn(window)) {
            if (editorText(e).startsWith(prefix))
                return e;
        }
    }
    return nullptr;
}

// The board's list, as cards or as a table.
QAbstractItemView *boardList()
{
    if (auto *cards = ProcessListPage::cards.get<QAbstractItemView>())
        return cards;
    return ProcessListPage::table.get<QAbstractItemView>();
}

QModelIndex rowOf(QAbstractItemView *view, const QString &number)
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex at = model->index(row, column);
            if (at.data().toString() == number)
                return at;
        }
    }
    return {};
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kOwner, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu entry was opened; routes: " << routesSoFar();
    // The board, from the drawer, in the run's language.
    openDrawer();
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        openDrawer();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWith("key", "page-11") != nullptr; }, 10000))
            << "the drawer has no work-at-height board";
    clickWidget(shownWith("key", "page-11"));
    if (!QTest::qWaitFor([] { return boardList() && rowOf(boardList(), kNumber).isValid(); },
                         kScreenTimeoutMs)) {
        screenshot(QStringLiteral("process-board-missing"));
        FAIL() << "the board never listed " << kNumber.toStdString()
               << "; routes: " << routesSoFar()
               << "; rows: " << (boardList() ? boardList()->model()->rowCount() : -1)
               << "; server: " << demoLog().right(3000).toStdString();
    }
    screenshot(QStringLiteral("process-board"));

    // The process, from its board: it opens on the step after the validated one.
    QAbstractItemView *list = boardList();
    const QModelIndex row = rowOf(list, kNumber);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processForm"; }, 10000))
            << "the process did not open; routes: " << routesSoFar();
    ASSERT_TRUE(QTest::qWaitFor([] { return ProcessFormPage::tabs.get<QTabBar>() != nullptr; },
                                kScreenTimeoutMs))
            << "the step filled per work station did not show its stations";
    ASSERT_EQ(stepTabs().size(), 3);
    QTabBar *stations = ProcessFormPage::tabs.get<QTabBar>();
    ASSERT_EQ(stations->count(), 3);
    // The first station is finished: the second one shows.
    EXPECT_EQ(stations->currentIndex(), 1);
    // This version has no conversation screen: no chat button leads to it.
    EXPECT_EQ(ProcessFormPage::chat.get<QWidget>(), nullptr);
    screenshot(QStringLiteral("process-stations"));
    QTest::mouseClick(stations, Qt::LeftButton, {}, stations->tabRect(2).center());
    ASSERT_TRUE(QTest::qWaitFor([stations] { return stations->currentIndex() == 2; }, 5000));

    // Back to the first step, where the supervisor's note is pushed by the demo's hub.
    clickWidget(stepTabs().first());
    if (!QTest::qWaitFor(
                [] {
                    return shownEditHolding(QStringLiteral("Toiture de l'atelier B")) != nullptr;
                },
                kScreenTimeoutMs)) {
        screenshot(QStringLiteral("process-first-step-missing"));
        FAIL() << "the first step's form did not show; tabs: " << stepTabs().size();
    }
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return shownEditHolding(QStringLiteral("Vu par le superviseur")) != nullptr; },
            kScreenTimeoutMs))
            << "no change pushed to the open process appeared; pushes: "
            << demoLog().count("hub: pushed to process 9101");
    screenshot(QStringLiteral("process-pushed"));

    // A value typed on a station of the open step reaches the server by the form's own save
    // (the first step is validated, so its fields are read-only).
    clickWidget(stepTabs().at(1));
    ASSERT_TRUE(
            QTest::qWaitFor([] { return ProcessFormPage::tabs.get<QTabBar>() != nullptr; }, 10000));
    QWidget *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&field] {
                field = nullptr;
                if (QWidget *window = hostWindow()) {
                    for (QWidget *e : shownEditorsIn(window)) {
                        if (!isEditorReadOnly(e) && editorText(e).isEmpty()) {
                            field = e;
                            break;
                        }
                    }
                }
                return field != nullptr;
            },
            10000))
            << "the station's form has no editable field";
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, QStringLiteral("Sophie Lemaire"));
    // Leaving the field hands its value to the form.
    field->clearFocus();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const QByteArray log = demoLog();
                const qsizetype at = log.lastIndexOf("process 9101 saved: ");
                return at >= 0 && log.indexOf("Sophie Lemaire", at) > at;
            },
            kScreenTimeoutMs))
            << "the typed value never reached the demo server; field: "
            << editorText(field).toStdString();
    screenshot(QStringLiteral("process-saved"));
}

} // namespace

TEST(ProcessFlow, BoardProcessStepsStationsPushedChangeAndSave)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
