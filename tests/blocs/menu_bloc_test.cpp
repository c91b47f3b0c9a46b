/*
 * Checks how buildMenu turns menu items, pages, permissions and an optional order list into drawer
 * entries, and how the menu and drawer blocs publish them. Keys such as "menu-3" and "page-7" tie
 * the parts together: they name a permission, a place in the order list and the resulting entry.
 * buildMenu is called directly and returns its result at once, while the blocs handle queued
 * events and must be idle before their state is read.
 */
#include "blocs/menu/menu_bloc.h"

#include "core/async.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

MenuItem item(qint64 id, const char *slug, std::optional<qint64> parent = std::nullopt)
{
    MenuItem m;
    m.id = id;
    m.name = QStringLiteral("Item %1").arg(id);
    m.slug = QString::fromLatin1(slug);
    m.parentId = parent;
    return m;
}

// A page with a routine id opens the "gamme" route, one without it the "process" route.
Page page(qint64 id, std::optional<qint64> routine = std::nullopt)
{
    Page p;
    p.id = id;
    p.nom = QStringLiteral("Page %1").arg(id);
    p.gammeModeleId = routine;
    return p;
}

// Both flags are needed: the cases below refuse an entry that can be read but lacks mobile access.
Rights readable()
{
    Rights r;
    r.canRead = true;
    r.allowMobileAccess = true;
    return r;
}

PermissionMap readableKeys(const QStringList &keys)
{
    PermissionMap map;
    for (const QString &k : keys)
        map.insert(k, readable());
    return map;
}

QStringList keysOf(const QList<DrawerItem> &menu)
{
    QStringList keys;
    for (const DrawerItem &i : menu)
        keys.append(i.key);
    return keys;
}

ValueList order(std::initializer_list<const char *> texts)
{
    ValueList list;
    for (const char *t : texts)
        list.append(Value(t));
    return list;
}

TEST(MenuBuilding, KeepsWhatTheUserMayReadAndTheClientCanShowInTheSessionsOrder)
{
    // Mobile access is left at its default, which must count as refused.
    Rights withoutMobile;
    withoutMobile.canRead = true;
    struct Case
    {
        const char *name;
        QList<MenuItem> items;
        std::optional<ValueList> order;
        QList<Page> pages;
        PermissionMap permissions;
        QStringList expected;
    };
    // In the order list, "table-7" stands for the entry "page-7". A page missing from the list
    // takes the last index: with menu-4 at 0 and menu-3 at 1, page-7 also gets 1 and follows
    // menu-3, because items come before pages. A menu item missing from the list gets no position
    // and keeps its place. When a key is repeated, its last index counts, so menu-3 in the final
    // row sits at 5, not 4.
    const Case cases[] = {
            {"nothing readable", {item(3, "/document")}, {}, {page(7)}, {}, {}},
            {"unknown slug and child entries are left out",
             {item(3, "/document"), item(4, "/unknown"), item(5, "/articles", 3)},
             {},
             {},
             readableKeys({"menu-3", "menu-4", "menu-5"}),
             {"menu-3"}},
            {"read without mobile access is refused",
             {item(3, "/document")},
             {},
             {page(7)},
             PermissionMap{{"menu-3", withoutMobile}, {"page-7", readable()}},
             {"page-7"}},
            {"owner reads everything",
             {item(3, "/document")},
             {},
             {page(7)},
             readableKeys({kOwnerPermissionKey}),
             {"menu-3", "page-7"}},
            {"order list with table- names",
             {item(3, "/document"), item(4, "/articles")},
             order({"table-7", "menu-4", "menu-3"}),
             {page(7)},
             readableKeys({"menu-3", "menu-4", "page-7"}),
             {"page-7", "menu-4", "menu-3"}},
            {"a page missing from the order ties with the last index and keeps list order",
             {item(3, "/document"), item(4, "/articles")},
             order({"menu-4", "menu-3"}),
             {page(7)},
             readableKeys({"menu-3", "menu-4", "page-7"}),
             {"menu-4", "menu-3", "page-7"}},
            {"an unordered entry holds its place",
             {item(2, "/message"), item(3, "/document"), item(4, "/articles")},
             order({"x", "y", "z", "menu-4", "menu-3", "menu-3"}),
             {},
             readableKeys({"menu-2", "menu-3", "menu-4"}),
             {"menu-2", "menu-4", "menu-3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(buildMenu(c.items, c.order, c.pages, 9, c.permissions)), c.expected);
    }
}

// The input order is 1, 2, 3. Item 1 has no position and stays in front, while the other two swap
// because index 3 comes before index 5.
TEST(MenuBuilding, UnorderedItemStaysFirstBeforeEntriesOrderedFiveThenThree)
{
    const QList<DrawerItem> menu
            = buildMenu({item(1, "/message"), item(2, "/document"), item(3, "/articles")},
                        order({"a", "b", "c", "menu-3", "d", "menu-2"}), {}, 9,
                        readableKeys({"menu-1", "menu-2", "menu-3"}));
    // Positions: none, 5, 3.
    EXPECT_EQ(keysOf(menu), (QStringList{"menu-1", "menu-3", "menu-2"}));
}

// A menu item uses its slug as the route and passes only its id. Pages pass their id and name,
// plus the software id 9 given to buildMenu, or the routine id in its place when there is one.
TEST(MenuBuilding, EntriesCarryTheirRouteAndArguments)
{
    const QList<DrawerItem> menu
            = buildMenu({item(3, "/mm_equipement")}, {}, {page(7), page(8, 55)}, 9,
                        readableKeys({"menu-3", "page-7", "page-8"}));
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0].route, QStringLiteral("/mm_equipement"));
    EXPECT_EQ(menu[0].arguments, (ValueMap{{"menuId", qint64(3)}}));
    EXPECT_EQ(menu[1].route, QStringLiteral("process"));
    EXPECT_EQ(menu[1].arguments,
              (ValueMap{{"softwareId", qint64(9)}, {"pageId", qint64(7)}, {"name", "Page 7"}}));
    EXPECT_EQ(menu[2].route, QStringLiteral("gamme"));
    EXPECT_EQ(menu[2].arguments,
              (ValueMap{{"gammeModeleId", qint64(55)}, {"pageId", qint64(8)}, {"name", "Page 8"}}));
    // Without an order list a page gets position 0.
    EXPECT_EQ(menu[1].position, 0);
}

// A later duplicate overwrites the earlier index, so menu-3 ends at 2 instead of 0. The "table-"
// prefix is stored as "page-", and a missing list gives an empty map.
TEST(MenuBuilding, GroupMapsEachTextToItsLastIndex)
{
    const QHash<QString, int> map = group(order({"menu-3", "table-7", "menu-3"}));
    EXPECT_EQ(map.value("menu-3"), 2);
    EXPECT_EQ(map.value("page-7"), 1);
    EXPECT_TRUE(group(std::nullopt).isEmpty());
}

TEST(MenuBloc, PublishesTheMenuAndTheDrawerSelection)
{
    MenuBloc menu;
    // Records the status at each change signal, so the loading step is seen even though success
    // has replaced it by the time the queue is idle.
    std::vector<StatusEnum> seen;
    QObject::connect(&menu, &StateHolderBase::changed,
                     [&] { seen.push_back(menu.state().status); });
    DrawerItem edition;
    edition.key = "menu-9";
    edition.route = QStringLiteral("/edition");
    DrawerItem other;
    other.key = "page-1";
    menu.add(MenuAddEvent{{other, edition}});
    runSync(menu.idle());
    EXPECT_EQ(seen, (std::vector<StatusEnum>{StatusEnum::loading, StatusEnum::success}));
    EXPECT_EQ(readFirstMenuItem(menu)->key, "page-1");
    // The entry whose route is "/edition" is chosen, although it comes second in the menu.
    EXPECT_EQ(selectMenuItemBySlug(menu)->key, "menu-9");
    // A new add replaces the whole menu. The edition entry is gone, so the selection comes back
    // empty.
    menu.add(MenuAddEvent{{other}});
    runSync(menu.idle());
    EXPECT_FALSE(selectMenuItemBySlug(menu).has_value());

    DrawerBloc drawer;
    // This selection is in place before any event has been handled.
    EXPECT_EQ(drawer.state().selectedId, "menu-3");
    drawer.add(DrawerChangeEvent{"page-1"});
    runSync(drawer.idle());
    EXPECT_EQ(drawer.state().selectedId, "page-1");
}

} // namespace
