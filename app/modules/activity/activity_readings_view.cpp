/*
 * Shows one equipment of an activity: its name, a button to the placement editor and the table of
 * its readings. The holders come from the registry and may serve other screens too, so the view
 * follows their states and uses m_renaming to know which equipment answers are its own. The
 * constructor builds the widgets, starts watching, then asks for the readings and the activities.
 * Changes in the readings lead to rebuild(), which filters them and passes them to the table.
 */
#include "modules/activity/activity_readings_view.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/activity/activity_property_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "components/core/tarvik_icons.h"
#include "components/inputs/text_controller.h"
#include "components/shared/toolbar.h"
#include "cookie/app_cookie_jar.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "modules/activity/activity_instance_look.h"
#include "modules/activity/reading_definition_form.h"
#include "modules/activity/reading_definition_table.h"
#include "modules/activity/reading_inputs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

using namespace activity_setup;

ActivityReadingsServices ActivityReadingsServices::from(Registry &registry, Navigator &navigator,
                                                        Notify &notify,
                                                        InAppWebViewFactory *webViews,
                                                        const QUrl &apiHost, FileDialogs *files)
{
    // Static, so that one instance is made on the first call and still exists when the screens use
    // it for their delayed notices, long after this function has returned.
    static EventLoopTimers timers;
    return {.readings = registry.get<ActivityPropertyBloc>(),
            .equipment = registry.get<ActivityEquipmentBloc>(),
            .activities = registry.get<ActivityBloc>(),
            .navigator = navigator,
            .notify = notify,
            .timers = timers,
            .webViews = webViews,
            .apiHost = apiHost,
            // The process's one jar: the session's cookies.
            .cookies = AppCookieJar::instance(),
            .authentication = registry.get<AuthenticationBloc>(),
            .files = files};
}

bool activityEquipmentNameEditable(const ActivityEquipment &equipment, bool activityValid)
{
    // An absent type code compares unequal to the text, so equipment without one cannot be
    // renamed.
    return !activityValid && equipment.typeCode == QStringLiteral("ACTIVITY");
}

std::optional<PlacementEditorParams> placementParamsFor(const ActivityEquipment &equipment,
                                                        const QList<Activity> &activities)
{
    for (const Activity &activity : activities) {
        if (activity.id != equipment.activiteId)
            continue;
        const Value &format = activity.property.value("formatPar");
        // Missing ids and a missing type code become 0 and an empty string. Portrait needs exactly
        // that text: a value that is not text, or "portrait" in lower case, gives false.
        return PlacementEditorParams{.equipmentId = equipment.equipementId.value_or(0),
                                     .objectActiviteId = equipment.objectActiviteId.value_or(0),
                                     .typeCode = equipment.typeCode.value_or(QString()),
                                     .portrait = format.isText()
                                             && format.toText() == QStringLiteral("Portrait")};
    }
    // Reached when the list does not hold the equipment's activity, for instance before it has
    // loaded. openPlacementEditor() turns this into a notice.
    return std::nullopt;
}

ActivityPropertyView::ActivityPropertyView(ActivityReadingsServices services,
                                           ActivityEquipment equipment, bool activityValid,
                                           bool panel, PageCloser close, QWidget *parent)
    : QWidget(parent), m_services(services), m_equipment(std::move(equipment)),
      m_valid(activityValid), m_panel(panel), m_close(std::move(close)),
      m_nameText(new TextController(uiText(u"Carrière"), this))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &activityRunStyle);
    const ThemeData &t = currentTheme();
    const ActivityRunLook &look = activityRunLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The back button and the search field exist only in the full-width screen. In a panel nothing
    // here sets m_searchText.
    if (!m_panel) {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("activityReadingsBar"));
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("QWidget#activityReadingsBar { background: %1; }"
                                          "QToolButton#activityReadingsBack { color: %2;"
                                          " background: transparent; border: none; }")
                                   .arg(cssColour(t.primary), cssColour(t.onPrimary)));
        auto *barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(t.spaceS, t.spaceS, t.spaceM, t.spaceS);
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("activityReadingsBack"));
        back->setText(QString(TarvikIcons::getIconData(
                QGuiApplication::isRightToLeft() ? QStringLiteral("icon-fleche-droite")
                                                 : QStringLiteral("icon-fleche-gauche"))));
        back->setFont(QFont(QStringLiteral("TarvikIcons"), t.fontL + 4));
        back->setToolTip(uiText(u"Retour"));
        back->setAccessibleName(back->toolTip());
        back->setFixedSize(t.touchTarget, t.touchTarget);
        // A closer given by the caller takes precedence and receives an empty Value; without one
        // the screen was pushed on the navigator and is popped from it.
        connect(back, &QToolButton::clicked, this, [this] {
            if (m_close)
                m_close(Value());
            else
                m_services.navigator.pop();
        });
        barRow->addWidget(back);
        auto *search = new SearchInput(
                uiText(u"Rechercher"), nullptr, nullptr,
                [this](const QString &text) {
                    m_searchText = text;
                    rebuild();
                },
                bar);
        m_search = search->field();
        barRow->addWidget(search, 1);
        column->addWidget(bar);
    }

    auto *content = new QWidget(this);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(look.sideInset, look.sideInset, look.sideInset, 0);
    contentColumn->setSpacing(look.gap);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(look.gap);
    if (m_equipment.equipementId)
        m_nameText->setText(m_equipment.name);
    // Both ways of leaving the field end in rename(), which tests again whether the name may be
    // edited. The read-only state is settled here, once, from the equipment and validity given to
    // the constructor.
    m_name = new ShortText({.label = uiText(u"Nom"),
                            .controller = m_nameText,
                            .onTapOutside = [this] { rename(); },
                            .onEditingComplete = [this] { rename(); },
                            .readOnly = !activityEquipmentNameEditable(m_equipment, m_valid)},
                           content);
    nameRow->addWidget(m_name, 1);
    m_eye = new QToolButton(content);
    m_eye->setObjectName(QStringLiteral("activityReadingsEye"));
    m_eye->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-eye-open"))));
    m_eye->setProperty("idle", m_valid);
    m_eye->setToolTip(uiText(u"Ouvrir l'éditeur de placement"));
    m_eye->setAccessibleName(m_eye->toolTip());
    m_eye->setFixedSize(t.touchTarget, t.touchTarget);
    m_eye->setEnabled(!m_valid);
    connect(m_eye, &QToolButton::clicked, this, [this] { openPlacementEditor(); });
    nameRow->addWidget(m_eye, 0, Qt::AlignBottom);
    contentColumn->addLayout(nameRow);
    if (m_panel) {
        auto *title = new QLabel(uiText(u"Relevés"), content);
        title->setObjectName(QStringLiteral("activityReadingsTitle"));
        contentColumn->addWidget(title);
    } else {
        contentColumn->addWidget(activityRunDivider(content));
    }
    column->addWidget(content);

    // A local captured by value in the builder below, because the builder can run after the
    // constructor has returned.
    ReadingFormServices form{m_services.readings, m_services.notify, m_services.files};
    // The read-only flag and the ids are set here once; the readings arrive later, through
    // rebuild(). A missing equipment id is passed as 0.
    m_table = new ActivityPropertyList(
            {.readOnly = m_valid,
             .activityId = m_equipment.activiteId,
             .equipmentId = m_equipment.equipementId.value_or(0)},
            [form](const ReadingFormRequest &request, const PageCloser &closeForm) -> QWidget * {
                return new ActivityPropertyFormView(form,
                                                    {.survey = request.reading,
                                                     .activityId = request.activityId,
                                                     .equipmentId = request.equipmentId,
                                                     .readOnly = request.readOnly,
                                                     .sidePanel = request.sidePanel,
                                                     .onClose = [closeForm] {
                                                         // The form closes with an empty Value and passes
                                                         // back no reading. A save is noticed through the
                                                         // status watch below instead.
                                                         closeForm(Value());
                                                     }});
            },
            {}, this);
    column->addWidget(m_table, 1);

    // The whole state is watched, since the data and the status both affect the table. The reload
    // asks for a change of status: without that test, another change of state while the status is
    // still `updated` would load the list again.
    m_watches.watch(
            m_services.readings, [](const ActivityPropertyState &s) { return s; },
            [this](const ActivityPropertyState &before, const ActivityPropertyState &now) {
                // A reading saved by the form: the list is read again.
                if (now.status != before.status
                    && (now.status == StatusEnum::created || now.status == StatusEnum::updated)
                    && m_equipment.equipementId)
                    m_services.readings.add(ActivityPropertyGetEvent{*m_equipment.equipementId});
                rebuild();
            });
    m_watches.watch(
            m_services.equipment, [](const ActivityEquipmentState &s) { return s.status; },
            [this](StatusEnum before, StatusEnum now) { equipmentStatus(before, now); });
    if (m_equipment.equipementId)
        m_services.readings.add(ActivityPropertyGetEvent{*m_equipment.equipementId});
    // The editor needs the equipment's activity in the list.
    m_services.activities.add(ActivityGetEvent{});
    // Draws what the holder has at this moment, without waiting for a first change of state.
    rebuild();
}

// The delayed notice started in equipmentStatus() can fire after the view is gone. It holds its
// own copy of m_alive, so it can read the flag cleared here before it touches the view.
ActivityPropertyView::~ActivityPropertyView()
{
    *m_alive = false;
}

void ActivityPropertyView::rebuild()
{
    const ActivityPropertyState &state = m_services.readings.state();
    QList<Survey> shown;
    for (const Survey &reading : state.data) {
        if (m_searchText.isEmpty() || searchWithoutAccents(reading.name, m_searchText))
            shown.append(reading);
    }
    // Starting from the table's present inputs keeps the read-only flag and the ids given in the
    // constructor; just the readings and the loading flag are replaced.
    ActivityPropertyList::Inputs inputs = m_table->inputs();
    inputs.readings = std::move(shown);
    inputs.loading = state.status == StatusEnum::loading;
    m_table->setInputs(std::move(inputs));
}

void ActivityPropertyView::rename()
{
    if (!activityEquipmentNameEditable(m_equipment, m_valid))
        return;
    const QString text = m_nameText->text();
    if (text == m_equipment.nom)
        return;
    // Noted before the event is added, so that a status change the event causes already finds a
    // rename to answer for.
    m_renaming = text;
    m_services.equipment.add(ActivityEquipmentNameUpdateEvent{m_equipment, text});
}

void ActivityPropertyView::equipmentStatus(StatusEnum, StatusEnum now)
{
    // Only this screen's renames are told of here: the holder also answers imports and additions.
    if (!m_renaming || now == StatusEnum::loading)
        return;
    // Taking the name out also clears m_renaming, so a later status from the same holder stops at
    // the test above until the next rename. For a rename to "Bloc B", `loading` is passed over and
    // `updated` then stores "Bloc B" in nom.
    const QString asked = *std::exchange(m_renaming, std::nullopt);
    if (now == StatusEnum::updated) {
        // The stored name is the new one: leaving the field again sends nothing.
        m_equipment.nom = asked;
        // The order of the tests matters: *alive is read from the callback's own copy, and
        // isVisible() touches the view, which is allowed only once the flag has shown it still
        // exists. A screen hidden in the meantime shows no notice.
        m_services.timers.singleShot(kRenamedNoticeDelayMs, [this, alive = m_alive] {
            if (*alive && isVisible())
                m_services.notify.showSnackBar(uiText(u"Enregistré avec succès."),
                                               NoticeKind::Success);
        });
    } else if (now == StatusEnum::error) {
        // nom keeps its former value, so leaving the field again with the same text sends the
        // rename once more.
        m_services.notify.showSnackBar(uiText(u"Le nom n'a pas pu être enregistré."),
                                       NoticeKind::Error);
    }
}

void ActivityPropertyView::openPlacementEditor()
{
    if (m_valid)
        return;
    // The activities are read at the time of the click, because the request made in the
    // constructor may be answered later. After the notice below, another click works once the
    // activity is in the list.
    const std::optional<PlacementEditorParams> params
            = placementParamsFor(m_equipment, m_services.activities.state().data);
    if (!params) {
        m_services.notify.showSnackBar(uiText(u"L'activité de cet équipement n'est pas chargée."),
                                       NoticeKind::Error);
        return;
    }
    m_services.navigator.pushScreen(
            QStringLiteral("activity_property_visual"),
            new ActivityPropertyVisualView({.webViews = m_services.webViews,
                                            .apiHost = m_services.apiHost,
                                            .cookies = m_services.cookies,
                                            .authentication = m_services.authentication,
                                            .navigator = m_services.navigator},
                                           *params));
}

} // namespace tarvik
