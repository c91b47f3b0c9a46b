// A routine as a technician and a supervisor meet it, with the real host running data/app.so
// against the demo company: the routine board opened from the drawer, a process whose step holds
// the routine's phase 1 and phase 2, rows pointed in order with a confirmation, a stop point
// refused while the row before it is not pointed, a row added in phase 1, then the routine type
// editor used offline and its change replayed once the network is back. Screenshots go to the
// build's e2e-shots folder, per language.

#include "e2e_driver.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <algorithm>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kNumber = QStringLiteral("GP-2026-0001");

QAbstractItemView *gammeBoardList()
{
    if (auto *cards = shown<QAbstractItemView>("processCards"))
        return cards;
    return shown<QAbstractItemView>("processTable");
}

QModelIndex gammeRowOf(QAbstractItemView *view, const QString &number)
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

// The shown widgets of that name inside the shown widget `within`, top to bottom.
template<class W>
QList<W *> shownIn(QWidget *within, const char *name)
{
    QList<W *> out;
    if (!within)
        return out;
    for (W *w : within->findChildren<W *>(QString::fromLatin1(name))) {
        if (w->isVisible())
            out.append(w);
    }
    std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return out;
}

// The routine element of that form element id.
QWidget *routineElement(const char *key)
{
    return shownWith("elementKey", QString::fromLatin1(key));
}

QWidget *dialogButton(const char *name)
{
    for (QWidget *card : shownIn<QWidget>(hostWindow(), "dialogCard")) {
        const QList<QWidget *> buttons = shownIn<QWidget>(card, name);
        if (!buttons.isEmpty())
            return buttons.first();
    }
    return nullptr;
}

QString dialogText()
{
    for (QWidget *card : shownIn<QWidget>(hostWindow(), "dialogCard")) {
        const QList<QLabel *> texts = shownIn<QLabel>(card, "dialogText");
        if (!texts.isEmpty())
            return texts.first()->text();
    }
    return {};
}

int pointMarks()
{
    return int(shownIn<QToolButton>(routineElement("49102"), "gammePoint").size());
}

// Taps the pointing mark of the n-th row still to point, and confirms.
void pointNext(int index)
{
    const QList<QToolButton *> marks = shownIn<QToolButton>(routineElement("49102"), "gammePoint");
    ASSERT_GT(marks.size(), index);
    const int before = int(marks.size());
    clickWidget(marks.at(index));
    ASSERT_TRUE(QTest::qWaitFor([] { return dialogButton("validateButton") != nullptr; }, 5000))
            << "no confirmation before pointing";
    clickWidget(dialogButton("validateButton"));
    ASSERT_TRUE(QTest::qWaitFor([before] { return pointMarks() < before; }, 10000))
            << "the row was not pointed";
}

void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(waitShown("loginEmail")) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(kOwner, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu entry was opened; routes: " << routesSoFar();
    openDrawer();
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        openDrawer();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWith("key", "page-49000") != nullptr; }, 10000))
            << "the drawer has no routine board";
    clickWidget(shownWith("key", "page-49000"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return gammeBoardList() && gammeRowOf(gammeBoardList(), kNumber).isValid(); },
            kScreenTimeoutMs))
            << "the board never listed " << kNumber.toStdString();
    QAbstractItemView *list = gammeBoardList();
    const QModelIndex row = gammeRowOf(list, kNumber);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processForm"; }, 10000))
            << "the process did not open; routes: " << routesSoFar();

    // Phase 2 lists the four rows, none pointed.
    if (!QTest::qWaitFor([] { return pointMarks() == 4; }, kScreenTimeoutMs)) {
        screenshot(QStringLiteral("gamme-phase2-missing"));
        FAIL() << "the phase-2 table did not show four rows to point; marks: " << pointMarks();
    }
    screenshot(QStringLiteral("gamme-phase2"));

    // Rows in order: the first, then the stop point (row 3) before row 2 is refused.
    pointNext(0);
    clickWidget(shownIn<QToolButton>(routineElement("49102"), "gammePoint").at(1));
    ASSERT_TRUE(QTest::qWaitFor([] { return !dialogText().isEmpty(); }, 5000))
            << "the stop point showed no notice";
    EXPECT_TRUE(dialogText().endsWith(u" 2")) << dialogText().toStdString();
    screenshot(QStringLiteral("gamme-stop-point"));
    ASSERT_TRUE(dialogButton("dialogClose") != nullptr);
    clickWidget(dialogButton("dialogClose"));
    EXPECT_EQ(pointMarks(), 3);
    pointNext(0);
    pointNext(0);
    EXPECT_EQ(pointMarks(), 1);

    // A row added in phase 1 shows in both phases.
    QWidget *phase1 = routineElement("49101");
    ASSERT_TRUE(phase1);
    const QList<QWidget *> newRow = shownIn<QWidget>(phase1, "gammeNewRow");
    ASSERT_EQ(newRow.size(), 1);
    const QList<QLineEdit *> cells = shownIn<QLineEdit>(newRow.first(), "");
    ASSERT_FALSE(cells.isEmpty()) << "the new-row line has no text cell";
    typeText(cells.first(),
             inLanguage(QStringLiteral("Retirer la consignation"), QStringLiteral("رفع العزل")));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return !shownIn<QToolButton>(routineElement("49101"), "gammeFormAddRow").isEmpty();
            },
            5000));
    clickWidget(shownIn<QToolButton>(routineElement("49101"), "gammeFormAddRow").first());
    ASSERT_TRUE(QTest::qWaitFor([] { return pointMarks() == 2; }, 10000))
            << "the added row did not reach phase 2; marks: " << pointMarks();
    screenshot(QStringLiteral("gamme-row-added"));

    // Offline, the supervisor changes a routine type; back online, it is replayed once.
    goOffline();
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWith("key", "page-7") != nullptr; }, 10000))
            << "the drawer has no routine type editor";
    clickWidget(shownWith("key", "page-7"));
    ASSERT_TRUE(QTest::qWaitFor([] { return shown<QWidget>("gammeOpen") != nullptr; },
                                kScreenTimeoutMs))
            << "the routine types did not list offline";
    clickWidget(shown<QWidget>("gammeOpen"));
    ASSERT_TRUE(waitShown("gammeNewCell"));
    typeInto("gammeNewCell", QStringLiteral("Contrôle final"));
    click("gammeAddRow");
    screenshot(QStringLiteral("gamme-type-offline"));
    const int before = demoLogLines("routine type updated");
    goOnline();
    ASSERT_TRUE(QTest::qWaitFor([before] { return demoLogLines("routine type updated") > before; },
                                30000))
            << "the routine type changed offline was not replayed";
    QTest::qWait(2000);
    EXPECT_EQ(demoLogLines("routine type updated"), before + 1);
}

} // namespace

TEST(GammeFlow, PointRowsAddARowAndReplayARoutineTypeChangedOffline)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
