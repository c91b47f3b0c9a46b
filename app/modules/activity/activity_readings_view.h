#pragma once

// The readings screen of one equipment of an activity: its name (editable for an element of an
// activity not yet valid), the table of its reading definitions and the eye that opens the
// placement editor. A page of its own, or a side panel beside the activity's equipment.

#include "components/layout/next_screen.h"
#include "core/status_enum.h"
#include "core/watch.h"
#include "models/activity/activity.h"
#include "modules/activity/placement_editor_view.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QToolButton;

namespace tarvik {

class ActivityBloc;
class ActivityEquipmentBloc;
class ActivityPropertyBloc;
class FileDialogs;
class Notify;
class Registry;
class TextController;
class Timers;

namespace activity_setup {
class ActivityPropertyList;
class ShortText;
} // namespace activity_setup

struct ActivityReadingsServices
{
    ActivityPropertyBloc &readings;
    ActivityEquipmentBloc &equipment;
    ActivityBloc &activities;
    Navigator &navigator;
    Notify &notify;
    Timers &timers;
    // What the placement editor is opened with.
    InAppWebViewFactory *webViews = nullptr;
    QUrl apiHost;
    AppCookieJar &cookies;
    const AuthenticationBloc &authentication;
    // None: the spreadsheet button of the reading form does nothing.
    FileDialogs *files = nullptr;

    static ActivityReadingsServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                         InAppWebViewFactory *webViews, const QUrl &apiHost,
                                         FileDialogs *files);
};

// Only an element of an activity that is not valid yet can be renamed.
bool activityEquipmentNameEditable(const ActivityEquipment &equipment, bool activityValid);
// What the placement editor opens for the equipment; none when its activity is not in the list.
std::optional<PlacementEditorParams> placementParamsFor(const ActivityEquipment &equipment,
                                                        const QList<Activity> &activities);

class ActivityPropertyView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRenamedNoticeDelayMs = 500;

    // `close` closes the panel or the page; the navigator's pop when none is given.
    ActivityPropertyView(ActivityReadingsServices services, ActivityEquipment equipment,
                         bool activityValid, bool panel, PageCloser close = {},
                         QWidget *parent = nullptr);
    ~ActivityPropertyView() override;

    activity_setup::ShortText *nameField() const { return m_name; }
    QToolButton *eye() const { return m_eye; }
    activity_setup::ActivityPropertyList *table() const { return m_table; }
    // Null in the panel form.
    QLineEdit *searchField() const { return m_search; }

    // The name field left: renames when its text differs from the stored name.
    void rename();
    void openPlacementEditor();

private:
    void rebuild();
    void equipmentStatus(StatusEnum before, StatusEnum now);

    ActivityReadingsServices m_services;
    ActivityEquipment m_equipment;
    bool m_valid;
    bool m_panel;
    PageCloser m_close;
    QString m_searchText;
    // The name this screen asked for last, until the server has answered.
    std::optional<QString> m_renaming;
    TextController *m_nameText = nullptr;
    activity_setup::ShortText *m_name = nullptr;
    QToolButton *m_eye = nullptr;
    QLineEdit *m_search = nullptr;
    activity_setup::ActivityPropertyList *m_table = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    WatchScope m_watches{this};
};

} // namespace tarvik
