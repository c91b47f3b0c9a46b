/*
 * Checks the survey inputs where the user picks an answer: one option, several options, or an
 * equipment state from a bottom sheet. Each test builds a reading, gives it to a view through its
 * Params and compares what onChanged collected with what the view displays, often after tapping
 * rows and letting the event loop run. The single choice reports at each tap, the multiple choice
 * gathers taps behind a delay and flushes them when it is destroyed, and the state view reports
 * from its sheet. The state tests share a fixture holding the status list, which has to outlive
 * the views made from it.
 */
#include "components/shared/tiles.h"
#include "components/sheets/bottom_sheet.h"
#include "components/survey/capture_box.h"
#include "components/survey/choice_inputs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tarvik;

namespace {

const QColor kChoiceRed(0xFF, 0xEB, 0xEB);

// "Fuite" is the one non-conform option.
Survey choiceReading(qint64 type)
{
    Survey s;
    s.id = 31;
    s.name = QStringLiteral("Étanchéité");
    s.type = type;
    s.obligatoire = true;
    s.choices = TypedList<Option>(QList<Option>{{1, QStringLiteral("Sèche"), false},
                                                {2, QStringLiteral("Fuite"), true},
                                                {3, QStringLiteral("Suintement"), false}});
    return s;
}

// A positive ms runs the event loop that long, so timers and animations can finish; the passes
// after it give work queued by one pass another to run in.
void settleChoices(int ms = 0)
{
    if (ms > 0)
        QTest::qWait(ms);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Clicks near the right edge, half way down: a row 360 wide and 40 high is hit at (356, 20). The
// click goes to the row itself, so the whole tile has to answer, not just its radio or box.
void tapRow(QWidget *row)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
}

bool rowOn(QWidget *row)
{
    if (auto *radio = dynamic_cast<RadioTileBase *>(row))
        return radio->radio()->on();
    // Unchecked cast: a row that is not a radio tile is taken to be a CheckboxTile, so passing
    // another kind of widget is undefined behaviour.
    return static_cast<CheckboxTile *>(row)->box()->on();
}

QList<bool> ticks(const QList<QWidget *> &rows)
{
    QList<bool> out;
    for (QWidget *row : rows)
        out.append(rowOn(row));
    return out;
}

} // namespace

TEST(SurveySingleChoice, TheGivenLabelChoosesItsOptionAndItsTone)
{
    struct Case
    {
        std::optional<QString> value;
        QList<bool> on;
        QColor tone;
    };
    // A null value and a label that matches no option both leave the three rows off and the frame
    // white. Choosing Sèche turns its row on without turning the frame red, since that option is
    // conform.
    const QList<Case> cases = {
            {std::nullopt, {false, false, false}, Qt::white},
            {QStringLiteral("Humide"), {false, false, false}, Qt::white}, // matches no option
            {QStringLiteral("Sèche"), {true, false, false}, Qt::white},
            {QStringLiteral("Fuite"), {false, true, false}, kChoiceRed},
    };
    for (const Case &c : cases) {
        SurveySingleChoiceView view({.survey = choiceReading(3), .value = c.value});
        EXPECT_EQ(ticks(view.rows()), c.on) << c.value.value_or("-").toStdString();
        EXPECT_EQ(view.frame()->color(), c.tone) << c.value.value_or("-").toStdString();
    }
}

TEST(SurveySingleChoice, AChoiceIsReportedAtOnceAndTurnsTheFrameRed)
{
    QStringList reported;
    SurveySingleChoiceView view({.survey = choiceReading(3),
                                 .value = QStringLiteral("Sèche"),
                                 .onChanged = [&](const QString &label) {
                                     reported.append(label);
                                 }});
    view.resize(360, 300);
    view.show();
    settleChoices();
    tapRow(view.rows().at(1));
    settleChoices();
    EXPECT_EQ(reported, QStringList{QStringLiteral("Fuite")});
    EXPECT_EQ(view.chosen(), QStringLiteral("Fuite"));
    EXPECT_EQ(view.frame()->color(), kChoiceRed);
    EXPECT_EQ(ticks(view.rows()), QList<bool>({false, true, false}));
    // The row of the option already chosen reports it again.
    tapRow(view.rows().at(1));
    settleChoices();
    EXPECT_EQ(reported, QStringList({QStringLiteral("Fuite"), QStringLiteral("Fuite")}));
}

TEST(SurveySingleChoice, ReadOnlyRowsChooseNothing)
{
    int reports = 0;
    SurveySingleChoiceView view({.survey = choiceReading(3),
                                 .value = QStringLiteral("Sèche"),
                                 .readOnly = true,
                                 .onChanged = [&](const QString &) {
                                     ++reports;
                                 }});
    view.resize(360, 300);
    view.show();
    settleChoices();
    tapRow(view.rows().at(1));
    // The radio inside the row is a second way in, so it is clicked by itself, on another option;
    // either tap getting through would move the choice off Sèche.
    QTest::mouseClick(static_cast<RadioTileBase *>(view.rows().at(2))->radio(), Qt::LeftButton);
    settleChoices();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(view.chosen(), QStringLiteral("Sèche"));
}

TEST(SurveyMultipleChoice, TicksWithinTheDelayAreReportedOnceInTheirOrder)
{
    QList<QStringList> reported;
    SurveyMultipleChoiceView view({.survey = choiceReading(4),
                                   .onChanged = [&](const QStringList &l) { reported.append(l); },
                                   .reportDelayMs = 40});
    view.resize(360, 300);
    view.show();
    settleChoices();
    // Suintement is ticked before Sèche, against the order of the options, so the report shows
    // whether it keeps the order of the taps.
    tapRow(view.rows().at(2));
    settleChoices();
    tapRow(view.rows().at(0));
    settleChoices();
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(ticks(view.rows()), QList<bool>({true, false, true}));
    // Three times the delay, so the report is out, and both ticks have to come in one list rather
    // than two.
    settleChoices(120);
    const QList<QStringList> once{{QStringLiteral("Suintement"), QStringLiteral("Sèche")}};
    EXPECT_EQ(reported, once);

    // Unticked after the report: the empty list follows.
    tapRow(view.rows().at(2));
    tapRow(view.rows().at(0));
    settleChoices(120);
    // Both rows were unticked within one delay, so a single report follows: an empty list, not
    // silence.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.at(1), QStringList());
    EXPECT_EQ(SurveyMultipleChoiceView::kReportDelayMs, 3000);
}

TEST(SurveyMultipleChoice, AChangeStillWaitingIsReportedWhenTheViewGoes)
{
    // Declared before the view because the view's destructor still calls onChanged, which writes
    // here.
    QList<QStringList> reported;
    auto view = std::make_unique<SurveyMultipleChoiceView>(
            SurveyMultipleChoiceView::Params{.survey = choiceReading(4),
                                             .value = QStringList{QStringLiteral("Sèche")},
                                             .onChanged = [&](const QStringList &l) {
                                                 reported.append(l);
                                             }});
    view->resize(360, 300);
    view->show();
    settleChoices();
    tapRow(view->rows().at(1));
    settleChoices();
    // Shows that the tap has not been reported yet, so what arrives after the reset comes from the
    // destruction.
    ASSERT_TRUE(view->isReportPending());
    view.reset();
    // The value given at the start counts as ticked and comes first; the tap on Fuite is added
    // behind it.
    const QList<QStringList> flushed{{QStringLiteral("Sèche"), QStringLiteral("Fuite")}};
    EXPECT_EQ(reported, flushed);
}

TEST(SurveyMultipleChoice, ANonConformOptionAmongTheChosenOnesTurnsTheFrameRed)
{
    const QList<std::pair<std::optional<QStringList>, QColor>> cases = {
            {std::nullopt, Qt::white},
            {QStringList{QStringLiteral("Sèche"), QStringLiteral("Suintement")}, Qt::white},
            {QStringList{QStringLiteral("Sèche"), QStringLiteral("Fuite")}, kChoiceRed},
    };
    for (const auto &[value, tone] : cases) {
        SurveyMultipleChoiceView view({.survey = choiceReading(4), .value = value});
        EXPECT_EQ(view.frame()->color(), tone);
    }
}

TEST(SurveyMultipleChoice, ReadOnlyRowsTickNothing)
{
    int reports = 0;
    SurveyMultipleChoiceView view({.survey = choiceReading(4),
                                   .readOnly = true,
                                   .onChanged = [&](const QStringList &) { ++reports; },
                                   .reportDelayMs = 10});
    view.resize(360, 300);
    view.show();
    settleChoices();
    tapRow(view.rows().at(0));
    QTest::mouseClick(static_cast<CheckboxTile *>(view.rows().at(1))->box(), Qt::LeftButton);
    // Four times the 10 ms delay: a tick that got through would have been reported by now.
    settleChoices(40);
    EXPECT_FALSE(view.isReportPending());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(ticks(view.rows()), QList<bool>({false, false, false}));
}

namespace {

Status surveyStatus(qint64 id, const char *label, const char *colour)
{
    Status s;
    s.id = id;
    s.libelle = QString::fromUtf8(label);
    // A null colour leaves the field unset, as for Démonté in the fixture.
    if (colour)
        s.color = QString::fromLatin1(colour);
    s.icon = QStringLiteral("icon-valider");
    return s;
}

// A plain struct that each state test creates on its own stack. Its views call back into it and
// follow its status list, so it is declared before them and destroyed after them.
struct StateFixture
{
    StateHolder<StatusState> statuses{StatusState{{surveyStatus(3, "En service", "#4caf50"),
                                                   surveyStatus(7, "En panne", "#f44336"),
                                                   surveyStatus(9, "Démonté", nullptr)},
                                                  StatusEnum::success}};
    QList<qint64> reported;

    // The default {7, 3} runs against the order of the status list, 3 then 7, and leaves out 9, so
    // a test can see both the ordering and the filtering.
    Survey reading(std::optional<QList<qint64>> selections = QList<qint64>{7, 3})
    {
        Survey s;
        s.id = 50;
        s.name = QStringLiteral("État de la pompe");
        s.type = 18;
        if (selections)
            s.statusSelections = TypedList<qint64>(*selections);
        return s;
    }
    std::unique_ptr<EtatEquipmentView> view(EtatEquipmentView::Params params)
    {
        // Replaces any onChanged the caller put in the params, so reports are read from the
        // fixture.
        params.onChanged = [this](qint64 id) {
            reported.append(id);
        };
        auto v = std::make_unique<EtatEquipmentView>(statuses, std::move(params));
        v->resize(390, 300);
        v->show();
        settleChoices();
        return v;
    }
    // The sheet's rows, in order; each is named after its state.
    static QList<QWidget *> stateRows(QWidget *sheet)
    {
        return sheet->findChildren<QWidget *>(QStringLiteral("stateRow"));
    }
};

} // namespace

TEST(SurveyEtatEquipment, TheValueIsAStatusIdAsANumberOrItsText)
{
    StateFixture f;
    // Text is accepted when it reads as a number: "7" finds En panne, while "sept" finds nothing.
    // Status 9 is in the list but not among the reading's selections, so the box stays empty.
    const QList<std::pair<Value, std::optional<QString>>> cases = {
            {Value(qint64(7)), QStringLiteral("En panne")},
            {Value(QStringLiteral("7")), QStringLiteral("En panne")},
            {Value(QStringLiteral("sept")), std::nullopt},
            {Value(qint64(9)), std::nullopt}, // a status the reading does not offer
            {Value(), std::nullopt},
    };
    for (const auto &[value, label] : cases) {
        auto view = f.view({.survey = f.reading(), .value = value});
        const std::optional<Status> &shown = view->stateBox()->state();
        EXPECT_EQ(shown ? std::optional<QString>(shown->libelle) : std::nullopt, label)
                << value.textForm().toStdString();
    }
}

TEST(SurveyEtatEquipment, TheSheetOffersTheReadingsStatesAndReportsAnotherOne)
{
    StateFixture f;
    auto view = f.view({.survey = f.reading(), .value = Value(qint64(3))});
    QWidget *sheet = view->openSheet();
    ASSERT_TRUE(sheet);
    settleChoices();
    // In the order of the status list, not of the reading's selection.
    const QList<QWidget *> rows = StateFixture::stateRows(sheet);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->accessibleName(), QStringLiteral("En service"));
    EXPECT_EQ(rows.at(1)->accessibleName(), QStringLiteral("En panne"));

    // The state already chosen closes the sheet without a report.
    QPointer<QWidget> first = sheet;
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    settleChoices(400);
    EXPECT_TRUE(f.reported.isEmpty());
    // Depending on the timing, the sheet is already deleted or still closing; the QPointer turns
    // null in the first case.
    EXPECT_TRUE(first.isNull() || BottomSheet::around(first)->isClosing());

    sheet = view->openSheet();
    ASSERT_TRUE(sheet);
    settleChoices();
    // Row 1 is status 7; the view reports its id and updates its own box without being given a new
    // value.
    QTest::mouseClick(StateFixture::stateRows(sheet).at(1), Qt::LeftButton);
    settleChoices(400);
    EXPECT_EQ(f.reported, QList<qint64>{7});
    EXPECT_EQ(view->stateBox()->state()->libelle, QStringLiteral("En panne"));
}

TEST(SurveyEtatEquipment, AReadingWithoutSelectionsOffersAnEmptySheet)
{
    StateFixture f;
    auto view = f.view({.survey = f.reading(std::nullopt)});
    QWidget *sheet = view->openSheet();
    ASSERT_TRUE(sheet);
    // Missing selections mean no states at all, not the three loaded ones.
    EXPECT_TRUE(StateFixture::stateRows(sheet).isEmpty());
    BottomSheet::around(sheet)->close();
    settleChoices(400);
}

TEST(SurveyEtatEquipment, AnActivityNodeOrAReadOnlyViewOpensNoSheet)
{
    StateFixture f;
    Equipment activity;
    activity.typeCode = QStringLiteral("ACTIVITY");
    Equipment pump;
    pump.typeCode = QStringLiteral("EQUIPMENT");
    {
        auto view = f.view({.survey = f.reading(), .equipment = activity});
        EXPECT_TRUE(view->isActivity());
        EXPECT_TRUE(view->activityHint()->isVisible());
        EXPECT_FALSE(view->openSheet());
        QTest::mouseClick(view->stateBox(), Qt::LeftButton);
        settleChoices();
        EXPECT_FALSE(BottomSheet::around(view.get()));
    }
    {
        auto view = f.view({.survey = f.reading(), .equipment = pump, .readOnly = true});
        EXPECT_FALSE(view->isActivity());
        EXPECT_FALSE(view->activityHint()->isVisible());
        EXPECT_FALSE(view->openSheet());
    }
}

TEST(SurveyEtatEquipment, TheBoxFollowsAStatusListLoadedLater)
{
    StateFixture f;
    f.statuses.emitState(StatusState{});
    auto view = f.view({.survey = f.reading(), .value = Value(qint64(7))});
    EXPECT_FALSE(view->stateBox()->state());
    // No event loop round follows, so the box has to pick up the list while emitState runs.
    f.statuses.emitState(
            StatusState{{surveyStatus(7, "En panne", "#f44336")}, StatusEnum::success});
    ASSERT_TRUE(view->stateBox()->state());
    EXPECT_EQ(view->stateBox()->state()->libelle, QStringLiteral("En panne"));
}

TEST(SurveyEtatEquipment, ASheetLeftOpenWhenTheViewGoesClosesAndReportsNothing)
{
    StateFixture f;
    auto view = f.view({.survey = f.reading(), .value = Value(qint64(3))});
    QPointer<QWidget> sheet = view->openSheet();
    ASSERT_TRUE(sheet);
    settleChoices();
    // Row 1 is status 7 while the value is 3, so a tap that still counted would leave a 7 in
    // reported.
    const QPointer<QWidget> row = StateFixture::stateRows(sheet).at(1);
    view.reset();
    // A tap while the sheet slides away.
    if (row)
        QTest::mouseClick(row, Qt::LeftButton);
    settleChoices(400);
    EXPECT_TRUE(f.reported.isEmpty());
    EXPECT_TRUE(sheet.isNull());
}
