// The typed reading inputs in their frames: filled and conform, out of their bounds (a value
// below its minimum, a previous value outside them, a counter in red), read-only, and the
// history sheet of a reading with conform and non-conform entries.

#include "gallery.h"

#include "components/sheets/bottom_sheet.h"
#include "components/survey/history_views.h"
#include "components/survey/survey_value_inputs.h"

#include <QGridLayout>
#include <QScrollArea>

namespace tarvik::gallery {

namespace shots_survey_inputs_values {
namespace {

// Fills a page with seven reading inputs in one of three states, captures it for each state, then
// opens the history sheet of the pressure reading over the same page. The small builders make the
// readings and history entries; inputsPage() turns them into views and lets the state pick the
// values and the read-only flag. The sheets are closed after each round, since the next capture
// would otherwise show them again. A list without entries ends the run.
enum class State { Conform, OutOfBounds, ReadOnly };

Survey reading(qint64 id, qint64 type, const char *name, bool required = false)
{
    Survey s;
    s.id = id;
    s.type = type;
    s.name = QString::fromUtf8(name);
    s.obligatoire = required;
    return s;
}

// The conform flag is passed in and not worked out from the value, so the caller must keep it in
// line with the bounds of the reading. The time is plain ISO text without a zone.
SurveyHistory entry(qint64 id, const char *value, bool conform, const char *when)
{
    SurveyHistory h;
    h.id = id;
    h.ovId = id;
    h.value = QString::fromUtf8(value);
    h.par = QStringLiteral("Awa Diallo");
    h.timestamp = QString::fromLatin1(when);
    h.isReleveConform = conform;
    return h;
}

// The bounds are 2.5 to 6.0, and the entries cover each side: 4.20 lies within and is conform,
// 1.80 is below the minimum and 6.40 above the maximum, both flagged non-conform. They run from
// newest to oldest.
Survey pressure()
{
    Survey s = reading(11, 1, "Pression d'entrée (bar)", true);
    s.precision = 2;
    s.borneInferieure = 2.5;
    s.borneSuperieure = 6.0;
    s.histories = TypedList<SurveyHistory>({entry(1, "4.20", true, "2027-03-05T14:07:00"),
                                            entry(2, "1.80", false, "2027-02-12T09:30:00"),
                                            entry(3, "6.40", false, "2027-01-08T16:45:00")});
    return s;
}

// A read-only input also hides the deletion in its history, so both follow the one flag.
QWidget *historyButton(const Survey &s, bool readOnly)
{
    return new HistoryView({.survey = s, .type = s.type, .hideDelete = readOnly});
}

QWidget *inputsPage(const Shot &shot, State state)
{
    const bool readOnly = state == State::ReadOnly;
    const bool wrong = state == State::OutOfBounds;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(0);
    const int columns = shot.wide() ? 2 : 1;
    int next = 0;
    // Fills the grid row by row from a running index. With two columns the fourth view has next =
    // 3, which gives row 3 / 2 = 1 and column 3 % 2 = 1; with one column the row is simply the
    // index.
    const auto add = [&](QWidget *view) {
        grid->addWidget(view, next / columns, next % columns, Qt::AlignTop);
        ++next;
    };

    const Survey p = pressure();
    // 1.80 falls below the minimum of 2.5 set in pressure(), while 4.20 lies between the bounds.
    add(new ValueView({.survey = p,
                       .value = wrong ? Value("1.80") : Value("4.20"),
                       .readOnly = readOnly,
                       .history = historyButton(p, readOnly)}));
    // No value yet: the previous one, outside the bounds, shows in orange.
    Survey flow = reading(12, 16, "Compteur horaire de la pompe");
    flow.borneSuperieure = 5000;
    // 5200 exceeds the maximum of 5000. In the other two states the previous value is an empty
    // Value, so the input shows neither a current nor an earlier one.
    add(new ValueView({.survey = flow,
                       .previousValue = wrong ? Value("5200") : Value(),
                       .readOnly = readOnly}));
    Survey comment = reading(13, 2, "Observation du technicien", true);
    add(new TextView({.survey = comment,
                      .value = Value("Joint remplacé, pas de fuite visible."),
                      .readOnly = readOnly,
                      .history = historyButton(comment, readOnly)}));
    Survey counter = reading(14, 12, "Nombre de démarrages");
    counter.borneInferieure = 3;
    counter.borneSuperieure = 10;
    // With bounds of 3 and 10, 12 is too high and 7 fits.
    add(new CounterInput(
            {.survey = counter, .value = wrong ? Value("12") : Value("7"), .readOnly = readOnly}));
    Survey label = reading(15, 15, "Consigne");
    label.labelText = QStringLiteral("Couper l'alimentation avant d'ouvrir le coffret.");
    if (wrong)
        label.labelTextRed = QString();
    label.labelTextBold = QString();
    add(new SurveyLabelView(label));
    add(new DateView({.survey = reading(16, 5, "Date du dernier étalonnage", true),
                      .value = QDate(2027, 3, 4).startOfDay(),
                      .readOnly = readOnly}));
    add(new TimeView({.survey = reading(17, 6, "Heure de mise en service"),
                      .value = TimeOfDay{7, 30},
                      .readOnly = readOnly}));
    // The stretch goes to a row below the last view, so spare height gathers there and not between
    // the inputs. After seven views in two columns, next / columns + 1 is 4, while the views end
    // in row 3.
    grid->setRowStretch(next / columns + 1, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

bool surveyInputsValues(Shot &shot)
{
    bool ok = true;
    const std::pair<State, const char *> states[]{{State::Conform, "conform"},
                                                  {State::OutOfBounds, "wrong"},
                                                  {State::ReadOnly, "read-only"}};
    for (const auto &[state, name] : states) {
        shot.setPage(inputsPage(shot, state), shot.wide() ? 0 : 1400);
        ok &= shot.capture(QStringLiteral("survey-value-inputs-") + QString::fromLatin1(name));
    }
    // The history sheet of the pressure reading, over its inputs.
    for (const bool readOnly : {false, true}) {
        QWidget *page = inputsPage(shot, readOnly ? State::ReadOnly : State::Conform);
        shot.setPage(page);
        // inputsPage() returns the scroll area, so the button is searched for among all its
        // descendants by object name. A missing widget or one of another type gives null, and the
        // run then ends as failed.
        auto *button = dynamic_cast<HistoryView *>(
                page->findChild<QWidget *>(QStringLiteral("historyView")));
        if (!button)
            return false;
        button->open();
        ok &= shot.capture(QStringLiteral("survey-history-sheet")
                           + (readOnly ? QStringLiteral("-read-only") : QString()));
        if (HistoryList *list = button->list()) {
            // The confirmation of a deletion, over the sheet.
            if (!readOnly && !list->items().isEmpty()) {
                // Only the sheet with deletion gets this shot. The confirmation is closed without
                // being accepted, so the entry is not removed by this step.
                list->items().first()->askDelete();
                ok &= shot.capture(QStringLiteral("survey-history-delete"));
                if (BottomSheet *confirm = BottomSheet::around(&shot.window()))
                    confirm->close();
            }
        }
        // Closes whatever sheets remain, one at a time. A sheet that is already closing may still
        // be found around the window, and the break keeps the loop from spinning on it; the settle
        // that follows gives it time to go.
        while (BottomSheet *sheet = BottomSheet::around(&shot.window())) {
            if (sheet->isClosing())
                break;
            sheet->close();
        }
        Shot::settle();
    }
    // A reading without history.
    {
        Survey empty = reading(20, 1, "Température de sortie");
        // The reading's histories are left at their default, so the list has no entry to show.
        auto *list = new HistoryList({.survey = empty, .type = 1});
        shot.setPage(list);
        ok &= shot.capture(QStringLiteral("survey-history-empty"));
    }
    return ok;
}

const Registrar a("survey-inputs-values", surveyInputsValues);

} // namespace
} // namespace shots_survey_inputs_values

} // namespace tarvik::gallery
