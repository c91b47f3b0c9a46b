// The inputs of the reading definition form and its choice section: filled, with a wrong input
// (an empty required name, an empty option label), read-only, and the type selector's sheet.

#include "gallery.h"

#include "components/inputs/text_controller.h"
#include "components/sheets/action_sheet.h"
#include "core/translation_service.h"
#include "modules/activity/choice_editors.h"
#include "modules/activity/reading_inputs.h"

#include <QGridLayout>
#include <QScrollArea>

namespace tarvik::gallery {

namespace shots_activity_readings {
namespace {

using namespace tarvik::activity_setup;

// Renders the separate inputs of the reading form on one page and the choice editors on another,
// each filled, wrong and read-only, then the type selector with its sheet open. A `State` value
// drives both page builders: it empties chosen samples, sets the read-only flags and decides
// whether validation is run. `Page` lays the widgets out in one or two columns, depending on the
// width of the shot. `activityReadings` goes through the states and captures both pages for each.
enum class State { Filled, Wrong, ReadOnly };

// A grid with a cursor: `next` counts cells from the top left, so the row is `next / columns` and
// the column `next % columns`.
struct Page
{
    QWidget *page;
    QGridLayout *grid;
    int columns;
    int next = 0;

    void add(QWidget *view, bool full = false)
    {
        // A full-width widget must start a row. With two columns and five cells used, `next` goes
        // from 5 to 6, the widget takes row 3, and `next` ends at 8; the cell left over in row 2
        // stays empty. With one column nothing is skipped.
        if (full && next % columns != 0)
            next += columns - next % columns;
        grid->addWidget(view, next / columns, next % columns, 1, full ? columns : 1, Qt::AlignTop);
        next += full ? columns : 1;
    }
};

Page newPage(const Shot &shot)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    const int columns = shot.wide() ? 2 : 1;
    // Row 20 lies below the rows in use and takes the spare height, which keeps the widgets
    // together at the top. A page reaching 21 rows would put a widget in it.
    grid->setRowStretch(20, 1);
    return {page, grid, columns};
}

// Ids 11 to 13; `choicesPage` picks 12 and 13 as follow-ups, so these must stay in the list.
QList<Survey> sampleReadings()
{
    QList<Survey> readings;
    const std::pair<qint64, const char *> rows[]
            = {{11, "Pression d'entrée"}, {12, "Photo de la fuite"}, {13, "Commentaire"}};
    for (const auto &[id, name] : rows) {
        Survey s;
        s.id = id;
        s.name = QString::fromUtf8(name);
        readings.append(s);
    }
    return readings;
}

// The text controllers are handed `owner` instead of the page, so the caller decides which object
// holds them.
QWidget *inputsPage(const Shot &shot, State state, QObject *owner)
{
    const bool readOnly = state == State::ReadOnly;
    const bool wrong = state == State::Wrong;
    Page p = newPage(shot);
    auto *name = new TextController(wrong ? QString() : QStringLiteral("Pression d'entrée"), owner);
    // The validator returns the message, or an empty string when the text is accepted. It trims
    // first, so a name of spaces is refused too.
    auto *shortText = new ShortText({.label = uiText(u"Nom"),
                                     .controller = name,
                                     .validator =
                                             [](const QString &text) {
                                                 return text.trimmed().isEmpty()
                                                         ? uiText(u"Champ requis")
                                                         : QString();
                                             },
                                     .readOnly = readOnly});
    p.add(shortText);
    p.add(new TypeSelect({.type = wrong ? 18 : 1, .readOnly = readOnly}));
    p.add(new Precision({.precision = QStringLiteral("2"), .readOnly = readOnly}));
    p.add(new Number({.label = uiText(u"Nombre d’heures"),
                      .controller = new TextController(QStringLiteral("250"), owner),
                      .readOnly = readOnly}));
    // The wrong state has no date at all, which shows the field empty.
    p.add(new Date({.label = uiText(u"Date début"),
                    .date = wrong ? std::nullopt : std::optional<QDate>(QDate(2027, 1, 15)),
                    .controller = new TextController(owner),
                    .readOnly = readOnly}));
    p.add(new LongText({.label = uiText(u"Texte"),
                        .controller = new TextController(
                                QStringLiteral("Vérifier la pression avant la mise en service, "
                                               "puis noter la valeur relevée."),
                                owner),
                        .readOnly = readOnly}),
          true);
    // Nobody types in a shot, so the check is called by hand; with the empty name it yields "Champ
    // requis".
    if (wrong)
        shortText->validate();
    return p.page;
}

QWidget *choicesPage(const Shot &shot, State state)
{
    const bool readOnly = state == State::ReadOnly;
    Page p = newPage(shot);
    // In the wrong state just the second option loses its label, so a faulty row is seen between
    // two good ones.
    auto *choices = new ChoiceSelection(
            {.options
             = {Option{1, QStringLiteral("Conforme"), false},
                Option{2, state == State::Wrong ? QString() : QStringLiteral("Fuite"), true},
                Option{3, QStringLiteral("Hors service"), true}},
             .readOnly = readOnly,
             .sidePanel = shot.wide()});
    p.add(choices, true);
    p.add(new ShowOptions({.show = true, .readOnly = readOnly}));
    // The edited reading, 10, is not in the sample list. Of the three listed, 11 is left
    // unselected, so the picture has both chosen and unchosen readings.
    auto *cible = new CibleSelection({.followUps = {Value(qint64(12)), Value(qint64(13))},
                                      .editedId = 10,
                                      .readOnly = readOnly});
    // The readings are given after construction, separately from the ids already selected.
    cible->setReadings(sampleReadings());
    p.add(cible);
    // A reading of an equipment without other readings.
    p.add(new CibleSelection({.readOnly = readOnly}));
    // As for the name on the other page, the empty label is checked on demand.
    if (state == State::Wrong)
        choices->validate();
    return p.page;
}

bool activityReadings(Shot &shot)
{
    bool ok = true;
    const std::pair<State, const char *> states[]
            = {{State::Filled, "filled"}, {State::Wrong, "wrong"}, {State::ReadOnly, "read-only"}};
    for (const auto &[state, name] : states) {
        // A new owner for each state, so controllers do not pile up from one state to the next.
        QObject owner;
        shot.setPage(inputsPage(shot, state, &owner));
        ok &= shot.capture(QStringLiteral("activity-reading-inputs-") + QString::fromLatin1(name));
        shot.setPage(choicesPage(shot, state));
        ok &= shot.capture(QStringLiteral("activity-choice-editors-") + QString::fromLatin1(name));
    }
    // The type sheet over the inputs.
    QObject owner;
    QWidget *page = inputsPage(shot, State::Filled, &owner);
    shot.setPage(page);
    // If the page had no type selector the sheet shot would be skipped without clearing `ok`.
    if (auto *select = page->findChild<TypeSelect *>()) {
        select->field()->open();
        ok &= shot.capture(QStringLiteral("activity-reading-type-sheet"));
        // Asked again after the capture, since the sheet may be gone by then; closing it keeps it
        // out of the shots that follow.
        if (select->field()->sheet())
            select->field()->sheet()->close();
    }
    return ok;
}

// `--only activity-readings` also keeps the group "activity-readings-screen", whose name contains
// this one.
const Registrar a("activity-readings", activityReadings);

} // namespace
} // namespace shots_activity_readings

} // namespace tarvik::gallery
