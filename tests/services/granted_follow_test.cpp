/*
 * Checks the way from asking the server for leave to follow topics to receiving their messages
 * from the hub. followGrantedTopic first makes the HTTP request, either with the topics the caller
 * names or with a body for which the server chooses them, and subscribes on the hub only when that
 * gives at least one topic. The callback then gets the JSON objects pushed, as long as the owner
 * lives. The fake server and fake hub are separate, so a test can see where the path stopped.
 */
#include "services/granted_follow.h"

#include "core/async.h"
#include "support/fake_hub.h"
#include "support/log_capture.h"
#include "support/shell_test_setup.h"
#include "support/sign_in_setup.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kGrantedTopicsPath = QStringLiteral("/api/auth/get_mercure_token");
const QString kRegisteredTopicsPath = QStringLiteral("/api/auth/register_mercure_token");
const QString kFollowedTopic = QStringLiteral("/equipment/site/7");

// ServerSetup is the first base because SignInSetup is constructed with the client that it
// provides; bases are constructed in the order listed.
class GrantedFollowTest : public ServerSetup, public SignInSetup
{
protected:
    GrantedFollowTest() : SignInSetup(client) { }

    // The owner is held through a QPointer, which turns null when the object is destroyed; that is
    // how the follow can notice a missing owner without touching freed memory.
    QCoro::Task<GrantedFollow> follow(TopicGrant grant, const QObject *owner)
    {
        return followGrantedTopic(
                hub, repository, std::move(grant),
                [this](const ValueMap &message) { received.append(message); },
                QPointer<const QObject>(owner), QStringLiteral("test topic"));
    }

    FakeHub hub;
    QObject owner;
    QList<ValueMap> received;
};

} // namespace

TEST_F(GrantedFollowTest, FollowsTheNamedTopicsOnceGrantedAndHandsOnEachJsonObject)
{
    // An empty object is enough here: for named topics the list followed is the one asked for, not
    // one read from the answer.
    server.route("GET", kGrantedTopicsPath, FakeAnswer::json(QByteArray("{}")));
    GrantedFollow followed = runSync(follow(TopicGrant::named({kFollowedTopic}), &owner));

    ASSERT_EQ(followed.outcome, FollowOutcome::Following);
    EXPECT_EQ(followed.topics, QStringList{kFollowedTopic});
    const QList<RecordedRequest> asked = server.requestsTo(kGrantedTopicsPath);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(asked.first().rawQuery).contains(u"equipment"))
            << asked.first().rawQuery.toStdString();

    LogCapture log;
    // push returns how many subscriptions it reached: 1 now, 0 after the cancel.
    EXPECT_EQ(hub.push(kFollowedTopic, R"({"id": 7})"), 1);
    hub.push(kFollowedTopic, "{not json");
    hub.push(kFollowedTopic, "[1, 2]");
    hub.push(kFollowedTopic, R"({"id": 8})");
    ASSERT_EQ(received.size(), 2) << "the bad data is skipped, the follow goes on";
    EXPECT_EQ(received.at(0).value("id"), Value(7));
    EXPECT_EQ(received.at(1).value("id"), Value(8));
    const QStringList dropped = log.messages("tarvik.hub");
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_TRUE(dropped.at(0).contains(u"not JSON")) << dropped.at(0).toStdString();
    EXPECT_TRUE(dropped.at(1).contains(u"not a JSON object")) << dropped.at(1).toStdString();

    followed.subscription.cancel();
    EXPECT_EQ(hub.openSubscriptions(), 0);
    EXPECT_EQ(hub.push(kFollowedTopic, R"({"id": 9})"), 0);
    EXPECT_EQ(received.size(), 2);
}

TEST_F(GrantedFollowTest, FollowsTheTopicsTheServerRegisters)
{
    server.route("POST", kRegisteredTopicsPath,
                 FakeAnswer::json(QByteArray(R"({"content": ["/workflow/7"]})")));
    // The body names workflow 7, but the topic followed is the text in the answer's content.
    const ValueMap body{{"topics", Value(ValueList{Value(ValueMap{{"workflowId", 7}})})}};
    GrantedFollow followed = runSync(follow(TopicGrant::registered(body), &owner));

    ASSERT_EQ(followed.outcome, FollowOutcome::Following);
    EXPECT_EQ(followed.topics, QStringList{QStringLiteral("/workflow/7")});
    EXPECT_EQ(hub.push(QStringLiteral("/workflow/7"), R"({"type": "x"})"), 1);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(GrantedFollowTest, AGrantRefusedOrEmptySubscribesNothingAndSaysWhy)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer; // none: the server is not reachable
        FollowOutcome outcome;
        std::optional<ApiErrorKind> kind;
        int status;
    };
    // An empty grant is not an error: the request succeeded, so there is no error kind, the status
    // is 0 and the error text is empty.
    const Case cases[] = {
            {"refused", FakeAnswer::json(QByteArray(R"({"message": "no"})"), 403),
             FollowOutcome::Refused, ApiErrorKind::BadResponse, 403},
            {"no topic granted", FakeAnswer::json(QByteArray(R"({"content": []})")),
             FollowOutcome::NothingGranted, std::nullopt, 0},
            // Last: the server stays closed.
            {"unreachable", std::nullopt, FollowOutcome::Refused, ApiErrorKind::Connection, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            server.route("POST", kRegisteredTopicsPath, *c.answer);
        else
            server.close();
        const GrantedFollow followed = runSync(follow(TopicGrant::registered({}), &owner));
        EXPECT_EQ(followed.outcome, c.outcome);
        EXPECT_EQ(followed.errorKind, c.kind);
        EXPECT_EQ(followed.status, c.status);
        EXPECT_EQ(followed.unreachable(), c.kind == ApiErrorKind::Connection);
        EXPECT_EQ(followed.outcome == FollowOutcome::Refused, !followed.error.isEmpty());
        EXPECT_FALSE(followed.subscription.active());
        EXPECT_TRUE(followed.topics.isEmpty());
        EXPECT_EQ(hub.openSubscriptions(), 0);
    }
}

TEST_F(GrantedFollowTest, AnOwnerGoneBeforeTheGrantFollowsNothing)
{
    server.route("GET", kGrantedTopicsPath, FakeAnswer::json(QByteArray("{}")));
    auto leaving = std::make_unique<QObject>();
    // A QCoro task starts running when it is called, so the request goes out while the owner lives
    // and the owner dies during the wait. Hence one request but no subscription. With a null
    // owner, as below, the request is not even made and the count stays at 1.
    QCoro::Task<GrantedFollow> pending = follow(TopicGrant::named({kFollowedTopic}), leaving.get());
    leaving.reset();
    const GrantedFollow followed = runSync(std::move(pending));
    EXPECT_EQ(followed.outcome, FollowOutcome::OwnerGone);
    EXPECT_EQ(server.requestsTo(kGrantedTopicsPath).size(), 1);
    EXPECT_EQ(hub.openSubscriptions(), 0);

    const GrantedFollow none = runSync(follow(TopicGrant::named({kFollowedTopic}), nullptr));
    EXPECT_EQ(none.outcome, FollowOutcome::OwnerGone);
    EXPECT_EQ(server.requestsTo(kGrantedTopicsPath).size(), 1) << "no owner: nothing asked";
}

TEST_F(GrantedFollowTest, MessagesForAnOwnerGoneAreDropped)
{
    server.route("GET", kGrantedTopicsPath, FakeAnswer::json(QByteArray("{}")));
    auto leaving = std::make_unique<QObject>();
    GrantedFollow followed = runSync(follow(TopicGrant::named({kFollowedTopic}), leaving.get()));
    ASSERT_TRUE(followed.following());
    leaving.reset();
    // The hub still delivers, as the subscription is open and the push counts 1; the message is
    // dropped before the callback.
    EXPECT_EQ(hub.push(kFollowedTopic, R"({"id": 7})"), 1);
    EXPECT_TRUE(received.isEmpty());
}
