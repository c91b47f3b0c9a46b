/*
 * Checks how permission entries and a session are turned into rights, and how those rights are
 * queried. buildPermission evaluates the condition groups of an entry against the session, joins
 * the rights of the groups that pass and files them under a key made from the target, such as
 * "menu-3". checkPermission, hasPermission and the slug helpers then answer from that map alone,
 * so the session has to be known before the map is built. The tests separate input that quietly
 * grants nothing from input that throws JsonTypeError.
 */
#include "core/json_reader.h"
#include "models/access/permission_rules.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The ids are all different, 21 for the user, 12 and 13 for the role and 5 for the service, so a
// condition that compares with the wrong one does not match by accident. The default label is not
// the owner's, which keeps the owner shortcut out of the other tests.
Authentication session(const QString &roleLabel = QStringLiteral("Technicien"))
{
    Authentication a;
    a.idUser = 21;
    a.role = Role{12, roleLabel, std::nullopt, 13};
    a.serviceModele = Service{5, "Maintenance"};
    return a;
}

Permission entry(const char *text)
{
    return Permission::fromJson(jsonObject(text));
}

// Rights that are not listed keep their default. Comparing a result with this value therefore
// checks that nothing extra was granted, as well as that the listed rights are there.
Rights rights(std::initializer_list<Right> granted)
{
    Rights r;
    for (Right g : granted)
        r[g] = true;
    return r;
}

TEST(PermissionBuild, OwnerGetsEverythingWhateverTheEntries)
{
    // The entry has text where a list of conditions belongs, and still nothing throws: for an
    // owner the entries are not evaluated. The map gets the one owner key and none for menu 3.
    const PermissionMap map = buildPermission(
            {entry(R"({"id": 1, "EU": [{"conditions": "broken"}], "menuItem": {"id": 3}})")},
            session(QStringLiteral("Propriétaire")));
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(kOwnerPermissionKey),
              rights({Right::canRead, Right::canCreate, Right::canEdit, Right::canRemove,
                      Right::canCapture, Right::canValidation, Right::allowMobileAccess}));
    for (Right r : {Right::canRead, Right::canCreate, Right::canEdit, Right::canRemove,
                    Right::canCapture, Right::canValidation}) {
        // The owner key answers for targets that were never inserted, and even for the empty
        // target, which is refused for other sessions.
        EXPECT_TRUE(checkPermission(map, "menu-99", r));
        EXPECT_TRUE(checkPermission(map, "", r, true));
    }
    // Passes without any menu items, so for an owner the slug need not resolve to a target.
    EXPECT_TRUE(hasPermissionForSlugKey(map, {}, "/unknown"));
}

// One group, one condition "Tous" granting what `options` says, aimed at menu entry 3.
Permission tous(const char *options, const char *target = R"("menuItem": {"id": 3})")
{
    // Both arguments are pasted in as raw JSON: options must be a complete value and target one or
    // more complete members without a leading comma.
    const QByteArray text
            = QByteArray(R"({"id": 1, "EU": [{"conditions": [{"type": {"name": "Tous"},
                             "options": )")
            + options + "}]}], " + target + "}";
    return Permission::fromJson(jsonObject(text.constData()));
}

TEST(PermissionBuild, TargetKeys)
{
    // All four keys are spelled out because a right not yet granted has to be present as a boolean
    // once options holds anything. The capture, validation and mobile keys may be left out.
    const char *read
            = R"({"isLecture": true, "isCreation": false, "isEdition": false, "isSuppression": false})";
    struct Case
    {
        const char *target;
        const char *key; // nullptr: the entry grants nothing
    };
    // The menu item takes precedence over the board, so the first row gives "menu-3". A board with
    // a workflow gives "page-4-9", without one "page-4", and a workflow alone gives no key. A
    // target that is present but has no id does not fall through to the next: an empty menu item
    // beside filter 2 yields nothing, not "filter-2".
    const Case cases[] = {
            {R"("menuItem": {"id": 3}, "tableau": {"id": 4})", "menu-3"},
            {R"("filter": {"id": 2})", "filter-2"},
            {R"("tableau": {"id": 4}, "workflow": {"id": 9})", "page-4-9"},
            {R"("tableau": {"id": 4})", "page-4"},
            {R"("categoryDocument": {"id": 7})", "category-7"},
            // Targets without an id grant nothing rather than landing under a shared key.
            {R"("tableau": {"id": 4}, "workflow": {})", nullptr},
            {R"("tableau": {}, "workflow": {"id": 9})", nullptr},
            {R"("menuItem": {}, "filter": {"id": 2})", nullptr},
            {R"("categoryDocument": {"id": null})", nullptr},
            {R"("workflow": {"id": 9})", nullptr},
    };
    for (const Case &c : cases) {
        const PermissionMap map = buildPermission({tous(read, c.target)}, session());
        if (!c.key) {
            // The map must hold no key at all, not a key with all rights false.
            EXPECT_TRUE(map.isEmpty()) << c.target;
            continue;
        }
        ASSERT_EQ(map.size(), 1) << c.target;
        EXPECT_EQ(map.firstKey(), c.key);
        EXPECT_EQ(map.first(), rights({Right::canRead}));
    }
    // A missing or null id grants nothing quietly, but an id of the wrong kind is an error.
    EXPECT_THROW(buildPermission({tous(read, R"("menuItem": {"id": "3"})")}, session()),
                 JsonTypeError);
}

TEST(PermissionBuild, GroupsAndEntriesCombine)
{
    const Authentication s = session();
    // Two passing groups: the rights are joined.
    const Permission two = entry(R"({"id": 1, "menuItem": {"id": 3}, "EU": [
        {"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": true,
            "isCreation": false, "isEdition": false, "isSuppression": false}}]},
        null,
        {"conditions": [{"type": {"name": "Tous"}, "options": {"isEdition": true,
            "isCreation": false, "isSuppression": false, "isMobile": true}}]}]})");
    // The first group gives read, the null group is passed over, and the last adds edit and mobile
    // access. That last group omits isLecture, which is fine because read was already granted by
    // then.
    EXPECT_EQ(buildPermission({two}, s).value("menu-3"),
              rights({Right::canRead, Right::canEdit, Right::allowMobileAccess}));

    // A later entry for the same target replaces the earlier one whole.
    const char *all
            = R"({"isLecture": true, "isCreation": true, "isEdition": true, "isSuppression": true, "isSaisie": true})";
    const char *none
            = R"({"isLecture": false, "isCreation": false, "isEdition": false, "isSuppression": false, "isValidation": true})";
    // If the two entries were joined, read, create, edit, remove and capture would remain from the
    // first. Just validation is left, so the order of the entries matters, whereas groups inside
    // one entry add up.
    EXPECT_EQ(buildPermission({tous(all), tous(none)}, s).value("menu-3"),
              rights({Right::canValidation}));

    // Entries whose groups are absent or empty are skipped, even malformed ones.
    EXPECT_TRUE(buildPermission({entry(R"({"id": 1, "menuItem": {"id": "bad"}})"),
                                 entry(R"({"id": 2, "EU": [], "menuItem": {"id": 3}})")},
                                s)
                        .isEmpty());
}

TEST(PermissionBuild, GroupsThatGrantNothing)
{
    const Authentication s = session();
    // These shapes are accepted and give no rights: no conditions, no options or empty ones, an
    // unknown, missing or non-text type name, and a condition that does not hold. Compare them
    // with the throwing shapes in the next test before making the reader stricter or looser.
    const char *groups[] = {
            R"([{"conditions": []}])",
            R"([{}])",
            R"([{"conditions": [{"type": {"name": "Tous"}}]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "options": {}}]}])",
            R"([{"conditions": [{"type": {"name": "Autre"}, "options": {"isLecture": true}}]}])",
            R"([{"conditions": [{"options": {"isLecture": true}}]}])",
            R"([{"conditions": [{"type": "Tous", "options": {"isLecture": true}}]}])",
            R"([{"conditions": [{"type": {"name": 3}, "options": {"isLecture": true}}]}])",
            // The first condition fails: the second is never looked at.
            R"([{"conditions": [{"type": {"name": "Utilisateur"}, "value": [1]}, "not an object"]}])",
    };
    for (const char *g : groups) {
        const QByteArray text = QByteArray(R"({"id": 1, "menuItem": {"id": 3}, "EU": )") + g + "}";
        EXPECT_TRUE(buildPermission({entry(text.constData())}, s).isEmpty()) << g;
    }
}

TEST(PermissionBuild, MalformedGroupsFail)
{
    const Authentication s = session();
    // A value must be a list even where its content is not used, as with "Tous", or where the type
    // is unknown, as with "Autre". Options with isLecture alone fail because the create, edit and
    // remove keys are missing. isMobile may be absent, but if present it must be a boolean, so 1
    // throws.
    const char *groups[] = {
            R"([3])",
            R"([{"conditions": {}}])",
            R"([{"conditions": [4]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "value": "x"}]}])",
            R"([{"conditions": [{"type": {"name": "Autre"}, "value": 1}]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "options": []}]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": true}}]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": "yes",
                "isCreation": false, "isEdition": false, "isSuppression": false}}]}])",
            R"([{"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": true,
                "isCreation": false, "isEdition": false, "isSuppression": false, "isMobile": 1}}]}])",
    };
    for (const char *g : groups) {
        const QByteArray text = QByteArray(R"({"id": 1, "menuItem": {"id": 3}, "EU": )") + g + "}";
        EXPECT_THROW(buildPermission({entry(text.constData())}, s), JsonTypeError) << g;
    }
    // A right already granted is not read again, so a later group may leave it out.
    const Permission granted = entry(R"({"id": 1, "menuItem": {"id": 3}, "EU": [
        {"conditions": [{"type": {"name": "Tous"}, "options": {"isLecture": true,
            "isCreation": true, "isEdition": true, "isSuppression": true}}]},
        {"conditions": [{"type": {"name": "Tous"}, "options": {"isSaisie": true}}]}]})");
    // The second group carries just isSaisie. The first has granted read, create, edit and remove,
    // so their absence is not an error here, and capture is added to them.
    EXPECT_EQ(buildPermission({granted}, s).value("menu-3"),
              rights({Right::canRead, Right::canCreate, Right::canEdit, Right::canRemove,
                      Right::canCapture}));
}

TEST(PermissionConditions, WhoTheyHoldFor)
{
    struct Case
    {
        const char *condition;
        bool holds;
    };
    // A profile condition matches either id of the role, 12 or 13, and its list may hold plain
    // numbers or objects with an id; 12.0 equals 12. A service condition takes plain numbers only,
    // so {"id": 5} does not match service 5. Type names are compared exactly: "tous" is not
    // "Tous". A user condition without a value holds for nobody.
    const Case cases[] = {
            {R"({"type": {"name": "Tous"}})", true},
            {R"({"type": {"name": "Profils"}, "value": [{"id": 12}]})", true},
            {R"({"type": {"name": "Profil EE"}, "value": [13]})", true},
            {R"({"type": {"name": "Profil F"}, "value": [{"id": 14}, 15]})", false},
            {R"({"type": {"name": "Profils"}, "value": [12.0]})", true},
            {R"({"type": {"name": "Service"}, "value": [5]})", true},
            {R"({"type": {"name": "Service EE"}, "value": [{"id": 5}]})", false},
            {R"({"type": {"name": "Service F"}, "value": [6]})", false},
            {R"({"type": {"name": "Utilisateur"}, "value": [20, 21]})", true},
            {R"({"type": {"name": "Utilisateur"}})", false},
            {R"({"type": {"name": "tous"}})", false},
            {R"({"type": null})", false},
    };
    const Authentication s = session();
    for (const Case &c : cases)
        EXPECT_EQ(checkCondition(jsonObject(c.condition), s), c.holds) << c.condition;

    // Without a role or a department the profile and department conditions never hold.
    Authentication bare;
    bare.idUser = 21;
    // -1 is what a role without a model id holds, so a fallback to that number for a missing role
    // would match here by mistake.
    EXPECT_FALSE(
            checkCondition(jsonObject(R"({"type": {"name": "Profils"}, "value": [-1]})"), bare));
    // Likewise, a null in the list must not match a department that is not set.
    EXPECT_FALSE(
            checkCondition(jsonObject(R"({"type": {"name": "Service"}, "value": [null]})"), bare));
    // An object without an id never matches a role that has no id of its own.
    Authentication noRoleId = session();
    // The role keeps its model id 12, and only the other id is cleared. Comparing two unset
    // optionals gives true in C++, so without a guard the empty object in the list would match
    // this role.
    noRoleId.role->id = std::nullopt;
    EXPECT_FALSE(checkCondition(jsonObject(R"({"type": {"name": "Profils"}, "value": [{}]})"),
                                noRoleId));
}

// The decision table of the checks on one target with the given rights.
TEST(PermissionChecks, DecisionTable)
{
    // Filled by hand so that the checks are tested apart from buildPermission, including the empty
    // key, which building does not produce for a target without an id.
    PermissionMap map;
    map.insert("menu-1", rights({Right::canRead})); // no mobile access
    map.insert("menu-2",
               rights({Right::canRead, Right::canRemove, Right::canValidation, Right::canEdit,
                       Right::allowMobileAccess}));
    map.insert("menu-3", rights({Right::canRemove, Right::canValidation})); // no mobile access
    map.insert("menu-4",
               rights({Right::canCapture, Right::canValidation, Right::allowMobileAccess}));
    map.insert("", rights({Right::canRead, Right::allowMobileAccess})); // never granted

    struct Case
    {
        const char *target;
        Right action;
        bool ignoreMobile;
        bool expected;
    };
    // Without ignoreMobile a right counts only together with mobile access: menu-1 has read but is
    // refused until the flag is set. The flag lifts that one requirement and adds no right, so
    // create on menu-1 stays refused. The empty target is refused in both modes although the map
    // holds read and mobile access under that key.
    const Case cases[] = {
            {"menu-1", Right::canRead, false, false},
            {"menu-1", Right::canRead, true, true},
            {"menu-1", Right::canCreate, true, false},
            {"menu-2", Right::canRead, false, true},
            {"menu-2", Right::canCreate, false, false},
            {"menu-2", Right::canEdit, false, true},
            {"menu-2", Right::canRemove, false, true},
            {"menu-2", Right::canCapture, false, false},
            {"menu-2", Right::canValidation, false, true},
            {"menu-3", Right::canRemove, false, false},
            {"menu-3", Right::canRemove, true, true},
            {"menu-4", Right::canCapture, false, true},
            {"missing", Right::canRead, false, false},
            {"missing", Right::canRead, true, false},
            {"", Right::canRead, false, false},
            {"", Right::canRead, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkPermission(map, c.target, c.action, c.ignoreMobile), c.expected)
                << c.target << " " << rightName(c.action).toStdString() << " " << c.ignoreMobile;

    // hasPermission follows the same mobile rule as the single checks, so menu-1 passes only with
    // the flag.
    EXPECT_FALSE(hasPermission(map, "menu-1"));
    EXPECT_TRUE(hasPermission(map, "menu-1", true));
    EXPECT_TRUE(hasPermission(map, "menu-2"));
    EXPECT_FALSE(hasPermission(map, "menu-4")); // capture and validation do not count
    EXPECT_FALSE(hasPermission(map, ""));

    // The shorthand checks also require mobile access unless told otherwise. menu-3 does hold
    // remove and validation, yet both calls refuse because the last argument is left out.
    EXPECT_FALSE(canRemove(map, "menu-3"));
    EXPECT_FALSE(canValidation(map, "menu-3"));
    EXPECT_TRUE(canEdit(map, "menu-2", true));
    EXPECT_TRUE(canRead(map, "menu-1", true));
    EXPECT_FALSE(canCreate(map, "menu-2"));
    EXPECT_TRUE(canCapture(map, "menu-4"));
    EXPECT_EQ(getPermissionByTarget(map, "menu-2")->canEdit, true);
    // An unknown target gives no value instead of a set of refused rights, so the result must be
    // tested before it is dereferenced.
    EXPECT_EQ(getPermissionByTarget(map, "missing"), std::nullopt);

    // The empty map grants nothing.
    EXPECT_FALSE(checkPermission(PermissionMap(), "menu-2", Right::canRead, true));
}

TEST(PermissionChecks, MenuSlugs)
{
    const QList<MenuItem> items{{3, "A", {}, {}, {}, {}, {}, "/mm_equipement"},
                                {4, "B", {}, {}, {}, {}, {}, "/mm_equipement"},
                                {5, "C"}};
    // Two items share this slug and the first in the list wins, giving "menu-3" and not "menu-4".
    // An unmatched slug gives an empty key.
    EXPECT_EQ(getTargetByMenuSlug(items, "/mm_equipement"), "menu-3");
    EXPECT_EQ(getTargetByMenuSlug(items, "/other"), "");
    // Without an id the result is empty, not the bare prefix "menu-", which would otherwise be one
    // key shared by all items lacking an id.
    EXPECT_EQ(encodePermissionKey(std::nullopt, "menu-"), "");
    EXPECT_EQ(encodePermissionKey(7, "page-4-"), "page-4-7");

    PermissionMap map;
    map.insert("menu-3", rights({Right::canRead, Right::allowMobileAccess}));
    // An unknown slug resolves to the empty key, and rights are stored under it here on purpose.
    // The last check passes only because the lookup refuses that key before the stored rights
    // count.
    map.insert("", rights({Right::canRead, Right::allowMobileAccess}));
    EXPECT_TRUE(hasPermissionForSlugKey(map, items, "/mm_equipement"));
    EXPECT_FALSE(hasPermissionForSlugKey(map, items, "/other"));
}

TEST(PermissionChecks, RightsMapKeyOrder)
{
    QStringList keys;
    // Granting edit alone still yields all seven keys, so refused rights are written out too.
    // Iterating checks the order, which a lookup by key would not reveal.
    for (const auto &[k, v] : rights({Right::canEdit}).toMap())
        keys.append(k.toText());
    EXPECT_EQ(keys,
              (QStringList{"canRead", "canCreate", "canEdit", "canRemove", "canCapture",
                           "canValidation", "allowMobileAccess"}));
}

} // namespace
