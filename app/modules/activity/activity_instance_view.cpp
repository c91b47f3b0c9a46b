/*
 * Shows the runs held by the instance holder, filtered by the search text. A stack has a progress
 * page and a failure page that stay, and a list page that is made anew on each rebuild. A change
 * of the holder's state or of the search text leads to a rebuild, which reads the state afresh and
 * picks the page. A tap opens the run's capture, and its closing asks the holder for the runs
 * again when the screen has a software id; the answer comes back through the watch.
 */
#include "modules/activity/activity_instance_view.h"

#include "blocs/activity/activity_instance_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/routes/screen_routes.h"
#include "components/shared/placeholders.h"
#include "components/shared/toolbar.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/date_utils.h"
#include "core/utils/utilities.h"
#include "core/value_ids.h"
#include "modules/activity/activity_instance_look.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

ActivityInstanceScreenServices
ActivityInstanceScreenServices::from(Registry &registry, Navigator &navigator, Notify &notify)
{
    return {registry.get<ActivityInstanceBloc>(), navigator, notify};
}

std::optional<qint64> activitySoftwareIdOf(const Value &arguments)
{
    // Arguments of another shape count as having no software, as does a map without a usable id.
    if (!arguments.isMap())
        return std::nullopt;
    return idFromValue(arguments["softwareId"], IdForm::Int);
}

void openActivityCapture(Navigator &navigator, const ActivityInstance &instance,
                         std::function<void()> onClosed)
{
    // The capture gets both the run's id and its activity's. The value it closes with is dropped,
    // so a caller that needs the new progress has to read it again.
    navigator.pushThen(QString::fromLatin1(kActivityCaptureRoute),
                       ActivityCaptureArguments{instance.id, instance.activityId}.toValue(),
                       [onClosed = std::move(onClosed)](const Value &) {
                           if (onClosed)
                               onClosed();
                       });
}

QString instanceLastCaptureText(const ActivityInstance &instance)
{
    // The list row builds the same line itself, to isolate the date for right-to-left screens; a
    // change of wording or date format belongs in both places.
    return uiText(u"Dernière saisie") + QStringLiteral(": ")
            + formatDate(instance.updatedDate, QStringLiteral("dd/MM/yy HH:mm"))
                      .value_or(QString());
}

QString instanceProgressText(const ActivityInstance &instance)
{
    // The progression is text and is not checked to be a number: " 40 " gives "40 %", and a
    // missing or blank one gives "0 %".
    const QString progression = instance.progression.value_or(QString()).trimmed();
    return (progression.isEmpty() ? QStringLiteral("0") : progression) + QStringLiteral(" %");
}

QList<ActivityInstance> instancesMatching(const QList<ActivityInstance> &instances,
                                          const QString &search)
{
    if (search.isEmpty())
        return instances;
    QList<ActivityInstance> out;
    for (const ActivityInstance &instance : instances) {
        // Only the name is searched, so a run without a name disappears as soon as there is a
        // search text, even if its number would match.
        if (instance.name && searchWithoutAccents(instance.name, search))
            out.append(instance);
    }
    return out;
}

// ---- ActivityInstanceListItemView

ActivityInstanceListItemView::ActivityInstanceListItemView(const ActivityInstance &instance,
                                                           std::function<void()> onTap,
                                                           QWidget *parent)
    : ActivityRunRow(std::move(onTap), activityRunLook().instanceRowHeight, parent),
      m_id(instance.id), m_synchronized(instance.synchronized.value_or(false))
{
    const ActivityRunLook &look = activityRunLook();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    row->setSpacing(look.gap);
    // Adds each label to m_texts as it is made, so the order of the calls below is the order
    // texts() promises: number, name, last capture, progress.
    const auto text = [this](const QString &shown, const char *role) {
        auto *label = new ActivityRunText(shown, this);
        label->setProperty("role", QString::fromLatin1(role));
        m_texts.append(label);
        return label;
    };
    QLabel *number = text(instance.number.value_or(QString()), "runNumber");
    // The texts ask for no width of their own, so the stretch factors 2, 10, 5 and 2 set the
    // columns: 380 pixels left after insets and gaps are shared as 40, 200, 100 and 40.
    row->addWidget(number, 2);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    middle->addStretch(1);
    QLabel *name = text(instance.name.value_or(QString()), "runText");
    name->setWordWrap(false);
    middle->addWidget(name);
    middle->addWidget(text(uiText(u"Dernière saisie") + QStringLiteral(": ")
                                   + isolatedDate(formatDate(instance.updatedDate,
                                                             QStringLiteral("dd/MM/yy HH:mm"))
                                                          .value_or(QString())),
                           "runNote"));
    middle->addStretch(1);
    row->addLayout(middle, 10);
    row->addWidget(text(instanceProgressText(instance), "runText"), 5);
    row->addWidget(new ActivitySyncMark(m_synchronized, this), 2, Qt::AlignCenter);
    // The labels have not been resized yet, so their text is still the full one and not a
    // shortened form.
    setAccessibleName(number->text() + u' ' + name->text());
}

// ---- ActivityInstanceListView

ActivityInstanceListView::ActivityInstanceListView(
        const QList<ActivityInstance> &instances,
        std::function<void(const ActivityInstance &)> onTap, QWidget *parent)
    : QWidget(parent)
{
    m_rows = fillActivityRunRows<ActivityInstanceListItemView>(
            new QVBoxLayout(this), instances, onTap, [this] { return new NoneItemText(this); },
            this);
}

// ---- ActivityInstanceView

ActivityInstanceView::ActivityInstanceView(ActivityInstanceScreenServices services,
                                           std::optional<qint64> softwareId, QWidget *parent)
    : QWidget(parent), m_services(services), m_softwareId(softwareId)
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
    m_body = new QStackedWidget(this);
    m_progress = new QWidget(m_body);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->addWidget(new BusyIndicator(currentTheme().space3xl, m_progress), 0,
                              Qt::AlignCenter);
    m_body->addWidget(m_progress);
    m_failure
            = activityRunFailureText(uiText(u"Les instances n'ont pas pu être chargées."), m_body);
    m_body->addWidget(m_failure);
    column->addWidget(m_body, 1);

    // The whole state is watched, since status and data both decide the page. The watch is set
    // before settle() so that the answer to its request is seen.
    m_watches.watch(
            m_services.instances, [](const ActivityInstanceState &s) { return s; },
            [this](const ActivityInstanceState &, const ActivityInstanceState &) { rebuild(); });
    // Shows at once what the holder already has, then asks for the runs of the software.
    rebuild();
    settle();
}

QLineEdit *ActivityInstanceView::searchField() const
{
    return static_cast<Toolbar *>(m_toolbar)->search()->field();
}

bool ActivityInstanceView::loading() const
{
    // Judged by the page on show, so it is false on the failure page.
    return m_body->currentWidget() == m_progress;
}

void ActivityInstanceView::settle()
{
    // Without a software the list loaded at start-up stays.
    if (m_softwareId)
        m_services.instances.add(ActivityInstanceGetEvent{m_softwareId});
}

void ActivityInstanceView::rebuild()
{
    const ActivityInstanceState &state = m_services.instances.state();
    // A failure replaces the list only when there is nothing to show: an error with five runs
    // still held keeps the five, an error with none gives the message. Loading hides the list in
    // either case.
    const bool failed = state.status == StatusEnum::error && state.data.isEmpty();
    if (state.status == StatusEnum::loading || failed) {
        dropList();
        m_body->setCurrentWidget(failed ? m_failure : m_progress);
        return;
    }
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget hands it to the scroll area. The page stays a child
    // of the stack, so the captured pointer to this screen cannot outlive it.
    m_list = new ActivityInstanceListView(
            instancesMatching(state.data, m_search),
            [this](const ActivityInstance &instance) { open(instance); });
    scroll->setWidget(m_list);
    // The old page goes before m_listPage takes the new one, or the new page would be the one
    // removed. This also clears m_list, which is why it is read back from the scroll area.
    dropList();
    m_list = static_cast<ActivityInstanceListView *>(scroll->widget());
    m_listPage = scroll;
    m_body->addWidget(scroll);
    m_body->setCurrentWidget(scroll);
}

void ActivityInstanceView::dropList()
{
    // Later: the row that was tapped may be the one asking.
    if (m_listPage) {
        // Taking the page out of the stack does not delete it, and the stack may turn to another
        // page by itself; rebuild() therefore sets the current page afterwards.
        m_body->removeWidget(m_listPage);
        m_listPage->deleteLater();
    }
    m_listPage = nullptr;
    m_list = nullptr;
}

void ActivityInstanceView::open(const ActivityInstance &instance)
{
    // This screen may be gone when the capture closes, so the callback holds a guarded pointer and
    // then does nothing.
    QPointer<ActivityInstanceView> self(this);
    // Back from the capture, the list is read again: the run's progress has moved.
    openActivityCapture(m_services.navigator, instance, [self] {
        if (self)
            self->settle();
    });
}

} // namespace tarvik
