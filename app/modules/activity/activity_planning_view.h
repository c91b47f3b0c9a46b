#pragma once

// The activities planned for one software module ("activity_planning"), with their due date; a
// tap creates a run of the activity on the server and opens its capture. The screen makes its
// own planning holder.

#include "core/value.h"
#include "core/watch.h"
#include "models/activity/activity.h"
#include "modules/activity/activity_instance_look.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tarvik {

class ActivityInstanceRepository;
class ActivityPlanningBloc;
class ActivityPlanningRepository;
class Navigator;
class Notify;
class Progress;
class Registry;

struct ActivityPlanningScreenServices
{
    ActivityPlanningRepository &plannings;
    ActivityInstanceRepository &instances;
    Navigator &navigator;
    Notify &notify;

    static ActivityPlanningScreenServices from(Registry &registry, Navigator &navigator,
                                               Notify &notify);
};

// The activities whose label matches the search, accents aside; all of them for an empty
// search, and never one without a label otherwise. The list and planning screens share it.
QList<Activity> activitiesMatching(const QList<Activity> &activities, const QString &search);

// One planned activity, a tappable line: its label, its due date.
class ActivityPlanningListItemView final : public ActivityRunRow
{
    Q_OBJECT
public:
    ActivityPlanningListItemView(const Activity &activity, std::function<void()> onTap,
                                 QWidget *parent = nullptr);
    qint64 activityId() const { return m_id; }
    QLabel *label() const { return m_label; }
    QLabel *dueDate() const { return m_due; }

private:
    qint64 m_id;
    QLabel *m_label;
    QLabel *m_due;
};

class ActivityPlanningListView final : public QWidget
{
    Q_OBJECT
public:
    // `failed`: the empty list says the load failed rather than that nothing is planned.
    ActivityPlanningListView(const QList<Activity> &activities,
                             std::function<void(const Activity &)> onTap, bool failed = false,
                             QWidget *parent = nullptr);
    QList<ActivityPlanningListItemView *> rows() const { return m_rows; }

private:
    QList<ActivityPlanningListItemView *> m_rows;
};

class ActivityPlanningView final : public QWidget
{
    Q_OBJECT
public:
    // Without a software id the screen loads nothing and says there is nothing to plan.
    ActivityPlanningView(ActivityPlanningScreenServices services, std::optional<qint64> softwareId,
                         QWidget *parent = nullptr);
    // With a holder made by the caller, which the screen then owns.
    ActivityPlanningView(ActivityPlanningScreenServices services,
                         std::unique_ptr<ActivityPlanningBloc> planning,
                         std::optional<qint64> softwareId, QWidget *parent = nullptr);
    // The holder may still be answering a request: it goes once idle.
    ~ActivityPlanningView() override;

    QLineEdit *searchField() const;
    ActivityPlanningListView *list() const { return m_list; }
    bool busy() const;
    ActivityPlanningBloc &planning() const { return *m_planning; }

private:
    void rebuild();
    void create(const Activity &activity);

    ActivityPlanningScreenServices m_services;
    std::optional<qint64> m_softwareId;
    std::unique_ptr<ActivityPlanningBloc> m_planning;
    QString m_search;
    QWidget *m_toolbar = nullptr;
    QScrollArea *m_scroll = nullptr;
    ActivityPlanningListView *m_list = nullptr;
    Progress *m_progress = nullptr;
    WatchScope m_watches{this};
};

} // namespace tarvik
