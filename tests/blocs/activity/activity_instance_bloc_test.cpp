// The list of activity runs: answered from the device first, else from the server; terminating
// and refreshing a run's progress; every handler ends in a state a screen can leave, and the list
// goes when the signed-in user does.

#include "blocs/activity/activity_instance_bloc.h"
#include "blocs/activity/activity_services.h"
#include "blocs/authentication/authentication_bloc.h"
#include "core/async.h"
#include "repositories/activity_instance_repository.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/settable.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The exact paths the repository must call; the tests both route answers on them and count
// requests by them.
const QString kRunsPath = QStringLiteral("/api/v3/activite_instance/gets");
const QString kTerminatePath = QStringLiteral("/api/v3/activite_instance/terminate");
const QString kProgressPath = QStringLiteral("/api/activite_instance/get_progression_ratio");

// Runs start at progress "10" and status "En cours", so a change to "43" or "Terminé" shows, and
// so does a change that should not have happened.
ActivityInstance storedRun(qint64 id, const char *progression = "10")
{
    ActivityInstance i;
    i.id = id;
    i.activityId = 4;
    i.status = QStringLiteral("En cours");
    i.progression = QString::fromLatin1(progression);
    return i;
}

// Keeps the order given, which matters because the server's list and the device's box order the
// same runs differently.
QList<qint64> runIds(const QList<ActivityInstance> &runs)
{
    QList<qint64> out;
    for (const ActivityInstance &r : runs)
        out.append(r.id);
    return out;
}

// Holds one run holder wrapped in Settable, through which a test can publish a state directly and
// count publications. The holder and the box below work on the same store, so a test can fill the
// device beforehand and read it afterwards.
class ActivityInstanceBlocTest : public ShellTestSetup
{
public:
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // Built after the base has been set up, and anew for each test.
        bloc = std::make_unique<Settable<ActivityInstanceBloc>>(runsRepository, box);
    }
    void TearDown() override
    {
        // The holder goes before the base is torn down, so it never outlives what it was built on.
        bloc.reset();
        ShellTestSetup::TearDown();
    }

    // Waits until the events added so far have been handled; checks on the state belong after it.
    void settle() { runSync(bloc->idle()); }
    // The holder shows `runs` with success, as after a load.
    void showing(const QList<ActivityInstance> &runs)
    {
        bloc->emitState({StatusEnum::success, runs});
    }

    ActivityInstanceRepository runsRepository{client, ActivityBox::instance()};
    ActivityInstanceBox box{*store};
    std::unique_ptr<Settable<ActivityInstanceBloc>> bloc;
};

} // namespace

TEST_F(ActivityInstanceBlocTest, TheDevicesRunsAnswerWithoutAskingTheServer)
{
    // With the device empty, a list already shown is kept as it is, and nothing is asked.
    showing({storedRun(3)});
    // The count tells a state that was left alone from one published again with the same content,
    // which comparing states could not.
    const quint64 published = bloc->publications();
    bloc->add(ActivityInstanceGetEvent{});
    settle();
    EXPECT_EQ(bloc->publications(), published);

    // Stored as 8 and then 5, but read back in key order as 5, 8.
    box.put(MapKey(qint64(8)), storedRun(8));
    box.put(MapKey(qint64(5)), storedRun(5));
    // The event carries 6, which is neither run's id, and both runs still come back.
    bloc->add(ActivityInstanceGetEvent{6});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(runIds(bloc->state().data), (QList<qint64>{5, 8}));
    // Covers both loads of this test: neither the shown list nor the stored one led to a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ActivityInstanceBlocTest, TheServersRunsAreShownAndKeptOnTheDevice)
{
    // Run 12 comes without an "etat", and the load still succeeds.
    server.route("GET", kRunsPath,
                 FakeAnswer::json(QByteArray(R"({"instances":[{"id":12,"activite_id":4},)"
                                             R"({"id":11,"activite_id":4,"etat":"En cours"}]})")));
    bloc->add(ActivityInstanceGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // The screen keeps the server's order, 12 then 11, while the box returns the same runs by key,
    // 11 then 12.
    EXPECT_EQ(runIds(bloc->state().data), (QList<qint64>{12, 11}));
    EXPECT_EQ(runIds(box.getAll().values()), (QList<qint64>{11, 12}));
}

TEST_F(ActivityInstanceBlocTest, EveryLoadFromTheServerEndsInAStateTheScreenCanLeave)
{
    struct Case
    {
        const char *name;
        // Leaving the answer out selects the unreachable address in the loop.
        std::optional<FakeAnswer> answer; // none: the server cannot be reached
        StatusEnum status;
    };
    const QList<Case> cases{
            // No run at all is an empty list, not a load that never ends.
            {"no run", FakeAnswer::json(QByteArray(R"({"instances":[]})")), StatusEnum::success},
            {"offline", std::nullopt, StatusEnum::success},
            {"refused", FakeAnswer::json(QByteArray("{}"), 500), StatusEnum::error},
            {"unreadable run",
             FakeAnswer::json(QByteArray(R"({"instances":[{"id":"x","activite_id":4}]})")),
             StatusEnum::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, since one already showing a list might answer without asking
        // the server.
        Settable<ActivityInstanceBloc> runs(runsRepository, box);
        if (c.answer) {
            // Points back at the server each time, because the offline case leaves the client on
            // an unreachable address.
            pointClientAt(client, server.baseUrl());
            server.route("GET", kRunsPath, *c.answer);
        } else {
            pointClientAt(client, unreachableBaseUrl());
        }
        runs.add(ActivityInstanceGetEvent{});
        runSync(runs.idle());
        // Being offline with nothing stored ends in success with an empty list; a refusal or a run
        // whose id is not a number ends in an error.
        EXPECT_EQ(runs.state().status, c.status);
        EXPECT_TRUE(runs.state().data.isEmpty());
        // No case may store anything, not even part of an unreadable answer. An empty box also
        // makes the next case go to the server.
        EXPECT_TRUE(box.getAll().isEmpty());
    }
}

TEST_F(ActivityInstanceBlocTest, TerminatingMarksTheRunOnScreenAndOnTheDevice)
{
    server.route("PUT", kTerminatePath, FakeAnswer::json(QByteArray("{}")));
    // Only run 5 is on the device, while the screen shows 5 and 6.
    box.put(MapKey(qint64(5)), storedRun(5));
    showing({storedRun(5), storedRun(6)});
    bloc->add(ActivityInstanceTerminateEvent{5});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // Only the run named by the event changes; run 6 keeps its status.
    EXPECT_EQ(bloc->state().data[0].status, "Terminé");
    EXPECT_EQ(bloc->state().data[1].status, "En cours");
    ASSERT_EQ(server.requestsTo(kTerminatePath).size(), 1);
    // Compared as raw text, so the body must hold the id and nothing else.
    EXPECT_EQ(server.requestsTo(kTerminatePath)[0].body, R"({"id":5})");
    // The next load answers from the device: it must not bring the run back unterminated.
    EXPECT_EQ(box.getAll().values()[0].status, "Terminé");

    // A run this list does not show is terminated at the server all the same.
    bloc->add(ActivityInstanceTerminateEvent{9});
    settle();
    // The count is of both calls so far: one for run 5, one for run 9.
    EXPECT_EQ(server.requestsTo(kTerminatePath).size(), 2);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // Run 9 is not added to the list by being terminated.
    EXPECT_EQ(runIds(bloc->state().data), (QList<qint64>{5, 6}));

    // The refusal comes first because the offline pass leaves the client on an unreachable
    // address, where no refusal could be received.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "refused");
        server.route("PUT", kTerminatePath, FakeAnswer::json(QByteArray("{}"), 500));
        if (offline)
            pointClientAt(client, unreachableBaseUrl());
        bloc->add(ActivityInstanceTerminateEvent{6});
        settle();
        EXPECT_EQ(bloc->state().status, StatusEnum::error);
        // The run is marked only once the server has accepted; on failure the status on screen
        // stays as it was.
        EXPECT_EQ(bloc->state().data[1].status, "En cours");
    }
}

TEST_F(ActivityInstanceBlocTest, AChangedProgressIsShownAnUnchangedOneIsNotPublished)
{
    // The server sends a ratio, shown as a whole percentage: 0.425 is 42.5 percent, which rounds
    // up to "43".
    server.route("POST", kProgressPath, FakeAnswer::json(QByteArray("0.425")));
    box.put(MapKey(qint64(5)), storedRun(5));
    // Run 5 is second, so an update that always touched the first entry would be noticed.
    showing({storedRun(4), storedRun(5)});
    bloc->add(ActivityInstanceUpdateEvent{5});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data[1].progression, "43");
    EXPECT_EQ(bloc->state().data[0].progression, "10");
    EXPECT_EQ(server.requestsTo(kProgressPath)[0].body, R"({"activiteInstanceId":5})");
    // The device gets the new progress too, so a later load from it does not bring back "10".
    EXPECT_EQ(box.getAll().values()[0].progression, "43");

    const quint64 published = bloc->publications();
    bloc->add(ActivityInstanceUpdateEvent{5});
    settle();
    // The server was asked again, so the missing publication comes from the equal result, "43"
    // against "43", and not from a skipped request.
    EXPECT_EQ(server.requestsTo(kProgressPath).size(), 2);
    EXPECT_EQ(bloc->publications(), published);

    // A run the list does not show, a refusal and an unreadable ratio are errors.
    struct Case
    {
        const char *name;
        qint64 run;
        FakeAnswer answer;
    };
    for (const Case &c : {Case{"not listed", 7, FakeAnswer::json(QByteArray("0.5"))},
                          Case{"refused", 5, FakeAnswer::json(QByteArray("{}"), 500)},
                          Case{"unreadable", 5, FakeAnswer::json(QByteArray(R"("half")"))}}) {
        SCOPED_TRACE(c.name);
        // Sets the list back before each case, to success and "10", since the earlier update left
        // "43" and each case leaves an error.
        showing({storedRun(4), storedRun(5)});
        server.route("POST", kProgressPath, c.answer);
        bloc->add(ActivityInstanceUpdateEvent{c.run});
        settle();
        EXPECT_EQ(bloc->state().status, StatusEnum::error);
        // Position 1 is run 5, which keeps its progress in all three cases, including the one
        // where the event named run 7.
        EXPECT_EQ(bloc->state().data[1].progression, "10");
    }
}

TEST_F(ActivityInstanceBlocTest, AResetDropsTheListAndWhatWasOnItsWay)
{
    FakeAnswer slow = FakeAnswer::json(QByteArray(R"({"instances":[{"id":12,"activite_id":4}]})"));
    // The delay keeps the answer on its way long enough for the reset to arrive first.
    slow.delayMs = 200;
    server.route("GET", kRunsPath, slow);
    bloc->add(ActivityInstanceGetEvent{});
    // Waits until the request has reached the server; without it the reset could be handled before
    // the load had begun.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(bloc->state().status, StatusEnum::loading);
    bloc->add(ActivityInstanceResetEvent{});
    settle();
    // Compares the whole state with a new one: had the late answer been applied, run 12 would be
    // in the list.
    EXPECT_EQ(bloc->state(), ActivityInstanceState{});
}

TEST_F(ActivityInstanceBlocTest, TheRegistrysHolderStartsAgainWhenTheUserSignsOutOrChanges)
{
    // Puts a settable authentication holder in the registry before the activity services are
    // provided, so that the run holder they create follows this one.
    auto &auth = registry.set<AuthenticationBloc>(std::make_unique<Settable<AuthenticationBloc>>(
            repository, registry.get<AuthenticationBox>(), clock, 3600 * 1000));
    auto signedIn = [&auth](qint64 user) {
        Authentication a = Authentication::empty();
        a.idUser = user;
        // The cast is valid because the object was created as a Settable just above; the registry
        // hands it back under its base type.
        static_cast<Settable<AuthenticationBloc> &>(auth).emitState(
                {AuthenticationStatus::authenticated, a});
    };
    // User 3 is signed in before the run holder exists, so the later switch to user 4 is a real
    // change of user.
    signedIn(3);
    registry.use<ActivityInstanceRepository>(runsRepository);
    provideActivityServices(registry);
    ActivityInstanceBloc &runs = registry.get<ActivityInstanceBloc>();
    const ActivityInstanceState shown{StatusEnum::success, {storedRun(5)}};

    // The order matters: the first pass goes from user 3 to user 4, and the second signs user 4
    // out.
    for (const char *change : {"another user", "signed out"}) {
        SCOPED_TRACE(change);
        // As a load of the list would leave it.
        box.put(MapKey(qint64(5)), storedRun(5));
        runs.add(ActivityInstanceGetEvent{});
        runSync(runs.idle());
        // Makes sure a list is shown before the change; otherwise the empty state expected at the
        // end would prove nothing.
        ASSERT_EQ(runs.state(), shown);
        // The string_view compares the characters; comparing the two pointers would not be
        // reliable.
        if (std::string_view(change) == "another user")
            signedIn(4);
        else
            static_cast<Settable<AuthenticationBloc> &>(auth).emitState(
                    {AuthenticationStatus::unknown, Authentication::empty()});
        // The change of user reaches the run holder as work of its own, so it has to settle before
        // the check.
        runSync(runs.idle());
        EXPECT_EQ(runs.state(), ActivityInstanceState{});
    }
}
