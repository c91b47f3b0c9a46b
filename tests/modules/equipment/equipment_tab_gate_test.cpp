// Which tabs of the equipment detail a user gets: the same rights decide whether the detail is
// opened from the registry or from a process form, and the readings are read-only unless the
// user may edit or capture them from the registry.

#include "modules/equipment/equipment_tabs.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// A parent of nullopt makes a top-level entry; any other value is the id of the entry above it.
MenuItem gateItem(qint64 id, const char *slug, std::optional<qint64> parent, const char *name = "")
{
    MenuItem m;
    m.id = id;
    m.slug = QString::fromUtf8(slug);
    m.parentId = parent;
    m.name = QString::fromUtf8(name);
    return m;
}

// The session's menu: the registry (10) and its entries.
QList<MenuItem> sessionMenu()
{
    // Two entries are there to be left out of the tabs: 18 sits under the registry but is not a
    // detail tab, and 20 sits under the general entry 11, where generalFieldRights() looks for
    // fields.
    return {gateItem(10, "/mm_equipement", std::nullopt),
            gateItem(11, "/mm_equipement/general", 10),
            gateItem(12, "/mm_equipement/journal", 10),
            gateItem(13, "/mm_equipement/releves", 10),
            gateItem(14, "/mm_equipement/documents", 10),
            gateItem(16, "/mm_equipement/risques", 10),
            gateItem(17, "/mm_equipement/localisation", 10),
            gateItem(18, "/mm_equipement/edition_workflows", 10),
            gateItem(20, "/mm_equipement/general/number", 11)};
}

Rights rights(bool read, bool edit = false, bool capture = false)
{
    Rights r;
    r.canRead = read;
    r.canEdit = edit;
    r.canCapture = capture;
    return r;
}

// Rights are stored under "menu-" and the entry's id, so entry 12 is "menu-12". An id that is not
// listed has no entry at all.
PermissionMap grant(std::initializer_list<std::pair<qint64, Rights>> entries)
{
    PermissionMap map;
    for (const auto &[id, r] : entries)
        map.insert(QStringLiteral("menu-%1").arg(id), r);
    return map;
}

// Grants reading on each entry under the registry, 18 included, so that its absence from kAll is
// not due to a missing right. Only the rights on the readings, entry 13, vary between cases.
PermissionMap everyTab(Rights readings = rights(true))
{
    return grant({{11, rights(true)},
                  {12, rights(true)},
                  {13, readings},
                  {14, rights(true)},
                  {16, rights(true)},
                  {17, rights(true)},
                  {18, rights(true)}});
}

// A tab without a slug becomes an empty string and is not skipped, so it would still show up as a
// difference from the expected list.
QStringList slugs(const EquipmentTabGate &gate)
{
    QStringList out;
    for (const MenuItem &m : gate.tabs)
        out.append(m.slug.value_or(QString()));
    return out;
}

// Keeps the order of the remaining slugs, so the comparisons check the order of the tabs as well.
QStringList without(QStringList list, const char *slug)
{
    list.removeAll(QString::fromLatin1(slug));
    return list;
}

PermissionMap withoutJournal()
{
    PermissionMap map = everyTab();
    // Removes the entry itself, which tests a right that is absent rather than one set to false.
    map.remove(QStringLiteral("menu-12"));
    return map;
}

const QStringList kAll{"/mm_equipement/general", "/mm_equipement/journal",
                       "/mm_equipement/releves", "/mm_equipement/documents",
                       "/mm_equipement/risques", "/mm_equipement/localisation"};

struct Case
{
    // Also becomes the suffix of the test's name, so it must be unique and use only letters,
    // digits and underscores.
    const char *name;
    PermissionMap permissions;
    bool fromForm;
    QStringList tabs;
    bool surveyReadOnly;
};

// Has the same name as the gate type in tarvik and hides it from here on, which is why the tests
// below write tarvik::EquipmentTabGate in full.
class EquipmentTabGate : public ::testing::TestWithParam<Case>
{ };

TEST_P(EquipmentTabGate, TheUsersRightsDecideWhereverTheDetailIsOpened)
{
    const Case &c = GetParam();
    const QList<MenuItem> menu = sessionMenu();
    // From the registry the tabs are the session's entries under 10, with their own ids. From a
    // form they are the built-in ones, whose ids are negative.
    const QList<MenuItem> entries
            = c.fromForm ? builtInEquipmentTabs() : registryTabEntries(menu, qint64(10));
    // The session menu is passed in both cases. The permissions are keyed by session ids such as
    // 12, so the right of a built-in tab can only be found through the matching session entry.
    const tarvik::EquipmentTabGate gate
            = gateEquipmentTabs(entries, c.fromForm, c.permissions, menu);
    EXPECT_EQ(slugs(gate), c.tabs);
    EXPECT_EQ(gate.surveyReadOnly, c.surveyReadOnly);
    if (c.fromForm) {
        // The built-in names and ids stay what the tab bar shows.
        for (const MenuItem &tab : gate.tabs)
            EXPECT_LT(tab.id, 0);
    }
}

// Reading alone keeps the readings read-only. Editing or capturing lifts that from the registry,
// while the same edit right from a form still gives true. With no rights there are no tabs and the
// flag stays true.
INSTANTIATE_TEST_SUITE_P(
        RightsAndOpeners, EquipmentTabGate,
        ::testing::Values(Case{"registryEveryRight", everyTab(), false, kAll, true},
                          Case{"formEveryRight", everyTab(), true, kAll, true},
                          Case{"registryNoJournal", withoutJournal(), false,
                               without(kAll, "/mm_equipement/journal"), true},
                          Case{"formNoJournal", withoutJournal(), true,
                               without(kAll, "/mm_equipement/journal"), true},
                          Case{"registryNoRight", {}, false, {}, true},
                          Case{"formNoRight", {}, true, {}, true},
                          Case{"registryReadingsEdit", everyTab(rights(true, true)), false, kAll,
                               false},
                          Case{"registryReadingsCapture", everyTab(rights(true, false, true)),
                               false, kAll, false},
                          Case{"formReadingsEdit", everyTab(rights(true, true)), true, kAll, true}),
        [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(EquipmentTabGateEntries, ARouteWithoutMenuIdGivesTheTopLevelEntries)
{
    const QList<MenuItem> menu = sessionMenu();
    // Without an id the entries that have no parent are taken, which in this menu is the registry
    // alone.
    const QList<MenuItem> top = registryTabEntries(menu, std::nullopt);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top.first().id, 10);
}

TEST(EquipmentTabGateEntries, ABuiltInTabWithoutASessionEntryIsHidden)
{
    // A session whose menu has no journal entry at all.
    QList<MenuItem> menu = sessionMenu();
    // Index 2 is the journal, after 10 and 11. Its right stays granted in everyTab(), so only the
    // lack of a menu entry can hide the tab.
    menu.removeAt(2);
    const tarvik::EquipmentTabGate gate
            = gateEquipmentTabs(builtInEquipmentTabs(), true, everyTab(), menu);
    EXPECT_EQ(slugs(gate), without(kAll, "/mm_equipement/journal"));
}

TEST(EquipmentGeneralRights, FieldsUnderTheGeneralEntryOnly)
{
    // Only entry 20 is granted, and the result is keyed by its slug, not by its id.
    const QHash<QString, FieldRights> r
            = generalFieldRights(sessionMenu(), grant({{20, rights(true, false)}}));
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r.value("/mm_equipement/general/number").canRead);
    EXPECT_FALSE(r.value("/mm_equipement/general/number").canEdit);
    // A menu without the general entry gives an empty result.
    EXPECT_TRUE(generalFieldRights({gateItem(1, "/mm_equipement", std::nullopt)}, {}).isEmpty());
}

} // namespace
