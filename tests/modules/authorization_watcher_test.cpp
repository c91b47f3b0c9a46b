/*
 * Checks when AuthorizationWatcher asks for the schemas of its workflow: at its first showing, and
 * after that when the workflow changes to another. The watcher works with a real bloc and
 * repository over a fake server, and asked() reads the ids back from the recorded requests, so the
 * tests count what reached the server.
 */
#include "modules/authorization/authorization_watcher.h"

#include "blocs/authorization/authorization_bloc.h"
#include "config/api_client.h"
#include "core/async.h"
#include "repositories/authorization_repository.h"
#include "storages/abstract_box.h"
#include "storages/access_boxes.h"
#include "support/fake_server/fake_server.h"
#include "support/test_store.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kPath = QStringLiteral("/api/v2/authorization-schemas");

Workflow workflow(qint64 id)
{
    Workflow w;
    w.id = id;
    w.libelle = QStringLiteral("Permis %1").arg(id);
    return w;
}

class AuthorizationWatcherTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        ASSERT_TRUE(server.listen());
        client.clearHooks();
        client.setBaseUrl(server.baseUrl());
        server.route("GET", kPath, FakeAnswer::json(QByteArray("[]")));
    }
    void TearDown() override
    {
        // Requests on their way may still write to the boxes, so the bloc finishes first. The
        // scoped store then goes before the store it was built on.
        runSync(bloc.idle());
        scoped.reset();
        store.reset();
    }

    // The workflow ids asked for so far, in order.
    QStringList asked()
    {
        // Waits for requests in flight, so that an empty answer means nothing was asked. The list
        // grows over the whole test and is not cleared by reading.
        runSync(bloc.idle());
        QStringList ids;
        for (const RecordedRequest &r : server.requestsTo(kPath))
            ids.append(r.queryValues(QStringLiteral("workflowId")));
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    FakeServer server;
    ApiClient client;
    AuthorizationRepository repository{client};
    AuthorizationBloc bloc{repository, AuthorizationSchemaBox::instance()};
};

} // namespace

TEST_F(AuthorizationWatcherTest, AsksWhenFirstShownAndForEachOtherWorkflow)
{
    auto *steps = new QLabel(QStringLiteral("steps"));
    AuthorizationWatcher watcher(bloc, workflow(3), steps);
    EXPECT_EQ(watcher.child(), steps);
    EXPECT_EQ(steps->parentWidget(), &watcher);
    EXPECT_TRUE(asked().isEmpty());

    watcher.show();
    EXPECT_EQ(asked(), QStringList{"3"});
    // A second showing and a new object with the same id both leave the list at one request.
    watcher.hide();
    watcher.show();
    watcher.setWorkflow(workflow(3));
    EXPECT_EQ(asked(), QStringList{"3"});

    watcher.setWorkflow(workflow(4));
    // Going to no workflow asks nothing. Coming back to 3 asks again, although 3 was answered
    // before.
    watcher.setWorkflow(std::nullopt);
    watcher.setWorkflow(workflow(3));
    EXPECT_EQ(asked(), (QStringList{"3", "4", "3"}));
    EXPECT_TRUE(steps->isVisible());
}

TEST_F(AuthorizationWatcherTest, WithoutAWorkflowNothingIsAsked)
{
    AuthorizationWatcher watcher(bloc, std::nullopt, new QLabel);
    watcher.show();
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(AuthorizationWatcherTest, AChangeBeforeTheFirstShowingAsksOnceForTheLatest)
{
    // Workflow 3 is replaced while the watcher is hidden, so it does not reach the server.
    AuthorizationWatcher watcher(bloc, workflow(3), new QLabel);
    watcher.setWorkflow(workflow(5));
    EXPECT_TRUE(asked().isEmpty());
    watcher.show();
    EXPECT_EQ(asked(), QStringList{"5"});
}
