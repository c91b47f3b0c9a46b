#pragma once

// The drawer menu built after sign-in from the session's server menu entries and the board
// pages the user may read, and the drawer's selected entry.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/access/menu_item.h"
#include "models/access/permission_rules.h"
#include "models/process/workflow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

class AuthenticationBloc;
class Navigator;
class PageBloc;
class PermissionBloc;
class Registry;
class TranslationService;

struct DrawerItem
{
    QString key;
    QString name;
    std::optional<QString> icon;
    std::optional<QString> route;
    std::optional<int> position;
    ValueMap arguments;
    std::optional<PageConfig> config;

    friend bool operator==(const DrawerItem &, const DrawerItem &) = default;
};

struct MenuState
{
    QList<DrawerItem> data;
    StatusEnum status = StatusEnum::unknown;

    // Without `data` the current list stays.
    MenuState copyWith(std::optional<QList<DrawerItem>> data, StatusEnum status) const;

    friend bool operator==(const MenuState &, const MenuState &) = default;
};

struct MenuAddEvent
{
    QList<DrawerItem> data;
};

class MenuBloc : public StateHolder<MenuState>
{
public:
    MenuBloc();

private:
    QCoro::Task<void> onAdd(const MenuAddEvent &event);
};

struct DrawerState
{
    QString selectedId = QStringLiteral("menu-3");

    friend bool operator==(const DrawerState &, const DrawerState &) = default;
};

struct DrawerChangeEvent
{
    QString key;
};

class DrawerBloc : public StateHolder<DrawerState>
{
public:
    DrawerBloc();

private:
    QCoro::Task<void> onChange(const DrawerChangeEvent &event);
};

// The slugs of the server menu entries this client can show, in drawer order.
const QStringList &availableMenuSlugs();

// Each text of the session's menu order list, "table-" read as "page-", to its index; a later
// duplicate wins.
QHash<QString, int> group(const std::optional<ValueList> &list);

// The top-level menu entries the user may read and this client can show, then the pages the
// user may read, in the order of the session's menu order list.
QList<DrawerItem> buildMenu(const QList<MenuItem> &menuItems,
                            const std::optional<ValueList> &menuOrder, const QList<Page> &pages,
                            std::optional<qint64> softwareId, const PermissionMap &permissions);
QList<DrawerItem> buildMenu(const AuthenticationBloc &authentication, const PageBloc &pages,
                            const PermissionBloc &permissions);

// The forms software of the signed-in session, none without a session or software list.
std::optional<qint64> getSoftwareId(const AuthenticationBloc &authentication);

// Builds and publishes the menu, selects its first entry and, with `isNeedNavigate`, opens it;
// an empty menu opens the access-denied screen instead. Switches the interface to the session's
// language when `translations` is given.
void addMenu(Registry &registry, Navigator &navigator, TranslationService *translations,
             bool isNeedNavigate = true);

// ---- selectors ----
const QList<DrawerItem> &selectMenuItems(const MenuBloc &bloc);
std::optional<DrawerItem> readFirstMenuItem(const MenuBloc &bloc);
// The entry of route "/edition", wherever it is.
std::optional<DrawerItem> selectMenuItemBySlug(const MenuBloc &bloc);

} // namespace tarvik
