// The choice section of the reading definition form: options added, removed and renumbered
// under their row keys, the empty-label check, the optional display and the follow-up readings.

#include "modules/activity/choice_editors.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/tiles.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::activity_setup;

namespace {

// One call of an editor's onChanged, kept in order of arrival, so tests can check how many
// deliveries there were as well as what the last one held.
struct Delivery
{
    QString key;
    Value value;
};

// Expects a list whose items each wrap an Option record, the form in which the "choices" key is
// delivered.
QList<Option> optionsOf(const Value &choices)
{
    QList<Option> options;
    for (const Value &v : choices.toList())
        options.append(*v.toRecord().get<Option>());
    return options;
}

// With withList false, optionReleves is left unset, which is not the same as an empty list; the
// candidate test needs both.
Survey reading(qint64 id, const char *name, ValueList followUps = {}, bool withList = true)
{
    Survey s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    if (withList)
        s.optionReleves = TypedList<Value>(std::move(followUps));
    return s;
}

QList<qint64> idsOf(const QList<Survey> &readings)
{
    QList<qint64> ids;
    for (const Survey &s : readings)
        ids.append(s.id);
    return ids;
}

} // namespace

// The key is the stored number as text, so options 4 and 7 get keys "4" and "7" and are not
// renumbered on loading. With no options, the single empty row gets number 1 and key "1".
TEST(ChoiceSelectionTest, StoredOptionsKeepTheirNumbersAsKeysAndNoneGivesOneEmptyRow)
{
    const QList<Choice> stored
            = initialChoices({Option{4, QStringLiteral("Bon"), false}, Option{7, "Usé", true}});
    EXPECT_EQ(stored,
              (QList<Choice>{{"4", Option{4, "Bon", false}}, {"7", Option{7, "Usé", true}}}));
    EXPECT_EQ(initialChoices({}), (QList<Choice>{{"1", Option{1, QString(), false}}}));
}

TEST(ChoiceSelectionTest, RemovingTheSecondOfThreeRenumbersTheThirdAndKeepsItsRow)
{
    QList<Delivery> delivered;
    ChoiceSelection editor(
            {.options = {Option{1, "A", false}, Option{2, "B", false}, Option{3, "C", true}},
             .onChanged = [&](const QString &k, const Value &v) {
                 delivered.append({k, v});
             }});
    // Building the editor must not report a change, or opening a form would already count as an
    // edit.
    EXPECT_TRUE(delivered.isEmpty());
    // Taken before the removal, to prove below that the same widget lives on and is not replaced
    // by a rebuilt one.
    ChoiceInput *third = editor.inputs().at(2);
    editor.inputs().at(1)->removeButton()->click();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).key, QStringLiteral("choices"));
    // C moves from number 3 to 2 and keeps its flag. Its row key stays "3", because the key
    // identifies the row while the number follows the position.
    EXPECT_EQ(optionsOf(delivered.at(0).value),
              (QList<Option>{Option{1, "A", false}, Option{2, "C", true}}));
    ASSERT_EQ(editor.inputs().size(), 2);
    EXPECT_EQ(editor.inputs().at(1), third);
    EXPECT_EQ(third->title()->text(), QStringLiteral("Choix 2"));
    EXPECT_EQ(editor.rows().at(1).key, QStringLiteral("3"));
}

TEST(ChoiceSelectionTest, RemovingTheOnlyOptionLeavesOneEmptyOptionOne)
{
    QList<Delivery> delivered;
    ChoiceSelection editor({.options = {Option{5, "Seul", false}},
                            .onChanged = [&](const QString &k, const Value &v) {
                                delivered.append({k, v});
                            }});
    editor.inputs().at(0)->removeButton()->click();
    ASSERT_EQ(editor.rows().size(), 1);
    EXPECT_EQ(editor.rows().at(0).option, (Option{1, QString(), false}));
    // The empty row is a new one and not the old row wiped: reusing key "5" would tie it to the
    // input of the removed option.
    EXPECT_NE(editor.rows().at(0).key, QStringLiteral("5"));
    EXPECT_EQ(optionsOf(delivered.last().value), (QList<Option>{Option{1, QString(), false}}));
}

TEST(ChoiceSelectionTest, AddingStopsAtTwentyOptions)
{
    int deliveries = 0;
    ChoiceSelection editor({.onChanged = [&](const QString &, const Value &) {
        ++deliveries;
    }});
    // The editor starts with one empty row, so 19 clicks fill it to 20 and give 19 deliveries. The
    // other six clicks must neither add nor deliver.
    for (int i = 0; i < 25; ++i)
        editor.addButton()->click();
    EXPECT_EQ(editor.rows().size(), kMaxChoices);
    EXPECT_EQ(deliveries, kMaxChoices - 1);
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_EQ(editor.rows().last().option.choix, 20);
    // Unique keys matter because rows are matched to their inputs by key; two equal ones would
    // collapse in this set.
    QSet<QString> keys;
    for (const Choice &row : editor.rows())
        keys.insert(row.key);
    EXPECT_EQ(keys.size(), kMaxChoices);
}

TEST(ChoiceSelectionTest, LabelAndFlagChangesAreDeliveredAndAnEmptyLabelFailsTheCheck)
{
    QList<Delivery> delivered;
    ChoiceSelection editor({.options = {Option{1, "A", false}, Option{2, QString(), false}},
                            .onChanged = [&](const QString &k, const Value &v) {
                                delivered.append({k, v});
                            }});
    // Option 2 has no label, so the check fails. Its field becomes invalid but carries no error
    // text.
    EXPECT_FALSE(editor.validate());
    ChoiceInput *second = editor.inputs().at(1);
    EXPECT_FALSE(second->labelInput()->isValid());
    EXPECT_TRUE(second->labelInput()->errorText().isEmpty());

    // Typing clears the invalid mark without another validate().
    QTest::keyClicks(second->labelInput()->editor(), QStringLiteral("Fuite"));
    EXPECT_TRUE(second->labelInput()->isValid());
    second->ncBox()->box()->click();
    // A delivery carries the whole list, the untouched option 1 included, so the receiver can
    // replace its value outright.
    EXPECT_EQ(optionsOf(delivered.last().value),
              (QList<Option>{Option{1, "A", false}, Option{2, "Fuite", true}}));
    EXPECT_TRUE(editor.validate());
}

TEST(ChoiceSelectionTest, ReadOnlyRefusesEveryChange)
{
    int deliveries = 0;
    ChoiceSelection editor({.options = {Option{1, "A", false}},
                            .onChanged = [&](const QString &, const Value &) { ++deliveries; },
                            .readOnly = true});
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_FALSE(editor.inputs().at(0)->removeButton()->isEnabled());
    // Called directly because a disabled button stops clicks alone; the methods have to refuse by
    // themselves in read-only mode.
    editor.addChoice();
    editor.removeChoice(editor.rows().at(0));
    editor.inputs().at(0)->ncBox()->box()->click();
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(editor.rows(), (QList<Choice>{{"1", Option{1, "A", false}}}));
}

TEST(ShowOptionsTest, DeliversTheNewFlagAndFollowsTheForm)
{
    QList<Delivery> delivered;
    ShowOptions show({.onChanged = [&](const QString &k, const Value &v) {
        delivered.append({k, v});
    }});
    show.box()->box()->click();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).key, QStringLiteral("showOptions"));
    EXPECT_EQ(delivered.at(0).value, Value(true));
    EXPECT_TRUE(show.show());
    // The box must still be on once pending events have run, in line with show().
    QApplication::processEvents();
    EXPECT_TRUE(show.box()->box()->on());
    // This is the other direction: the form sets the value and the box has to follow it.
    show.setShow(false);
    EXPECT_FALSE(show.box()->box()->on());
}

TEST(CibleSelectionTest, StoredIdsBecomeIntegers)
{
    // The number 4 and the text "12" are kept. The text "x", the null and 2.5 are dropped; the
    // fraction is not rounded.
    EXPECT_EQ(followUpIds({Value(qint64(4)), Value("12"), Value("x"), Value(), Value(2.5)}),
              (QList<qint64>{4, 12}));
}

TEST(CibleSelectionTest, CandidatesLeaveOutOtherReadingsFollowUps)
{
    // 1 follows up 3; 2 follows up 4; 5 has no list.
    const QList<Survey> readings{reading(1, "Pression", {Value(qint64(3))}),
                                 reading(2, "Débit", {Value("4")}), reading(3, "Fuite"),
                                 reading(4, "Odeur"), reading(5, "Bruit", {}, false)};
    struct Case
    {
        qint64 edited;
        QList<qint64> candidates;
    };
    // A reading is left out when another reading follows it up. Editing 1, only reading 2's
    // follow-up 4 is taken, leaving 1, 2, 3 and 5. With edited id 0, both 3 and 4 are taken,
    // leaving 1, 2 and 5.
    const Case cases[] = {
            {1, {1, 2, 3, 5}}, // its own follow-up stays offered
            {0, {1, 2, 5}}, // a new reading
            {5, {1, 2, 5}}, // the edited reading itself is offered
            {9, {1, 2, 5}}, // an id no reading has
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(getRootSurveys(readings, c.edited)), c.candidates) << c.edited;
}

TEST(CibleSelectionTest, SheetTogglesTheSelectionAndDeliversItWhenClosed)
{
    QWidget window;
    window.resize(400, 700);
    QList<Delivery> delivered;
    // The window owns the widget as its parent, hence no delete. The ids are given as a text and a
    // number on purpose, to see both come out as integers.
    auto *cible = new CibleSelection({.followUps = {Value("3"), Value(qint64(9))},
                                      .onChanged =
                                              [&](const QString &k, const Value &v) {
                                                  delivered.append({k, v});
                                              },
                                      .editedId = 1},
                                     &window);
    window.show();
    // No readings have been set yet, so there is nothing to choose from and the placeholder stands
    // in for the field.
    EXPECT_NE(cible->noData(), nullptr);
    cible->setReadings(
            {reading(1, "Pression", {Value(qint64(3))}), reading(2, "Débit"), reading(3, "Fuite")});
    ASSERT_NE(cible->field(), nullptr);
    EXPECT_EQ(cible->noData(), nullptr);
    // 9 is no candidate: kept, not shown.
    EXPECT_EQ(cible->shownText(), QStringLiteral("Fuite"));

    // Closing delivers even when nothing was tapped, and the text "3" now comes out as the integer
    // 3.
    cible->field()->open();
    cible->field()->sheet()->close();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).key, QStringLiteral("optionReleves"));
    EXPECT_EQ(delivered.at(0).value, Value(ValueList{Value(qint64(3)), Value(qint64(9))}));

    cible->field()->open();
    // Rows follow the order of the readings: index 1 is reading 2 and index 2 is reading 3.
    // Reading 3 is offered because the reading that follows it up is the edited one.
    QList<CheckMarkRow *> rows = cible->openRows();
    ASSERT_EQ(rows.size(), 3);
    // The selection goes from 3, 9 to 9 when reading 3 is tapped off, then to 9, 2 when reading 2
    // is added at the end. The hidden 9 survives both taps.
    rows.at(2)->tap();
    rows.at(1)->tap();
    // Taps leave the sheet open for further choices. The rows are asked for again, not read
    // through the earlier pointers, as a tap may rebuild them.
    ASSERT_NE(cible->field()->sheet(), nullptr);
    EXPECT_FALSE(cible->openRows().at(2)->checked());
    EXPECT_TRUE(cible->openRows().at(1)->checked());
    cible->field()->sheet()->close();
    EXPECT_EQ(delivered.last().value, Value(ValueList{Value(qint64(9)), Value(qint64(2))}));
    EXPECT_EQ(cible->shownText(), QStringLiteral("Débit"));
}

TEST(CibleSelectionTest, ReadOnlySheetOpensButTapsChangeNothing)
{
    QWidget window;
    window.resize(400, 700);
    QList<Delivery> delivered;
    auto *cible = new CibleSelection({.followUps = {Value(qint64(2))},
                                      .onChanged =
                                              [&](const QString &k, const Value &v) {
                                                  delivered.append({k, v});
                                              },
                                      .readOnly = true},
                                     &window);
    window.show();
    cible->setReadings({reading(2, "Débit"), reading(3, "Fuite")});
    cible->field()->open();
    ASSERT_NE(cible->field()->sheet(), nullptr);
    // Index 1 is reading 3, not yet selected; in an editable sheet this tap would make the
    // delivery 2, 3.
    cible->openRows().at(1)->tap();
    cible->field()->sheet()->close();
    // Closing still delivers in read-only mode, but with the selection it was given.
    EXPECT_EQ(delivered.last().value, Value(ValueList{Value(qint64(2))}));
}
