#pragma once

// The equipment screen of one activity: the equipment placed in it, searched by name, more
// added from the site's equipment tree (or a new element made) while the activity is not valid,
// and each opened in its readings panel. The list is ActivityEquipmentBloc's; the tree is the
// equipment holder's. The screen owns no holder: both live as long as the program, and what the
// holders call back once the server answered finds the screen through a guard.

#include "core/value.h"
#include "core/watch.h"
#include "models/activity/activity.h"
#include "modules/activity/activity_readings_opening.h"

#include <QCoroTask>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvik {
class ActivityEquipmentBloc;
class BusyIndicator;
class EquipmentBloc;
class Navigator;
class Notify;
class Registry;
} // namespace tarvik

namespace tarvik::activity_setup {

class ActivityEquipmentImport;
class ActivityHeaderView;

struct ActivityEquipmentServices
{
    ActivityEquipmentBloc &placements;
    EquipmentBloc &equipment;
    Navigator &navigator;
    Notify &notify;
    // None: the panel says the readings cannot be shown.
    ActivityReadingsScreen readings = {};

    static ActivityEquipmentServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                          ActivityReadingsScreen readings = {});
};

// The activity the screen is opened for: {"id", "libelle", "isValid"}; none without an id.
struct ActivityEquipmentArguments
{
    qint64 activityId = 0;
    QString name;
    bool isValid = false;

    static std::optional<ActivityEquipmentArguments> from(const Value &arguments);
    Value toValue() const;
};

// The activity equipment whose name matches the search, accents aside; all for an empty one.
QList<ActivityEquipment> activityEquipmentMatching(const QList<ActivityEquipment> &list,
                                                   const QString &search);

// One activity equipment, 60 high: its name, in the user's language when it has a translation.
class ActivityEquipmentListItemView final : public QFrame
{
    Q_OBJECT
public:
    ActivityEquipmentListItemView(const ActivityEquipment &equipment,
                                  std::function<void(const ActivityEquipment &)> onTap,
                                  QWidget *parent = nullptr);

    const ActivityEquipment &equipment() const { return m_equipment; }
    QLabel *name() const { return m_name; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ActivityEquipment m_equipment;
    std::function<void(const ActivityEquipment &)> m_onTap;
    QLabel *m_name;
};

// The rows of the given list, or the empty-list text.
class ActivityEquipmentListView final : public QWidget
{
    Q_OBJECT
public:
    ActivityEquipmentListView(const QList<ActivityEquipment> &list,
                              std::function<void(const ActivityEquipment &)> onTap,
                              QWidget *parent = nullptr);

    const QList<ActivityEquipmentListItemView *> &rows() const { return m_rows; }

private:
    QList<ActivityEquipmentListItemView *> m_rows;
};

class ActivityEquipmentView final : public QWidget
{
    Q_OBJECT
public:
    // After a rotation, the add view opens again this much later, in the form of the new window.
    static constexpr int kReopenDelayMs = 100;

    ActivityEquipmentView(ActivityEquipmentServices services, ActivityEquipmentArguments activity,
                          QWidget *parent = nullptr);
    ~ActivityEquipmentView() override;

    const ActivityEquipmentArguments &activity() const { return m_activity; }
    ActivityHeaderView *header() const { return m_header; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *addButton() const { return m_addButton; }
    // The list shown; null while loading.
    ActivityEquipmentListView *list() const { return m_list; }
    bool showsProgress() const;
    ActivityEquipmentImport &importer() const { return *m_import; }

    void search(const QString &text);
    // The plus: opens the add view unless the activity is valid; completes when it is closed
    // and what follows was done.
    QCoro::Task<void> openAddView();
    void openReadings(const ActivityEquipment &equipment);

private:
    void rebuild();

    ActivityEquipmentServices m_services;
    ActivityEquipmentArguments m_activity;
    QString m_search;
    ActivityHeaderView *m_header;
    QToolButton *m_back;
    QToolButton *m_addButton;
    QVBoxLayout *m_content;
    QWidget *m_progress;
    ActivityEquipmentListView *m_list = nullptr;
    ActivityEquipmentImport *m_import;
    std::function<void()> m_queueRebuild;
    // Whether an add view is open: the plus opens one at a time.
    bool m_adding = false;
    std::shared_ptr<bool> m_alive;
    WatchScope m_watches{this};
};

} // namespace tarvik::activity_setup
