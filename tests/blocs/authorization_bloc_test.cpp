/*
 * Checks how authorization schemas travel from the server through the repository into the bloc's
 * state and the schema box, and what is served when the request fails. Each test prepares the box
 * or the server's answer, adds an event and waits for the bloc to go idle before reading the
 * result. State and box are checked apart because they can differ: the state holds the latest
 * answer, while the box gathers schemas across loads. The last test leaves the fixture's bloc
 * aside and goes through the shell's start-up steps instead.
 */
#include "blocs/authorization/authorization_bloc.h"

#include "blocs/authorization/authorization_steps.h"
#include "blocs/shell/shell_steps.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/registry.h"
#include "modules/app/root_providers.h"
#include "repositories/authorization_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kPath = QStringLiteral("/api/v2/authorization-schemas");

// The second schema has no conditions, so parsing has to accept their absence.
const char *const kTwoSchemas
        = R"([{"key": "control::42", "conditions": [{"id": 1, "type": "user", "value": 7,
              "group": 1}]},
             {"key": "control::43"}])";

// Its condition differs from the server's for control::42 in id, value and group, so a test can
// tell which of the two is in the box.
AuthorizationSchema storedSchema(const char *key, qint64 userId)
{
    AuthorizationSchema s;
    s.key = QString::fromLatin1(key);
    s.conditions = {AuthorizationCondition{9, QStringLiteral("user"), Value(userId), 2}};
    return s;
}

class AuthorizationBlocTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        ASSERT_TRUE(server.listen());
        pointClientAt(client, server.baseUrl());
        // Collects the status at each change, since loading is already replaced by the time the
        // bloc is idle.
        QObject::connect(&bloc, &StateHolderBase::changed,
                         [this] { statuses.push_back(bloc.state().status); });
    }
    void TearDown() override
    {
        scoped.reset();
        store.reset();
    }

    // Sorted, so the result does not hang on the order of the box. The order is that of text:
    // control::42 comes before control::5, because "4" sorts before "5".
    QStringList storedKeys() const
    {
        QStringList keys;
        for (const AuthorizationSchema &s : schemas.getAll().values())
            keys.append(s.key);
        keys.sort();
        return keys;
    }

    // The order of these members matters: the store is opened from the directory's path during
    // construction, before SetUp runs, and the bloc takes the repository and the box declared
    // above it.
    QTemporaryDir dir;
    std::unique_ptr<Store> store = openTestStore(dir.path());
    std::unique_ptr<ScopedBoxStore> scoped;
    FakeServer server;
    ApiClient client;
    AuthorizationRepository repository{client};
    AuthorizationSchemaBox schemas{*store};
    AuthorizationBloc bloc{repository, schemas};
    std::vector<std::optional<StatusEnum>> statuses;
};

} // namespace

TEST_F(AuthorizationBlocTest, StoresTheAnswerBesideTheSchemasAlreadyStored)
{
    schemas.addAll({storedSchema("control::5", 3), storedSchema("control::42", 3)});
    server.route("GET", kPath, FakeAnswer::json(QByteArray(kTwoSchemas)));

    bloc.add(GetAuthorizationSchemaEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(statuses,
              (std::vector<std::optional<StatusEnum>>{StatusEnum::loading, StatusEnum::success}));
    // The state has just the two schemas of the answer, while the box has three, as control::5 was
    // stored earlier and is kept.
    ASSERT_EQ(bloc.state().data.size(), 2);
    EXPECT_EQ(bloc.state().data[0].conditions.size(), 1);
    // The general load sends no query; only the workflow event adds workflowId.
    EXPECT_TRUE(server.lastRequest().queryItems.isEmpty());
    EXPECT_EQ(storedKeys(), (QStringList{"control::42", "control::43", "control::5"}));
    // The answer replaces what was stored under the same key.
    EXPECT_EQ(schemas.get(MapKey("control::42"))->conditions[0].value, Value(qint64(7)));
}

TEST_F(AuthorizationBlocTest, AWorkflowAsksForItsOwnSchemas)
{
    server.route("GET", kPath, FakeAnswer::json(QByteArray(R"([{"key": "control::1"}])")));
    Workflow workflow;
    workflow.id = 12;
    bloc.add(GetAuthorizationSchemaInWorkflow{workflow});
    runSync(bloc.idle());
    EXPECT_EQ(server.lastRequest().queryValues("workflowId"), QStringList{"12"});
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(storedKeys(), QStringList{"control::1"});
}

TEST_F(AuthorizationBlocTest, OfflineServesEveryStoredSchema)
{
    schemas.addAll({storedSchema("control::5", 3), storedSchema("control::6", 4)});
    client.setBaseUrl(unreachableBaseUrl());
    Workflow workflow;
    workflow.id = 12;
    bloc.add(GetAuthorizationSchemaInWorkflow{workflow});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    // Without network the workflow does not narrow the result: workflow 12 is asked for, and both
    // stored schemas come back.
    EXPECT_EQ(bloc.state().data.size(), 2);
}

TEST_F(AuthorizationBlocTest, AServerErrorKeepsTheDataAndTheBox)
{
    server.route("GET", kPath, FakeAnswer::json(QByteArray(kTwoSchemas)));
    bloc.add(GetAuthorizationSchemaEvent{});
    runSync(bloc.idle());

    // Replaces the first route, so the second load fails after the first has filled state and box
    // with two schemas. The error changes the status alone.
    server.route("GET", kPath, FakeAnswer::json(QByteArray("{}"), 500));
    bloc.add(GetAuthorizationSchemaEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_EQ(bloc.state().data.size(), 2);
    EXPECT_EQ(storedKeys(), (QStringList{"control::42", "control::43"}));
}

TEST_F(AuthorizationBlocTest, AMalformedAnswerLeavesTheStatusLoading)
{
    // Valid JSON, but the key is a number instead of text. The loading state set before the
    // request stays, and nothing reaches the box.
    server.route("GET", kPath, FakeAnswer::json(QByteArray(R"([{"key": 5}])")));
    bloc.add(GetAuthorizationSchemaEvent{});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::loading);
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(AuthorizationBlocTest, TheShellsStartUpLoadReachesTheRootHolder)
{
    server.route("GET", kPath, FakeAnswer::json(QByteArray(kTwoSchemas)));
    // The registry gets the same client as the fixture, so the request of the start-up step
    // arrives at this server.
    Registry registry(Unprovided::Refuse);
    provideRootServices(registry, client);
    ShellSteps steps;
    registerAuthorizationSteps(steps);
    steps.startup.run(StartupContext{registry, Authentication{}, 4});
    // This must be the very holder the start-up step loaded; a second instance would not show
    // success from a single request.
    AuthorizationBloc &root = registry.get<AuthorizationBloc>();
    runSync(root.idle());
    EXPECT_EQ(root.state().status, StatusEnum::success);
    EXPECT_EQ(server.requestsTo(kPath).size(), 1);
}
