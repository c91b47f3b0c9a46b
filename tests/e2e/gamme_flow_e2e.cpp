// A maintenance routine used as a technician uses it against the demo company: the routine
// process opened from its board shows the routine table in its phase, a row is added to the
// routine and a row pointed after its confirmation; the form's own save sends both to the
// server, which logs the routine as it received it. Screenshots go to the build's e2e-shots
// folder, per language.

#include "e2e_driver.h"
#include "pages/dialog_pages.h"
#include "pages/form_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

using namespace tarvik::e2e;

namespace {

const QString kProcess = QStringLiteral("GP-2026-0001");
// Saves are looked up by this number, while the board opens the process by the reference above.
constexpr qint64 kProcessId = 49001;
// The routine's rows (phase 1) and its pointing (phase 2), of routine model 7.
const QString kRows = QStringLiteral("49101");
const QString kPointing = QStringLiteral("49102");
// Keys the routine's entry inside an element's saved value, so a row is read at element, then "7",
// then "manoeuvres".
const QString kModel = QStringLiteral("7");
// The column whose cell holds a row's operation text, in the saved rows.
const QString kOperation = QStringLiteral("702");
// The id expected as signatory of the pointing made in the session of kFirstUser.
constexpr qint64 kTechnicianId = 103;

// The shown widget of that name inside the routine element of that key.
template<class W = QWidget>
W *inElement(const QString &element, const QString &name)
{
    // Looked up afresh on each call, so callers can poll: an element not on screen yet gives null,
    // just as a missing child does.
    QWidget *view = shownWith("elementKey", element);
    if (!view)
        return nullptr;
    for (W *w : view->findChildren<W *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The routine entry of an element in the last save of the process the demo server logged.
QJsonObject savedRoutine(const QString &element)
{
    // A missing level reads as an empty object, so before the first save this returns {} and the
    // polls go on waiting.
    return lastSavedValues(kProcessId).value(element).toObject().value(kModel).toObject();
}

// Scrolls every scrolling area around the widget so that it shows, for the screenshots.
void bringIntoView(QWidget *w)
{
    // The walk goes on past the first scrolling area, since an inner one may itself be scrolled
    // out of an outer one. A null widget skips the loop.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(w, 20, 20);
    }
    // Lets the event loop handle the scroll before the caller clicks or takes a screenshot.
    QTest::qWait(100);
}

// The routine lines an element shows.
int shownLines(const QString &element)
{
    // An element that is not shown counts 0 lines, so a wait for a given count simply goes on.
    QWidget *view = shownWith("elementKey", element);
    if (!view)
        return 0;
    int lines = 0;
    for (QWidget *w : view->findChildren<QWidget *>())
        if (w->isVisible() && w->objectName().startsWith(QLatin1StringView(GammePage::kLinePrefix)))
            ++lines;
    return lines;
}

// For failure messages: one line of JSON, "{}" when nothing was saved for the element.
std::string savedText(const QString &element)
{
    return QJsonDocument(savedRoutine(element)).toJson(QJsonDocument::Compact).toStdString();
}

void seeTheTable()
{
    // The starting point of four rows matters later: addARow waits for 5 lines, these four and its
    // own.
    ASSERT_TRUE(QTest::qWaitFor([] { return inElement(kRows, GammePage::lineName(4)) != nullptr; },
                                kScreenTimeoutMs))
            << "the routine table never showed its four rows";
    auto *first = inElement(kRows, GammePage::lineName(1));
    ASSERT_NE(first, nullptr);
    // The text is sought among all labels of the line, so the check does not depend on the
    // column's place.
    bool named = false;
    for (QLabel *l : first->findChildren<QLabel *>())
        named = named || l->text() == u"Prévenir le chef d'atelier";
    EXPECT_TRUE(named) << "the first row does not show its operation";
    // Phase 1 offers a line for a new row; the pointing element marks its unpointed rows.
    EXPECT_NE(inElement(kRows, GammePage::newRow.objectName()), nullptr);
    // An absence is checked without waiting, which means something only because the rows are
    // already on screen.
    EXPECT_EQ(inElement(kRows, GammePage::point.objectName()), nullptr)
            << "rows are pointed in phase 1";
    // The two elements are waited for separately: the rows being shown does not prove that the
    // pointing is.
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return inElement(kPointing, GammePage::point.objectName()) != nullptr; },
            kScreenTimeoutMs))
            << "the pointing element shows no row to point";
    screenshot(QStringLiteral("gamme-table"));
}

void addARow()
{
    QWidget *newRow = inElement(kRows, GammePage::newRow.objectName());
    ASSERT_NE(newRow, nullptr);
    QLineEdit *operation = nullptr;
    // Keeps the first visible cell that can be typed in; read-only cells are passed over.
    for (QLineEdit *e : newRow->findChildren<QLineEdit *>())
        if (e->isVisible() && !e->isReadOnly() && !operation)
            operation = e;
    ASSERT_NE(operation, nullptr) << "the new row has no text cell";
    bringIntoView(operation);
    operation->setFocus(Qt::OtherFocusReason);
    typeText(operation, QStringLiteral("Consigner la vanne V3"));
    auto *add = newRow->findChild<QToolButton *>(GammePage::addRow.objectName());
    ASSERT_NE(add, nullptr);
    // The button's own "ready" property is polled, as a click sent before it turns true could add
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([add] { return add->property("ready").toBool(); }, 5000))
            << "the add button stays off with a filled mandatory cell";
    clickWidget(add);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownLines(kRows) == 5; }, 10000))
            << "the added row is not shown";
    // Not fatal, so that the save is still checked when only the second element lags.
    EXPECT_TRUE(QTest::qWaitFor([] { return shownLines(kPointing) == 5; }, 10000))
            << "the pointing element does not show the added row";
    screenshot(QStringLiteral("gamme-row-added"));

    // Waits for a save that holds both the fifth row and its text, since an earlier save of the
    // form may lack either.
    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonArray rows = savedRoutine(kRows).value("manoeuvres").toArray();
                return rows.size() == 5
                        && rows.at(4).toObject().value(kOperation).toString()
                        == u"Consigner la vanne V3";
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the added row never reached the server; last save: " << savedText(kRows);
    const QJsonArray rows = savedRoutine(kRows).value("manoeuvres").toArray();
    EXPECT_EQ(rows.at(0).toObject().value(kOperation).toString(), u"Prévenir le chef d'atelier")
            << "the stored rows stay first";
    // An id above 4 cannot collide with ids 1 to 4, and a missing one fails isDouble().
    const QJsonValue id = rows.at(4).toObject().value("id");
    EXPECT_TRUE(id.isDouble() && id.toInteger() > 4)
            << "the new row has no id of its own: " << savedText(kRows);
    // Column "701" carries the row's number: 5 after four rows. toInt() gives 0 for a string, so
    // it must be stored as a JSON number.
    EXPECT_EQ(rows.at(4).toObject().value("701").toInt(), 5)
            << "the new row is not numbered after the others: " << savedText(kRows);
}

void pointTheFirstRow()
{
    QWidget *line = inElement(kPointing, GammePage::lineName(1));
    ASSERT_NE(line, nullptr) << "the pointing element does not show the first row";
    QToolButton *mark = nullptr;
    for (QToolButton *b : line->findChildren<QToolButton *>(GammePage::point.objectName()))
        if (b->isVisible())
            mark = b;
    ASSERT_NE(mark, nullptr) << "the first row has no pointing mark";
    bringIntoView(mark);
    clickWidget(mark);
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *text = DialogPage::text.get<QLabel>();
                return text && text->text() == u"Voulez-vous vraiment pointer cette ligne ?";
            },
            10000))
            << "pointing asks no confirmation";
    screenshot(QStringLiteral("gamme-point-confirm"));
    DialogPage::validate.click();
    // The save is looked at only once the dialog has gone, so a confirmation that stays open is
    // reported as such.
    ASSERT_TRUE(QTest::qWaitFor([] { return DialogPage::text.get() == nullptr; }, 10000))
            << "the confirmation stayed";

    // Pointed rows are keyed by text: row 1 is the member "1", and its value is the time of the
    // pointing.
    const bool saved = QTest::qWaitFor(
            [] {
                return savedRoutine(kPointing).value("pointedManoeuvres").toObject().contains("1");
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the pointing never reached the server; last save: "
                       << savedText(kPointing);
    const QJsonObject entry = savedRoutine(kPointing);
    const QString time = entry.value("pointedManoeuvres").toObject().value("1").toString();
    // A text like "05/03/26 14:07" passes; an ISO date or a missing entry, read as an empty
    // string, does not.
    EXPECT_TRUE(QDateTime::fromString(time, QStringLiteral("dd/MM/yy HH:mm")).isValid())
            << "the pointing time is not a time: " << time.toStdString();
    // The signatory sits under the same row key as the time, in a parallel object.
    EXPECT_EQ(entry.value("pointedSignataire").toObject().value("1").toInt(), kTechnicianId)
            << savedText(kPointing);
    EXPECT_EQ(entry.value("pointedManoeuvres").toObject().size(), 1)
            << "more than the row pointed: " << savedText(kPointing);
    // The row is no longer offered for pointing, the others are.
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                // The line is fetched again at each try, so the check still works if the table
                // replaces its widgets.
                QWidget *l = inElement(kPointing, GammePage::lineName(1));
                // Visibility is not asked here: the mark must be gone from the line, not merely
                // hidden.
                return l && !l->findChild<QToolButton *>(GammePage::point.objectName());
            },
            10000))
            << "the pointed row still shows its mark";
    QWidget *second = inElement(kPointing, GammePage::lineName(2));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->findChild<QToolButton *>(GammePage::point.objectName()), nullptr);
    bringIntoView(inElement(kPointing, GammePage::lineName(1)));
    screenshot(QStringLiteral("gamme-pointed"));
}

// An ASSERT leaves only the function it stands in, so each step is followed by a check that stops
// the scenario. The order counts: the row is added to a table of four, then the first row is
// pointed.
void gammeScenario()
{
    signInInTheRunsLanguage(kFirstUser);
    if (::testing::Test::HasFatalFailure())
        return;
    openBoardProcess("page-49000", kProcess);
    if (::testing::Test::HasFatalFailure())
        return;
    seeTheTable();
    if (::testing::Test::HasFatalFailure())
        return;
    addARow();
    if (::testing::Test::HasFatalFailure())
        return;
    pointTheFirstRow();
}

} // namespace

TEST(GammeFlow, TheRoutineTableAddsAndPointsRowsThatReachTheServer)
{
    EXPECT_EQ(runScenario(gammeScenario), 0);
}
