#pragma once

// The activity screen (routes "activity" and "/edition"): the activities, searched by their
// label, an activity created by name in a dialog, and each validated or unvalidated from its
// row menu; a tap on an activity opens its equipment. Creating and validating need the rights of
// the "/edition" menu entry. Everything goes through ActivityBloc.

#include "core/status_enum.h"
#include "core/watch.h"
#include "models/activity/activity.h"

#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {
class ActivityBloc;
class MenuBloc;
class Navigator;
class Notify;
class PermissionBloc;
class Progress;
class Registry;
struct DrawerItem;
} // namespace tarvik

namespace tarvik::activity_setup {

class ActivityHeaderView;

// The equipment screen of one activity: {"id", "libelle", "isValid"}.
inline constexpr const char *kActivityEquipmentRoute = "activity_equipment";

struct ActivityViewServices
{
    ActivityBloc &activities;
    const MenuBloc &menu;
    const PermissionBloc &permissions;
    Navigator &navigator;
    Notify &notify;

    static ActivityViewServices from(Registry &registry, Navigator &navigator, Notify &notify);
};

// What the "/edition" menu entry lets the user do; nothing without the entry.
struct ActivityRights
{
    bool create = false;
    bool validation = false;

    friend bool operator==(const ActivityRights &, const ActivityRights &) = default;
};
ActivityRights activityRights(const MenuBloc &menu, const PermissionBloc &permissions);

// The row menu of one activity: one entry, "Valider" or "Dévalider".
class ActivityMenuView final : public QToolButton
{
    Q_OBJECT
public:
    ActivityMenuView(const Activity &activity, std::function<void(bool valid)> onChosen,
                     QWidget *parent = nullptr);

    QAction *entry() const { return m_entry; }

private:
    QAction *m_entry;
};

// One activity: its glyph (valid or not), its label, its row menu when the user may validate.
class ActivityListItemView final : public QFrame
{
    Q_OBJECT
public:
    ActivityListItemView(const Activity &activity, bool withMenu,
                         std::function<void(const Activity &)> onTap,
                         std::function<void(qint64 id, bool valid)> onValid,
                         QWidget *parent = nullptr);

    qint64 activityId() const { return m_activity.id; }
    QLabel *glyph() const { return m_glyph; }
    QLabel *name() const { return m_name; }
    // Null without the right to validate.
    ActivityMenuView *menu() const { return m_menu; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Activity m_activity;
    std::function<void(const Activity &)> m_onTap;
    QLabel *m_glyph;
    QLabel *m_name;
    ActivityMenuView *m_menu = nullptr;
};

// The given activities, in order, one row each between 1-pixel dividers; the empty-list text
// when there are none.
class ActivityListView final : public QWidget
{
    Q_OBJECT
public:
    ActivityListView(const QList<Activity> &activities, bool withMenus,
                     std::function<void(const Activity &)> onTap,
                     std::function<void(qint64 id, bool valid)> onValid, QWidget *parent = nullptr);

    const QList<ActivityListItemView *> &rows() const { return m_rows; }

private:
    QList<ActivityListItemView *> m_rows;
};

// The create button of the bar: a plus that opens the create dialog, or an empty space of the
// same width without the right to create.
class AddActivityView final : public QWidget
{
    Q_OBJECT
public:
    AddActivityView(std::function<void()> onPressed, QWidget *parent = nullptr);

    void setAllowed(bool allowed);
    // Null while the user may not create.
    QToolButton *button() const { return m_button; }

private:
    std::function<void()> m_onPressed;
    QToolButton *m_button = nullptr;
};

// The create dialog, laid over the window: "Nom de la gamme", a field, "ANNULER" and "VALIDER".
// A tap beside it does not close it; an empty name (spaces only) says "Obligatoire" and sends
// nothing until the next keystroke clears it.
class AddActivityDialog final : public QWidget
{
    Q_OBJECT
public:
    AddActivityDialog(QWidget &window, std::function<void(const QString &label)> onCreate);

    QLineEdit *field() const { return m_field; }
    QLabel *error() const { return m_error; }
    QWidget *card() const { return m_card; }
    void validate();
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();
    void finish();

    std::function<void(const QString &)> m_onCreate;
    QFrame *m_card;
    QLineEdit *m_field;
    QLabel *m_error;
    bool m_done = false;
};

class ActivityView final : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityView(ActivityViewServices services, QWidget *parent = nullptr);

    ActivityHeaderView *header() const { return m_header; }
    AddActivityView *addView() const { return m_add; }
    // The list shown; null while the empty-list text shows.
    ActivityListView *list() const { return m_list; }
    // Whether the empty-list text shows in place of the list.
    bool showsEmpty() const;
    bool showsProgress() const;
    QScrollArea *scroll() const { return m_scroll; }
    // The create dialog while it is open.
    AddActivityDialog *dialog() const { return m_dialog; }

    void search(const QString &text);
    void openCreateDialog();
    void refresh();

private:
    void rebuild();
    void onStatus(StatusEnum before, StatusEnum now);
    void openActivity(const Activity &activity);

    ActivityViewServices m_services;
    QString m_search;
    ActivityHeaderView *m_header;
    AddActivityView *m_add;
    QStackedWidget *m_body;
    QScrollArea *m_scroll;
    Progress *m_progress;
    ActivityListView *m_list = nullptr;
    QPointer<AddActivityDialog> m_dialog;
    std::function<void()> m_queueRebuild;
    WatchScope m_watches{this};
};

} // namespace tarvik::activity_setup
