// The choice, equipment-state, bar code, NFC and position inputs of the readings: conform and
// non-conform values, a wrong code and a wrong tag, read-only, the state sheet, a device without
// NFC and a refused position.

#include "gallery.h"

#include "components/survey/choice_inputs.h"
#include "components/survey/device_inputs.h"
#include "modules/app/stacked_navigator.h"
#include "platform/fakes/fake_services.h"
#include "platform/nfc.h"
#include "theme/theme.h"

#include <QGridLayout>

namespace tarvik::gallery {

namespace shots_survey_pick_inputs {
namespace {

// Lays out the choice, state, bar code, NFC and position inputs on grid pages and captures them,
// then captures one sheet and one refusal on pages of their own. The builders make the readings
// and their expected values; PickPage places the views, and PickServices supplies the navigator,
// states, position and NFC reader they are given. The services are created before any page and the
// last page is replaced at the end of each run, so that no view on screen outlives them. The
// reader declared here reports itself available without any hardware.
class ShownNfcReader final : public NfcReader
{
public:
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<void> stopSession() override { co_return; }
};

// The server writes the readings in the company's language.
QString pickName(const Shot &shot, const char *fr, const char *ar)
{
    return QString::fromUtf8(shot.look().language == u"ar" ? ar : fr);
}

// The same three options serve the single choice (type 3) and the multiple choice (type 4); only
// the title differs. The second option, "Fuite", is the one flagged true, and it is the one picked
// for the non-conform input.
Survey pickChoices(const Shot &shot, qint64 id, qint64 type)
{
    const bool ar = shot.look().language == u"ar";
    Survey s;
    s.id = id;
    s.type = type;
    s.obligatoire = true;
    s.name = type == 3 ? pickName(shot, "Étanchéité du joint", "إحكام الحشوة")
                       : pickName(shot, "Points contrôlés", "النقاط المفحوصة");
    s.choices = TypedList<Option>(
            QList<Option>{{1, ar ? QStringLiteral("جاف") : QStringLiteral("Sec"), false},
                          {2, ar ? QStringLiteral("تسرب") : QStringLiteral("Fuite"), true},
                          {3, ar ? QStringLiteral("رشح") : QStringLiteral("Suintement"), false}});
    return s;
}

// Gives the label of an option, since the choice inputs receive their value as text and not as an
// id. The index runs from 0 to 2 and is not checked, while the option ids run from 1 to 3: index 1
// is the option with id 2. The texts must match those in pickChoices() letter for letter.
QString pickOption(const Shot &shot, int index)
{
    const bool ar = shot.look().language == u"ar";
    static const char *fr[] = {"Sec", "Fuite", "Suintement"};
    static const char *arabic[] = {"جاف", "تسرب", "رشح"};
    return QString::fromUtf8(ar ? arabic[index] : fr[index]);
}

Status pickStatus(qint64 id, const QString &label, const char *colour, const char *icon)
{
    Status s;
    s.id = id;
    s.libelle = label;
    // A null colour leaves the status at its default colour; "Démonté" is built that way to show a
    // state without one.
    if (colour)
        s.color = QString::fromLatin1(colour);
    s.icon = QString::fromLatin1(icon);
    return s;
}

StatusState pickStatuses(const Shot &shot)
{
    return {{pickStatus(1, pickName(shot, "En service", "في الخدمة"), "#43a047", "icon-valider"),
             pickStatus(2, pickName(shot, "En maintenance", "قيد الصيانة"), "#fb8c00",
                        "icon-chantier"),
             pickStatus(3, pickName(shot, "À l'arrêt", "متوقف"), "#e53935", "icon-annuler"),
             pickStatus(4, pickName(shot, "Démonté", "مفكك"), nullptr, "icon-fermer")},
            StatusEnum::success};
}

Survey pickState(const Shot &shot)
{
    Survey s;
    s.id = 40;
    s.type = 18;
    s.name = pickName(shot, "État de la pompe", "حالة المضخة");
    // These ids are those of the four statuses from pickStatuses(), so each state is offered. A
    // status added there appears here only if its id is added too.
    s.statusSelections = TypedList<qint64>(QList<qint64>{1, 2, 3, 4});
    return s;
}

// Sets the expected value for the type: a bar code for 10, a tag for 9, and none for any other
// type, which is treated as a position. Each reading is required except type 8. The value read
// comes separately, in s.value for bar codes and in the view's own parameters for tags and
// positions.
Survey pickDevice(const Shot &shot, qint64 id, qint64 type, Value value)
{
    Survey s;
    s.id = id;
    s.type = type;
    s.obligatoire = type != 8;
    s.value = std::move(value);
    if (type == 10) {
        s.name = pickName(shot, "Code de la vanne", "رمز الصمام");
        s.codeBarres = QStringLiteral("3760123450042");
    } else if (type == 9) {
        s.name = pickName(shot, "Badge du local technique", "بطاقة الغرفة التقنية");
        s.tagNFC = QStringLiteral("04:A2:19:7C");
    } else {
        s.name = pickName(shot, "Position du compteur", "موقع العداد");
    }
    return s;
}

// A page and its grid, with the running index of the next free cell. The struct does not delete
// the page: the widget is handed to the shot with setPage().
struct PickPage
{
    QWidget *page;
    QGridLayout *grid;
    int columns;
    int next = 0;

    // The grid is built on the page, so page must stay declared before grid: members are
    // initialised in declaration order, whatever the order written here.
    explicit PickPage(const Shot &shot)
        : page(new QWidget), grid(new QGridLayout(page)), columns(shot.wide() ? 2 : 1)
    {
        page->setObjectName(QStringLiteral("page"));
        page->setAttribute(Qt::WA_StyledBackground);
        const ThemeData &t = *shot.look().theme;
        grid->setContentsMargins(t.spaceL, t.spaceL, t.spaceL, t.spaceL);
        grid->setHorizontalSpacing(t.spaceL);
        grid->setVerticalSpacing(0);
        grid->setAlignment(Qt::AlignTop);
    }
    void add(QWidget *view)
    {
        // Cells fill from left to right, then downwards. With two columns the fifth view has next
        // = 4 and lands in row 2, column 0.
        grid->addWidget(view, next / columns, next % columns, Qt::AlignTop);
        ++next;
    }
};

struct PickServices
{
    StackedNavigator navigator{RouteTable()};
    StateHolder<StatusState> statuses;
    fakes::FakeGeolocation geolocation;
    ShownNfcReader nfc;
};

bool choices(Shot &shot)
{
    PickServices services;
    // The statuses are emitted before the state inputs are built, so these find the list already
    // loaded.
    services.statuses.emitState(pickStatuses(shot));
    PickPage p(shot);
    p.add(new SurveySingleChoiceView(
            {.survey = pickChoices(shot, 1, 3), .value = pickOption(shot, 0)}));
    // A non-conform choice.
    p.add(new SurveySingleChoiceView(
            {.survey = pickChoices(shot, 2, 3), .value = pickOption(shot, 1)}));
    // The values are given in the reverse of the options' order, "Suintement" before "Fuite", and
    // mix an option flagged true with one that is not.
    p.add(new SurveyMultipleChoiceView(
            {.survey = pickChoices(shot, 3, 4),
             .value = QStringList{pickOption(shot, 2), pickOption(shot, 1)}}));
    p.add(new SurveyMultipleChoiceView({.survey = pickChoices(shot, 4, 4),
                                        .value = QStringList{pickOption(shot, 0)},
                                        .readOnly = true}));
    p.add(new EtatEquipmentView(services.statuses,
                                {.survey = pickState(shot), .value = Value(qint64(2))}));
    // Built step by step because the equipment inside it is optional and has to be created before
    // its type code can be set. The value is the text "1" here, where the input above gets the
    // integer 2.
    EtatEquipmentView::Params onActivity;
    onActivity.survey = pickState(shot);
    onActivity.value = Value(QStringLiteral("1"));
    onActivity.equipment.emplace().typeCode = QStringLiteral("ACTIVITY");
    p.add(new EtatEquipmentView(services.statuses, std::move(onActivity)));
    // No value at all: the input as it looks before a state has been chosen.
    p.add(new EtatEquipmentView(services.statuses, {.survey = pickState(shot)}));
    shot.setPage(p.page, shot.wide() ? 0 : 1500);
    bool ok = shot.capture(QStringLiteral("survey-choices"));

    // The sheet of states over a state input.
    PickPage q(shot);
    auto *state = new EtatEquipmentView(services.statuses,
                                        {.survey = pickState(shot), .value = Value(qint64(2))});
    q.add(state);
    shot.setPage(q.page);
    Shot::settle();
    // Opened after the page has been shown and settled, so the sheet comes up over a laid-out
    // input; the longer settle then lets it finish appearing.
    state->openSheet();
    Shot::settle(400);
    ok &= shot.capture(QStringLiteral("survey-state-sheet"));
    // An empty widget takes the place of the page, and the settle lets the sheet go while the
    // services, locals of this function, are still alive.
    shot.setPage(new QWidget);
    Shot::settle(400);
    return ok;
}

bool devices(Shot &shot)
{
    PickServices services;
    PickPage p(shot);
    // The value equals the code that pickDevice() sets as expected, so this is the conform case.
    // The next input differs from it in the last four digits only, 9999 against 0042.
    p.add(new BarCodeView(
            services.navigator,
            {.survey = pickDevice(shot, 11, 10, Value(QStringLiteral("3760123450042")))}));
    // A code that is not the expected one.
    p.add(new BarCodeView(
            services.navigator,
            {.survey = pickDevice(shot, 12, 10, Value(QStringLiteral("3760123459999")))}));
    // The tag read is the one expected by the reading, and the reader reports itself available.
    // The next input changes both: another tag, and a reader that stands for a device without NFC.
    p.add(new NfcView(
            services.nfc, shot.notify(),
            {.survey = pickDevice(shot, 13, 9, Value()), .value = QStringLiteral("04:A2:19:7C")}));
    // A wrong tag on a device without NFC.
    p.add(new NfcView(
            noNfcReader(), shot.notify(),
            {.survey = pickDevice(shot, 14, 9, Value()), .value = QStringLiteral("04:FF:00:12")}));
    p.add(new LocationView(services.geolocation, shot.notify(),
                           {.survey = pickDevice(shot, 15, 8, Value()),
                            .value = QStringLiteral("48.8566, 2.3522")}));
    p.add(new LocationView(services.geolocation, shot.notify(),
                           {.survey = pickDevice(shot, 16, 8, Value()),
                            .value = QStringLiteral("45.764043, 4.835659"),
                            .readOnly = true}));
    shot.setPage(p.page, shot.wide() ? 0 : 1200);
    bool ok = shot.capture(QStringLiteral("survey-devices"));

    // A position refused by the user.
    services.geolocation.permission = LocationPermission::deniedForever;
    PickPage q(shot);
    auto *location = new LocationView(services.geolocation, shot.notify(),
                                      {.survey = pickDevice(shot, 17, 8, Value())});
    q.add(location);
    shot.setPage(q.page);
    Shot::settle();
    // Asks for the position directly, as no button is pressed here. The refusal is reported
    // through shot.notify(), and the settle leaves time for it to show before the capture.
    location->locate();
    Shot::settle(300);
    ok &= shot.capture(QStringLiteral("survey-location-refused"));
    shot.setPage(new QWidget);
    return ok;
}

const Registrar a("survey-pick-1-choices", choices);
const Registrar b("survey-pick-2-devices", devices);

} // namespace
} // namespace shots_survey_pick_inputs

} // namespace tarvik::gallery
