// The hub client against a hub on 127.0.0.1 that plays each connection byte by byte. Waits
// between connections run in virtual time: the test moves the clock.

#include "core/timers.h"
#include "mercure/mercure_client.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/scripted_hub.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::FakeServer;
using tarvik::testing::HubScript;
using tarvik::testing::HubStep;
using tarvik::testing::ScriptedHub;
using tarvik::testing::streamOf;

namespace {

// Plays scripted hub connections to a MercureClient and checks what it delivers, what it asks for
// and when it connects again. Most tests script the hub first and then call start(), whose
// callbacks fill the fixture's events, errors and done. Socket work needs real time, so waitFor()
// or pause() lets it go on. Reconnection waits and time-outs run on ManualTimers and pass when a
// test advances them. A test therefore waits until the client has asked for a wait, checks it with
// reconnectWaits(), and then lets it pass.
constexpr int kConnectTimeoutMs = 7000;
constexpr int kIdleTimeoutMs = 9000;

// The waits asked between connections, without the time-out checks.
QList<int> reconnectWaits(const ManualTimers &timers)
{
    QList<int> out;
    for (int ms : timers.asked()) {
        // Waits are told from time-outs by value alone. No wait expected here is 7000 or 9000 ms;
        // a backoff that gave one of these would vanish from the list.
        if (ms != kConnectTimeoutMs && ms != kIdleTimeoutMs)
            out.append(ms);
    }
    return out;
}

// The limit is real time, so a client that never gets there fails its test instead of hanging it.
// The virtual clock does not move here.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    return FakeServer::waitUntil(condition, timeoutMs);
}

// The condition can't come true, so the full time passes. Tests use it before checking that
// something did not happen, as a late connection or event needs time to show.
void pause(int ms)
{
    FakeServer::waitUntil([] { return false; }, ms);
}

class MercureClientTest : public ::testing::Test
{
protected:
    // The hub has to listen before start(), which builds the client from hub.url().
    void SetUp() override { ASSERT_TRUE(hub.listen()); }

    MercureClientOptions options()
    {
        MercureClientOptions o;
        o.timers = &timers;
        // The middle of the range means no jitter, so the waits come out as exact numbers such as
        // 1000 and 2000. With 0.0 the first would be 800.
        o.random = [] {
            return 0.5;
        };
        o.connectTimeoutMs = kConnectTimeoutMs;
        o.idleTimeoutMs = kIdleTimeoutMs;
        return o;
    }

    void start(QStringList topics = {QStringLiteral("/t")},
               std::optional<QByteArray> cookie = std::nullopt,
               std::optional<MercureClientOptions> given = std::nullopt)
    {
        // Without given options the fixture's own are used. A test that passes its own should
        // begin from options(), or it loses the manual timers and the fixed random value.
        client = std::make_unique<MercureClient>(hub.url().toString(), std::move(topics),
                                                 std::move(cookie), given.value_or(options()));
        subscription = client->listen(
                [this](const MercureEvent &e) { events.append(e.data); },
                [this](const MercureException &e) { errors.append(e.text()); }, [this] { ++done; });
    }

    // Moves virtual time by the last wait asked between connections.
    void passLastWait()
    {
        // A failed ASSERT leaves this helper but not the calling test, and constLast() needs a
        // list that is not empty. Callers first wait until the new wait has been asked, or the
        // previous one would be passed again.
        ASSERT_FALSE(reconnectWaits(timers).isEmpty());
        timers.advance(reconnectWaits(timers).constLast());
    }

    ScriptedHub hub;
    // Declared before the client, which holds a pointer to it, and so destroyed after it.
    ManualTimers timers;
    std::unique_ptr<MercureClient> client;
    Subscription subscription;
    QStringList events;
    QStringList errors;
    // Counts calls of the third callback. The tests see it after an error that closes the stream,
    // and not after a cancel.
    int done = 0;
};

TEST_F(MercureClientTest, TheFirstRequestCarriesTheTopicsAndItsHeadersInOrder)
{
    hub.add(streamOf({"data: a\n\n"}));
    start({QStringLiteral("/conversation/ab c"), QStringLiteral("/x")}, QByteArray("a=1; b=2; "));
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    const tarvik::testing::HubConnection &c = hub.connections().at(0);
    EXPECT_EQ(c.requestLine(),
              "GET /.well-known/mercure?topic=%2Fconversation%2Fab%20c&topic=%2Fx HTTP/1.1");
    QList<QByteArray> ours;
    // The network layer adds headers of its own, so the list is cut down to these four. Walking
    // the received headers on the outside keeps their order, and taking h.first keeps their
    // spelling, so both are compared.
    for (const auto &h : c.headers()) {
        for (const char *name : {"Accept", "Cache-Control", "Keep-Alive", "Cookie"}) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                ours.append(h.first + ": " + h.second);
        }
    }
    // The cookie text was given with "; " at its end, the form getCookie() builds. The space after
    // the last semicolon is gone from the value read here.
    EXPECT_EQ(ours,
              (QList<QByteArray>{"Accept: text/event-stream", "Cache-Control: no-cache",
                                 "Keep-Alive: timeout=5, max=1000", "Cookie: a=1; b=2;"}));
    // No event had come before this request, so there was no id to resume from.
    EXPECT_FALSE(c.hasHeader("Last-Event-ID"));
    EXPECT_TRUE(client->isConnected());
}

TEST_F(MercureClientTest, EventsArriveWholeWhateverTheChunksOnTheWire)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> parts;
        QStringList data;
    };
    // In the CR case the first CR ends the data line and the LF opening the next chunk belongs to
    // it. The CR after that makes the blank line that delivers "a", and the LF of the third chunk
    // is again its second half. Taking either LF as a line of its own would break the block in the
    // wrong place. In the split character, C3 and A9 have to be joined before decoding.
    const Case cases[] = {
            {"blank line split", {"data: a\n", "\n"}, {"a\n"}},
            {"character split", {"data: \xC3", "\xA9t\xC3", "\xA9\n\n"}, {"\u00E9t\u00E9\n"}},
            {"CR then LF in the next chunk",
             {"data: a\r", "\n\r", "\ndata: b\r\n\r\n"},
             {"a\n", "b\n"}},
            {"comments and two data lines", {": hi\n", "data: 1\ndata: 2\n\n"}, {"1\n2\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A hub and a client for each case keep events of one case out of the next. The hub and
        // the list are declared before the client, so they outlive it and its callback.
        ScriptedHub own;
        ASSERT_TRUE(own.listen());
        own.add(streamOf(c.parts));
        QStringList got;
        MercureClient one(own.url().toString(), {QStringLiteral("/t")}, std::nullopt, options());
        Subscription s = one.listen([&](const MercureEvent &e) { got.append(e.data); });
        EXPECT_TRUE(waitFor([&] { return got.size() == c.data.size(); }));
        // The wait above ends as soon as the count is right. This gives one event too many the
        // time to arrive and fail the comparison.
        pause(50);
        EXPECT_EQ(got, c.data);
    }
}

TEST_F(MercureClientTest, ADroppedConnectionResumesFromTheLastIdWithAnEmptyBuffer)
{
    // "data: half" is still unfinished when the connection drops. If it stayed in the buffer, the
    // first line of the next connection would be glued to it and the second event would not be
    // "b".
    hub.add(streamOf({"id: 42\ndata: a\n\n", "data: half"}, HubStep::drop()));
    hub.add(streamOf({"data: b\n\n"}));
    start();
    ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == 1; }));
    EXPECT_EQ(events, QStringList{"a\n"});
    EXPECT_EQ(client->lastEventId(), "42");
    // Nothing is sent before the wait is over.
    pause(100);
    EXPECT_EQ(hub.connections().size(), 1);
    passLastWait();
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"a\n", "b\n"}));
    EXPECT_EQ(hub.connections().at(1).header("Last-Event-ID"), "42");
    // The first connection delivered an event, so its drop counts as the first failure in a row
    // and gets the plain first wait.
    EXPECT_EQ(reconnectWaits(timers), QList<int>{1000});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MercureClientTest, ACleanEndWaitsTheReconnectionTimeAndEndsWithoutEventsWaitLonger)
{
    hub.add(streamOf({"data: a\n\n"}, HubStep::end()));
    // Accepted, then a keep-alive or nothing at all before the end.
    hub.add(streamOf({": hi\n"}, HubStep::end()));
    hub.add(HubScript{HubStep::head(), HubStep::end()});
    hub.add(streamOf({"retry: 3000\ndata: b\n\n"}, HubStep::end()));
    hub.add(streamOf({"data: c\n\n"}));
    start();
    for (int ends = 1; ends <= 4; ++ends) {
        ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == ends; })) << ends;
        // Nothing is sent before the wait is over.
        pause(50);
        ASSERT_EQ(hub.connections().size(), ends);
        passLastWait();
    }
    ASSERT_TRUE(waitFor([&] { return events.size() == 3; }));
    // The stream with "a" is followed by the first wait, 1000. The two that bring no event double
    // it to 2000 and 4000. The fourth delivers "b", which starts the row again, and its retry
    // makes the new first wait 3000.
    EXPECT_EQ(reconnectWaits(timers), (QList<int>{1000, 2000, 4000, 3000}));
    EXPECT_EQ(events, (QStringList{"a\n", "b\n", "c\n"}));
}

TEST_F(MercureClientTest, AHubThatEndsEveryStreamIsNotFlooded)
{
    // Real time, a short reconnection time, and a window to count the connections in.
    struct Case
    {
        const char *name;
        QByteArray body;
        int fewest;
        int most;
    };
    constexpr int kFirstWaitMs = 50;
    constexpr int kWindowMs = 1500;
    // In the first case 1500 / 50 = 30 waits fit in the window, and the first connection makes 31.
    // In the second the connections begin at about 0, 50, 150, 350 and 750 ms, and the next is due
    // at 1550, just past the window; so 5 are expected and 6 allowed.
    const Case cases[] = {
            // Each stream is of use: every wait is the reconnection time.
            {"an event each", "data: a\n\n", 8, kWindowMs / kFirstWaitMs + 1},
            // 50, 100, 200, 400, 800 ms.
            {"a keep-alive each", ": hi\n", 2, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHub own;
        ASSERT_TRUE(own.listen());
        // More scripts than the highest count allowed, so the number of connections is set by the
        // client's waits and not by the hub running out.
        for (int i = 0; i < 200; ++i)
            own.add(streamOf({c.body}, HubStep::end(), 0));
        MercureClientOptions o = options();
        // The fixture's manual clock is not advanced in this test, so with it the client would
        // never get past its first wait.
        o.timers = nullptr;
        o.backoff = ReconnectSettings{kFirstWaitMs, 10000};
        MercureClient one(own.url().toString(), {QStringLiteral("/t")}, std::nullopt, o);
        Subscription s = one.listen([](const MercureEvent &) {});
        ASSERT_TRUE(own.waitForConnections(1));
        pause(kWindowMs);
        const auto connections = own.connections().size();
        EXPECT_GE(connections, c.fewest);
        EXPECT_LE(connections, c.most);
    }
}

TEST_F(MercureClientTest, WaitsGrowWithEachFailureInARowAndStartAgainAfterADeliveredEvent)
{
    // A hub that is restarting. (A reset before the answer would make the network layer send
    // the request again by itself, so each try would take more than one script.)
    const HubScript broken{HubStep::head(503, "text/plain"), HubStep::end()};
    for (int i = 0; i < 4; ++i)
        hub.add(broken);
    hub.add(streamOf({"data: a\n\n"}, HubStep::drop()));
    hub.add(broken);
    // Accepted and left open without an event, so the last check can see a connected client and no
    // further wait.
    hub.add(streamOf({}));
    start();
    for (int failures = 1; failures <= 6; ++failures) {
        ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == failures; }))
                << failures << " after " << hub.connections().size() << " connections";
        passLastWait();
    }
    // The hub counts a connection before the client has read its answer, so the count alone would
    // not show that the client is connected.
    ASSERT_TRUE(waitFor([&] { return hub.connections().size() == 7 && client->isConnected(); }));
    // Four refusals give 1000, 2000, 4000 and 8000. The fifth connection delivers "a" before it
    // drops, so its wait is 1000 again, and the refusal after it doubles that to 2000. Together
    // they make the 18000 ms checked below.
    EXPECT_EQ(reconnectWaits(timers), (QList<int>{1000, 2000, 4000, 8000, 1000, 2000}));
    EXPECT_EQ(events, QStringList{"a\n"});
    EXPECT_EQ(timers.elapsedMs(), 18000);
}

TEST_F(MercureClientTest, RefusalsCloseTheStreamOrWaitByTheirKind)
{
    struct Case
    {
        int status;
        QByteArray contentType;
        // The start of the error that closes the stream; empty when the refusal passes.
        QString error;
    };
    const QString failed = QStringLiteral("Mercure: Connection failed with %1 status code for ");
    const QString type = QStringLiteral("Mercure: Response content-type is %1 while "
                                        "\"text/event-stream\" was expected for ");
    // An error status or a wrong content type closes the stream for good, and a redirect is not
    // followed but counts as such an error. 503 and 429 are passing refusals and lead to a wait.
    // "text/event-streams" begins with the expected type, so a check of the beginning alone would
    // let it through.
    const Case cases[] = {
            {401, "text/plain", failed.arg(401)},
            {404, "text/plain", failed.arg(404)},
            {302, "", failed.arg(302)},
            {200, "text/html", type.arg("text/html")},
            {200, "", type.arg("")},
            {200, "text/event-streams", type.arg("text/event-streams")},
            {503, "text/plain", QString()},
            {429, "text/plain", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.contentType.toStdString());
        ScriptedHub own;
        ASSERT_TRUE(own.listen());
        own.add(HubScript{HubStep::head(c.status, c.contentType), HubStep::chunk("no"),
                          HubStep::end()});
        own.add(streamOf({"data: a\n\n"}));
        // The clock is shared by the cases. Without this, the wait asked in the 503 case would
        // satisfy the check of the 429 case before its client had asked for one.
        timers.forgetAsked();
        QStringList got;
        QStringList failures;
        int ended = 0;
        MercureClient one(own.url().toString(), {QStringLiteral("/t")}, std::nullopt, options());
        Subscription s = one.listen([&](const MercureEvent &e) { got.append(e.data); },
                                    [&](const MercureException &e) { failures.append(e.text()); },
                                    [&] { ++ended; });
        if (!c.error.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return ended == 1; }));
            EXPECT_EQ(failures,
                      QStringList{c.error + own.url().toString() + QStringLiteral("?topic=%2Ft")});
            EXPECT_TRUE(one.isClosed());
            // Twice the 30000 ms ceiling of the waits, so a reconnection planned by mistake would
            // have come due.
            timers.advance(60000);
            pause(50);
            EXPECT_EQ(own.connections().size(), 1);
        } else {
            ASSERT_TRUE(waitFor([&] { return !reconnectWaits(timers).isEmpty(); }));
            passLastWait();
            ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
            EXPECT_TRUE(failures.isEmpty());
        }
    }
}

TEST_F(MercureClientTest, AContentTypeWithParametersIsAccepted)
{
    // What follows the semicolon does not count in the comparison of the type, while the type
    // itself has to match whole.
    hub.add(HubScript{HubStep::head(200, "text/event-stream; charset=utf-8"),
                      HubStep::chunk("data: a\n\n"), HubStep::hang()});
    start();
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MercureClientTest, CancellingClosesTheSocketAndEndsTheReconnections)
{
    hub.add(streamOf({"data: a\n\n"}));
    start();
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    subscription.cancel();
    // The script leaves this stream open, so the close the hub sees can come from the client
    // alone.
    ASSERT_TRUE(waitFor([&] { return hub.connections().at(0).closedByClient; }));
    // Goes past the longest wait and both time-outs, so a timer left behind by the cancelled
    // stream would show as a second connection.
    timers.advance(120000);
    pause(50);
    EXPECT_EQ(hub.connections().size(), 1);
    EXPECT_TRUE(client->isClosed());
    EXPECT_EQ(done, 0);
}

TEST_F(MercureClientTest, AHubThatHangsIsLeftAndTriedAgain)
{
    // No answer at all; then headers and one event, then silence.
    hub.add(HubScript{HubStep::hang()});
    hub.add(HubScript{HubStep::head(), HubStep::chunk("data: a\n\n"), HubStep::hang()});
    hub.add(streamOf({"data: b\n\n"}));
    start();
    // The time-out is to hit a connection the hub has already taken, which is looked up by its
    // index further down.
    ASSERT_TRUE(hub.waitForConnections(1));
    timers.advance(kConnectTimeoutMs);
    // Checked without waiting: advance() runs the time-out itself, so the next wait has been asked
    // by the time it returns.
    ASSERT_EQ(reconnectWaits(timers), QList<int>{1000});
    ASSERT_TRUE(waitFor([&] { return hub.connections().at(0).closedByClient; }));
    passLastWait();
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    // What came after the silence check was set counts as life: one more silent period is
    // needed.
    timers.advance(kIdleTimeoutMs);
    EXPECT_TRUE(client->isConnected());
    timers.advance(kIdleTimeoutMs);
    EXPECT_FALSE(client->isConnected());
    // The second connection had delivered "a" before it fell silent, so the row of failures began
    // again and the wait is 1000, not 2000.
    ASSERT_EQ(reconnectWaits(timers), (QList<int>{1000, 1000}));
    passLastWait();
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
}

TEST_F(MercureClientTest, APausedClientHoldsItsEventsUntilItResumes)
{
    hub.add(HubScript{HubStep::head(), HubStep::chunk("data: a\n\n"), HubStep::wait(300),
                      HubStep::chunk("data: b\n\n"), HubStep::hang()});
    start();
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    client->pause();
    // Longer than the hub's 300 ms, so "b" has been sent while the client is paused. This is the
    // helper that lets real time pass; the call above it is the client's own pause.
    pause(600);
    EXPECT_EQ(events, QStringList{"a\n"});
    client->resume();
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
}

TEST_F(MercureClientTest, TheHubsRetrySetsTheFirstWaitUpToTheCeiling)
{
    // A block without data delivers no event, but its retry still counts and replaces the first
    // wait of 1000.
    hub.add(streamOf({"retry: 5000\n\n"}, HubStep::drop()));
    hub.add(streamOf({"data: a\nretry: 99999999999999\n\n"}, HubStep::end()));
    hub.add(streamOf({"data: b\n\n"}));
    start();
    ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == 1; }));
    passLastWait();
    ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == 2; }));
    EXPECT_EQ(reconnectWaits(timers), (QList<int>{5000, 30000}));
    // Real time comes back after the ceiling, not never.
    timers.advance(29999);
    pause(50);
    EXPECT_EQ(hub.connections().size(), 2);
    timers.advance(1);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MercureClientTest, AnEventOverTheCapIsSkippedAndTheNextOneArrives)
{
    tarvik::testing::LogCapture logs;
    const QByteArray megabyte(1024 * 1024, 'x');
    // C3 announces a two-byte character, but 28 cannot be its second byte, so the first event is
    // not UTF-8. The third block takes nine chunks of 1024 * 1024 bytes, one more than the 8388608
    // bytes allowed.
    QList<QByteArray> parts{"id: 1\ndata: \xC3\x28\n\n", "id: 2\ndata: ok\n\n", "id: big\ndata: "};
    for (int i = 0; i < 9; ++i)
        parts.append(megabyte);
    parts.append("\n\nid: 4\ndata: small\n\n");
    hub.add(streamOf(parts));
    start();
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }, 20000));
    EXPECT_EQ(events, (QStringList{"ok\n", "small\n"}));
    // The ids go on past the dropped events, and the connection stays the same one: a bad event
    // costs itself and not the stream.
    EXPECT_EQ(client->lastEventId(), "4");
    EXPECT_EQ(hub.connections().size(), 1);
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(reconnectWaits(timers).isEmpty());
    const QString log = logs.messages("tarvik.hub").join(u'\n');
    EXPECT_TRUE(log.contains(
            "Mercure: Invalid event dropped: its bytes are not UTF-8 (event id \"1\")"))
            << log.toStdString();
    EXPECT_TRUE(log.contains("Mercure: Invalid event dropped: more than 8388608 bytes (event id "
                             "\"big\")"))
            << log.toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MercureClientTest, AConnectionThatBroughtNothingUsableLeavesTheWaitsGrowing)
{
    MercureClientOptions small = options();
    // Small enough that the 100 bytes of data in the second block go over it.
    small.maxBlockBytes = 64;
    hub.add(HubScript{HubStep::head(503, "text/plain"), HubStep::end()});
    // Accepted, but its only events are dropped: the hub would send them again from an older id.
    hub.add(streamOf({"id: 1\ndata: \xC3\x28\n\n", "data: " + QByteArray(100, 'x') + "\nid: 2\n\n",
                      ": hi\n"},
                     HubStep::drop()));
    hub.add(streamOf({"data: after\n\n"}, HubStep::drop()));
    hub.add(streamOf({}));
    start({QStringLiteral("/t")}, std::nullopt, small);
    for (int failures = 1; failures <= 3; ++failures) {
        ASSERT_TRUE(waitFor([&] { return reconnectWaits(timers).size() == failures; }));
        passLastWait();
    }
    ASSERT_TRUE(waitFor([&] { return hub.connections().size() == 4; }));
    // The refusal gives 1000. The accepted connection whose events were both dropped does not
    // start the row again, so 2000 follows. "after" is delivered on the third, which brings the
    // wait back to 1000.
    EXPECT_EQ(reconnectWaits(timers), (QList<int>{1000, 2000, 1000}));
    EXPECT_EQ(events, QStringList{"after\n"});
    // The id stood after the data that went over the limit and was still taken, so the hub is
    // asked to go on behind the dropped event.
    EXPECT_EQ(hub.connections().at(2).header("Last-Event-ID"), "2");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MercureClientTest, AnEmptyTopicListFailsWithoutARequest)
{
    start({});
    // The bad list is reported through the error callback and then the end callback, not thrown
    // out of listen().
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    EXPECT_EQ(errors, QStringList{"Missing one or many expression matching one or several topics"});
    pause(50);
    EXPECT_TRUE(hub.connections().isEmpty());
}

TEST_F(MercureClientTest, OverHttpsTheHubsCertificateIsChecked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The certificate has to name the address the client connects to, or the trusted client below
    // would refuse it too.
    const tarvik::testing::TestCertificate made
            = tarvik::testing::makeTestCertificate(dir.path(), QStringLiteral("IP:127.0.0.1"));
    if (!made.problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made.certificate);
    tls.setPrivateKey(made.key);
    // Set on the server's side: it asks the client for no certificate. The client's check of the
    // server is not touched by it.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    FakeServer server;
    ASSERT_TRUE(server.listenTls(tls));
    server.sseRoute(QStringLiteral("/m"),
                    [](const tarvik::testing::RecordedRequest &,
                       std::shared_ptr<tarvik::testing::SseStream> s) { s->send("hello"); });
    const QString address = server.baseUrl().toString() + QStringLiteral("/m");

    // Unknown certificate: a failed connection like any other, tried again later.
    QStringList got;
    MercureClient untrusted(address, {QStringLiteral("/t")}, std::nullopt, options());
    Subscription a = untrusted.listen([&](const MercureEvent &e) { got.append(e.data); },
                                      [&](const MercureException &e) { errors.append(e.text()); });
    ASSERT_TRUE(waitFor([&] { return !reconnectWaits(timers).isEmpty(); }));
    EXPECT_TRUE(got.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // The TLS handshake failed first, so the request with its headers never reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
    // Both clients append to the same list, so the first is stopped before the second starts.
    a.cancel();

    MercureClientOptions trusting = options();
    trusting.trustedCertificates = {made.certificate};
    MercureClient trusted(address, {QStringLiteral("/t")}, std::nullopt, trusting);
    Subscription b = trusted.listen([&](const MercureEvent &e) { got.append(e.data); });
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got, QStringList{"hello\n"});
}

} // namespace
