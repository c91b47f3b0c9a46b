/*
 * Turns the signed-in session, the board pages and the permission map into one drawer list, and
 * holds that list and the selected key as states. addMenu drives it: buildMenu gathers the inputs
 * from the other holders, filters both sources by permission, looks up positions in the session's
 * order list and sorts; the result then goes as events to MenuBloc and DrawerBloc, and the sign-in
 * form is told that the shell has moved on. The session, pages and permissions must be loaded
 * before addMenu runs, as it reads their current state once and does not wait.
 */
#include "blocs/menu/menu_bloc.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_log.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/translation_service.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicMenu, logic, menu)

MenuState MenuState::copyWith(std::optional<QList<DrawerItem>> newData, StatusEnum newStatus) const
{
    MenuState s = *this;
    if (newData)
        s.data = std::move(*newData);
    s.status = newStatus;
    return s;
}

MenuBloc::MenuBloc()
{
    setPublicationLog(lcLogicMenu(), "MenuBloc");
    on<MenuAddEvent>(&MenuBloc::onAdd);
}

// The loading state keeps the former entries, so the drawer is not emptied between the two
// emissions.
QCoro::Task<void> MenuBloc::onAdd(const MenuAddEvent &event)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    emitState(state().copyWith(event.data, StatusEnum::success));
    co_return;
}

DrawerBloc::DrawerBloc()
{
    setPublicationLog(lcLogicMenu(), "DrawerBloc");
    on<DrawerChangeEvent>(&DrawerBloc::onChange);
}

QCoro::Task<void> DrawerBloc::onChange(const DrawerChangeEvent &event)
{
    emitState(DrawerState{event.key});
    co_return;
}

// buildMenu only tests membership, so a slug's place here does not move its entry. The match is
// exact, leading slash and case included.
const QStringList &availableMenuSlugs()
{
    static const QStringList slugs{
            QStringLiteral("/document"),      QStringLiteral("/personnel"),
            QStringLiteral("/mm_equipement"), QStringLiteral("/prestataire"),
            QStringLiteral("/evaluer-qcm"),   QStringLiteral("/entrainer"),
            QStringLiteral("/evaluer-nfc"),   QStringLiteral("/fournisseurs"),
            QStringLiteral("/articles"),      QStringLiteral("/message"),
            QStringLiteral("/edition"),       QStringLiteral("/indicateur"),
            QStringLiteral("/evaluer_aces"),
    };
    return slugs;
}

QHash<QString, int> group(const std::optional<ValueList> &list)
{
    QHash<QString, int> order;
    if (!list)
        return order;
    for (int i = 0; i < list->size(); ++i) {
        const Value &entry = list->at(i);
        // The index counts skipped entries too: a text "menu-3", a number and the text "table-12"
        // give menu-3 at 0 and page-12 at 2.
        if (!entry.isText())
            continue;
        QString key = entry.toText();
        key.replace(QStringLiteral("table-"), QStringLiteral("page-"));
        order.insert(key, i);
    }
    return order;
}

namespace {

std::optional<int> positionOf(const QHash<QString, int> &order, const QString &key)
{
    const auto it = order.constFind(key);
    if (it == order.cend())
        return std::nullopt;
    return *it;
}

int largestPosition(const QHash<QString, int> &order)
{
    int largest = 0;
    bool any = false;
    for (int index : order) {
        if (!any || index > largest)
            largest = index;
        any = true;
    }
    return largest;
}

} // namespace

QList<DrawerItem> buildMenu(const QList<MenuItem> &menuItems,
                            const std::optional<ValueList> &menuOrder, const QList<Page> &pages,
                            std::optional<qint64> softwareId, const PermissionMap &permissions)
{
    const QHash<QString, int> order = group(menuOrder);
    QList<DrawerItem> menu;
    for (const MenuItem &item : menuItems) {
        if (item.parentId)
            continue;
        const QString key = encodePermissionKey(item.id, QStringLiteral("menu-"));
        if (!hasPermission(permissions, key))
            continue;
        if (!item.slug || !availableMenuSlugs().contains(*item.slug))
            continue;
        DrawerItem entry;
        entry.key = key;
        entry.name = item.name.value_or(QString());
        entry.icon = item.icon;
        entry.route = item.slug;
        // Stays empty for an entry the order list does not name, which pins it in the sort below.
        entry.position = positionOf(order, key);
        entry.arguments = ValueMap{{"menuId", item.id}};
        menu.append(std::move(entry));
    }
    for (const Page &page : pages) {
        const QString key = encodePermissionKey(page.id, QStringLiteral("page-"));
        if (!hasPermission(permissions, key))
            continue;
        DrawerItem entry;
        entry.key = key;
        entry.name = page.nom;
        entry.icon = page.icon;
        // A page the list does not name shares the largest position instead of having none: with
        // positions 0 to 4 it gets 4 and, coming after the menu entries, ends behind a menu entry
        // at 4.
        entry.position = positionOf(order, key).value_or(largestPosition(order));
        if (page.gammeModeleId) {
            entry.route = QStringLiteral("gamme");
            entry.arguments = ValueMap{{"gammeModeleId", *page.gammeModeleId},
                                       {"pageId", page.id},
                                       {"name", page.nom}};
        } else {
            entry.route = QStringLiteral("process");
            // The key stays present with a null value when no software is known.
            entry.arguments = ValueMap{{"softwareId", softwareId ? Value(*softwareId) : Value()},
                                       {"pageId", page.id},
                                       {"name", page.nom}};
        }
        entry.config = page.config;
        menu.append(std::move(entry));
    }
    // An insertion sort that stops at an entry without position: such an entry holds its place
    // and the entries behind it sort among themselves.
    for (qsizetype i = 1; i < menu.size(); ++i) {
        // Positions 2, none, 1, 0 end as 2, none, 0, 1: the last entry passes the 1 and stops at
        // the gap.
        for (qsizetype j = i; j > 0; --j) {
            const std::optional<int> &before = menu[j - 1].position;
            const std::optional<int> &here = menu[j].position;
            // Equal positions stop too, so entries that share one keep the order in which they
            // were appended.
            if (!before || !here || *before <= *here)
                break;
            menu.swapItemsAt(j - 1, j);
        }
    }
    return menu;
}

std::optional<qint64> getSoftwareId(const AuthenticationBloc &authentication)
{
    const std::optional<Software> software = selectSoftwareFormula(authentication);
    return software ? std::optional<qint64>(software->id) : std::nullopt;
}

QList<DrawerItem> buildMenu(const AuthenticationBloc &authentication, const PageBloc &pages,
                            const PermissionBloc &permissions)
{
    // Without a session the order list is absent too: menu entries then carry no position, and
    // each page gets 0.
    const std::optional<Authentication> &session = readAuthentication(authentication);
    return buildMenu(selectMenuItems(authentication), session ? session->menu : std::nullopt,
                     pages.state().data, getSoftwareId(authentication), getPermission(permissions));
}

void addMenu(Registry &registry, Navigator &navigator, TranslationService *translations,
             bool isNeedNavigate)
{
    AuthenticationBloc &authentication = registry.get<AuthenticationBloc>();
    const QList<DrawerItem> menu
            = buildMenu(authentication, registry.get<PageBloc>(), registry.get<PermissionBloc>());
    // Returning here leaves the menu and drawer holders with their former state and sends the
    // sign-in form nothing.
    if (menu.isEmpty()) {
        qCInfo(lcUi) << "No menu entry the user may open: access denied";
        navigator.pushAndRemoveAll(QStringLiteral("/accessDenied"));
        return;
    }
    if (translations)
        translations->setLanguage(selectLanguageCode(authentication));
    // Points into the local list, which must stay unchanged until the last line; the menu event
    // gets its own copy.
    const DrawerItem &first = menu.first();
    if (isNeedNavigate)
        navigator.pushAndRemoveAll(first.route.value_or(QStringLiteral("/")),
                                   Value(first.arguments));
    LoginBloc &login = registry.get<LoginBloc>();
    login.add(LoginNavigatedEvent{true});
    login.add(LoginEventRefresh{});
    registry.get<MenuBloc>().add(MenuAddEvent{menu});
    registry.get<DrawerBloc>().add(DrawerChangeEvent{first.key});
}

const QList<DrawerItem> &selectMenuItems(const MenuBloc &bloc)
{
    return bloc.state().data;
}

std::optional<DrawerItem> readFirstMenuItem(const MenuBloc &bloc)
{
    const QList<DrawerItem> &data = bloc.state().data;
    if (data.isEmpty())
        return std::nullopt;
    return data.first();
}

// None when the entry was filtered out for lack of permission. Page entries cannot match, since
// buildMenu routes them to "gamme" or "process".
std::optional<DrawerItem> selectMenuItemBySlug(const MenuBloc &bloc)
{
    for (const DrawerItem &item : bloc.state().data) {
        if (item.route == u"/edition")
            return item;
    }
    return std::nullopt;
}

} // namespace tarvik
