// The inputs of the reading definition form: digits only, the date picker's dismissal, the
// precision list and the type selector's sheet, each also read-only.

#include "modules/activity/reading_inputs.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "components/sheets/option_lists.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::activity_setup;

namespace {

// A window for the sheets to open over.
struct Window
{
    // Widgets passed to show() become children of this window and are deleted with it, so tests
    // pass a plain new and never delete.
    QWidget window;
    Window() { window.resize(400, 700); }
    template<class W>
    W *show(W *w)
    {
        w->setParent(&window);
        window.show();
        return w;
    }
};

} // namespace

TEST(ReleveNumberTest, TakesDigitsOnlyAndDeliversNoneWhenEmptied)
{
    Window win;
    TextController text(QStringLiteral("10.0"));
    QList<std::optional<qint64>> delivered;
    auto *number = win.show(new Number({.label = QStringLiteral("Heures"),
                                        .controller = &text,
                                        .onChanged = [&](std::optional<qint64> n) {
                                            delivered.append(n);
                                        }}));
    // A stored decimal is shown as it is.
    EXPECT_EQ(number->input()->shownText(), QStringLiteral("10.0"));

    text.setText(QString());
    // Of the eight keys typed, 4, 2 and 5 stay. Letters, the sign, both separators and the space
    // are dropped, so neither a negative nor a decimal number can be entered.
    QTest::keyClicks(number->input()->editor(), QStringLiteral("4a-2,.5 "));
    EXPECT_EQ(text.text(), QStringLiteral("425"));
    EXPECT_EQ(delivered.last(), std::optional<qint64>(425));

    // Three strokes take 425 to 42, 4 and an empty text. The empty text is delivered as no number,
    // not as 0.
    QTest::keyClick(number->input()->editor(), Qt::Key_Backspace);
    QTest::keyClick(number->input()->editor(), Qt::Key_Backspace);
    QTest::keyClick(number->input()->editor(), Qt::Key_Backspace);
    EXPECT_EQ(delivered.last(), std::nullopt);
}

TEST(ReleveNumberTest, KeepsOnlyTextsItCanRead)
{
    // The rule takes the text before and after an edit and returns which one stands: "12a" is
    // refused, so "12" stays, while the shorter "1" and the empty text are accepted.
    EXPECT_EQ(Number::keptText(QStringLiteral("12"), QStringLiteral("12a")), QStringLiteral("12"));
    EXPECT_EQ(Number::keptText(QStringLiteral("12"), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(Number::keptText(QStringLiteral("1"), QString()), QString());
    // Past the largest integer the field would show digits and deliver none.
    const QString longest = QStringLiteral("9223372036854775807");
    EXPECT_EQ(Number::keptText(longest, longest + u'0'), longest);
}

TEST(ReleveDateTest, OpensOnTodayAndDismissalClearsTheDate)
{
    Window win;
    TextController text;
    QList<std::optional<QDate>> delivered;
    // Read by the presenter at the moment it is called. Left unset it plays a dismissed picker, so
    // the test changes this variable between openings.
    std::optional<QDate> answer;
    QList<DatePickRequest> requests;
    auto *date
            = win.show(new Date({.label = QStringLiteral("Début"),
                                 .controller = &text,
                                 .onChanged = [&](std::optional<QDate> d) { delivered.append(d); },
                                 .presenter =
                                         [&](QWidget *, const DatePickRequest &r,
                                             std::function<void(std::optional<QDate>)> done) {
                                             requests.append(r);
                                             done(answer);
                                         }}));
    EXPECT_EQ(text.text(), QString());
    // The presenter answers before it returns, so everything that follows from the choice has
    // happened when openPicker() is back.
    date->openPicker();
    ASSERT_EQ(requests.size(), 1);
    // With no date chosen yet the picker starts on today, within a range from 2000-01-01 to
    // 2050-01-01.
    EXPECT_EQ(requests.at(0).initial, QDate::currentDate());
    EXPECT_EQ(requests.at(0).first, QDate(2000, 1, 1));
    EXPECT_EQ(requests.at(0).last, QDate(2050, 1, 1));

    // Two openings follow with this same answer but add a single delivery, so the list holds two
    // entries after three openings.
    answer = QDate(2031, 5, 4);
    date->openPicker();
    EXPECT_EQ(text.text(), QStringLiteral("2031-05-04"));
    // The same day again changes nothing.
    date->openPicker();
    // The first, dismissed picker delivered none.
    EXPECT_EQ(delivered, (QList<std::optional<QDate>>{std::nullopt, QDate(2031, 5, 4)}));

    // Dismissing is not keeping: with 2031-05-04 in the field, a picker closed without a choice
    // empties the text and delivers no date.
    answer.reset();
    date->openPicker();
    EXPECT_EQ(text.text(), QString());
    EXPECT_EQ(delivered.last(), std::nullopt);
}

TEST(ReleveDateTest, FollowsANewDateAndRefusesChangesReadOnly)
{
    TextController text;
    int opened = 0;
    Date date({.date = QDate(2024, 3, 5),
               .controller = &text,
               .readOnly = true,
               .presenter = [&](QWidget *, const DatePickRequest &,
                                std::function<void(std::optional<QDate>)>) {
                   ++opened;
               }});
    EXPECT_EQ(text.text(), QStringLiteral("2024-03-05"));
    // Read-only stops the user, not the owner: a date set from outside still changes the text, and
    // only the picker stays closed.
    date.setDate(QDate(2025, 1, 2));
    EXPECT_EQ(text.text(), QStringLiteral("2025-01-02"));
    EXPECT_EQ(date.selectedDate(), QDate(2025, 1, 2));
    date.openPicker();
    EXPECT_EQ(opened, 0);
}

TEST(RelevePrecisionTest, ShowsTheGivenPrecisionAndDeliversTheChosenKey)
{
    struct Case
    {
        std::optional<QString> given;
        const char *shown;
    };
    // The key is the number of decimals shown: "1" gives "0,0" and "3" gives "0,000". Without a
    // key the field shows "0", with no decimals.
    for (const Case &c : {Case{QStringLiteral("1"), "0,0"}, Case{std::nullopt, "0"},
                          Case{QStringLiteral("3"), "0,000"}}) {
        Precision p({.precision = c.given});
        EXPECT_EQ(p.field()->controller()->text(), QString::fromUtf8(c.shown));
    }

    Window win;
    QStringList delivered;
    auto *p = win.show(
            new Precision({.precision = QStringLiteral("1"), .onChanged = [&](const QString &key) {
                               delivered.append(key);
                           }}));
    p->field()->open();
    const QList<CheckMarkRow *> rows = p->openRows();
    // The four rows stand in the order of their keys, from 0 to 3. Row 1 is therefore marked for
    // the key "1", and tapping row 2 delivers "2".
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.at(1)->checked());
    rows.at(2)->tap();
    EXPECT_EQ(delivered, QStringList{QStringLiteral("2")});
    EXPECT_EQ(p->field()->controller()->text(), QStringLiteral("0,00"));

    auto *readOnly = win.show(new Precision({.readOnly = true}));
    // A read-only precision opens no sheet at all, unlike the type selector, whose sheet opens but
    // ignores taps.
    readOnly->field()->open();
    EXPECT_EQ(readOnly->field()->sheet(), nullptr);
}

TEST(ReleveTypeSelectTest, ClosingTheSheetDeliversTheSelectedType)
{
    Window win;
    QList<qint64> delivered;
    auto *select = win.show(new TypeSelect({.type = 3, .onChanged = [&](qint64 t) {
                                                delivered.append(t);
                                            }}));
    EXPECT_EQ(select->shownText(), QStringLiteral("Choix simple"));

    select->field()->open();
    // Seventeen types in the order of their numbers, so a row's index is its type less one: row 2
    // is type 3 and row 11 is type 12.
    ASSERT_EQ(select->openRows().size(), 17);
    select->field()->sheet()->close();
    // Closing without a tap still delivers the current type, so a receiver must cope with being
    // told a type it already has.
    EXPECT_EQ(delivered, QList<qint64>{3});

    select->field()->open();
    select->openRows().at(11)->tap();
    // The sheet stays open, the mark moves.
    ASSERT_NE(select->field()->sheet(), nullptr);
    EXPECT_TRUE(select->openRows().at(11)->checked());
    EXPECT_FALSE(select->openRows().at(2)->checked());
    select->field()->sheet()->close();
    // The tap on row 11 moved the mark; the new type 12 is delivered once the sheet closes.
    EXPECT_EQ(delivered.last(), 12);
    EXPECT_EQ(select->shownText(), QStringLiteral("Compteur"));
}

TEST(ReleveTypeSelectTest, UnlistedTypeShowsNothingAndReadOnlyTapsChangeNothing)
{
    Window win;
    QList<qint64> delivered;
    auto *select = win.show(new TypeSelect(
            {.type = 18, .onChanged = [&](qint64 t) { delivered.append(t); }, .readOnly = true}));
    // Type 18 lies past the seventeen listed ones. It gives an empty text and no marked row, and
    // the selector does not fall back to the first type.
    EXPECT_EQ(select->field()->controller()->text(), QString());
    select->field()->open();
    ASSERT_NE(select->field()->sheet(), nullptr);
    for (CheckMarkRow *row : select->openRows())
        EXPECT_FALSE(row->checked());
    // The tap on the first row is ignored, and closing delivers 18 unchanged, so a type the list
    // does not know is kept.
    select->openRows().at(0)->tap();
    select->field()->sheet()->close();
    EXPECT_EQ(delivered, QList<qint64>{18});
}

TEST(ReleveTypeSelectTest, SearchIgnoresCase)
{
    EXPECT_TRUE(nameMatches(QStringLiteral("Contrôle NFC"), QStringLiteral("nfc")));
    // An empty search matches, so the list is complete before anything is typed.
    EXPECT_TRUE(nameMatches(QStringLiteral("Compteur horaire"), QString()));
    EXPECT_FALSE(nameMatches(QStringLiteral("Photo"), QStringLiteral("audio")));
}

TEST(ReleveShortTextTest, ValidatesOnSubmitReportsEditsAndRefusesThemReadOnly)
{
    Window win;
    TextController text;
    QStringList changes;
    int completed = 0;
    auto *name = win.show(new ShortText({.label = QStringLiteral("Nom"),
                                         .controller = &text,
                                         .validator =
                                                 [](const QString &t) {
                                                     return t.isEmpty()
                                                             ? QStringLiteral("Champ requis")
                                                             : QString();
                                                 },
                                         .onChanged = [&](const QString &t) { changes.append(t); },
                                         .onEditingComplete =
                                                 [&] {
                                                     ++completed;
                                                 }}));
    // Validation is asked for before a key is pressed: an untouched empty field fails and shows
    // the validator's text.
    EXPECT_FALSE(name->validate());
    EXPECT_EQ(name->input()->errorText(), QStringLiteral("Champ requis"));
    QTest::keyClicks(name->input()->editor(), QStringLiteral("P1"));
    QTest::keyClick(name->input()->editor(), Qt::Key_Return);
    // One change per key, each with the text so far. The Return key adds no change and ends the
    // editing once.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("P"), QStringLiteral("P1")}));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(name->validate());

    TextController fixed(QStringLiteral("P2"));
    auto *readOnly = win.show(new ShortText({.controller = &fixed, .readOnly = true}));
    // The key is sent to the editor itself, so the check does not rest on the field being out of
    // reach.
    QTest::keyClicks(readOnly->input()->editor(), QStringLiteral("x"));
    EXPECT_EQ(fixed.text(), QStringLiteral("P2"));
}
