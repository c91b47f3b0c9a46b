/*
 * Runs an ApiClient with the installed hooks against a local fake server and checks what they do
 * to requests, answers, stored state and screens. On the way out they add the shared cancel token
 * and fixed headers; on the way back they look for the maintenance page, keep cookies and the
 * connection state in the store's boxes, and turn a 401 into a return to the login screen.
 * Maintenance and the root navigator are process-wide, so cases set and clear them themselves.
 * Maintenance queues its screen change, so the event loop has to run before the navigator is
 * checked.
 */
#include "config/api_client.h"
#include "config/logging_hook.h"
#include "config/maintenance_hook.h"
#include "config/request_hooks.h"
#include "cookie/app_cookie_jar.h"

#include "core/async.h"
#include "database/store.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::RecordedRequest;
using tarvik::testing::RecordingNavigator;

namespace {

// Takes the request and leaves it without an answer, so that it stays in flight until something
// cancels it.
FakeAnswer hanging(const RecordedRequest &)
{
    FakeAnswer a;
    a.hang = true;
    return a;
}

// The client as the entry point sets it up: maintenance, cookies, logging, in that order.
class RequestHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Maintenance::resetForTesting();
        AppCookieJar::instance().resetForTesting();
        ASSERT_TRUE(dir.isValid());
        store.setHomePath(dir.path());
        // The store owns the boxes and the fixture only points to them, so these pointers are of
        // no use once closeAll has run.
        cache = &store.openBox(QStringLiteral("cache"));
        session = &store.openBox(QStringLiteral("session"));
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        installRequestHooks(client, store);
        setRootNavigator(&navigator);
    }

    void TearDown() override
    {
        // Cleared first, because the navigator is a member of the fixture and is destroyed right
        // after this.
        setRootNavigator(nullptr);
        Maintenance::resetForTesting();
        AppCookieJar::instance().resetForTesting();
    }

    // Runs the queued screen change. Without it the navigator would still show the old screen.
    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    Store store;
    Box *cache = nullptr;
    Box *session = nullptr;
    FakeServer server;
    ApiClient client;
    RecordingNavigator navigator{QStringLiteral("home")};
};

// The client follows the redirect and gets an ordinary 200 page, so it is the address it ended on
// that gives maintenance away. The caller gets a BadResponse error without a response instead of
// the page.
TEST_F(RequestHooksTest, FollowedRedirectToMaintenancePageStartsMaintenance)
{
    server.route("GET", "/api/list", FakeAnswer::redirect("/page_en_maintenance"));
    server.route(
            "GET", "/page_en_maintenance",
            FakeAnswer::text("<html>maintenance</html>").withHeader("content-type", "text/html"));
    const ApiError e = failureOf(client.get(QStringLiteral("/api/list")));
    EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse);
    EXPECT_EQ(e.payload(), "Maintenance mode activated");
    EXPECT_FALSE(e.response());
    EXPECT_TRUE(Maintenance::isActive());
    settle();
    EXPECT_EQ(navigator.routeNames(), QStringList{"maintenance"});

    // From now on nothing reaches the network.
    server.clearRequests();
    // Refused before it is sent, which is why the kind is Cancelled here and was BadResponse at
    // the detection.
    const ApiError refused = failureOf(client.get(QStringLiteral("/api/other")));
    EXPECT_EQ(refused.kind(), ApiErrorKind::Cancelled);
    EXPECT_EQ(refused.payload(), "Maintenance mode active");
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    // Still the one call made at the detection: a refused request doesn't open the screen again.
    EXPECT_EQ(navigator.calls().size(), 1);
}

// The path is /app, /hop on the second server, the maintenance page there, then /login back on the
// first. Neither the address asked for nor the last one names maintenance, so each hop has to be
// looked at.
TEST_F(RequestHooksTest, MaintenancePageOnAMiddleHopStartsMaintenance)
{
    FakeServer other;
    ASSERT_TRUE(other.listen(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    // An absolute address, since a relative one would be resolved against the second server.
    const QByteArray back = server.baseUrl().toEncoded() + "/login";
    server.route("GET", "/app", FakeAnswer::redirect(other.baseUrl().toEncoded() + "/hop"));
    other.route("GET", "/hop", FakeAnswer::redirect("/page_en_maintenance"));
    other.route("GET", "/page_en_maintenance", FakeAnswer::redirect(back));
    server.route("GET", "/login", FakeAnswer::json(QByteArray("{}")));
    // The request would end on an ordinary page.
    const ApiError e = failureOf(client.get(QStringLiteral("/app")));
    EXPECT_EQ(e.payload(), "Maintenance mode activated");
    EXPECT_TRUE(Maintenance::isActive());
    // The chain was cut at the maintenance page: its own redirect was not followed.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/login")).isEmpty());
    settle();
    EXPECT_EQ(navigator.routeNames(), QStringList{"maintenance"});
}

TEST_F(RequestHooksTest, ScreenSwitchWaitsForTheCurrentHandler)
{
    server.route("GET", "/app", FakeAnswer::redirect("https://h.example/page_en_maintenance"));
    RequestOptions manual;
    manual.followRedirects = false;
    QStringList seenAtFailure;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
    // parameters live in its frame while captures live in the lambda object.
    auto task = [](ApiClient &c, RequestOptions o, RecordingNavigator &nav,
                   QStringList &seen) -> QCoro::Task<void> {
        try {
            co_await c.get(QStringLiteral("/app"), {}, std::move(o));
        } catch (const ApiError &) {
            // Noted inside the handler, before control returns to the event loop: the failure has
            // arrived but the screen is still home.
            seen = nav.routeNames();
        }
    };
    runSync(task(client, manual, navigator, seenAtFailure));
    EXPECT_EQ(seenAtFailure, QStringList{"home"});
    settle();
    EXPECT_EQ(navigator.routeNames(), QStringList{"maintenance"});
}

TEST_F(RequestHooksTest, MaintenanceRedirectNotFollowed)
{
    server.route("GET", "/app", FakeAnswer::redirect("https://h.example/page_en_maintenance"));
    RequestOptions probe;
    probe.followRedirects = false;
    // With each status accepted, the 302 counts as a success and goes through the response side,
    // which doesn't take its Location as a sign of maintenance.
    probe.acceptStatus = [](int) {
        return true;
    };
    // A caller accepting every status sees the 302 itself.
    const ApiResponse r = runSync(client.get(QStringLiteral("/app"), {}, probe));
    EXPECT_EQ(r.status, 302);
    EXPECT_FALSE(Maintenance::isActive());

    // Under the default rule the same 302 is a refused status. It takes the error side, where the
    // Location is examined.
    RequestOptions manual;
    manual.followRedirects = false;
    const ApiError e = failureOf(client.get(QStringLiteral("/app"), {}, manual));
    EXPECT_EQ(e.payload(), "Maintenance mode activated");
    EXPECT_TRUE(Maintenance::isActive());
}

TEST_F(RequestHooksTest, InFlightRequestsAreCancelledAtDetection)
{
    server.route("GET", "/slow", &hanging);
    server.route("GET", "/probe", FakeAnswer::redirect("/page_en_maintenance"));
    server.route("GET", "/page_en_maintenance", FakeAnswer::text("down"));
    QCoro::Task<ApiResponse> slow = client.get(QStringLiteral("/slow"));
    // The slow request must have reached the server before the probe goes out; otherwise it could
    // be refused at the start instead of cancelled in flight.
    ASSERT_TRUE(server.waitForRequests(1));
    failureOf(client.get(QStringLiteral("/probe")));
    const ApiError cancelled = failureOf(std::move(slow));
    EXPECT_EQ(cancelled.kind(), ApiErrorKind::Cancelled);
    // A fresh token replaced the cancelled one.
    ASSERT_TRUE(Maintenance::sharedToken());
    EXPECT_FALSE(Maintenance::sharedToken()->isCancelled());
}

// Two answers revealing maintenance may arrive one after the other. Both must fail for their
// callers, but only the first may open the screen.
TEST(MaintenanceHook, LateDetectionFailsButSwitchesTheScreenOnce)
{
    Maintenance::resetForTesting();
    RecordingNavigator navigator(QStringLiteral("home"));
    setRootNavigator(&navigator);
    Maintenance hook;
    ApiResponse revealing;
    revealing.status = 200;
    // A path without a host and with a query is still recognised.
    revealing.finalUrl = QStringLiteral("/page_en_maintenance?from=app");
    for (int i = 0; i < 2; ++i) {
        try {
            hook.onResponse(revealing);
            // Reached only if the hook lets the answer through, which a bare try block would not
            // notice.
            ADD_FAILURE() << "passed";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse);
            EXPECT_EQ(e.payload(), "Maintenance mode activated");
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator.calls().size(), 1);

    // Without a navigator nothing is shown, and nothing breaks.
    Maintenance::resetForTesting();
    setRootNavigator(nullptr);
    EXPECT_THROW(hook.onResponse(revealing), ApiError);
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator.calls().size(), 1);
    Maintenance::resetForTesting();
}

// Calls the error side directly. It reacts to a 302 whose Location is the maintenance page, with
// or without a closing slash; a 301 to the same page doesn't count, nor does an error without a
// Location.
TEST(MaintenanceHook, OnlyA302LocationCounts)
{
    Maintenance::resetForTesting();
    Maintenance hook;
    struct Case
    {
        int status;
        QByteArray location;
        bool detected;
    };
    const Case cases[] = {
            {302, "https://h.example/page_en_maintenance", true},
            {302, "/page_en_maintenance/", true},
            {302, "/login", false},
            {301, "/page_en_maintenance", false},
            {500, "", false},
    };
    for (const Case &c : cases) {
        // Maintenance stays active once detected, so without a reset the first case would make
        // isActive true for the ones after it.
        Maintenance::resetForTesting();
        ApiResponse response;
        response.status = c.status;
        if (!c.location.isEmpty())
            response.headers.append({"location", c.location});
        ApiError error(ApiErrorKind::BadResponse, QString(), ApiRequest(), response);
        bool rejected = false;
        try {
            // Returning normally means the hook leaves the error as it is; a detection throws
            // another in its place.
            hook.onError(error);
        } catch (const ApiError &e) {
            rejected = e.payload() == "Maintenance mode activated";
        }
        EXPECT_EQ(rejected, c.detected) << c.status << " " << c.location.constData();
        EXPECT_EQ(Maintenance::isActive(), c.detected);
    }
    Maintenance::resetForTesting();
    // Runs any screen change still queued while no navigator is set, so none is left over for a
    // later test.
    QCoreApplication::processEvents();
}

TEST_F(RequestHooksTest, EveryRequestCarriesTheSharedToken)
{
    struct Spy : RequestHook
    {
        QList<std::shared_ptr<CancelToken>> tokens;
        void onRequest(ApiRequest &r) override { tokens.append(r.cancelToken); }
    };
    auto spy = std::make_shared<Spy>();
    // Added after the installed hooks, to see the request as they leave it.
    client.addHook(spy);
    server.route("GET", "/a", FakeAnswer::json(QByteArray("{}")));
    runSync(client.get(QStringLiteral("/a")));
    runSync(client.get(QStringLiteral("/a")));
    ASSERT_EQ(spy->tokens.size(), 2);
    EXPECT_TRUE(spy->tokens[0]);
    // Compares the pointers: both requests hold the very same token, so cancelling it once reaches
    // both.
    EXPECT_EQ(spy->tokens[0], spy->tokens[1]);
    EXPECT_EQ(spy->tokens[0], Maintenance::sharedToken());
}

// The name ends at the first equals sign and the value at the first semicolon, so token=x=y==
// keeps x=y== as its value. Spaces are kept, an empty value is valid, and a header without an
// equals sign gives nothing.
TEST(LoggingSetCookie, Parsing)
{
    using Parsed = std::optional<std::pair<QString, QString>>;
    const std::pair<QByteArray, Parsed> cases[] = {
            {"PHPSESSID=abc; path=/; HttpOnly", std::pair{QString("PHPSESSID"), QString("abc")}},
            {"token=x=y==", std::pair{QString("token"), QString("x=y==")}},
            {" sp = v ;x", std::pair{QString(" sp "), QString(" v ")}},
            {"empty=", std::pair{QString("empty"), QString()}},
            {"noequals", std::nullopt},
    };
    for (const auto &[header, expected] : cases)
        EXPECT_EQ(Logging::parseSetCookie(header), expected) << header.constData();
}

TEST_F(RequestHooksTest, SetCookieValuesMergeIntoTheSessionMap)
{
    // Starts with one name the server doesn't send and one it does, to tell merging from
    // replacing: old stays, a goes from 0 to 1 and b is added. The header without an equals sign
    // is skipped and doesn't stop the one after it.
    runSync(session->put(QStringLiteral("session"), ValueMap{{"old", "kept"}, {"a", "0"}}));
    server.route("GET", "/login",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "a=1; Path=/; HttpOnly")
                         .withHeader("Set-Cookie", "broken")
                         .withHeader("Set-Cookie", "b=x=y"));
    runSync(client.get(QStringLiteral("/login")));
    EXPECT_EQ(session->get(QStringLiteral("session")),
              Value(ValueMap{{"old", "kept"}, {"a", "1"}, {"b", "x=y"}}));
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(true));
}

// The hooks look the boxes up through the store at each answer. Had they kept references from
// installation, closing the store would leave them pointing at boxes that are gone.
TEST_F(RequestHooksTest, BoxesAreFoundAtEachAnswerSoAClosedStoreIsNoHazard)
{
    server.route("GET", "/login",
                 FakeAnswer::json(QByteArray("{}")).withHeader("Set-Cookie", "sid=1"));
    runSync(client.get(QStringLiteral("/login")));
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(true));

    store.closeAll();
    cache = session = nullptr;
    // Nowhere to write: the answer still reaches the caller.
    EXPECT_EQ(runSync(client.get(QStringLiteral("/login"))).status, 200);

    cache = &store.openBox(QStringLiteral("cache"));
    session = &store.openBox(QStringLiteral("session"));
    // Puts back a false and removes the session map, so the values checked below can only come
    // from the next answer and not from the first one.
    runSync(cache->put(QStringLiteral("isConnect"), false));
    runSync(session->deleteKey(QStringLiteral("session")));
    runSync(client.get(QStringLiteral("/login")));
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(true));
    EXPECT_EQ(session->get(QStringLiteral("session")), Value(ValueMap{{"sid", "1"}}));
}

TEST_F(RequestHooksTest, IsConnectFollowsReachability)
{
    // Nothing answers at this address, so the failure is a socket error, the kind that records
    // false.
    client.setBaseUrl(tarvik::testing::unreachableBaseUrl());
    const ApiError e = failureOf(client.get(QStringLiteral("/x")));
    EXPECT_TRUE(e.isSocketError());
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(false));

    client.setBaseUrl(server.baseUrl());
    // The server does answer here, yet the 404 leaves the earlier false in place; it takes a
    // successful answer to record true.
    server.route("GET", "/gone", FakeAnswer::json(QByteArray("{}"), 404));
    failureOf(client.get(QStringLiteral("/gone")));
    // A refused status takes the error side, which records only unreachable servers.
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(false));

    server.route("GET", "/ok", FakeAnswer::json(QByteArray("{}")));
    runSync(client.get(QStringLiteral("/ok")));
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(true));
}

TEST_F(RequestHooksTest, IsConnectIsWrittenOnlyWhenItChanges)
{
    server.route("GET", "/ok", FakeAnswer::json(QByteArray("{}")));
    // Counts the box's changes, since the value alone can't tell one write from twenty.
    QSignalSpy writes(cache, &Box::changed);
    for (int i = 0; i < 20; ++i)
        runSync(client.get(QStringLiteral("/ok")));
    // The first success stores true and the other 19 find it there already.
    EXPECT_EQ(writes.size(), 1);

    client.setBaseUrl(tarvik::testing::unreachableBaseUrl());
    for (int i = 0; i < 3; ++i)
        failureOf(client.get(QStringLiteral("/ok")));
    // Three failures add a single change, from true to false; the two successes further down add
    // the third, back to true.
    EXPECT_EQ(writes.size(), 2);
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(false));

    client.setBaseUrl(server.baseUrl());
    runSync(client.get(QStringLiteral("/ok")));
    runSync(client.get(QStringLiteral("/ok")));
    EXPECT_EQ(writes.size(), 3);
    EXPECT_EQ(cache->get(QStringLiteral("isConnect")), Value(true));
}

TEST_F(RequestHooksTest, FailedCacheAndSessionWritesAreReportedAndTheAnswerStands)
{
    QSignalSpy reports(&store.writeReports(), &StoreWriteReports::writeFailed);
    // Only the boxes are closed, not the store, so the hooks still try to write and each write
    // fails. That differs from a closed store, where there is nothing to write to.
    cache->close();
    session->close();
    server.route("GET", "/login",
                 FakeAnswer::json(QByteArray("{}")).withHeader("Set-Cookie", "a=1"));
    // The call returns normally: a failed write is reported through the store and not thrown at
    // the caller.
    runSync(client.get(QStringLiteral("/login")));
    ASSERT_EQ(reports.count(), 2);
    // Only the box and the operation are compared. The connection state is written before the
    // cookies, hence cache before session.
    EXPECT_EQ(reports.at(0).mid(0, 2), (QVariantList{"cache", "put"}));
    EXPECT_EQ(reports.at(1).mid(0, 2), (QVariantList{"session", "put"}));
}

TEST_F(RequestHooksTest, UnauthorizedSendsToLoginAndStillFails)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray(R"({"message":"bad"})"), 401));
    int expired = 0;
    const Subscription listening = onSessionExpired([&] { ++expired; });
    // Puts a second screen on top of home, so the check below shows that login replaces the whole
    // stack and isn't just pushed onto it.
    navigator.push(QStringLiteral("process"));
    const ApiError e = failureOf(client.post(QStringLiteral("/login"), Value(ValueMap{})));
    EXPECT_EQ(e.status(), 401);
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
    EXPECT_EQ(expired, 1);
    // The sign-in screen already open stays, with what the user typed in it.
    navigator.clearCalls();
    EXPECT_EQ(failureOf(client.post(QStringLiteral("/login"), Value(ValueMap{}))).status(), 401);
    EXPECT_TRUE(navigator.calls().isEmpty());
    // The notice is sent for the second 401 too, although the screen didn't change.
    EXPECT_EQ(expired, 2);

    // Without a navigator there is no screen to change, and the caller still gets the 401.
    setRootNavigator(nullptr);
    EXPECT_EQ(failureOf(client.post(QStringLiteral("/login"), Value(ValueMap{}))).status(), 401);
}

TEST_F(RequestHooksTest, ALateRefusalOfASessionAlreadyOverEndsNothing)
{
    // The session ends while the request is at the server: a log-out, or the next user's
    // sign-in attempt, whose screens must stay.
    server.route("GET", "/old", [](const RecordedRequest &) {
        // Ending the session inside the server's handler places it exactly between the sending of
        // the request and its answer. The 401 then belongs to a session that is already over.
        endSessionRequests();
        return FakeAnswer::json(QByteArray("{}"), 401);
    });
    server.route("GET", "/now", FakeAnswer::json(QByteArray("{}"), 401));
    int expired = 0;
    const Subscription listening = onSessionExpired([&] { ++expired; });
    navigator.push(QStringLiteral("two-fa"));
    // Forgets the push above, so that any call seen later was made by the hooks.
    navigator.clearCalls();

    EXPECT_EQ(failureOf(client.get(QStringLiteral("/old"))).status(), 401);
    EXPECT_TRUE(navigator.calls().isEmpty());
    EXPECT_EQ(expired, 0);

    // A request of the session under way still ends it.
    EXPECT_EQ(failureOf(client.get(QStringLiteral("/now"))).status(), 401);
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
    EXPECT_EQ(expired, 1);
}

TEST_F(RequestHooksTest, PlatformAndContentTypeOnEveryRequest)
{
    server.route("GET", "/g", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/up", FakeAnswer::json(QByteArray("{}")));
    RequestOptions options;
    // The caller's own values must lose: web becomes mobile and text/plain becomes
    // application/json, with one value left for each header.
    options.headers = {{"Platform", "web"}, {"Content-Type", "text/plain"}};
    runSync(client.get(QStringLiteral("/g"), {}, options));
    const RecordedRequest get = server.lastRequest();
    EXPECT_EQ(get.headerValues("platform"), QList<QByteArray>{"mobile"});
    EXPECT_EQ(get.headerValues("content-type"), QList<QByteArray>{"application/json"});

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("report.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    MultipartForm form;
    form.addField(QStringLiteral("name"), QStringLiteral("r"));
    // The last two fields are left empty, and the part still goes out as application/pdf.
    form.addFile({QStringLiteral("file"), path, {}, {}});
    runSync(client.post(QStringLiteral("/up"), std::move(form)));
    const RecordedRequest up = server.lastRequest();
    EXPECT_EQ(up.headerValues("platform"), QList<QByteArray>{"mobile"});
    ASSERT_EQ(up.headerValues("content-type").size(), 1);
    // An upload must keep its own content type, because the boundary in it is what lets the server
    // split the body. Forcing application/json here would make the parts unreadable.
    EXPECT_TRUE(up.header("content-type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(up.parts.size(), 2);
    EXPECT_EQ(up.parts[1].contentType, "application/pdf");
}

} // namespace
