// The activity holder against the fake server, online, refused and offline: every handler ends in
// a state the screen can leave, the list keeps what the answers say, the instance in hand comes
// from the device first, and nothing of one user's session is shown to the next.

#include "blocs/activity/activity_bloc.h"
#include "blocs/authentication/authentication_bloc.h"
#include "core/async.h"
#include "core/json.h"
#include "repositories/activity_instance_repository.h"
#include "repositories/activity_repository.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

Activity listedActivity(qint64 id, const char *label, bool valid = false)
{
    Activity a;
    a.id = id;
    a.name = QString::fromUtf8(label);
    a.isValid = valid;
    return a;
}

ActivityInstance heldInstance(qint64 id, const char *number)
{
    ActivityInstance i;
    i.id = id;
    i.activityId = 4;
    i.number = QString::fromLatin1(number);
    i.trackId = id;
    return i;
}

class ActivityBlocTest : public StoreAndServerSetup
{
public:
    void SetUp() override
    {
        StoreAndServerSetup::SetUp();
        activityBox = std::make_unique<ActivityBox>(*store);
        instanceBox = std::make_unique<ActivityInstanceBox>(*store);
        activities = std::make_unique<ActivityRepository>(client, *activityBox);
        instances = std::make_unique<ActivityInstanceRepository>(client, *activityBox);
        bloc = std::make_unique<ActivityBloc>(*activities, *instances, *activityBox, *instanceBox,
                                              auth);
    }
    void TearDown() override
    {
        runSync(bloc->idle());
        bloc.reset();
        StoreAndServerSetup::TearDown();
    }

    template<class Event>
    void run(Event event)
    {
        bloc->add(std::move(event));
        runSync(bloc->idle());
    }

    void signIn(qint64 user)
    {
        Authentication a;
        a.idUser = user;
        a.idCompany = 2;
        auth.emitState({AuthenticationStatus::authenticated, a});
    }

    // Two activities listed, instance 71 in hand.
    ActivityBlocState listed() const
    {
        return {StatusEnum::success,
                {listedActivity(3, "Tournée vannes"), listedActivity(4, "Relevé compteurs")},
                heldInstance(71, "5")};
    }

    StateHolder<AuthenticationState> auth;
    std::unique_ptr<ActivityBox> activityBox;
    std::unique_ptr<ActivityInstanceBox> instanceBox;
    std::unique_ptr<ActivityRepository> activities;
    std::unique_ptr<ActivityInstanceRepository> instances;
    std::unique_ptr<ActivityBloc> bloc;
};

enum class Reach { answered, refused, unreadable, offline };

} // namespace

// Each event answered, refused (500), answered with what cannot be read, and without network:
// none stops at loading, and a failure the user asked for is an error they can be told of.
TEST_F(ActivityBlocTest, EveryHandlerEndsInAStateTheScreenCanLeave)
{
    struct Case
    {
        const char *what;
        std::function<void(ActivityBlocTest &)> send;
        QByteArray method;
        QString path;
        QByteArray answer;
        Reach reach;
        StatusEnum status;
        bool keepsInstance; // the instance in hand (71) is still current
        std::optional<qint64> current; // otherwise the instance current after it
    };
    const auto create = [](ActivityBlocTest &t) {
        t.run(ActivityCreateEvent{"Rondes"});
    };
    const auto valid = [](ActivityBlocTest &t) {
        t.run(ActivityValidEvent{3, true});
    };
    const auto getInstance = [](ActivityBlocTest &t) {
        t.run(ActivityGetInstanceEvent{31});
    };
    const auto newInstance = [](ActivityBlocTest &t) {
        t.run(ActivityCreateInstanceEvent{4});
    };
    const QByteArray created = R"({"content": {"id": 9, "libelle": "Rondes"}})";
    const QByteArray validated = R"({"content": {"id": 3, "libelle": "Tournée", "isValid": true}})";
    const QByteArray instance = R"({"instances": [{"id": 31, "activite_id": 4}]})";
    const QByteArray newOne = R"({"id": 40, "activite_id": 4})";
    const QString createPath = QStringLiteral("/api/activite/create");
    const QString updatePath = QStringLiteral("/api/activite/update");
    const QString getPath = QStringLiteral("/api/activite_instance/get/31");
    const QString newPath = QStringLiteral("/api/activite_instance/create");
    const QList<Case> cases = {
            {"create",
             create,
             "POST",
             createPath,
             created,
             Reach::answered,
             StatusEnum::created,
             true,
             {}},
            {"create refused",
             create,
             "POST",
             createPath,
             "{}",
             Reach::refused,
             StatusEnum::error,
             true,
             {}},
            {"create unreadable",
             create,
             "POST",
             createPath,
             R"({"content": []})",
             Reach::unreadable,
             StatusEnum::error,
             true,
             {}},
            {"create offline",
             create,
             "POST",
             createPath,
             {},
             Reach::offline,
             StatusEnum::error,
             true,
             {}},
            {"valid",
             valid,
             "POST",
             updatePath,
             validated,
             Reach::answered,
             StatusEnum::updated,
             true,
             {}},
            {"valid refused",
             valid,
             "POST",
             updatePath,
             "{}",
             Reach::refused,
             StatusEnum::error,
             true,
             {}},
            {"valid offline",
             valid,
             "POST",
             updatePath,
             {},
             Reach::offline,
             StatusEnum::error,
             true,
             {}},
            {"instance", getInstance, "GET", getPath, instance, Reach::answered,
             StatusEnum::success, false, 31},
            {"instance refused",
             getInstance,
             "GET",
             getPath,
             "{}",
             Reach::refused,
             StatusEnum::error,
             false,
             {}},
            // The answer does not hold the instance asked for.
            {"instance missing",
             getInstance,
             "GET",
             getPath,
             R"({"instances": []})",
             Reach::answered,
             StatusEnum::error,
             false,
             {}},
            {"instance offline",
             getInstance,
             "GET",
             getPath,
             {},
             Reach::offline,
             StatusEnum::success,
             false,
             {}},
            {"new instance", newInstance, "POST", newPath, newOne, Reach::answered,
             StatusEnum::success, false, 40},
            {"new instance refused",
             newInstance,
             "POST",
             newPath,
             "{}",
             Reach::refused,
             StatusEnum::error,
             false,
             {}},
            {"new instance unreadable",
             newInstance,
             "POST",
             newPath,
             "[]",
             Reach::unreadable,
             StatusEnum::error,
             false,
             {}},
            {"new instance offline",
             newInstance,
             "POST",
             newPath,
             {},
             Reach::offline,
             StatusEnum::error,
             false,
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runSync(store->box(ActivityInstanceBox::name(), ActivityInstanceBox::kind()).clear());
        pointClientAt(client, server.baseUrl());
        server.clearRoutes();
        if (c.reach == Reach::offline)
            client.setBaseUrl(unreachableBaseUrl());
        else
            server.route(c.method, c.path,
                         FakeAnswer::json(c.answer, c.reach == Reach::refused ? 500 : 200));
        bloc->emitState(listed());
        c.send(*this);
        EXPECT_EQ(bloc->state().status, c.status);
        if (c.keepsInstance) {
            EXPECT_EQ(bloc->state().activityInstance, heldInstance(71, "5"));
        } else if (c.current) {
            ASSERT_TRUE(bloc->state().activityInstance);
            EXPECT_EQ(bloc->state().activityInstance->id, *c.current);
            EXPECT_TRUE(instanceBox->get(MapKey(*c.current))) << "stored under its id";
        } else {
            EXPECT_FALSE(bloc->state().activityInstance);
        }
    }
}

TEST_F(ActivityBlocTest, CreatedAndValidatedActivitiesChangeTheListTheyAnswerFor)
{
    server.route("POST", "/api/activite/create",
                 FakeAnswer::json(QByteArray(R"({"content": {"id": 9, "libelle": "Rondes"}})")));
    server.route("POST", "/api/activite/update",
                 FakeAnswer::json(QByteArray(
                         R"({"content": {"id": 4, "libelle": "Relevé compteurs",
                             "isValid": true}})")));
    bloc->emitState(listed());
    run(ActivityCreateEvent{"Rondes"});
    ASSERT_EQ(bloc->state().data.size(), 3);
    EXPECT_EQ(bloc->state().data.last().id, 9);
    EXPECT_EQ(parseJson(server.requestsTo("/api/activite/create").first().body),
              Value(ValueMap{{"libelle", "Rondes"}}));
    EXPECT_TRUE(activityBox->get(MapKey(qint64(9)))) << "the repository keeps it";

    run(ActivityValidEvent{4, true});
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_EQ(bloc->state().data.at(1), listedActivity(4, "Relevé compteurs", true));
    EXPECT_EQ(
            parseJson(server.requestsTo("/api/activite/update").first().body),
            Value(ValueMap{{"id", qint64(4)}, {"libelle", "Relevé compteurs"}, {"isValid", true}}));

    // An activity no longer listed: nothing is sent, and the user hears it did not happen.
    server.clearRequests();
    run(ActivityValidEvent{77, true});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().data.size(), 3);
}

TEST_F(ActivityBlocTest, AStoredInstanceIsMadeCurrentWithoutARequest)
{
    instanceBox->put(MapKey(qint64(31)), heldInstance(31, "12"));
    run(ActivityGetInstanceEvent{31});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().activityInstance, heldInstance(31, "12"));

    // The reset drops it and keeps the list.
    bloc->emitState(listed());
    run(ActivityResetEvent{});
    EXPECT_EQ(bloc->state().status, StatusEnum::unknown);
    EXPECT_EQ(bloc->state().data, listed().data);
    EXPECT_FALSE(bloc->state().activityInstance);
}

TEST_F(ActivityBlocTest, AnotherUserOrALogoutForgetsTheListAndTheInstanceAndLateAnswers)
{
    signIn(7);
    bloc->emitState(listed());
    signIn(8);
    EXPECT_EQ(bloc->state(), ActivityBlocState{});

    // An answer for the first session that comes after the logout shows nothing.
    server.route("GET", "/api/activite/gets",
                 FakeAnswer::json(QByteArray(R"([{"id": 3, "libelle": "Tournée vannes"}])")));
    bloc->add(ActivityGetEvent{});
    EXPECT_EQ(bloc->state().status, StatusEnum::loading);
    auth.emitState({AuthenticationStatus::unknown, Authentication::empty()});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state(), ActivityBlocState{});
}
