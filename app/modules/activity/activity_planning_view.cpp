/*
 * Shows activities as tappable rows and keeps them in step with an ActivityPlanningBloc. Load and
 * create events go to the holder, and its state comes back through three watches: the data, the
 * status and the id of the created run. The first two redraw through rebuild(), which also applies
 * the search text; the third opens the capture. The view owns the holder but hands it on in its
 * destructor, so that work under way can finish.
 */
#include "modules/activity/activity_planning_view.h"

#include "blocs/activity/activity_planning_bloc.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/toolbar.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/utilities.h"
#include "modules/activity/activity_instance_look.h"
#include "modules/activity/activity_instance_view.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_planning_repository.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Keeps the holder until its handlers have resumed for the last time.
QCoro::Task<void> releasePlanningWhenIdle(std::unique_ptr<ActivityPlanningBloc> planning)
{
    // The holder is a by-value parameter, so it lives in the coroutine's frame and is destroyed
    // when the coroutine ends, after idle() completes. A reference would dangle once the view is
    // gone.
    co_await planning->idle();
}

} // namespace

ActivityPlanningScreenServices
ActivityPlanningScreenServices::from(Registry &registry, Navigator &navigator, Notify &notify)
{
    return {registry.get<ActivityPlanningRepository>(), registry.get<ActivityInstanceRepository>(),
            navigator, notify};
}

QList<Activity> activitiesMatching(const QList<Activity> &activities, const QString &search)
{
    if (search.isEmpty())
        return activities;
    QList<Activity> out;
    for (const Activity &activity : activities) {
        // The label is optional, so its presence is tested before it is searched. Matches keep the
        // order of the input.
        if (activity.name && searchWithoutAccents(activity.name, search))
            out.append(activity);
    }
    return out;
}

// ---- ActivityPlanningListItemView

ActivityPlanningListItemView::ActivityPlanningListItemView(const Activity &activity,
                                                           std::function<void()> onTap,
                                                           QWidget *parent)
    : ActivityRunRow(std::move(onTap), activityRunLook().planningRowHeight, parent),
      m_id(activity.id)
{
    const ActivityRunLook &look = activityRunLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    row->setSpacing(look.gap);
    m_label = new ActivityRunText(activity.name.value_or(QString()), this);
    m_label->setProperty("role", QStringLiteral("runText"));
    row->addWidget(m_label, 1);
    m_due = new QLabel(isolatedDate(formatDate(activity.dueDate, QStringLiteral("dd/MM/yy HH:mm"))
                                            .value_or(QString())),
                       this);
    m_due->setProperty("role", QStringLiteral("runNote"));
    row->addWidget(m_due);
    setAccessibleName(m_label->text());
}

// ---- ActivityPlanningListView

ActivityPlanningListView::ActivityPlanningListView(const QList<Activity> &activities,
                                                   std::function<void(const Activity &)> onTap,
                                                   bool failed, QWidget *parent)
    : QWidget(parent)
{
    // A builder rather than a widget: neither text is made unless fillActivityRunRows() asks for
    // it.
    const auto empty = [this, failed]() -> QWidget * {
        if (failed)
            return activityRunFailureText(uiText(u"La planification n'a pas pu être chargée."),
                                          this);
        return new NoneItemText(this);
    };
    m_rows = fillActivityRunRows<ActivityPlanningListItemView>(new QVBoxLayout(this), activities,
                                                               onTap, empty, this);
}

// ---- ActivityPlanningView

ActivityPlanningView::ActivityPlanningView(ActivityPlanningScreenServices services,
                                           std::optional<qint64> softwareId, QWidget *parent)
    : ActivityPlanningView(
            services,
            std::make_unique<ActivityPlanningBloc>(services.plannings, services.instances),
            softwareId, parent)
{ }

// Both constructors end here, the shorter one with a holder made from the two repositories. The
// widgets come first, then the watches, then the load event, so that an answer finds a watch
// listening and the widgets rebuild() needs.
ActivityPlanningView::ActivityPlanningView(ActivityPlanningScreenServices services,
                                           std::unique_ptr<ActivityPlanningBloc> planning,
                                           std::optional<qint64> softwareId, QWidget *parent)
    : QWidget(parent), m_services(services), m_softwareId(softwareId),
      m_planning(std::move(planning))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &activityRunStyle);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new Toolbar({.hint = uiText(u"Rechercher"),
                             .barHeight = 70,
                             .onSearch =
                                     [this](const QString &text) {
                                         m_search = text;
                                         rebuild();
                                     }},
                            this);
    column->addWidget(m_toolbar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    // A child of the scroll area itself, not of the list, so replacing the list does not delete
    // it.
    m_progress = new Progress(m_scroll);
    m_progress->hide();

    m_watches.watch(
            *m_planning, [](const ActivityPlanningState &s) { return s.data; },
            [this](const QList<Activity> &, const QList<Activity> &) { rebuild(); });
    m_watches.watch(
            *m_planning, [](const ActivityPlanningState &s) { return s.status; },
            [this](StatusEnum before, StatusEnum now) {
                // An empty list shows the failure itself, so it needs no notice. With 5 activities
                // held, a creation going from loading to error keeps the 5 rows and adds the
                // notice.
                rebuild();
                // A load that fails empties the list; a failed creation keeps it.
                if (before == StatusEnum::loading && now == StatusEnum::error
                    && !m_planning->state().data.isEmpty())
                    m_services.notify.showSnackBar(uiText(u"L'instance n'a pas pu être créée."),
                                                   NoticeKind::Error);
            });
    // Each run created is opened once, however many rows were tapped.
    m_watches.watch(
            *m_planning,
            [](const ActivityPlanningState &s) {
                return s.activityInstance ? std::optional<qint64>(s.activityInstance->id)
                                          : std::nullopt;
            },
            [this](std::optional<qint64>, std::optional<qint64> now) {
                // No value means the state holds no run, and nothing opens. The run is read from
                // the state because the watch passes on its id alone.
                if (now && m_planning->state().activityInstance)
                    openActivityCapture(m_services.navigator,
                                        *m_planning->state().activityInstance);
            });
    if (m_softwareId)
        m_planning->add(ActivityPlanningGetEvent{*m_softwareId});
    rebuild();
}

ActivityPlanningView::~ActivityPlanningView()
{
    // The callbacks use this view and m_planning, which is null after the move below, so they must
    // stop before the holder is handed over.
    m_watches.release();
    startDetached(releasePlanningWhenIdle(std::move(m_planning)), "planning holder release");
}

QLineEdit *ActivityPlanningView::searchField() const
{
    return static_cast<Toolbar *>(m_toolbar)->search()->field();
}

bool ActivityPlanningView::busy() const
{
    // isHidden() tells of the explicit hide alone, so this also holds while the screen itself is
    // not shown, when isVisible() would be false.
    return !m_progress->isHidden();
}

void ActivityPlanningView::rebuild()
{
    const ActivityPlanningState &state = m_planning->state();
    // Failure is judged on the unfiltered data: with 3 activities held after an error and a search
    // matching none, `failed` is false.
    m_list = new ActivityPlanningListView(
            activitiesMatching(state.data, m_search),
            [this](const Activity &activity) { create(activity); },
            state.status == StatusEnum::error && state.data.isEmpty());
    // The old list goes later: the row that was tapped may be the one asking.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // setWidget() deletes at once a widget still in place, hence takeWidget() before it. Pointers
    // taken earlier from list() or its rows() die with the old list.
    m_scroll->setWidget(m_list);
    m_progress->setVisible(state.status == StatusEnum::loading);
    m_progress->raise();
}

void ActivityPlanningView::create(const Activity &activity)
{
    // Nothing comes back here: the id watch opens the run, and the status watch tells of a
    // failure.
    m_planning->add(ActivityPlanningCreateInstanceEvent{activity});
}

} // namespace tarvik
