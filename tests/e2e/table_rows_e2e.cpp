// A table element filled as a user fills it against the demo company: on the measurement board,
// a row typed into the grid's input row and added, which the form's own save sends to the
// server with the key it was given; then, in a phone-sized window, that row edited from its card
// and saved again, the server receiving the edited row in its place under the same key, and a
// third row added from the cards' own form. Screenshots go to the build's e2e-shots folder, per
// language.

#include "e2e_driver.h"
#include "pages/form_pages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolButton>

using namespace tarvik::e2e;

namespace {

// The display number opens the process from the board, while the numeric id looks up its saves in
// the demo server's log, so both must name the same process.
const QString kTableOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kTableProcess = QStringLiteral("TB-2026-0001");
constexpr qint64 kTableProcessId = 46001;
const QString kTableElement = QStringLiteral("46101");

// The shown child of that layout (the grid or the cards) of the table element.
QWidget *tableLayout(const char *name)
{
    // The element is looked up again on each call, so a caller that polls gets the layout shown at
    // that moment. Null means that the element is not shown, or that it shows the other layout.
    QWidget *table = shownWith("elementKey", kTableElement);
    if (!table)
        return nullptr;
    // The name alone does not settle it, since a layout can exist as a child while it is hidden.
    for (QWidget *w : table->findChildren<QWidget *>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Read-only editors are left out, so an index counts editable cells alone: callers type the value
// of 46201 at index 0 and that of 46202 at index 1.
QList<QWidget *> shownEditors(QWidget *in)
{
    QList<QWidget *> out;
    for (QWidget *e : shownEditorsIn(in))
        if (!isEditorReadOnly(e))
            out.append(e);
    return out;
}

void typeInEditor(QWidget *editor, const QString &text)
{
    // The content is selected so that typing replaces it: in the card, "Vanne V2" becomes "Vanne
    // V2 bis" and not the two texts run together.
    editor->setFocus(Qt::OtherFocusReason);
    selectAllIn(editor);
    typeText(editor, text);
}

// The rows of the last save of the process the demo server logged.
QJsonArray savedTableRows()
{
    // A missing key gives an empty value at each step, so before any save of the table this is an
    // empty array, and polling it needs no other check.
    return lastSavedValues(kTableProcessId)
            .value(kTableElement)
            .toObject()
            .value("tableau")
            .toArray();
}

// Used in failure messages. gtest evaluates what is streamed into an assertion only when it fails,
// so the text shows the save as it stood then.
std::string savedTableText()
{
    return QJsonDocument(savedTableRows()).toJson(QJsonDocument::Compact).toStdString();
}

// Hands the new row's key back through `uuid`, because ASSERT macros need a function that returns
// void. After a fatal failure `uuid` may still be empty, so the caller must check before going on.
void addARowInTheGrid(QString &uuid)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return tableLayout(TablePage::grid.name) != nullptr; },
                                kScreenTimeoutMs))
            << "the table shows no grid in a wide window";
    QWidget *grid = tableLayout(TablePage::grid.name);
    screenshot(QStringLiteral("table-grid-before"));
    const QList<QWidget *> editors = shownEditors(grid);
    ASSERT_GE(editors.size(), 2) << "the input row has no text cells";
    typeInEditor(editors.at(0), QStringLiteral("Vanne V2"));
    typeInEditor(editors.at(1), QStringLiteral("4,1"));
    auto *add = grid->findChild<QToolButton *>(TablePage::add.objectName());
    ASSERT_NE(add, nullptr) << "the input row has no add control";
    clickWidget(add);

    // Nothing here presses a save button; the wait is for the form's own save. Exactly two rows
    // are required, the stored one and the new one, so a row added twice would give three and time
    // out.
    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonArray rows = savedTableRows();
                return rows.size() == 2
                        && rows.at(1).toObject().value("46201").toString() == u"Vanne V2";
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the added row never reached the server; last save: " << savedTableText();
    // Applying a row is no synchronisation: the form stays where the user works.
    EXPECT_NE(tableLayout(TablePage::grid.name), nullptr)
            << "the form went away after a row was added";
    screenshot(QStringLiteral("table-grid-added"));
    const QJsonObject added = savedTableRows().at(1).toObject();
    // The number is kept as the text that was typed, decimal comma included. A JSON number here
    // would make toString() give an empty string and fail the check.
    EXPECT_EQ(added.value("46202").toString(), QStringLiteral("4,1"));
    EXPECT_EQ(savedTableRows().at(0).toObject().value("46201").toString(), u"Vanne V1")
            << "the stored row stays first";
    // A UUID written without braces is 36 characters long, 32 hexadecimal digits and 4 hyphens. A
    // row without a key gives an empty string, of size 0.
    uuid = added.value("_uuid").toString();
    EXPECT_EQ(uuid.size(), 36) << "the added row carries no key: " << savedTableText();
}

// Needs the two rows that addARowInTheGrid leaves saved, and its key. The window gets its wide
// size back only at the very end, so a fatal failure on the way leaves it phone-sized.
void editTheRowInItsCard(const QString &uuid)
{
    QWidget *window = hostWindow();
    ASSERT_NE(window, nullptr);
    const QSize wide = window->size();
    window->resize(400, 820);
    const bool cardsShown
            = QTest::qWaitFor([] { return tableLayout(TablePage::cards.name) != nullptr; }, 20000);
    // Taken before the assertion below, which leaves the function when it fails.
    if (!cardsShown)
        screenshot(QStringLiteral("table-no-cards"));
    ASSERT_TRUE(cardsShown) << "the table shows no cards in a phone-sized window";
    QWidget *cards = tableLayout(TablePage::cards.name);
    QList<QToolButton *> edits;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The list is rebuilt on each poll. Without the clear, a single button seen by two
                // polls would count as two and end the wait too early.
                edits.clear();
                for (QToolButton *b : cards->findChildren<QToolButton *>())
                    if (b->isVisible()
                        && b->property("kind").toString()
                                == QLatin1StringView(TablePage::kEditKind))
                        edits.append(b);
                return edits.size() == 2;
            },
            10000))
            << "the cards do not show both rows with their edit actions";
    screenshot(QStringLiteral("table-cards"));
    // The last button found is taken for the second row's. The checks on row 1 and its key below
    // would show a wrong choice.
    clickWidget(edits.last());
    QList<QWidget *> editors;
    // The assignment inside the condition keeps the editors of the poll that succeeded, so the
    // indexes below are valid.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editors = shownEditors(cards)).size() >= 2; }, 10000))
            << "the edit form did not open";
    typeInEditor(editors.at(0), QStringLiteral("Vanne V2 bis"));
    screenshot(QStringLiteral("table-card-editing"));
    auto *save = cards->findChild<QWidget *>(TablePage::editSave.objectName());
    ASSERT_NE(save, nullptr) << "the edit form has no save button";
    clickWidget(save);

    // The count must stay at two: an edit that appended a row instead of replacing it would give
    // three and never satisfy the wait.
    const bool saved = QTest::qWaitFor(
            [] {
                const QJsonArray rows = savedTableRows();
                return rows.size() == 2
                        && rows.at(1).toObject().value("46201").toString() == u"Vanne V2 bis";
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(saved) << "the edited row never reached the server; last save: "
                       << savedTableText();
    EXPECT_EQ(savedTableRows().at(1).toObject().value("_uuid").toString(), uuid)
            << "the edit replaced the row under another key";
    EXPECT_EQ(savedTableRows().at(0).toObject().value("46201").toString(), u"Vanne V1");
    screenshot(QStringLiteral("table-card-saved"));

    // With rows, the first press opens the add form, the second adds what it holds.
    auto *add = cards->findChild<QWidget *>(TablePage::cardsAdd.objectName());
    ASSERT_NE(add, nullptr) << "the cards have no add button";
    clickWidget(add);
    // Fills the list anew, replacing the pointers gathered for the edit form before any of them is
    // used again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editors = shownEditors(cards)).size() >= 2; }, 10000))
            << "the add form did not open";
    typeInEditor(editors.at(0), QStringLiteral("Vanne V3"));
    typeInEditor(editors.at(1), QStringLiteral("2,7"));
    screenshot(QStringLiteral("table-card-adding"));
    clickWidget(add);
    const bool added = QTest::qWaitFor(
            [] {
                // The new row must come last, at index 2, after the stored row and the edited one.
                const QJsonArray rows = savedTableRows();
                return rows.size() == 3
                        && rows.at(2).toObject().value("46201").toString() == u"Vanne V3";
            },
            kScreenTimeoutMs);
    ASSERT_TRUE(added) << "the row added from the cards never reached the server; last save: "
                       << savedTableText();
    EXPECT_EQ(savedTableRows().at(2).toObject().value("46202").toString(), u"2,7");
    EXPECT_EQ(savedTableRows().at(1).toObject().value("46201").toString(), u"Vanne V2 bis");
    // The save and the display are awaited separately, as a row on the server does not prove that
    // its card is shown. The counter is local to the poll and so starts from zero each time.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                int shownCards = 0;
                for (QWidget *w : cards->findChildren<QWidget *>())
                    if (w->isVisible()
                        && w->property("kind").toString()
                                == QLatin1StringView(TablePage::kCardKind))
                        ++shownCards;
                return shownCards == 3;
            },
            10000))
            << "the cards do not show the added row";
    screenshot(QStringLiteral("table-card-added"));
    window->resize(wide);
}

// A failed ASSERT leaves only the function it stands in, so each step is followed by a check that
// stops the scenario. The order matters: the second step edits the row the first one added and
// compares its key.
void tableScenario()
{
    signInInTheRunsLanguage(kTableOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    openBoardProcess("page-46000", kTableProcess);
    if (::testing::Test::HasFatalFailure())
        return;
    QString uuid;
    addARowInTheGrid(uuid);
    if (::testing::Test::HasFatalFailure())
        return;
    editTheRowInItsCard(uuid);
}

} // namespace

TEST(TableRowsFlow, RowsAddedInTheGridAndInTheCardsAndEditedInACardReachTheServer)
{
    EXPECT_EQ(runScenario(tableScenario), 0);
}
