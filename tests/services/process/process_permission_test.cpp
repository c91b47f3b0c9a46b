/*
 * Checks how ProcessPermission turns a session, a list of rules and the state of a process into a
 * yes or no. It starts with one rule alone, goes on to how the value of a form element designates
 * the session's user, and ends with how several rules combine for editing and for actions. The
 * helpers build a fixed session and bare rules in memory, so no store is needed. The expected
 * answers depend on the session's ids: user 7, company 70, profile model 30, profile 31 and
 * department model 40.
 */
#include "services/process/process_permission.h"

#include "process_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The five ids differ from one another, so a rule compared with the wrong field does not hold by
// chance. A false host gives the session that the table calls an outside user.
Authentication permissionSession(bool host = true)
{
    Authentication a;
    a.idUser = 7;
    a.idCompany = 70;
    a.eu = host;
    Role r;
    r.profilModeleId = 30;
    r.id = 31;
    r.libelle = QStringLiteral("Technicien");
    a.role = r;
    Service s;
    s.id = 40;
    a.serviceModele = s;
    // An owner may edit whatever the rules say, so the rules only matter for a session that is not
    // one.
    a.isOwner = false;
    return a;
}

// Designates nobody until the caller sets a field such as userId, and on its own it does not hold.
// It may update by default because an edit check also needs that right, not just a matching
// person.
ProcessAuthorization rule(qint64 id, qint64 type = 1)
{
    ProcessAuthorization r;
    r.id = id;
    r.type = type;
    r.canUpdate = true;
    return r;
}

// The record's id follows from the step, so step 3 gives 30. Without a userId the record is still
// valid but names nobody.
ProcessDetail validated(qint64 stepId, std::optional<qint64> userId)
{
    ProcessDetail d;
    d.id = stepId * 10;
    d.isValid = true;
    d.etape = withId<ProcessStep>(stepId);
    if (userId)
        d.utilisateur = user(*userId, "Nom", "Prenom");
    return d;
}

// What a rule is checked against besides the session. A row fills in only the parts its rule
// reads; the rest stays empty.
struct Env
{
    ElementsById elements;
    // The qualified name is needed: inside the struct, plain process means the member being
    // initialised, not the fixture's builder.
    Process process = tarvik::testing::process(1, {});
    QList<ProcessDetail> details;
    ValueMap rawData;
};

} // namespace

// One row of the decision table: setUp adjusts a bare rule and an empty Env, and holds is the
// answer expected for them.
struct RuleCase
{
    const char *name;
    bool host;
    std::function<void(ProcessAuthorization &, Env &)> setUp;
    bool holds;
};

TEST(ProcessPermissionRule, DecisionTable)
{
    const QList<RuleCase> cases = {
            {"department model", true, [](auto &r, auto &) { r.serviceModeleId = 40; }, true},
            {"other department", true, [](auto &r, auto &) { r.serviceModeleId = 41; }, false},
            {"profile model", true, [](auto &r, auto &) { r.profilModeleId = 30; }, true},
            {"profile", true, [](auto &r, auto &) { r.profilId = 31; }, true},
            {"outside user, no target", false, [](auto &r, auto &) { r.serviceModeleId = 40; },
             false},
            {"outside user, service_ee", false,
             [](auto &r, auto &) {
                 r.serviceModeleId = 40;
                 // Same department as in the row above, but this target lets it count for an
                 // outside user too.
                 r.target = QStringLiteral("service_ee");
             },
             true},
            {"outside user, person still counts", false, [](auto &r, auto &) { r.userId = 7; },
             true},
            {"person", true, [](auto &r, auto &) { r.userId = 7; }, true},
            {"other person", true, [](auto &r, auto &) { r.userId = 8; }, false},
            {"element designates user", true,
             [](auto &r, Env &e) {
                 // The element is known to the process and its value, stored under the id as text,
                 // is the session's user 7.
                 r.metriqueId = 5;
                 e.elements.insert(5, control(5, "my_company_employee_simple_picker"));
                 e.rawData.insert("5", 7);
             },
             true},
            {"element without value refuses, validator not looked at", true,
             [](auto &r, Env &e) {
                 // The validator alone would let user 7 through, since that user validated step 3.
                 // The known element without a value settles the answer first.
                 r.metriqueId = 5;
                 r.validerId = 3;
                 e.elements.insert(5, control(5, "my_company_employee_simple_picker"));
                 e.details = {validated(3, 7)};
             },
             false},
            {"element not in process falls to validator", true,
             [](auto &r, Env &e) {
                 // Same rule and record as the row above, but element 5 is missing from the
                 // elements, so the validator gets to decide.
                 r.metriqueId = 5;
                 r.validerId = 3;
                 e.details = {validated(3, 7)};
             },
             true},
            {"validator is someone else", true,
             [](auto &r, Env &e) {
                 r.validerId = 3;
                 // Step 3 has two records, by user 8 and then by user 7. The later one is not
                 // enough to make the rule hold.
                 e.details = {validated(3, 8), validated(3, 7)};
             },
             false},
            {"validator step without user", true,
             [](auto &r, Env &e) {
                 r.validerId = 3;
                 e.details = {validated(3, std::nullopt)};
             },
             false},
            {"empty rule", true, [](auto &, auto &) {}, false},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessAuthorization r = rule(1);
        // The rule and the Env are rebuilt for each row, so what one setUp inserts cannot reach
        // the next.
        Env e;
        c.setUp(r, e);
        const Authentication a = permissionSession(c.host);
        EXPECT_EQ(ProcessPermission::checkCondition(a, r, e.elements, e.process, e.details,
                                                    e.rawData),
                  c.holds);
    }
}

// The element's type decides how its value is read. A department list needs one entry with id 40,
// and a company employee needs both ids, so user 7 of company 71 is refused. A multiple selection
// must contain 7, while a short text holding 7 designates nobody.
TEST(ProcessPermissionRule, ElementValueByType)
{
    const Authentication a = permissionSession();
    struct Case
    {
        const char *type;
        const char *config;
        const char *value;
        bool designates;
    };
    const QList<Case> cases = {
            {"service_picker", "{}", R"([{"id": 1}, {"id": 40}])", true},
            {"service_picker", "{}", R"([{"libelle": "x"}])", false},
            {"prestataire_simple_picker", R"({"entreprises": true})", "70", true},
            {"prestataire_simple_picker", R"({"entreprises": true})", "71", false},
            {"company_employee_simple_picker", "{}", R"({"companyId": 70, "userId": 7})", true},
            {"company_employee_simple_picker", "{}", R"({"companyId": 71, "userId": 7})", false},
            {"my_company_employee_simple_picker", R"({"multipleSelection": true})", "[3, 7]", true},
            {"my_company_employee_simple_picker", R"({"multipleSelection": true})", "[3]", false},
            {"my_company_employee_simple_picker", "{}", "7", true},
            {"my_company_employee_simple_picker", "{}", "null", false},
            {"short_text", "{}", "7", false},
    };
    const Process p = process(1, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        EXPECT_EQ(ProcessPermission::checkMetricCondition(a, control(5, c.type, config(c.config)),
                                                          jv(c.value), &p),
                  c.designates);
    }
}

TEST(ProcessPermission, EditAndActionRules)
{
    Authentication a = permissionSession();
    Env e;
    // Takes the session as a pointer so that the case without a session can be tested too.
    auto edit = [&](const QList<ProcessAuthorization> &rules, const Authentication *s) {
        return ProcessPermission::hasEditPermission(s, rules, e.elements, e.process, e.details,
                                                    e.rawData);
    };
    // Uses the ordinary session throughout; type and actionId select which rules are candidates.
    auto act = [&](const QList<ProcessAuthorization> &rules, qint64 type,
                   std::optional<qint64> actionId = std::nullopt) {
        return ProcessPermission::hasActionPermission(&a, rules, e.elements, e.process, e.details,
                                                      e.rawData, type, actionId);
    };

    // No session: refused whatever the rules.
    EXPECT_FALSE(edit({}, nullptr));
    EXPECT_FALSE(ProcessPermission::hasActionPermission(nullptr, {}, e.elements, e.process,
                                                        e.details, e.rawData, 1));

    // No rules: read-only form, every action allowed.
    EXPECT_FALSE(edit({}, &a));
    EXPECT_TRUE(act({}, 1));
    EXPECT_TRUE(act({}, 2));

    // Rules 1 and 2 are of the type that editing looks at, and only the second names user 7. Rule
    // 3 is of type 2 and names someone else.
    ProcessAuthorization other = rule(1);
    other.userId = 8;
    ProcessAuthorization mine = rule(2);
    mine.userId = 7;
    ProcessAuthorization forward = rule(3, 2);
    forward.userId = 8;

    // Owner: always.
    Authentication owner = a;
    owner.isOwner = true;
    EXPECT_TRUE(edit({other}, &owner));
    EXPECT_TRUE(edit({}, &owner));

    EXPECT_FALSE(edit({other}, &a));
    // One matching rule is enough, even after one that does not match.
    EXPECT_TRUE(edit({other, mine}, &a));
    // No candidate of the type: allowed.
    EXPECT_TRUE(edit({forward}, &a));
    EXPECT_FALSE(act({forward}, 2));
    EXPECT_TRUE(act({other}, 2));

    // Edit needs can update on the group's first rule.
    ProcessAuthorization noUpdate = mine;
    // Still names user 7, so only the missing update right can refuse the edit. The action check
    // does not ask for that right.
    noUpdate.canUpdate = false;
    EXPECT_FALSE(edit({noUpdate}, &a));
    EXPECT_TRUE(act({noUpdate}, 1));

    // Child rules: at least one must hold.
    ProcessAuthorization childNo = rule(10);
    // Attaches the rule to mine, whose id is 2. Mine holds by itself, yet with this child alone
    // the edit is refused, because user 9 is not the session's. Adding childYes, which matches
    // profile model 30, lets it through.
    childNo.parentId = 2;
    childNo.userId = 9;
    ProcessAuthorization childYes = rule(11);
    childYes.parentId = 2;
    childYes.profilModeleId = 30;
    EXPECT_FALSE(edit({mine, childNo}, &a));
    EXPECT_TRUE(edit({mine, childNo, childYes}, &a));
    // Only children: refused.
    EXPECT_FALSE(edit({childYes}, &a));

    // Custom buttons filter on their action id.
    ProcessAuthorization button = rule(4, -1);
    // The rule names user 8, so action 99 is refused. For action 98 it is no candidate, which
    // leaves none and allows the action.
    button.actionId = 99;
    button.userId = 8;
    EXPECT_FALSE(act({button}, -1, 99));
    EXPECT_TRUE(act({button}, -1, 98));
}
