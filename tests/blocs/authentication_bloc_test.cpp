/*
 * Runs the authentication bloc against a store in a temporary directory and a fake HTTP server,
 * and checks what sign-in, logout and account switches leave in the state, the boxes and the
 * store's file. A test sets the server's answers first, then queues an event and waits until its
 * handlers are done. The bloc loads the connected user, keeps the session in its own box and notes
 * the user id in the cache, against which the next sign-in is compared. The boxes under test share
 * one store with the bloc, so its effects can be read straight from them.
 */
#include "blocs/authentication/authentication_bloc.h"

#include "blocs/activity/activity_instance_bloc.h"
#include "repositories/activity_instance_repository.h"

#include "../repositories/auth_fixture.h"
#include "config/logging_hook.h"
#include "core/clock.h"
#include "database/box.h"
#include "models/process/status.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"
#include "support/json_text.h"
#include "support/test_store.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;
using S = AuthenticationStatus;

namespace {

// A file that cannot be opened reads as empty bytes, so a check that something is absent means
// little unless the same path was first seen to hold it.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only idUser varies, so two users made here share company 3 and client 5, and a difference in
// behaviour comes from the user id alone. The language "de" differs from the "fr" of the empty
// session, which tells a loaded user from the default.
QByteArray userJson(int id)
{
    return QStringLiteral(
                   R"({"codeLogiciel":"formulaires","idLogiciel":1,"logiciels":[],"profil":{"id":1,"libelle":"Chef"},)"
                   R"("idUser":%1,"idCompany":3,"client":5,"serviceModele":{"id":2,"libelle":"S"},)"
                   R"("languageCode":"de","appEnv":{"googleMapApiKeyWeb":"k"}})")
            .arg(id)
            .toUtf8();
}

Authentication user(int id)
{
    return Authentication::fromJson(parseJson(userJson(id)).toMap());
}

// Adds an on-disk store and the bloc to the base fixture, which supplies the server, the client
// and the records used below.
class AuthenticationBlocTest : public AuthTest
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        storeHolder = openTestStore(dir.path());
        // The store has to be open before the scope, the session box and the bloc are built from
        // it.
        scoped = std::make_unique<ScopedBoxStore>(*storeHolder);
        AuthTest::SetUp();
        subscription.cancel(); // the holder listens instead
        repositoryForBloc = std::make_unique<AuthenticationRepository>(client, records, &sso);
        sessions = std::make_unique<AuthenticationBox>(*storeHolder);
        bloc = std::make_unique<AuthenticationBloc>(*repositoryForBloc, *sessions, clock, 0);
        // Records the state after each change signal, so a test can check the states passed
        // through and not just the final one.
        QObject::connect(bloc.get(), &StateHolderBase::changed,
                         [this] { seen.push_back(bloc->state()); });
    }
    void TearDown() override
    {
        // Handlers still running use the repository and the store, so they finish first; then the
        // bloc goes before the repository it was built on, and the scope before the store.
        runSync(bloc->idle());
        bloc.reset();
        repositoryForBloc.reset();
        scoped.reset();
        storeHolder.reset();
    }

    Box &box(const char *name) { return storeHolder->box(QString::fromLatin1(name), kindOf(name)); }
    // The kind comes from the store layout, so a test opens a box the way the layout declares it;
    // a name the layout lacks is opened as untyped.
    static BoxKind kindOf(const char *name)
    {
        const BoxLayoutEntry *entry = storeBox(QString::fromLatin1(name));
        return entry ? entry->kind : BoxKind::untyped();
    }
    // Statuses come from the event loop: let the queued ones in, then wait for their handlers.
    void settle()
    {
        // One idle is not enough, because a handler can lead to another status that only arrives
        // on a later turn of the event loop. Three rounds of waiting and a short delay let those
        // in, and the final idle covers what the last delay delivered.
        for (int i = 0; i < 3; ++i) {
            runSync(bloc->idle());
            runSync(delay(5));
        }
        runSync(bloc->idle());
    }
    // Hands the status directly to the bloc, without a repository call, and returns once its
    // effects have settled.
    void status(S s)
    {
        bloc->add(AuthenticationStatusChangedEvent{s});
        settle();
    }

    // Declared before the store and so destroyed after it: the directory must outlast the files
    // open in it.
    QTemporaryDir dir;
    std::unique_ptr<Store> storeHolder;
    std::unique_ptr<ScopedBoxStore> scoped;
    // A fixed time allows loginTime to be compared exactly.
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)};
    std::unique_ptr<AuthenticationRepository> repositoryForBloc;
    std::unique_ptr<AuthenticationBox> sessions;
    std::unique_ptr<AuthenticationBloc> bloc;
    std::vector<AuthenticationState> seen;
};

TEST_F(AuthenticationBlocTest, StartsUnknownWithTheEmptySession)
{
    // No event is sent here; the state is read only once no handler is pending.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return bloc->pendingHandlers() == 0; }));
    EXPECT_EQ(bloc->state().status, S::unknown);
    EXPECT_EQ(readUserId(*bloc), -1);
    EXPECT_EQ(selectLanguageCode(*bloc), "fr");
    EXPECT_EQ(equipmentMenuItem(*bloc).id, -1);
    EXPECT_FALSE(selectSoftwareFormula(*bloc).has_value());
}

TEST_F(AuthenticationBlocTest, SignedInUserIsLoadedStoredAndStamped)
{
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    status(S::authenticated);
    ASSERT_EQ(bloc->state().status, S::authenticated);
    EXPECT_EQ(readUserId(*bloc), 7);
    EXPECT_EQ(selectLanguageCode(*bloc), "de");
    EXPECT_EQ(bloc->state().authentication->loginTime, clock.now().toLocalTime());
    // The login time belongs to the running session: the state has it, while the stored copy of
    // the same user comes back without it.
    const auto stored = sessions->get();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->loginTime.has_value());
    EXPECT_EQ(box("cache").get(MapKey(QStringLiteral("userId"))), Value(qint64(7)));
    EXPECT_EQ(box("cache").get(MapKey(QStringLiteral("googleMapApiKeyWeb"))), Value("k"));
}

// The user id in the cache decides. With 7 stored and 7 signing in, the status record and
// lastUpdated stay; when 8 then signs in, both go.
TEST_F(AuthenticationBlocTest, AnotherUserEmptiesCompanyBoxesTheSameUserKeepsThem)
{
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    runSync(box("cache").put(MapKey(QStringLiteral("userId")), Value(qint64(7))));
    runSync(box("cache").put(MapKey(QStringLiteral("lastUpdated")), Value("t")));
    // An empty record is enough, since the test only looks at whether the box holds anything.
    runSync(box("status").put(MapKey(qint64(1)), Value::fromRecord(Status{})));
    status(S::authenticated);
    EXPECT_FALSE(box("status").isEmpty());
    EXPECT_TRUE(box("cache").containsKey(MapKey(QStringLiteral("lastUpdated"))));

    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(8)));
    status(S::authenticated);
    // Polls, as the emptying may end later than the handlers that settle waits for.
    EXPECT_TRUE(FakeServer::waitUntil([&] { return box("status").isEmpty(); }));
    EXPECT_FALSE(box("cache").containsKey(MapKey(QStringLiteral("lastUpdated"))));
    EXPECT_EQ(readUserId(*bloc), 8);
}

// Follows one offline run through three sessions: made by user 7, kept but hidden and unsent under
// user 8, then sent when 7 returns.
TEST_F(AuthenticationBlocTest, AnotherUserSeesNoActivitiesAndTheQueuedRunStaysWithItsAuthor)
{
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    status(S::authenticated);
    ActivityBox activities(*storeHolder);
    ActivityInstanceBox instances(*storeHolder);
    ProcessBox processes(*storeHolder);
    offline::OfflineReplay replay;
    offline::addProcessQueues(replay, client, processes, instances);
    replay.setSessionUser(7);

    // User 7's activity, a run from the server, and one made offline inside process 5000.
    Activity activity;
    activity.id = 4;
    runSync(box("activity").put(MapKey(4), Value::fromRecord(activity)));
    // Run 55 gets no entry in the creation queue, unlike run 900 below; after the change of user
    // 55 is gone and 900 is still there.
    ActivityInstance fromServer;
    fromServer.id = 55;
    fromServer.activityId = 4;
    runSync(instances.putAwaited(MapKey(55), fromServer));
    ActivityInstance local;
    local.id = 900;
    local.activityId = 4;
    local.processId = 5000;
    local.metricId = 31;
    local.stepId = 41;
    runSync(instances.putAwaited(MapKey(900), local));
    runSync(box(offline::kActivityInstanceCreationBox)
                    .put(MapKey(900), jv(R"({"id":900,"activiteId":4})")));
    runSync(box(offline::kCreationBox)
                    .put(MapKey(5000), jv(R"({"processModeleId":3,"processId":5000})")));
    // The three queued entries fit together: process 5000 holds run 900 in rawData under metric
    // 31, step 41, the same pair the local run carries in metricId and stepId.
    runSync(box(offline::kDataBox)
                    .put(MapKey(5000), jv(R"({"id":5000,"processId":5000,"processModeleId":3,
                                             "rawData":{"31":{"41":900}}})")));
    // Has to come after the entries are queued and while the session user is still 7, because it
    // marks them as that user's work.
    replay.stampAuthors();

    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(8)));
    status(S::authenticated);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return activities.getAll().isEmpty(); }));
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !instances.get(MapKey(55)); }));
    EXPECT_EQ(instances.getAll().keys(), QList<MapKey>{MapKey(900)});
    EXPECT_TRUE(box(offline::kActivityInstanceCreationBox).containsKey(MapKey(900)));
    // User 8's list of runs, offline, holds none of user 7's.
    serverUnreachable();
    ActivityInstanceRepository runsRepository{client, activities};
    ActivityInstanceBloc runs(runsRepository, instances);
    runs.add(ActivityInstanceGetEvent{});
    runSync(runs.idle());
    // The box still holds run 900 at this point, so the empty result means the list leaves out
    // another author's run.
    EXPECT_TRUE(runs.state().data.isEmpty());
    pointClientAt(client, server.baseUrl());

    // The answer has 4242 in the place where the queued data has 900, metric 31 and step 41, which
    // is how the local run can be matched to its server id.
    server.route("POST", "/api/v3/process/create",
                 FakeAnswer::json(QByteArray(R"({"content":{"id":801,
                     "processModele":{"id":3,"libelle":"W"},"rawData":{"31":{"41":4242}}}})")));
    replay.setSessionUser(8);
    // Under user 8 the replay counts the queued work as someone else's, posts nothing and leaves
    // the run in place.
    EXPECT_EQ(runSync(replay.run()).othersWork, 2);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/v3/process/create")).isEmpty());
    EXPECT_TRUE(instances.get(MapKey(900)));

    // Back in its author's session, the run shows, reaches the server and takes the server's id.
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    status(S::authenticated);
    ActivityInstanceBloc ownRuns(runsRepository, instances);
    ownRuns.add(ActivityInstanceGetEvent{});
    runSync(ownRuns.idle());
    ASSERT_EQ(ownRuns.state().data.size(), 1);
    EXPECT_EQ(ownRuns.state().data[0].id, 900);
    replay.setSessionUser(7);
    runSync(replay.run());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/v3/process/create")).size(), 1);
    // The run has moved from key 900 to 4242, and trackId keeps the old local id.
    const std::optional<ActivityInstance> sent = instances.get(MapKey(4242));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->trackId, 900);
    EXPECT_TRUE(box(offline::kActivityInstanceCreationBox).isEmpty());
}

TEST_F(AuthenticationBlocTest, OfflineSignInUsesTheStoredSession)
{
    sessions->put(user(7));
    serverUnreachable();
    status(S::authenticated);
    EXPECT_EQ(bloc->state().status, S::authenticated);
    EXPECT_EQ(readUserId(*bloc), 7);

    // While a session is stored, an unauthenticated status does not sign the user out; the stored
    // session is taken up again. With the box emptied, the same status gives the empty session,
    // and even an authenticated one fails, as neither server nor store can name a user.
    status(S::unauthenticated);
    EXPECT_EQ(bloc->state().status, S::authenticated);
    sessions->removeAll();
    status(S::unauthenticated);
    EXPECT_EQ(bloc->state(), (AuthenticationState{S::unauthenticated, Authentication::empty()}));
    status(S::authenticated);
    EXPECT_EQ(bloc->state().status, S::unauthenticated);
}

TEST_F(AuthenticationBlocTest, FailedLogoutNeverComesBackAuthenticated)
{
    sessions->put(user(7));
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    status(S::authenticated);
    runSync(box("status").put(MapKey(qint64(1)), Value::fromRecord(Status{})));
    // Drops the states of the sign-in, which are authenticated and would fail the loop below.
    seen.clear();

    serverUnreachable();
    bloc->add(AuthenticationLogoutEvent{});
    settle();
    for (const AuthenticationState &s : seen)
        EXPECT_NE(s.status, S::authenticated);
    EXPECT_EQ(bloc->state(), (AuthenticationState{S::unknown, Authentication::empty()}));
    // The stored session must go even though the server was not reached, since a later
    // unauthenticated status would otherwise restore it.
    EXPECT_FALSE(sessions->get().has_value());
    EXPECT_TRUE(FakeServer::waitUntil([&] { return box("status").isEmpty(); }));
    // What logout keeps: the general cache.
    EXPECT_TRUE(box("cache").containsKey(MapKey(QStringLiteral("userId"))));
}

TEST_F(AuthenticationBlocTest, LogoutLeavesNoSessionCookieInTheStoreFile)
{
    // With this hook the cookies of server answers end up in the session box, as the check of the
    // file before logout shows.
    client.addHook(std::make_shared<Logging>(*storeHolder));
    server.route("GET", "/api/ping",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "PHPSESSID=sess-7f3a91; Path=/"));
    // The logout answer sets a cookie of its own, which must not stay in the file either.
    server.route("GET", "/logout",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "PHPSESSID=after-logout-52c0; Path=/"));
    runSync(client.get(QStringLiteral("/api/ping")));
    const QString file = storeHolder->pathsOf(QStringLiteral("session")).data;
    ASSERT_TRUE(readFile(file).contains("sess-7f3a91"));

    bloc->add(AuthenticationLogoutEvent{});
    settle();
    // The hook was built on this store, which TearDown closes, so it is taken off the client
    // first.
    client.clearHooks();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/logout")).size(), 1);
    EXPECT_TRUE(box("session").isEmpty());
    // An empty box does not prove the bytes are gone, as a removed record can linger in a file, so
    // the raw content is searched.
    const QByteArray bytes = readFile(file);
    EXPECT_FALSE(bytes.contains("sess-7f3a91")) << bytes.toHex().toStdString();
    EXPECT_FALSE(bytes.contains("after-logout-52c0")) << bytes.toHex().toStdString();
}

TEST_F(AuthenticationBlocTest, SwitchAccountWaitsForTheNewSession)
{
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(7)));
    status(S::authenticated);
    server.route("POST", "/auth-validate/switch", FakeAnswer::json(QByteArray("{}")));
    // Replaces the answer for user 7 before the event is queued, because the switch makes the bloc
    // load the connected user again.
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(userJson(9)));
    seen.clear();
    bloc->add(AuthenticationSwitchAccountEvent{9});
    settle();
    ASSERT_FALSE(seen.empty());
    // Between the accounts the state is authenticated with no session at all, so user 7's data is
    // not shown while 9 is loading.
    EXPECT_EQ(seen.front(), (AuthenticationState{S::authenticated, std::nullopt}));
    EXPECT_EQ(readUserId(*bloc), 9);

    server.route("POST", "/auth/auto_login", FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(AuthenticationAutoLoginEvent{4, 3});
    settle();
    // The repository's unauthenticated brings back the session still stored.
    EXPECT_EQ(bloc->state().status, S::authenticated);
    EXPECT_EQ(readUserId(*bloc), 9);
}

TEST_F(AuthenticationBlocTest, MenuSelectors)
{
    Authentication a = user(7);
    MenuItem m1;
    m1.id = 1;
    m1.slug = QStringLiteral("/message");
    MenuItem m2;
    m2.id = 2;
    m2.slug = QStringLiteral("/message");
    MenuItem m3;
    m3.id = 3;
    a.menuItems = QList<MenuItem>{m1, m2, m3};
    sessions->put(a);
    serverUnreachable();
    status(S::authenticated);
    // Items sharing a slug collapse into one group, and the later one wins: 1 and 2 both have
    // "/message", so the group holds 2. Item 3 sets no slug and is grouped under "-1". The lookup
    // by slug below goes the other way and returns the first match, 1.
    const auto grouped = groupMenuItems(*bloc);
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped[0].first, "/message");
    EXPECT_EQ(grouped[0].second.id, 2);
    EXPECT_EQ(grouped[1].first, "-1");
    EXPECT_EQ(getMenuItemBySlug(*bloc)->id, 1);
    EXPECT_EQ(selectSoftwareFormula(*bloc).has_value(), false);
}

} // namespace
