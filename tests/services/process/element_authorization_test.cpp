/*
 * Checks which signed-in user may work on an element of a process, by running conditions against
 * the session and the process. The helpers build one user, one process and small schemas, which
 * the decision table hands straight to decide(), so no storage is involved there. The last test
 * goes through forControl() and forSchemaKey(), which read the session and the schema from the
 * boxes, so the order of the writes to those boxes decides each result.
 */
#include "services/process/authorization.h"

#include "process_fixture.h"
#include "storages/access_boxes.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The ids differ (user 7, company 70, profile model 30, service 40), so a condition compared with
// the wrong field of the session gives a wrong answer in the table instead of passing by chance.
Authentication session()
{
    Authentication a;
    a.idUser = 7;
    a.idCompany = 70;
    Role r;
    r.profilModeleId = 30;
    r.libelle = QStringLiteral("Technicien");
    a.role = r;
    Service s;
    s.id = 40;
    a.serviceModele = s;
    a.isOwner = false;
    return a;
}

// Conditions of the same group get the same id (group 1 gives 100). The value is a Value rather
// than a number so that the table can also pass text and lists.
AuthorizationCondition cond(qint64 group, const char *type, Value value)
{
    AuthorizationCondition c;
    c.id = group * 100;
    c.group = group;
    c.type = QString::fromLatin1(type);
    c.value = std::move(value);
    return c;
}

AuthorizationSchema schema(QList<AuthorizationCondition> conditions)
{
    AuthorizationSchema s;
    s.key = QStringLiteral("control::42");
    s.conditions = std::move(conditions);
    return s;
}

ProcessDetail validated(qint64 stepId, qint64 userId, bool valid = true)
{
    ProcessDetail d;
    d.isValid = valid;
    d.etape = withId<ProcessStep>(stepId);
    d.utilisateur = user(userId, "Nom", "Prenom");
    return d;
}

Process formProcess()
{
    Process p = process(
            1,
            {step(3, 1,
                  {control(10, "short_text"), control(11, "my_company_employee_simple_picker"),
                   control(12, "prestataire_simple_picker", config(R"({"services": true})"))})},
            jsonObject(R"({"10": "texte", "11": 7, "12": [{"id": 40}]})"));
    // The order matters. The first record is for step 3 but not valid, so it is passed over; the
    // next one, by user 7, decides. User 8 also has a valid record, but it comes later and does
    // not count.
    p.processDetails = {validated(3, 8, false), validated(3, 7), validated(3, 8)};
    return p;
}

} // namespace

TEST(ElementAuthorization, KeyOfAnElement)
{
    EXPECT_EQ(SchemaKeyCreator::forControl(withId<Metric>(42)), QStringLiteral("control::42"));
}

TEST(ElementAuthorization, DecisionTable)
{
    const Authorizer me{session()};
    const Authorization frame(formProcess());
    struct Case
    {
        const char *name;
        QList<AuthorizationCondition> conditions;
        bool allowed;
    };
    // Groups are alternatives. Inside a group each type must pass, while conditions of the same
    // type are alternatives to each other. With user 7, the pair user 7 and validator 99 is
    // refused because no record validates step 99, but user 8 and user 7 in one group pass. Type
    // names are case-sensitive: "User" is an unknown type and therefore lets user 7 through even
    // with value 8.
    const QList<Case> cases = {
            {"no condition", {}, true},
            {"role matches profile model", {cond(1, "role", 30)}, true},
            {"role other", {cond(1, "role", 31)}, false},
            {"service compares the profile model", {cond(1, "service", 30)}, true},
            {"service with the department id does not match", {cond(1, "service", 40)}, false},
            {"user", {cond(1, "user", 7)}, true},
            {"other user", {cond(1, "user", 8)}, false},
            {"second group passes", {cond(1, "user", 8), cond(2, "user", 7)}, true},
            {"group needs every type", {cond(1, "user", 7), cond(1, "validator", 99)}, false},
            {"one of two of a type suffices", {cond(1, "user", 8), cond(1, "user", 7)}, true},
            {"text value passes", {cond(1, "user", "7")}, true},
            {"list value passes", {cond(1, "role", jv("[1]"))}, true},
            {"unknown type passes", {cond(1, "User", 8)}, true},
            {"validator: first validated detail decides", {cond(1, "validator", 3)}, true},
            {"control: element not in process", {cond(1, "control", 999)}, true},
            {"control: text element", {cond(1, "control", 10)}, false},
            {"control: user picker names me", {cond(1, "control", 11)}, true},
            {"control: department picker names my department", {cond(1, "control", 12)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame.decide(me, schema(c.conditions)), c.allowed);
    }

    // Ownership overrides the conditions: the same schema refuses this user in the table above.
    Authorizer owner = me;
    owner.session.isOwner = true;
    EXPECT_TRUE(frame.decide(owner, schema({cond(1, "user", 8)})));

    // Same session but with user 8, whose valid record for step 3 is not the first one.
    const Authorizer other{[] {
        Authentication a = session();
        a.idUser = 8;
        return a;
    }()};
    EXPECT_FALSE(frame.decide(other, schema({cond(1, "validator", 3)})));
}

class ElementAuthorizationStore : public StoreFixture
{ };

TEST_F(ElementAuthorizationStore, StoredSchemaAndSession)
{
    const Authorization frame(formProcess());
    const Metric element = withId<Metric>(42);
    // Built before anything is written to the boxes; the results below still change with later
    // writes, so the boxes are read at the time of the call.
    const AuthorizationBoxes boxes{AuthenticationBox::instance(),
                                   AuthorizationSchemaBox::instance()};

    // Nobody signed in: refused, with or without a schema.
    EXPECT_FALSE(frame.forControl(boxes, element));
    AuthorizationSchemaBox::instance().addAll({schema({cond(1, "user", 8)})});
    EXPECT_FALSE(frame.forControl(boxes, element));

    // A session alone does not open element 42, because its stored schema names user 8. Element 43
    // has no schema and is open to this signed-in user.
    AuthenticationBox::instance().put(session());
    EXPECT_FALSE(frame.forControl(boxes, element));
    EXPECT_TRUE(frame.forControl(boxes, withId<Metric>(43))); // no schema
    // Looked up exactly as built.
    EXPECT_TRUE(frame.forSchemaKey(boxes, QStringLiteral("Control::42")));

    AuthorizationSchemaBox::instance().addAll({schema({cond(1, "user", 7)})});
    EXPECT_TRUE(frame.forControl(boxes, element));
}
