// The elements that tie a boiler-room intervention to others, driven as a user drives them
// against the demo company: the equipment's state and the supplier picked in their sheets, the
// parent intervention chosen among the candidates (the server records the assignment at once,
// the form's own save then stores the three ids without the screen being left), and the repair
// the creation button makes, which then opens in place of the intervention; then the same picks
// without a network, sent once it is back. Screenshots go to the build's e2e-shots folder, per
// language.

#include "e2e_driver.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
constexpr qint64 kIntervention = 9201;

QWidget *waitElement(const QString &key)
{
    QWidget *found = nullptr;
    static_cast<void>(QTest::qWaitFor(
            [&] { return (found = shownWith("elementKey", key)) != nullptr; }, kScreenTimeoutMs));
    return found;
}

// A shown row of an open sheet whose label reads `label`.
QWidget *sheetRow(const QString &label)
{
    QWidget *window = hostWindow();
    if (!window)
        return nullptr;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || qstrcmp(w->metaObject()->className(), "tarvik::CheckMarkRow") != 0)
            continue;
        for (QLabel *text : w->findChildren<QLabel *>()) {
            if (text->text() == label)
                return w;
        }
    }
    return nullptr;
}

// The labels of the shown rows of open sheets, for a failure message.
std::string shownRows()
{
    QStringList labels;
    if (QWidget *window = hostWindow()) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible()
                && qstrcmp(w->metaObject()->className(), "tarvik::CheckMarkRow") == 0) {
                for (QLabel *text : w->findChildren<QLabel *>())
                    labels.append(text->text());
            }
        }
    }
    return labels.join(QStringLiteral(" | ")).toStdString();
}

// Taps the element's field, which opens its sheet, then the row of that label.
void pickInSheet(const QString &key, const QString &label)
{
    QWidget *view = waitElement(key);
    ASSERT_NE(view, nullptr) << "no element " << key.toStdString();
    QPlainTextEdit *field = nullptr;
    static_cast<void>(QTest::qWaitFor(
            [&] {
                for (QPlainTextEdit *e : view->findChildren<QPlainTextEdit *>()) {
                    if (e->isVisible())
                        field = e;
                }
                return field != nullptr;
            },
            10000));
    ASSERT_NE(field, nullptr) << "element " << key.toStdString() << " has no field";
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = sheetRow(label)) != nullptr; }, 10000))
            << "the sheet of " << key.toStdString() << " has no row " << label.toStdString()
            << "; rows: " << shownRows();
    ASSERT_TRUE(waitUntilStill(row)) << "the sheet of " << key.toStdString() << " never settled";
    clickWidget(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(label) == nullptr; }, 10000))
            << "the sheet of " << key.toStdString() << " stayed open";
}

// The text the element's field shows.
QString shownText(const QString &key)
{
    QWidget *view = waitElement(key);
    if (!view)
        return QString();
    for (QPlainTextEdit *e : view->findChildren<QPlainTextEdit *>()) {
        if (e->isVisible())
            return e->toPlainText();
    }
    return QString();
}

// Scrolls the form until the element shows, for a screenshot of it.
void bringIntoView(const QString &key)
{
    QWidget *view = waitElement(key);
    if (!view)
        return;
    // Every scrolling area around it, the form's own and the screen's.
    for (QWidget *up = view->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(view, 0, 100);
    }
    QTest::qWait(300);
}

std::string savedText(qint64 processId)
{
    return QJsonDocument(lastSavedValues(processId)).toJson(QJsonDocument::Compact).toStdString();
}

void linkTheIntervention()
{
    openBoardProcess("page-12", QStringLiteral("IC-2026-0201"));
    ASSERT_NE(waitElement(QStringLiteral("920116")), nullptr) << "the intervention did not show";
    screenshot(QStringLiteral("links-before"));

    // The equipment's state among the company's states, and the supplier.
    pickInSheet(QStringLiteral("920116"), QStringLiteral("En maintenance"));
    if (::testing::Test::HasFatalFailure())
        return;
    pickInSheet(QStringLiteral("920117"), QStringLiteral("Hydraulique Rhône-Alpes"));
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(shownText(QStringLiteral("920116")), QStringLiteral("En maintenance"));
    EXPECT_EQ(shownText(QStringLiteral("920117")), QStringLiteral("Hydraulique Rhône-Alpes"));

    // The parent, among the interventions at the diagnosis: the server records it at once.
    const QByteArray assigned = "process 9201 assigned to parents: [9200]";
    pickInSheet(QStringLiteral("920118"), QStringLiteral("IC-2026-0200"));
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(assigned) >= 1; }, kScreenTimeoutMs))
            << "the server never recorded the parent";
    bringIntoView(QStringLiteral("920119"));
    screenshot(QStringLiteral("links-picked"));

    // The form saves on its own a while after the last pick, the screen still open: the three
    // picks stored as ids.
    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonObject v = lastSavedValues(kIntervention);
                return v.value("920116").toVariant().toLongLong() == 2
                        && v.value("920117").toVariant().toLongLong() == 1
                        && v.value("920118").toVariant().toLongLong() == 9200;
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the picks never reached the server; last save: "
                       << savedText(kIntervention);
    EXPECT_EQ(lastRoute(), QStringLiteral("/processForm")) << routesSoFar();

    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the intervention did not close; routes: " << routesSoFar();

    // The repair the button creates opens in place of the intervention.
    openBoardProcess("page-12", QStringLiteral("IC-2026-0201"));
    const int forms = int(std::count(run().routes->routes.cbegin(), run().routes->routes.cend(),
                                     QStringLiteral("/processForm")));
    QWidget *button = waitElement(QStringLiteral("920119"));
    ASSERT_NE(button, nullptr);
    QAbstractButton *press = nullptr;
    for (QAbstractButton *b : button->findChildren<QAbstractButton *>()) {
        if (b->isVisible())
            press = b;
    }
    ASSERT_NE(press, nullptr) << "the creation element shows no button";
    clickWidget(press);
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return shownWith("elementKey", QStringLiteral("921001")) != nullptr; },
            kScreenTimeoutMs))
            << "the created repair never opened; routes: " << routesSoFar();
    EXPECT_EQ(demoLogLines("POST /api/process/create"), 1);
    EXPECT_EQ(demoLogLines(assigned), 1) << "one pick, one assignment";
    EXPECT_GT(std::count(run().routes->routes.cbegin(), run().routes->routes.cend(),
                         QStringLiteral("/processForm")),
              forms)
            << routesSoFar();
    EXPECT_EQ(shownWith("elementKey", QStringLiteral("920116")), nullptr)
            << "the intervention's form still shows under the repair";
    screenshot(QStringLiteral("links-repair-opened"));

    // Back from the repair: to the board, the repair saved.
    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the repair did not close; routes: " << routesSoFar();
}

// Without a network the picks wait on the device, the parent in the assignment queue and the
// values in the saves' queue; once the network is back the replay sends both.
void linkOffline()
{
    goOffline();
    if (::testing::Test::HasFatalFailure())
        return;
    openBoardProcess("page-12", QStringLiteral("IC-2026-0202"));
    if (::testing::Test::HasFatalFailure())
        return;
    const QByteArray assigned = "process 9202 assigned to parents: [9200]";
    pickInSheet(QStringLiteral("920116"), QStringLiteral("À l'arrêt"));
    if (::testing::Test::HasFatalFailure())
        return;
    // The candidates the device holds, named by number and name.
    const QString stored = QStringLiteral("IC-2026-0200 - Chaudière du bâtiment A");
    pickInSheet(QStringLiteral("920118"), stored);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(shownText(QStringLiteral("920118")), stored);
    bringIntoView(QStringLiteral("920119"));
    screenshot(QStringLiteral("links-offline-picked"));

    ASSERT_TRUE(ProcessFormPage{}.waitBack(10000));
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the intervention did not close offline; routes: " << routesSoFar();
    EXPECT_EQ(demoLogLines(assigned), 0) << "the server was unplugged";

    goOnline();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(assigned) >= 1; }, kScreenTimeoutMs))
            << "the parent picked offline was never sent";
    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonObject v = lastSavedValues(9202);
                return v.value("920116").toVariant().toLongLong() == 3
                        && v.value("920118").toVariant().toLongLong() == 9200;
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the picks made offline never reached the server; last save: "
                       << savedText(9202);
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() != u"/processSyncing"; }, kScreenTimeoutMs))
            << "the synchronisation screen stayed; routes: " << routesSoFar();
    QTest::qWait(1000);
    EXPECT_EQ(demoLogLines(assigned), 1) << "one pick, one assignment";
    screenshot(QStringLiteral("links-offline-replayed"));
}

void scenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    linkTheIntervention();
    if (::testing::Test::HasFatalFailure())
        return;
    linkOffline();
}

} // namespace

TEST(WorkflowLinksFlow, PicksReachTheServerOnlineAndAfterOfflineAndACreatedRepairOpens)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
