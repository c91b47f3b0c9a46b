// The role's profile model, as each access rule compares it: a process's rules, a form element's
// conditions and the permission conditions read -1 (the server named no profile model) alike.

#include "models/access/permission_rules.h"
#include "services/process/authorization.h"
#include "services/process/process_permission.h"

#include "process_fixture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// No model gives a session without a role, whereas -1 gives a role whose profile model is unnamed.
// The profile id 31 never appears as a rule value, so comparing it by mistake would not make a row
// hold.
Authentication sessionWithProfileModel(std::optional<qint64> model)
{
    Authentication a;
    a.idUser = 7;
    a.eu = true;
    a.isOwner = false;
    if (model) {
        Role r;
        r.profilModeleId = *model;
        r.id = 31;
        r.libelle = QStringLiteral("Technicien");
        a.role = r;
    }
    return a;
}

// The elements, records and values are empty, so the profile model is the only thing that can make
// the rule hold.
bool processRuleHolds(const Authentication &a, qint64 value)
{
    ProcessAuthorization rule;
    rule.id = 1;
    rule.type = 1;
    rule.profilModeleId = value;
    return ProcessPermission::checkCondition(a, rule, {}, process(1, {}), {}, {});
}

// The schema has a single condition in a single group, so the decision rests on the role
// comparison alone.
bool elementConditionHolds(const Authentication &a, qint64 value)
{
    AuthorizationCondition condition;
    condition.id = 100;
    condition.group = 1;
    condition.type = QStringLiteral("role");
    condition.value = value;
    AuthorizationSchema schema;
    schema.key = QStringLiteral("control::42");
    schema.conditions = {condition};
    return Authorization(process(1, {})).decide(Authorizer{a}, schema);
}

// This condition is a loose map: its type is a nested map with a name, and its value is a list
// even for one id.
bool permissionConditionHolds(const Authentication &a, qint64 value)
{
    ValueMap condition;
    condition.insert("type", ValueMap{{"name", QStringLiteral("Profils")}});
    condition.insert("value", ValueList{Value(value)});
    return checkCondition(condition, a);
}

} // namespace

// Equal numbers are not enough. With -1 on both sides the ids match, yet the rule must not hold,
// or a role without a model would pass a rule that names none.
TEST(ProfileModel, EveryAccessRuleReadsTheRolesProfileModelAlike)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> roleModel; // none: no role
        qint64 ruleValue;
        bool holds;
    };
    const Case cases[] = {
            {"the role's model", 30, 30, true},
            {"another model", 30, 29, false},
            {"a role without a model against -1", -1, -1, false},
            {"a role without a model against a model", -1, 30, false},
            {"a role's model against -1", 30, -1, false},
            {"no role against -1", std::nullopt, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same session goes through the three checks, and the text after each expectation
        // tells which of them disagrees.
        const Authentication a = sessionWithProfileModel(c.roleModel);
        EXPECT_EQ(processRuleHolds(a, c.ruleValue), c.holds) << "process rule";
        EXPECT_EQ(elementConditionHolds(a, c.ruleValue), c.holds) << "element condition";
        EXPECT_EQ(permissionConditionHolds(a, c.ruleValue), c.holds) << "permission condition";
    }
}
