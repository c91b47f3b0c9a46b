// The typed reading inputs in their frame: what each reports and when, read-only, the tones, and
// the table that picks the input of a reading type.

#include "components/inputs/base_input.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/survey/capture_box.h"
#include "components/survey/survey_input_factory.h"
#include "components/survey/survey_look.h"
#include "components/survey/survey_value_inputs.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

// Fixture that works in a real, active window, because these inputs report on focus changes.
// Inputs go in with add(), get keys through type(), and lose focus through leave(); what they
// report lands in reports, or in values for the factory test. GoogleTest builds a new fixture for
// each test, so the lists start empty and the window starts with the one plain line edit.
class SurveyInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme(window, theme());
        layout = new QVBoxLayout(&window);
        // Takes the focus away from the input under test. Adding it to the layout makes it a child
        // of the window, which then deletes it.
        other = new QLineEdit;
        layout->addWidget(other);
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        // Focus events reach a widget only in an active window, so a window that never activates
        // would make the later checks meaningless. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { applyTheme(window, theme()); }

    // Hands back the same pointer with its own type, so a test can create and keep a view in one
    // expression. The layout makes the window its owner; a test may still delete the view earlier,
    // and Qt then takes it out of the window. Events are processed so the view is laid out and
    // shown before keys or clicks arrive.
    template<typename W>
    W *add(W *widget)
    {
        layout->addWidget(widget);
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }

    // Focus is set first so that a later leave() really takes it away from this editor. The keys
    // are sent one by one, which lets an input report in the middle of a text.
    static void type(BaseInput *input, const QString &text)
    {
        input->editor()->setFocus();
        QTest::keyClicks(input->editor(), text);
    }
    void leave()
    {
        other->setFocus();
        QCoreApplication::processEvents();
    }

    // Before the window: an input reports what it holds as it goes.
    QStringList reports;
    // Members are destroyed in reverse order, so these lists outlive the window and the inputs it
    // deletes. Moving them below the window would let a last report append to a list that is
    // already gone.
    QList<Value> values;
    QWidget window;
    QVBoxLayout *layout = nullptr;
    QLineEdit *other = nullptr;
    // Callback for the inputs that report text. Several inputs in one test can share the list, so
    // tests clear it between steps where earlier reports would blur the result.
    std::function<void(const QString &)> record()
    {
        return [this](const QString &t) {
            reports.append(t);
        };
    }
};

// The type numbers passed here are those the factory test pairs with each view class. Precision is
// the number of decimals in a reported number, and a bound left at nullopt does not exist for the
// view.
Survey valueReading(qint64 type, qint64 precision = 0, std::optional<double> min = std::nullopt,
                    std::optional<double> max = std::nullopt)
{
    Survey s;
    s.id = 31;
    s.type = type;
    s.name = QStringLiteral("Pression");
    s.precision = precision;
    s.borneInferieure = min;
    s.borneSuperieure = max;
    return s;
}

} // namespace

TEST(SurveyTitleTest, RequiredReadingsTakeAMark)
{
    EXPECT_EQ(surveyTitle(QStringLiteral("Pression"), true), QStringLiteral("Pression *"));
    EXPECT_EQ(surveyTitle(QStringLiteral("Pression"), false), QStringLiteral("Pression"));
}

// A comma counts as the decimal separator, and the result is rounded and padded to the precision:
// "1,5" with 2 gives "1.50". A negative number that rounds to zero loses its sign, so -0.001 gives
// "0.00". Text that is no number gives nullopt, which callers must keep apart from an empty text.
TEST(SurveyNumberTest, NumbersAreReportedWithThePrecision)
{
    const struct
    {
        const char *typed;
        qint64 precision;
        std::optional<QString> reported;
    } rows[]{{"1,5", 2, QStringLiteral("1.50")},
             {"7", 0, QStringLiteral("7")},
             {"2.345", 2, QStringLiteral("2.35")},
             {"-0.001", 2, QStringLiteral("0.00")},
             {"-", 2, std::nullopt},
             {"1,2,3", 0, std::nullopt},
             {"abc", 0, std::nullopt}};
    for (const auto &row : rows)
        EXPECT_EQ(surveyNumberText(QString::fromUtf8(row.typed), row.precision), row.reported)
                << row.typed;
}

TEST_F(SurveyInputsTest, ValueReportsAtEachKeystrokeWhenAsked)
{
    auto *view = add(new ValueView(
            {.survey = valueReading(1, 2), .reportOnChange = true, .onChanged = record()}));
    type(view->input(), QStringLiteral("1,5"));
    // Guards last(), which must not be called on an empty list. Only the last report is compared
    // because "1" and "1," were typed on the way to "1,5".
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), QStringLiteral("1.50"));
    reports.clear();
    type(view->input(), QStringLiteral("x")); // refused by the filter: nothing new
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'|').toStdString();
}

// Without reportOnChange the typed text waits in the field until focus leaves it; the check before
// leave() proves the keystroke alone stayed silent.
TEST_F(SurveyInputsTest, ValueReportsOnlyWhenLeftUnlessAsked)
{
    auto *view = add(new ValueView({.survey = valueReading(1), .onChanged = record()}));
    type(view->input(), QStringLiteral("7"));
    EXPECT_TRUE(reports.isEmpty());
    leave();
    EXPECT_EQ(reports, QStringList{QStringLiteral("7")});

    // Cleared and left: the empty text. A lone minus sign: nothing.
    view->input()->controller()->setText(QString());
    // The previous leave() moved the focus away, and an editor can lose focus only if it holds it,
    // so it is focused again before the next leave().
    view->input()->editor()->setFocus();
    leave();
    EXPECT_EQ(reports.last(), QString());
    reports.clear();
    type(view->input(), QStringLiteral("-"));
    leave();
    EXPECT_TRUE(reports.isEmpty());
}

// A previous value is copied into the field only when it breaks a bound. With a minimum of 5, a
// previous 3 appears in the field and tints the frame, while a previous 7 leaves the field empty
// and the frame white.
TEST_F(SurveyInputsTest, ValueStartsFromAPreviousValueOutsideTheBounds)
{
    auto *outside
            = add(new ValueView({.survey = valueReading(1, 0, 5.0), .previousValue = Value("3")}));
    EXPECT_EQ(outside->input()->text(), QStringLiteral("3"));
    EXPECT_EQ(outside->tone(), QColor(0xFF, 0xE8, 0xC3));
    EXPECT_EQ(outside->frame()->color(), QColor(0xFF, 0xE8, 0xC3));
    ASSERT_NE(outside->minLabel(), nullptr);
    // The label writes the bound with the survey's precision of 0, hence "5" and no decimals. Only
    // a lower bound was given, so there is no label for the upper one.
    EXPECT_EQ(outside->minLabel()->text(), QStringLiteral("min: 5"));
    EXPECT_EQ(outside->maxLabel(), nullptr);

    auto *inside
            = add(new ValueView({.survey = valueReading(1, 0, 5.0), .previousValue = Value("7")}));
    EXPECT_TRUE(inside->input()->text().isEmpty());
    EXPECT_EQ(inside->tone(), QColor(Qt::white));

    // The tone follows the caller's value, not the typed text.
    showSurveyValue(inside, Value("2"), Value());
    // The current value 2 is below 5, so the frame changes although nothing was typed. This tone
    // is not the one used above for a previous value outside the bounds.
    EXPECT_EQ(inside->frame()->color(), QColor(0xFF, 0xEB, 0xEB));
}

TEST_F(SurveyInputsTest, TypedValueIsReportedWhenTheViewGoes)
{
    auto *view = add(new ValueView({.survey = valueReading(1, 1), .onChanged = record()}));
    type(view->input(), QStringLiteral("4"));
    // The editor still has the focus here, so the text has not been reported yet; destroying the
    // view must hand it over, with the precision applied, so "4" arrives as "4.0". Comparing the
    // whole list also proves it is reported once and not twice.
    delete view;
    EXPECT_EQ(reports, QStringList{QStringLiteral("4.0")});

    // Already reported: not again.
    reports.clear();
    auto *text = add(new TextView({.survey = valueReading(2), .onChanged = record()}));
    type(text->input(), QStringLiteral("ok"));
    leave();
    delete text;
    EXPECT_EQ(reports, QStringList{QStringLiteral("ok")});
}

// Each input gets the action that makes its editable form report: typing and leaving, leaving
// alone, a click on plus, a picked day. None of them may change the field or call back.
TEST_F(SurveyInputsTest, ReadOnlyInputsReportNothing)
{
    auto *value = add(new ValueView({.survey = valueReading(1),
                                     .value = Value("3"),
                                     .readOnly = true,
                                     .onChanged = record()}));
    type(value->input(), QStringLiteral("9"));
    leave();
    EXPECT_EQ(value->input()->text(), QStringLiteral("3"));
    auto *text = add(new TextView({.survey = valueReading(2),
                                   .value = Value("a"),
                                   .readOnly = true,
                                   .onChanged = record()}));
    // Nothing is typed because an editable text view reports on leaving even when untouched, so
    // leaving is enough to show that read-only stops it.
    text->input()->editor()->setFocus();
    leave();
    auto *counter = add(new CounterInput(
            {.survey = valueReading(12), .readOnly = true, .onChanged = record()}));
    QTest::mouseClick(counter->plusButton(), Qt::LeftButton);
    EXPECT_TRUE(counter->input()->text().isEmpty());
    bool picked = false;
    auto *date = add(new DateView(
            {.survey = valueReading(5), .readOnly = true, .onChanged = [&](const QDateTime &) {
                 picked = true;
             }}));
    // The presenter stands in for the dialog and answers at once with a day. The view shows no day
    // yet, so this answer could not be dropped merely for being the same day.
    date->picker()->setPresenter(
            [](QWidget *, const DatePickRequest &, auto done) { done(QDate(2027, 3, 4)); });
    date->picker()->openPicker();
    // Destroying a view is one more moment at which it can report, so both go before the list is
    // checked.
    delete value;
    delete text;
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'|').toStdString();
    EXPECT_FALSE(picked);
}

// Leaving reports the current text whether or not it was edited. In the other direction a new
// value from the caller replaces the text, while an empty Value leaves it alone, so a caller
// cannot clear the field that way.
TEST_F(SurveyInputsTest, TextReportsWhenLeftAndFollowsTheCaller)
{
    auto *view = add(new TextView(
            {.survey = valueReading(2), .value = Value("avant"), .onChanged = record()}));
    view->input()->editor()->setFocus();
    leave();
    EXPECT_EQ(reports, QStringList{QStringLiteral("avant")}) << "left without typing";
    showSurveyValue(view, Value("après"), Value());
    EXPECT_EQ(view->input()->text(), QStringLiteral("après"));
    showSurveyValue(view, Value(), Value());
    EXPECT_EQ(view->input()->text(), QStringLiteral("après")) << "no value changes nothing";
}

// Steps are reported at once, without waiting for the focus to leave. An empty counter steps from
// zero, giving 1 or -1, yet it is not out of bounds although zero is below the minimum of 5. The
// bound is inclusive: 5 itself is accepted.
TEST_F(SurveyInputsTest, CounterStepsAndColoursOutsideItsBounds)
{
    auto *counter
            = add(new CounterInput({.survey = valueReading(12, 0, 5.0), .onChanged = record()}));
    QTest::mouseClick(counter->plusButton(), Qt::LeftButton);
    EXPECT_EQ(counter->input()->text(), QStringLiteral("1"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("1")});
    EXPECT_TRUE(counter->outOfBounds());
    // Emptied so that minus starts from nothing; from the 1 left by the first click it would give
    // 0 instead of -1.
    counter->input()->controller()->setText(QString());
    QTest::mouseClick(counter->minusButton(), Qt::LeftButton);
    EXPECT_EQ(counter->input()->text(), QStringLiteral("-1"));
    counter->input()->controller()->setText(QStringLiteral("5"));
    EXPECT_FALSE(counter->outOfBounds());
    counter->input()->controller()->setText(QString());
    EXPECT_FALSE(counter->outOfBounds()) << "an empty counter is plain";

    // A counter of some precision gets its value back with decimals; it steps from there.
    reports.clear();
    auto *precise = add(new CounterInput(
            {.survey = valueReading(12, 2), .value = Value("4.00"), .onChanged = record()}));
    QTest::mouseClick(precise->plusButton(), Qt::LeftButton);
    // The field and the report differ in form: 4.00 plus one is shown as "5" but reported with the
    // precision as "5.00".
    EXPECT_EQ(precise->input()->text(), QStringLiteral("5"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("5.00")});

    // A text that is no number puts the caller's value back and reports nothing.
    reports.clear();
    type(precise->input(), QStringLiteral("x"));
    // The value restored is the 4.00 given at construction, not the stepped 5, because this test
    // never passes the reported 5.00 back to the counter.
    EXPECT_EQ(precise->input()->text(), QStringLiteral("4.00"));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SurveyInputsTest, LabelMarksCountByPresence)
{
    Survey s = valueReading(15);
    s.labelText = QStringLiteral("Attention");
    // The field is an optional, so assigning even a null QString makes it present, and that alone
    // turns the text red. Only reset() makes it absent again.
    s.labelTextRed = QString();
    auto *red = add(new SurveyLabelView(s));
    EXPECT_EQ(red->label()->text(), QStringLiteral("Attention"));
    const QString redInk = cssColour(surveyLook().labelRed);
    EXPECT_TRUE(red->label()->styleSheet().contains(redInk, Qt::CaseInsensitive));
    EXPECT_TRUE(red->label()->styleSheet().contains(QStringLiteral("font-weight: 400")));
    s.labelTextRed.reset();
    s.labelTextBold = QStringLiteral("");
    auto *bold = add(new SurveyLabelView(s));
    EXPECT_FALSE(bold->label()->styleSheet().contains(redInk, Qt::CaseInsensitive));
    EXPECT_TRUE(bold->label()->styleSheet().contains(QStringLiteral("font-weight: 700")));
}

// The two pickers differ on purpose here: the date view drops a pick equal to the day it shows,
// while the time view passes on each pick, even an unchanged one.
TEST_F(SurveyInputsTest, DateReportsADifferentDayTimeReportsEveryPick)
{
    QList<QDateTime> dates;
    const QDateTime shown = QDate(2027, 3, 4).startOfDay();
    auto *date = add(new DateView(
            {.survey = valueReading(5), .value = shown, .onChanged = [&](const QDateTime &d) {
                 dates.append(d);
             }}));
    EXPECT_EQ(date->picker()->text(), QStringLiteral("04/03/27"));
    // The presenter captures this by reference, so changing it before the next openPicker()
    // changes the answer without installing a new presenter.
    std::optional<QDate> next = QDate(2027, 3, 4);
    date->picker()->setPresenter(
            [&](QWidget *, const DatePickRequest &, auto done) { done(next); });
    date->picker()->openPicker();
    EXPECT_TRUE(dates.isEmpty()) << "the day already shown";
    next = QDate(2027, 3, 9);
    date->picker()->openPicker();
    // The picked day is reported as the start of that day, and the single entry confirms that the
    // first pick added nothing.
    EXPECT_EQ(dates, QList<QDateTime>{QDate(2027, 3, 9).startOfDay()});

    QList<TimeOfDay> times;
    auto *time = add(new TimeView({.survey = valueReading(6),
                                   .value = TimeOfDay{9, 5},
                                   .onChanged = [&](const TimeOfDay &t) {
                                       times.append(t);
                                   }}));
    EXPECT_EQ(time->picker()->text(), QStringLiteral("09:05"));
    time->picker()->setPresenter([](QWidget *, const TimePickRequest &, auto done) {
        done(TimeOfDay{9, 5});
    });
    time->picker()->openPicker();
    // The inner parentheses are needed because the preprocessor does not treat braces as grouping;
    // without them the comma in the time would split the macro argument.
    EXPECT_EQ(times, QList<TimeOfDay>{(TimeOfDay{9, 5})}) << "the same time again is reported";
}

TEST_F(SurveyInputsTest, TableGivesEachTypeItsInputAndReportsValues)
{
    // Builds each input through the factory, as a form would, with one callback taking a Value
    // whatever the input's own callback type is.
    const auto make = [&](qint64 type, Value value = Value()) {
        Survey s = valueReading(type);
        return add(makeSurveyInput({.survey = s,
                                    .value = std::move(value),
                                    .onChanged = [&](const Value &v) { values.append(v); },
                                    .parent = &window}));
    };
    EXPECT_NE(dynamic_cast<ValueView *>(make(1)), nullptr);
    EXPECT_NE(dynamic_cast<ValueView *>(make(16)), nullptr);
    EXPECT_NE(dynamic_cast<TextView *>(make(2)), nullptr);
    EXPECT_NE(dynamic_cast<CounterInput *>(make(12)), nullptr);
    EXPECT_NE(dynamic_cast<SurveyLabelView *>(make(15)), nullptr);
    auto *date = dynamic_cast<DateView *>(make(5, Value(QDate(2027, 1, 2).startOfDay())));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->picker()->text(), QStringLiteral("02/01/27"));
    auto *time = dynamic_cast<TimeView *>(make(6, Value::fromRecord(TimeOfDay{7, 30})));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->picker()->text(), QStringLiteral("07:30"));
    // Types without an input still get a widget, a named placeholder and not null, so the result
    // can go into a layout unchecked. hasSurveyInputView() must agree with the factory on which
    // types these are.
    for (qint64 type : {-1, 17, 99}) {
        QWidget *view = make(type);
        EXPECT_EQ(view->objectName(), QStringLiteral("surveyPlaceholder")) << type;
        EXPECT_FALSE(hasSurveyInputView(type)) << type;
    }

    time->picker()->setPresenter([](QWidget *, const TimePickRequest &, auto done) {
        done(TimeOfDay{8, 15});
    });
    time->picker()->openPicker();
    // Building all the inputs above must not have reported anything, so the only entry is this
    // pick. It arrives as a TimeOfDay record inside the Value, whereas the counter below reports
    // its number as text.
    ASSERT_EQ(values.size(), 1);
    const TimeOfDay *picked = values.first().record<TimeOfDay>();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(*picked, (TimeOfDay{8, 15}));

    auto *counter = dynamic_cast<CounterInput *>(make(12));
    QTest::mouseClick(counter->plusButton(), Qt::LeftButton);
    EXPECT_EQ(values.last(), Value("1"));
}

TEST_F(SurveyInputsTest, FrameKeepsItsToneOnLightAndDarkenedOnDark)
{
    auto *child = new QLabel(QStringLiteral("x"));
    auto *box = add(new CapTureBox(child, QColor(Qt::white)));
    EXPECT_EQ(box->child(), child);
    box->resize(200, 100);
    const auto fillAtCentre = [box] {
        const QImage shot = box->grab().toImage();
        // The point is near the left edge, a third of the way down. The colours are compared
        // exactly, so it has to stay on plain fill: a pixel of the border or of the child's text
        // would fail the test.
        return shot.pixelColor(10, shot.height() / 3);
    };
    EXPECT_EQ(fillAtCentre(), QColor(Qt::white));
    box->setColor(QColor(0xFF, 0xEB, 0xEB));
    EXPECT_EQ(fillAtCentre(), QColor(0xFF, 0xEB, 0xEB));

    // The tone was set before the theme changed, so the box must work out its painted colour from
    // the current theme and not keep the light one. White becomes exactly the dark surface colour,
    // while the reddish tone is darkened but stays more red than blue.
    applyTheme(window, darkTheme());
    const QColor dark = fillAtCentre();
    EXPECT_LT(dark.lightness(), 100) << "no light box on a dark page";
    EXPECT_GT(dark.red(), dark.blue()) << "the non-conform tone keeps its hue";
    box->setColor(QColor(Qt::white));
    EXPECT_EQ(fillAtCentre(), darkTheme().surface);
}
