#pragma once

// The runs of activities ("activity_progress"): number, activity, last capture, progress and
// whether the server has the run; a tap opens the run's capture.

#include "core/value.h"
#include "core/watch.h"
#include "models/activity/activity.h"
#include "modules/activity/activity_instance_look.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class ActivityInstanceBloc;
class Navigator;
class Notify;
class Registry;

struct ActivityInstanceScreenServices
{
    ActivityInstanceBloc &instances;
    Navigator &navigator;
    Notify &notify;

    static ActivityInstanceScreenServices from(Registry &registry, Navigator &navigator,
                                               Notify &notify);
};

// The route argument "softwareId" (a whole number), none without one.
std::optional<qint64> activitySoftwareIdOf(const Value &arguments);
// Opens the capture of a run as a new page; `onClosed` runs once it has left.
void openActivityCapture(Navigator &navigator, const ActivityInstance &instance,
                         std::function<void()> onClosed = {});

// "Dernière saisie: 05/03/24 14:07", with nothing after the colon without a date.
QString instanceLastCaptureText(const ActivityInstance &instance);
// "40 %"; "0 %" without a progression.
QString instanceProgressText(const ActivityInstance &instance);
// The runs whose activity name matches the search; all of them for an empty search.
QList<ActivityInstance> instancesMatching(const QList<ActivityInstance> &instances,
                                          const QString &search);

// One run, a tappable line.
class ActivityInstanceListItemView final : public ActivityRunRow
{
    Q_OBJECT
public:
    ActivityInstanceListItemView(const ActivityInstance &instance, std::function<void()> onTap,
                                 QWidget *parent = nullptr);
    qint64 instanceId() const { return m_id; }
    QList<QLabel *> texts() const { return m_texts; }
    bool synchronized() const { return m_synchronized; }

private:
    qint64 m_id;
    bool m_synchronized;
    QList<QLabel *> m_texts; // number, name, last capture, progress
};

// The runs given, or the empty-list text.
class ActivityInstanceListView final : public QWidget
{
    Q_OBJECT
public:
    ActivityInstanceListView(const QList<ActivityInstance> &instances,
                             std::function<void(const ActivityInstance &)> onTap,
                             QWidget *parent = nullptr);
    QList<ActivityInstanceListItemView *> rows() const { return m_rows; }

private:
    QList<ActivityInstanceListItemView *> m_rows;
};

class ActivityInstanceView final : public QWidget
{
    Q_OBJECT
public:
    ActivityInstanceView(ActivityInstanceScreenServices services, std::optional<qint64> softwareId,
                         QWidget *parent = nullptr);

    QLineEdit *searchField() const;
    // The list shown; null while loading or after a failure.
    ActivityInstanceListView *list() const { return m_list; }
    bool loading() const;
    QLabel *failure() const { return m_failure; }

private:
    void settle();
    void rebuild();
    void dropList();
    void open(const ActivityInstance &instance);

    ActivityInstanceScreenServices m_services;
    std::optional<qint64> m_softwareId;
    QString m_search;
    QWidget *m_toolbar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_listPage = nullptr;
    ActivityInstanceListView *m_list = nullptr;
    WatchScope m_watches{this};
};

} // namespace tarvik
