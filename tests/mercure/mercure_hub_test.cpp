// The program's hub subscriptions against the fake company server and its hub: grants the hub
// refuses are asked for again, drops lose nothing the hub kept, and an end is always logged.

#include "services/mercure_hub.h"

#include "config/api_client.h"
#include "config/cookie_hook.h"
#include "cookie/app_cookie_jar.h"
#include "core/timers.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/topic_hub.h"
#include "support/log_capture.h"
#include "support/settling_timers.h"
#include "support/shell_test_setup.h"
#include "support/sign_in_setup.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::RecordedRequest;
using tarvik::testing::TopicHub;

namespace {

const QString kTopic = QStringLiteral("/tarvik_devsecret");
const QString kGrantPath = QStringLiteral("/api/auth/get_mercure_token");
// Beyond any wait here: a stream the test keeps open stays open (the client's own tests cover
// the time-outs). Each connection asks for its time-out: that is how they are counted.
constexpr int kHubConnectTimeoutMs = 24 * 3600 * 1000;
constexpr int kHubIdleTimeoutMs = 2 * kHubConnectTimeoutMs;

bool hubWaitFor(const std::function<bool()> &condition)
{
    return FakeServer::waitUntil(condition, 5000);
}

class MercureHubTest : public tarvik::testing::ServerSetup, public tarvik::testing::SignInSetup
{
protected:
    MercureHubTest() : SignInSetup(client) { }

    void SetUp() override
    {
        ServerSetup::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        EnvironmentConfig config = tarvik::testing::defaultTestEnvironment();
        config.apiHost = server.baseUrl().toString();
        config.mercureHost = config.apiHost + QString::fromLatin1(TopicHub::kDefaultPath);
        environment = std::make_unique<tarvik::testing::ScopedEnvironment>(config);
        AppCookieJar::instance().resetForTesting();
        client.addHook(std::make_shared<CookieHook>());
        // The company server grants what it is asked for, on the hub's cookie.
        server.route("GET", kGrantPath, [this](const RecordedRequest &r) {
            return FakeAnswer::json(QByteArray("{}"))
                    .withHeader("Set-Cookie",
                                hub.grantCookie(r.queryValues(QStringLiteral("topics"))));
        });
        options.client.timers = &timers;
        options.client.connectTimeoutMs = kHubConnectTimeoutMs;
        options.client.idleTimeoutMs = kHubIdleTimeoutMs;
        options.client.random = [] {
            return 0.5;
        };
    }
    void TearDown() override
    {
        subscription.cancel();
        client.clearHooks();
        AppCookieJar::instance().resetForTesting();
    }

    // As every subscriber does: the grant first, then the subscription.
    void subscribe()
    {
        runSync(repository.getMecureToken(ValueMap{{"topics", ValueList{Value(kTopic)}}}));
        hubSubscriber = std::make_unique<MercureHub>(MercureHub::serverGrant(repository), options);
        subscription = hubSubscriber->subscribe(
                {kTopic}, [this](const QByteArray &data) { received.append(data); });
        ASSERT_TRUE(hubWaitFor([&] { return hub.openStreams() == 1 && settled(); }));
    }
    // Nothing under way: the next timer may run.
    bool settled() const
    {
        return server.isIdle() && (!hubSubscriber || hubSubscriber->isSettled());
    }
    bool runUntil(const std::function<bool()> &condition) { return timers.runUntil(condition); }
    qsizetype grants() const { return server.requestsTo(kGrantPath).size(); }
    qsizetype streams() const
    {
        return server.requestsTo(QString::fromLatin1(TopicHub::kDefaultPath)).size();
    }
    // The connections the hub's clients made. The server may log one more after a reset: Qt's
    // HTTP layer then at times sends the stream's request again by itself, and drops the answer.
    qsizetype connections() const
    {
        const std::vector<int> &asked = timers.asked();
        return std::count(asked.begin(), asked.end(), kHubConnectTimeoutMs);
    }

    TopicHub hub{server};
    std::unique_ptr<tarvik::testing::ScopedEnvironment> environment;
    tarvik::testing::SettlingTimers timers{[this] {
        return settled();
    }};
    MercureHub::Options options;
    std::unique_ptr<MercureHub> hubSubscriber;
    Subscription subscription;
    QList<QByteArray> received;
};

TEST_F(MercureHubTest, AnExpiredGrantIsAskedForAgainAndNothingIsMissed)
{
    subscribe();
    hub.publish(kTopic, "1");
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 1; }));

    // The grant expires while the network is down; an event is sent meanwhile.
    hub.expireGrants();
    hub.dropStreams();
    hub.publish(kTopic, "2");
    // The hub refuses the old grant; the server is asked again, after a wait.
    ASSERT_TRUE(runUntil([&] { return connections() == 2; }));
    ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(grants(), 2);
    hub.publish(kTopic, "3");
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (QList<QByteArray>{"1\n", "2\n", "3\n"}));
    EXPECT_EQ(server.requestsTo(QString::fromLatin1(TopicHub::kDefaultPath))
                      .last()
                      .header("last-event-id"),
              "1");
}

TEST_F(MercureHubTest, DropsLoseNothingAndDoubleNothing)
{
    subscribe();
    // The hub sends what was missed after the last event the client got: it needs one.
    hub.publish(kTopic, "first");
    QList<QByteArray> expected{"first\n"};
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 1; }));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i) {
            const QByteArray data = QByteArray::number(round * 10 + i);
            hub.publish(kTopic, data);
            expected.append(data + '\n');
            if (i == 2)
                hub.dropStreams();
        }
        ASSERT_TRUE(runUntil([&] { return received.size() == expected.size(); })) << round;
    }
    FakeServer::waitUntil([] { return false; }, 50);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(grants(), 1);
}

TEST_F(MercureHubTest, AHubThatKeepsRefusingFreshGrantsIsLeftWithAWarning)
{
    tarvik::testing::LogCapture logs;
    options.maxRefusedGrants = 2;
    subscribe();
    // From now on every grant is refused by the hub.
    server.route("GET", kGrantPath, FakeAnswer::json(QByteArray("{}")));
    hub.expireGrants();
    hub.dropStreams();
    const QString stopped = "the hub refused 2 fresh grants in a row for " + kTopic
            + ": real-time updates stopped";
    ASSERT_TRUE(
            runUntil([&] { return logs.messages("tarvik.hub").join(u'\n').contains(stopped); }));
    const qsizetype atStop = connections();
    const qsizetype seen = streams();
    ASSERT_TRUE(timers.runFor(120'000));
    EXPECT_EQ(grants(), 3);
    // The first stream and each grant's refused one. None once it gave up.
    EXPECT_EQ(atStop, 4);
    EXPECT_EQ(connections(), atStop);
    EXPECT_EQ(streams(), seen);
    EXPECT_EQ(hub.openStreams(), 0);
}

TEST_F(MercureHubTest, AGrantTheServerCannotReachIsTriedAgainAndOneItRefusesEndsIt)
{
    tarvik::testing::LogCapture logs;
    subscribe();
    FakeAnswer unreachable;
    unreachable.closeWithoutAnswer = true;
    server.route("GET", kGrantPath, unreachable);
    hub.expireGrants();
    hub.dropStreams();
    // (The network layer may send a request whose connection closed unanswered twice.)
    const QString notRenewed = QStringLiteral("the grant could not be renewed");
    ASSERT_TRUE(runUntil(
            [&] { return logs.messages("tarvik.hub").join(u'\n').count(notRenewed) >= 2; }));
    EXPECT_EQ(hub.openStreams(), 0);

    server.route("GET", kGrantPath, FakeAnswer::json(QByteArray("{}"), 401));
    const QString stopped = "the server no longer grants " + kTopic + " (401)";
    ASSERT_TRUE(
            runUntil([&] { return logs.messages("tarvik.hub").join(u'\n').contains(stopped); }));
    const qsizetype asked = grants();
    ASSERT_TRUE(timers.runFor(120'000));
    EXPECT_EQ(grants(), asked);
}

TEST_F(MercureHubTest, ACancelledSubscriptionClosesItsStream)
{
    subscribe();
    subscription.cancel();
    ASSERT_TRUE(hubWaitFor([&] { return hub.openStreams() == 0; }));
    hub.publish(kTopic, "late");
    FakeServer::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(MercureHubTest, AddingAndRemovingATopicKeepsTheCompanyEventsFlowing)
{
    subscribe();
    hub.publish(kTopic, "1");
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 1; }));

    // A screen follows one process beside the company, with a grant of its own topic only.
    const QString processTopic = QStringLiteral("/workflow_creation/9101");
    runSync(repository.getMecureToken(ValueMap{{"topics", ValueList{Value(processTopic)}}}));
    QList<QByteArray> processEvents;
    Subscription process = hubSubscriber->subscribe(
            {processTopic}, [&](const QByteArray &data) { processEvents.append(data); });
    ASSERT_TRUE(hubWaitFor([&] { return hub.isFollowed(processTopic) && hub.isFollowed(kTopic); }));
    EXPECT_EQ(hub.openStreams(), 1);
    // Published while the connection changed topics: the next one carries on from event 1.
    hub.publish(kTopic, "2");
    hub.publish(processTopic, "p");
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 3 && processEvents.size() == 2; }));
    EXPECT_EQ(received, (QList<QByteArray>{"1\n", "2\n", "p\n"}));

    process.cancel();
    ASSERT_TRUE(
            hubWaitFor([&] { return !hub.isFollowed(processTopic) && hub.isFollowed(kTopic); }));
    EXPECT_EQ(hubSubscriber->topics(), QStringList{kTopic});
    hub.publish(kTopic, "3");
    ASSERT_TRUE(hubWaitFor([&] { return received.size() == 4; }));
    EXPECT_EQ(received.last(), "3\n");
    EXPECT_EQ(processEvents.size(), 2);
    EXPECT_EQ(hub.openStreams(), 1);
}

} // namespace
