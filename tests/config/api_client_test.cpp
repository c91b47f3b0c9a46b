/*
 * Runs ApiClient against a local fake HTTP server and checks both ends of the exchange: the
 * decoded ApiResponse or ApiError that the caller gets, and the requests that the server recorded.
 * A few tests at the top check query and form encoding without a connection. The others register
 * routes first, then send, waiting with runSync for a success or failureOf for an error, and then
 * inspect the server. Hooks and cancel tokens are driven through the same path, and tests that
 * count requests clear the recorded ones between steps. The helpers near the end build chunked and
 * gzip-packed answers byte for byte, so that damaged or oversized bodies can be served on purpose.
 */
#include "config/api_client.h"

#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <memory>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::LogCapture;
using tarvik::testing::RecordedRequest;

namespace {

// GoogleTest builds a new fixture object for each test, so routes, hooks, time-outs and size
// limits set in one test don't reach the next. Members are destroyed in reverse order, so the
// client goes before the server it talks to.
class ApiClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // server that did not come up.
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
    }

    FakeServer server;
    ApiClient client;
};

TEST(QueryEncoding, ValuesAreOneQueryValueEach)
{
    // Each of & # = + has a meaning of its own in a query, so all are escaped inside a value. A
    // space must come out as %20, not as a plus sign.
    EXPECT_EQ(encodeQueryValue(QStringLiteral("a&b#c=d+e f")), "a%26b%23c%3Dd%2Be%20f");
    EXPECT_EQ(encodeQueryValue(42), "42");
    EXPECT_EQ(encodeQueryValue(true), "true");
    EXPECT_EQ(encodeQueryValue(Value()), "");
    // The letter is two bytes in UTF-8, C3 and A9, and each byte is escaped on its own.
    EXPECT_EQ(encodeQueryValue(QStringLiteral("é")), "%C3%A9");
}

TEST(QueryEncoding, MapJoinsThePathAndRepeatsListKeys)
{
    ApiRequest request;
    // The path brings a query of its own, so the map must be joined with &. The second half of the
    // test has a path without one, where the join is a question mark.
    request.path = QStringLiteral("/api/x?fixed=1");
    // A list repeats its key once per element in list order, so 3, 1, 2 stays unsorted. A null
    // value leaves the bare key without an equals sign, and the keys keep the order in which they
    // were inserted.
    request.query = ValueMap{{"processes[]", ValueList{3, 1, 2}},
                             {"flag", Value()},
                             {"q", QStringLiteral("a+b c")},
                             {"on", false}};
    // FullyEncoded keeps the percent escapes in the compared text; the default format of
    // QUrl::toString would decode some of them, such as %20.
    EXPECT_EQ(request.url(QUrl(QStringLiteral("https://h.example"))).toString(QUrl::FullyEncoded),
              "https://h.example/api/x?fixed=1&processes%5B%5D=3&processes%5B%5D=1"
              "&processes%5B%5D=2&flag&q=a%2Bb%20c&on=false");
    request.path = QStringLiteral("/api/x");
    request.query = ValueMap{{"a", 1}};
    EXPECT_EQ(request.url(QUrl(QStringLiteral("https://h.example"))).toString(QUrl::FullyEncoded),
              "https://h.example/api/x?a=1");
}

TEST(MultipartFormFields, TextForms)
{
    MultipartForm form;
    form.addField(QStringLiteral("n"), 7);
    form.addField(QStringLiteral("b"), true);
    // A null still produces a field, with empty text, so the form keeps its four entries.
    form.addField(QStringLiteral("z"), Value());
    form.addField(QStringLiteral("t"), QStringLiteral("x"));
    // Fatal, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(form.fields.size(), 4);
    EXPECT_EQ(form.fields[0].value, "7");
    EXPECT_EQ(form.fields[1].value, "true");
    EXPECT_EQ(form.fields[2].value, "");
    EXPECT_EQ(form.fields[3].value, "x");
}

TEST_F(ApiClientTest, GetSendsQueryAndDecodesJson)
{
    // The keys are out of alphabetical order and 2.0 has no fraction, so the checks below show
    // that decoding neither sorts keys nor turns a whole double into an integer.
    server.route("GET", "/api/items", FakeAnswer::json(QByteArray(R"({"b":1,"a":2.0})")));
    const ApiResponse r
            = runSync(client.get(QStringLiteral("/api/items"), ValueMap{{"search", "a&b #=+"}}));
    EXPECT_EQ(r.status, 200);
    ASSERT_TRUE(r.data.isMap());
    EXPECT_EQ(r.data.toMap().keys(), (QList<MapKey>{"b", "a"}));
    EXPECT_TRUE(r.data["a"].isDouble());
    const RecordedRequest &sent = server.lastRequest();
    // The raw query shows the exact bytes sent, while queryValues shows that they decode back to
    // one value. An unescaped & would have split it in two.
    EXPECT_EQ(sent.rawQuery, "search=a%26b%20%23%3D%2B");
    EXPECT_EQ(sent.queryValues(QStringLiteral("search")), QStringList{"a&b #=+"});
}

TEST_F(ApiClientTest, JsonBodyKeepsOrderAndUtf8)
{
    // An answer without a body must give null data rather than fail as broken JSON.
    server.route("POST", "/api/save", FakeAnswer::empty(204));
    const ApiResponse r = runSync(client.post(
            QStringLiteral("/api/save"), Value(ValueMap{{"z", "é"}, {"a", Value()}, {"m", 1}})));
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.data.isNull());
    EXPECT_EQ(server.lastRequest().body, QByteArray(R"({"z":"é","a":null,"m":1})"));
}

TEST_F(ApiClientTest, ResponseTypes)
{
    // The same route is read twice. As text the two bytes c3 a9 become one character; as bytes
    // they come back untouched.
    server.route("GET", "/t", FakeAnswer::text("plain \xc3\xa9"));
    RequestOptions text;
    text.responseType = ResponseType::PlainText;
    EXPECT_EQ(runSync(client.get(QStringLiteral("/t"), {}, text)).data.toText(), "plain é");
    RequestOptions bytes;
    bytes.responseType = ResponseType::Bytes;
    EXPECT_EQ(runSync(client.get(QStringLiteral("/t"), {}, bytes)).data.toBytes(),
              QByteArray("plain \xc3\xa9"));
}

TEST_F(ApiClientTest, BrokenJsonIsBadResponseWithTheAnswer)
{
    // The JSON stops after the colon, so decoding fails although an answer arrived. The error has
    // to carry that answer with its raw bytes, so that the caller can still look at what was sent.
    server.route("GET", "/bad", FakeAnswer::json(QByteArray("{\"a\":")));
    const ApiError e = tarvik::testing::failureOf(client.get(QStringLiteral("/bad")));
    EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse);
    ASSERT_TRUE(e.response());
    EXPECT_EQ(e.response()->rawBody, "{\"a\":");
}

TEST_F(ApiClientTest, StatusRule)
{
    server.route("GET", "/missing", FakeAnswer::json(QByteArray(R"({"error":"no"})"), 404));
    const ApiError e = tarvik::testing::failureOf(client.get(QStringLiteral("/missing")));
    EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse);
    EXPECT_EQ(e.status(), 404);
    // The body of a rejected status is decoded too, so a caller can read the server's own message
    // from the error.
    EXPECT_EQ(e.response()->data["error"].toText(), "no");
    EXPECT_FALSE(e.isSocketError());

    RequestOptions any;
    // A caller's acceptStatus decides in place of the default rule, so the same 404 now counts as
    // a success.
    any.acceptStatus = [](int) {
        return true;
    };
    EXPECT_EQ(runSync(client.get(QStringLiteral("/missing"), {}, any)).status, 404);
}

TEST_F(ApiClientTest, RedirectsFollowedOrNot)
{
    server.route("GET", "/from", FakeAnswer::redirect("/to"));
    server.route("GET", "/to", FakeAnswer::json(QByteArray("[1]")));
    const ApiResponse followed = runSync(client.get(QStringLiteral("/from")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_TRUE(followed.finalUrl.endsWith(QLatin1String("/to")));

    RequestOptions manual;
    manual.followRedirects = false;
    // With following switched off the redirect itself is the result. This rule accepts nothing but
    // 302, so a success here also proves that /to was not fetched in its place.
    manual.acceptStatus = [](int s) {
        return s == 302;
    };
    const ApiResponse kept = runSync(client.get(QStringLiteral("/from"), {}, manual));
    EXPECT_EQ(kept.status, 302);
    EXPECT_EQ(kept.headerValues("location"), QList<QByteArray>{"/to"});
    EXPECT_TRUE(kept.finalUrl.endsWith(QLatin1String("/from")));
}

TEST_F(ApiClientTest, RedirectLimitAndMethods)
{
    // "/r/<n>" is n redirects away from an answer.
    for (int i = 1; i <= 6; ++i) {
        // Each route points one number lower, so /r/6 leads through /r/5 down to /r/0.
        server.route("GET", QStringLiteral("/r/%1").arg(i),
                     FakeAnswer::redirect("/r/" + QByteArray::number(i - 1)));
    }
    server.route("GET", "/r/0", FakeAnswer::json(QByteArray("{}")));
    // Five redirects are still followed. The comparison is with the whole string, so finalUrl
    // holds the path without scheme and host.
    EXPECT_EQ(runSync(client.get(QStringLiteral("/r/5"))).finalUrl, "/r/0");
    server.clearRequests();
    const ApiError tooMany = tarvik::testing::failureOf(client.get(QStringLiteral("/r/6")));
    EXPECT_EQ(tooMany.kind(), ApiErrorKind::Other);
    EXPECT_FALSE(tooMany.response());
    // The requests are /r/6 down to /r/1, which makes six. The answer of /r/1 would be the sixth
    // redirect, so the client gives up there and /r/0 is not asked for.
    EXPECT_EQ(server.requests().size(), 6);

    // What the target must receive after a POST is redirected with the given status: 301, 302 and
    // 303 turn it into a GET without a body, while 307 and 308 repeat method and body.
    struct Case
    {
        int status;
        QByteArray method;
        QByteArray body;
    };
    const Case cases[] = {
            {301, "GET", ""},
            {302, "GET", ""},
            {303, "GET", ""},
            {307, "POST", R"({"a":1})"},
            {308, "POST", R"({"a":1})"},
    };
    server.route("GET", "/target", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/target", FakeAnswer::json(QByteArray("{}")));
    RequestOptions json;
    // Set explicitly so that the loop can check that the content type is dropped together with the
    // body: for 303 both are empty at the target, for 307 both are present.
    json.headers = {{"content-type", "application/json"}};
    for (const Case &c : cases) {
        const QString from = QStringLiteral("/moved/%1").arg(c.status);
        server.route("POST", from, FakeAnswer::redirect("/target", c.status));
        // Forgets the requests of the previous case, so that lastRequest can't return one of them.
        server.clearRequests();
        runSync(client.post(from, Value(ValueMap{{"a", 1}}), json));
        const RecordedRequest &last = server.lastRequest();
        EXPECT_EQ(last.path, "/target") << c.status;
        EXPECT_EQ(last.method, c.method) << c.status;
        EXPECT_EQ(last.body, c.body) << c.status;
        EXPECT_EQ(last.header("content-type").isEmpty(), c.body.isEmpty()) << c.status;
    }
}

TEST_F(ApiClientTest, HopStepsSeeEveryHop)
{
    // Writes one line per step. A hop answer that leads nowhere further has an empty next URL,
    // which is why the final line reads "200 -> " with nothing after the arrow.
    struct HopLog : RequestHook
    {
        QStringList seen;
        bool rejectSecondHop = false;
        void onHopRequest(const ApiRequest &r, ApiHop &hop) override
        {
            seen.append(QStringLiteral("%1 %2 %3")
                                .arg(hop.index)
                                .arg(QString::fromLatin1(hop.method), hop.url.path()));
            // Thrown after the line is appended, so the log shows that the second hop was reached
            // even though its request must not go out.
            if (rejectSecondHop && hop.index == 1)
                throw ApiError(ApiErrorKind::Cancelled, QStringLiteral("refused"), r);
        }
        void onHopAnswer(const ApiRequest &, const ApiHop &hop) override
        {
            seen.append(QStringLiteral("%1 -> %2").arg(hop.status).arg(hop.next.path()));
        }
        void onError(ApiError &) override { seen.append(QStringLiteral("error")); }
    };
    // The test keeps its own pointer to the hook that the client uses, so it can read the log and
    // switch the rejection on between requests.
    auto hook = std::make_shared<HopLog>();
    client.addHook(hook);
    server.route("POST", "/from", FakeAnswer::redirect("/to", 303));
    server.route("GET", "/to", FakeAnswer::json(QByteArray("[1]")));
    runSync(client.post(QStringLiteral("/from"), Value()));
    // Indexes start at 0, and the second hop is already a GET when the hook sees it, because the
    // 303 has changed the method by then.
    EXPECT_EQ(hook->seen, (QStringList{"0 POST /from", "303 -> /to", "1 GET /to", "200 -> "}));

    // A rejection on a hop ends the request there, without the error steps.
    hook->seen.clear();
    hook->rejectSecondHop = true;
    server.clearRequests();
    const ApiError e = tarvik::testing::failureOf(client.post(QStringLiteral("/from"), Value()));
    EXPECT_EQ(e.payload(), "refused");
    EXPECT_EQ(hook->seen, (QStringList{"0 POST /from", "303 -> /to", "1 GET /to"}));
    // The rejection comes before the hop is sent, so the server has seen /from but not /to.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/to")).isEmpty());
}

TEST_F(ApiClientTest, MultipartFieldsThenFilesWithTypes)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    const QString raw = dir.filePath(QStringLiteral("blob"));
    for (const QString &p : {png, raw}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A hex escape takes in all hex digits that follow, so \x01b is the single byte 1B and the
        // literal holds exactly 10 bytes. The length is passed because the first byte is zero and
        // would end a C string. The line break and two dashes look like the start of a multipart
        // boundary and must still arrive as file content.
        f.write("\x00\x01bytes\r\n--", 10);
    }
    MultipartForm form;
    form.addField(QStringLiteral("id"), 12);
    form.addField(QStringLiteral("empty"), Value());
    // With no name and no type given, the part takes the file's own name, photo.png, and the type
    // image/png. The next file is sent under the name it was given instead of blob.
    form.addFile({QStringLiteral("file"), png, QString(), QString()});
    form.addFile({QStringLiteral("other"), raw, QStringLiteral("given.bin"), QString()});
    server.route("POST", "/upload", FakeAnswer::json(QByteArray("{}")));
    runSync(client.post(QStringLiteral("/upload"), std::move(form)));

    const RecordedRequest &sent = server.lastRequest();
    EXPECT_TRUE(sent.header("content-type").startsWith("multipart/form-data; boundary="));
    // Fatal, as the checks below index the parts: two fields, then two files, in the order in
    // which they were added.
    ASSERT_EQ(sent.parts.size(), 4);
    EXPECT_EQ(sent.parts[0].name, "id");
    EXPECT_EQ(sent.parts[0].data, "12");
    EXPECT_EQ(sent.parts[1].data, "");
    // An empty file name tells a text field apart from a file part.
    EXPECT_TRUE(sent.parts[1].fileName.isEmpty());
    EXPECT_EQ(sent.parts[2].fileName, "photo.png");
    EXPECT_EQ(sent.parts[2].contentType, "image/png");
    EXPECT_EQ(sent.parts[2].data, QByteArray("\x00\x01bytes\r\n--", 10));
    EXPECT_EQ(sent.parts[3].fileName, "given.bin");
    EXPECT_EQ(sent.parts[3].contentType, "application/octet-stream");
}

TEST_F(ApiClientTest, MissingFileIsOtherAndNothingIsSent)
{
    MultipartForm form;
    form.addFile({QStringLiteral("file"), QStringLiteral("/nonexistent/x.png"), {}, {}});
    const ApiError e
            = tarvik::testing::failureOf(client.post(QStringLiteral("/upload"), std::move(form)));
    EXPECT_EQ(e.kind(), ApiErrorKind::Other);
    // The unreadable file must be noticed before sending starts, so the server records no request,
    // not even a partial upload.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ApiClientTest, FailureKinds)
{
    server.route("GET", "/hang", [](const RecordedRequest &) {
        FakeAnswer a;
        a.hang = true;
        return a;
    });
    // Short limits, so that the route that never answers costs the test little time.
    client.setTimeouts(300, 300);
    const ApiError late = tarvik::testing::failureOf(client.get(QStringLiteral("/hang")));
    EXPECT_EQ(late.kind(), ApiErrorKind::Timeout);
    // No answer in time takes the offline path, as a refused connection does.
    EXPECT_TRUE(late.isSocketError());

    // A port nobody listens on.
    client.setBaseUrl(tarvik::testing::unreachableBaseUrl());
    const ApiError refused = tarvik::testing::failureOf(client.get(QStringLiteral("/x")));
    EXPECT_EQ(refused.kind(), ApiErrorKind::Connection);
    EXPECT_TRUE(refused.isSocketError());

    client.setBaseUrl(server.baseUrl());
    server.route("GET", "/drop", [](const RecordedRequest &) {
        FakeAnswer a;
        // This route drops each copy of the request, so a GET that is sent again fails too and
        // still ends as a connection error.
        a.closeWithoutAnswer = true;
        return a;
    });
    EXPECT_EQ(tarvik::testing::failureOf(client.get(QStringLiteral("/drop"))).kind(),
              ApiErrorKind::Connection);
}

// Each case first warms up a kept-alive connection, then sends a request on it that the server
// reads and drops. The client can't know whether that request took effect, so it may repeat just
// the methods where a second run does no harm. For those the server counts two copies and the
// caller sees a 200; POST and PATCH stop at one copy and fail.
TEST_F(ApiClientTest, AReusedConnectionClosedAfterTheRequestSendsOnlyIdempotentMethodsAgain)
{
    struct Case
    {
        QByteArray method;
        bool sentAgain; // else it fails as not reached, for the offline path to decide
    };
    const Case cases[] = {
            {"GET", true},     {"HEAD", true},  {"PUT", true},    {"DELETE", true},
            {"OPTIONS", true}, {"POST", false}, {"PATCH", false},
    };
    RequestOptions text;
    // The answers "warm" and "done" are not JSON, so the default decoding would fail.
    text.responseType = ResponseType::PlainText;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.constData());
        // Starts each case without the handler and counter of the previous one.
        server.clearRoutes();
        server.route("GET", "/warm", FakeAnswer::text("warm"));
        // The server reads the first copy, then closes the connection without answering.
        auto copies = std::make_shared<int>(0);
        // The handler holds the shared counter, so the count carries over from one copy of the
        // request to the next.
        server.route(c.method, "/stale", [copies](const RecordedRequest &) {
            FakeAnswer answer = FakeAnswer::text("done");
            // The counter is raised before the comparison: the first copy makes it 1 and is
            // dropped, the second makes it 2 and gets "done".
            answer.closeWithoutAnswer = ++*copies == 1;
            return answer;
        });
        // Leaves a kept-alive connection for the next request to use again.
        ASSERT_EQ(runSync(client.get(QStringLiteral("/warm"), {}, text)).status, 200);
        // Without this the copies of /stale would add up over the cases, and HEAD would count four
        // instead of two.
        server.clearRequests();

        ApiRequest request;
        request.method = c.method;
        request.path = QStringLiteral("/stale");
        // PUT has a body and is among the methods sent again, so this also covers a repeat that
        // has to carry its body.
        if (c.method == "POST" || c.method == "PUT" || c.method == "PATCH")
            request.body = ValueMap{{"n", 1}};
        request.options = text;
        // Has to exist before the request is sent in order to catch what is logged meanwhile.
        LogCapture log;
        if (c.sentAgain) {
            EXPECT_EQ(runSync(client.send(request)).status, 200);
            EXPECT_EQ(server.requestsTo(QStringLiteral("/stale")).size(), 2);
            continue;
        }
        const ApiError e = tarvik::testing::failureOf(client.send(request));
        EXPECT_EQ(e.kind(), ApiErrorKind::Connection) << e.what();
        EXPECT_TRUE(e.isSocketError());
        EXPECT_TRUE(e.payload().contains(QLatin1String("is not sent again"))) << e.what();
        EXPECT_EQ(server.requestsTo(QStringLiteral("/stale")).size(), 1);
        const QStringList logged = log.messages("tarvik.http");
        // One log line must name the method and end in the path, so that a request that was given
        // up can be recognised in the log.
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const QString &line) {
            return line.contains(QLatin1String(c.method + " request is not sent again"))
                    && line.endsWith(QLatin1String(": /stale"));
        })) << logged.join(u'\n').toStdString();
    }
}

TEST_F(ApiClientTest, CancelTokenEndsRequestsAsCancelled)
{
    server.route("GET", "/hang", [](const RecordedRequest &) {
        FakeAnswer a;
        a.hang = true;
        return a;
    });
    auto token = std::make_shared<CancelToken>();
    ApiRequest request;
    request.method = "GET";
    request.path = QStringLiteral("/hang");
    request.cancelToken = token;
    // Fires 100 ms later, while failureOf is waiting on the hanging route, so a request already
    // under way is cancelled. The token is the timer's context object, and the lambda keeps a
    // share of it.
    QTimer::singleShot(100, token.get(), [token] { token->cancel(); });
    const ApiError e = tarvik::testing::failureOf(client.send(request));
    EXPECT_EQ(e.kind(), ApiErrorKind::Cancelled);

    // Already cancelled: never sent.
    server.clearRequests();
    // The request still holds the token cancelled above, so it must fail before anything reaches
    // the server.
    request.path = QStringLiteral("/other");
    EXPECT_EQ(tarvik::testing::failureOf(client.send(request)).kind(), ApiErrorKind::Cancelled);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/other")).isEmpty());
}

// Appends its step to a shared list before it throws, so the list also shows the hook that
// rejected. The error text is the hook's name, which lets a test tell whose rejection reached the
// caller. The list is borrowed and must outlive the requests that run the hook.
struct RecordingHook : RequestHook
{
    QStringList *log;
    QString name;
    bool rejectRequest = false;
    bool rejectResponse = false;
    bool rejectError = false;
    RecordingHook(QStringList *l, QString n) : log(l), name(std::move(n)) { }
    void onRequest(ApiRequest &r) override
    {
        log->append(name + ":request");
        if (rejectRequest)
            throw ApiError(ApiErrorKind::Cancelled, name, r);
    }
    void onResponse(ApiResponse &r) override
    {
        log->append(name + ":response");
        if (rejectResponse)
            throw ApiError(ApiErrorKind::BadResponse, name, r.request);
    }
    void onError(ApiError &e) override
    {
        log->append(name + ":error");
        if (rejectError)
            throw ApiError(ApiErrorKind::Other, name, e.request());
    }
};

TEST_F(ApiClientTest, HooksRunInOrderAndARejectionStopsTheRest)
{
    server.route("GET", "/ok", FakeAnswer::json(QByteArray("{}")));
    server.route("GET", "/fail", FakeAnswer::json(QByteArray("{}"), 500));
    QStringList log;
    auto a = std::make_shared<RecordingHook>(&log, "a");
    auto b = std::make_shared<RecordingHook>(&log, "b");
    client.addHook(a);
    client.addHook(b);

    runSync(client.get(QStringLiteral("/ok")));
    EXPECT_EQ(log, (QStringList{"a:request", "b:request", "a:response", "b:response"}));

    log.clear();
    a->rejectRequest = true;
    EXPECT_EQ(tarvik::testing::failureOf(client.get(QStringLiteral("/ok"))).payload(), "a");
    // A rejected request stops at once: b is not asked, nothing is fetched, and the error steps
    // don't run either.
    EXPECT_EQ(log, QStringList{"a:request"});

    log.clear();
    a->rejectRequest = false;
    a->rejectResponse = true;
    EXPECT_EQ(tarvik::testing::failureOf(client.get(QStringLiteral("/ok"))).payload(), "a");
    // Both request steps ran, but the rejection by a keeps b from seeing the response, again
    // without error steps.
    EXPECT_EQ(log, (QStringList{"a:request", "b:request", "a:response"}));

    log.clear();
    // rejectResponse is still set but has no effect here, as a 500 goes to the error steps instead
    // of the response steps. An error thrown there replaces the original, so the caller sees "a",
    // and b is skipped.
    a->rejectError = true;
    EXPECT_EQ(tarvik::testing::failureOf(client.get(QStringLiteral("/fail"))).payload(), "a");
    EXPECT_EQ(log, (QStringList{"a:request", "b:request", "a:error"}));

    log.clear();
    // A hook that returns normally passes the error on, so both are called and the caller gets the
    // original 500.
    a->rejectError = false;
    const ApiError passed = tarvik::testing::failureOf(client.get(QStringLiteral("/fail")));
    EXPECT_EQ(passed.status(), 500);
    EXPECT_EQ(log, (QStringList{"a:request", "b:request", "a:error", "b:error"}));
}

TEST_F(ApiClientTest, HookHeadersReplaceCallerHeaders)
{
    server.route("GET", "/h", FakeAnswer::json(QByteArray("{}")));
    struct SetHeader : RequestHook
    {
        void onRequest(ApiRequest &r) override { r.setHeader("X-Mode", "hook"); }
    };
    client.addHook(std::make_shared<SetHeader>());
    RequestOptions options;
    options.headers = {{"x-mode", "caller"}, {"x-extra", "1"}};
    runSync(client.get(QStringLiteral("/h"), {}, options));
    const RecordedRequest &sent = server.lastRequest();
    // The names differ in case but mean the same header, so the hook's value must replace the
    // caller's. Looking at the full list proves that the old value isn't sent beside it.
    EXPECT_EQ(sent.headerValues("x-mode"), QList<QByteArray>{"hook"});
    EXPECT_EQ(sent.header("x-extra"), "1");
}

// Two servers on two loopback addresses are two origins.
class ApiClientRedirectTest : public ApiClientTest
{
protected:
    // The base sets up the first server and the client's base URL; this one adds a server on a
    // second loopback address, with port 0 letting the system pick a free port.
    void SetUp() override
    {
        ApiClientTest::SetUp();
        ASSERT_TRUE(other.listen(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    }
    // The path is appended as it stands, so it has to start with a slash.
    QByteArray otherUrl(const char *path) const { return other.baseUrl().toEncoded() + path; }

    FakeServer other;
};

TEST_F(ApiClientRedirectTest, AHopToAnotherOriginCarriesNoneOfTheCallersHeaders)
{
    // A hook's own headers go to every origin, but for a credential.
    struct Marks : RequestHook
    {
        void onRequest(ApiRequest &r) override
        {
            r.setHeader("platform", "mobile");
            // Replaces the caller's Authorization on the first hop, and must itself be held back
            // once the request leaves for the other origin.
            r.setHeader("Authorization", "Bearer from-hook");
        }
    };
    client.addHook(std::make_shared<Marks>());
    // The chain runs from /away on the first server to /bounce on the other and back to /home on
    // the first.
    server.route("GET", "/away", FakeAnswer::redirect(otherUrl("/bounce")));
    other.route("GET", "/bounce",
                FakeAnswer::redirect(server.baseUrl().toEncoded() + "/home", 307));
    server.route("GET", "/home", FakeAnswer::json(QByteArray("{}")));
    RequestOptions options;
    // Cookie is given twice on purpose: both values must arrive on the first hop as separate
    // headers.
    options.headers = {{"Authorization", "Bearer caller"},
                       {"X-Api-Key", "key-1"},
                       {"Cookie", "a=1"},
                       {"Cookie", "b=2"},
                       {"Proxy-Authorization", "Basic p"},
                       {"X-Trace", "t-9"}};
    runSync(client.get(QStringLiteral("/away"), {}, options));

    // value(0) gives an empty request when none was recorded, so a missing hop fails the checks
    // below instead of crashing.
    const RecordedRequest first = server.requestsTo(QStringLiteral("/away")).value(0);
    EXPECT_EQ(first.headerValues("authorization"), QList<QByteArray>{"Bearer from-hook"});
    EXPECT_EQ(first.header("x-api-key"), "key-1");
    EXPECT_EQ(first.headerValues("cookie"), (QList<QByteArray>{"a=1", "b=2"}));
    EXPECT_EQ(first.header("x-trace"), "t-9");

    // The other server, and the hop back home after it.
    ASSERT_EQ(other.requests().size(), 1);
    // The hop back home is held to the same rule as the foreign one: headers dropped on the way
    // out do not return when the chain reaches the first origin again.
    const QList<RecordedRequest> later{other.lastRequest(),
                                       server.requestsTo(QStringLiteral("/home")).value(0)};
    for (const RecordedRequest &r : later) {
        SCOPED_TRACE(r.path.toStdString());
        for (const char *name :
             {"authorization", "x-api-key", "cookie", "proxy-authorization", "x-trace"})
            EXPECT_TRUE(r.headerValues(name).isEmpty()) << name;
        EXPECT_EQ(r.header("platform"), "mobile");
    }
}

TEST_F(ApiClientRedirectTest, ABodyIsNeverSentOnToAnotherOrigin)
{
    other.route("POST", "/landing", FakeAnswer::json(QByteArray("{}")));
    other.route("GET", "/landing", FakeAnswer::json(QByteArray("{}")));
    const Value password(ValueMap{{"password", "s3cret"}});
    // These two statuses repeat the body, which here would hand the password to the other server.
    // The client has to fail instead, before the other server sees a request.
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        server.route("POST", "/login", FakeAnswer::redirect(otherUrl("/landing"), status));
        const ApiError e
                = tarvik::testing::failureOf(client.post(QStringLiteral("/login"), password));
        EXPECT_EQ(e.kind(), ApiErrorKind::Other);
        EXPECT_TRUE(e.payload().contains(QLatin1String("another server"))) << e.what();
        EXPECT_TRUE(other.requests().isEmpty());
    }
    // A redirect that turns the request into a GET leaves the body behind, as it always does.
    server.route("POST", "/login", FakeAnswer::redirect(otherUrl("/landing"), 303));
    runSync(client.post(QStringLiteral("/login"), password));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_EQ(other.lastRequest().method, "GET");
    EXPECT_TRUE(other.lastRequest().body.isEmpty());
    // Without a body, a 307 elsewhere is followed.
    other.clearRequests();
    server.route("GET", "/moved", FakeAnswer::redirect(otherUrl("/landing"), 307));
    EXPECT_EQ(runSync(client.get(QStringLiteral("/moved"))).status, 200);
    EXPECT_EQ(other.requests().size(), 1);
}

TEST_F(ApiClientTest, ErrorTextsLeaveTheQueryOut)
{
    // Private values sit both in the map and in the path's own query, since the two reach the URL
    // by different ways and neither may show up in an error text.
    const ValueMap query{{"phone", "+33612345678"}};
    const QString path = QStringLiteral("/api/check?token=tok-51f2");
    struct Case
    {
        const char *name;
        QUrl base;
    };
    // Each base makes the request fail for a different reason: no host at all, a host that can't
    // be reached, and a scheme that is not HTTP.
    const Case cases[] = {
            {"relative", QUrl()},
            {"unreachable", tarvik::testing::unreachableBaseUrl()},
            {"another scheme", QUrl(QStringLiteral("ftp://h.example"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.setBaseUrl(c.base);
        const ApiError e = tarvik::testing::failureOf(client.get(path, query));
        const std::string text = e.what();
        EXPECT_EQ(text.find("tok-51f2"), std::string::npos) << text;
        // Searches without the plus sign and country code, so the number is found whether or not
        // the plus was escaped.
        EXPECT_EQ(text.find("612345678"), std::string::npos) << text;
    }
    client.setBaseUrl(QUrl());
    // The text still names the path, cut off before the question mark, so the error stays useful.
    EXPECT_TRUE(tarvik::testing::failureOf(client.get(path, query))
                        .payload()
                        .endsWith(QLatin1String(": /api/check")));
}

// Expects text that is already framed: hex sizes, line ends and the closing zero chunk. It adds
// none of these, so a test can serve malformed framing. Assigning the headers replaces the ones
// that text() set.
FakeAnswer chunked(const QByteArray &wire)
{
    FakeAnswer a = FakeAnswer::text(wire);
    a.headers = {{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}};
    return a;
}

TEST_F(ApiClientTest, ChunkedAnswersAreReadStrictly)
{
    struct Case
    {
        const char *name;
        QByteArray wire;
        std::optional<QByteArray> body; // none: the request fails as a bad response
    };
    // Larger than the first pieces the body is gathered in, in chunks of uneven sizes.
    QByteArray large;
    QByteArray largeWire;
    for (int i = 0; i < 7; ++i) {
        // Sizes grow from 1000 to 301000 bytes, 1057000 in total, and each chunk has its own
        // letter, so a lost or swapped piece changes the result.
        const QByteArray chunk(1000 + i * 50000, char('a' + i));
        large += chunk;
        largeWire += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    largeWire += "0\r\n\r\n";
    // The first four are unusual but accepted; 000A, for example, is ten bytes. The others must
    // fail: "5x" starts with a valid digit but isn't a number, seventeen f digits need 68 bits,
    // and after the three bytes "hel" a line end has to follow, not "lo".
    const Case cases[] = {
            {"many large chunks", largeWire, large},
            {"chunks, an extension and a trailer",
             "5;name=x\r\nhello\r\n6\r\n world\r\n0\r\nX-Checked: 1\r\n\r\n", "hello world"},
            {"upper-case hex and leading zeros", "000A\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
            {"bare line feeds", "3\nabc\n0\n\n", "abc"},
            {"a malformed first size", "zz\r\nhello\r\n0\r\n\r\n", std::nullopt},
            {"a malformed later size", "5\r\nhello\r\n5x\r\nworld\r\n0\r\n\r\n", std::nullopt},
            {"an empty size line", "\r\nhello\r\n0\r\n\r\n", std::nullopt},
            {"a negative size", "-5\r\nhello\r\n0\r\n\r\n", std::nullopt},
            {"a size too large for any number", "fffffffffffffffff\r\nx\r\n0\r\n\r\n",
             std::nullopt},
            {"a chunk longer than its size", "3\r\nhello\r\n0\r\n\r\n", std::nullopt},
    };
    RequestOptions text;
    text.responseType = ResponseType::PlainText;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/chunks", chunked(c.wire));
        if (c.body) {
            EXPECT_EQ(runSync(client.get(QStringLiteral("/chunks"), {}, text)).data.toText(),
                      QString::fromLatin1(*c.body));
            continue;
        }
        const ApiError e
                = tarvik::testing::failureOf(client.get(QStringLiteral("/chunks"), {}, text));
        EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse) << e.what();
        // With broken framing there is no complete answer to attach, unlike broken JSON, where the
        // error carries the response.
        EXPECT_FALSE(e.response());
    }
}

// Packs the data in one step. The output buffer has the size that deflateBound gives as an upper
// limit, so a single deflate call with Z_FINISH can reach the end of the stream.
QByteArray gzipped(const QByteArray &plain)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    // The cast is there because next_in may be declared as a pointer to non-const data; deflate
    // just reads from it.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case, so it is cut to the bytes really written.
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST_F(ApiClientTest, GzipAnswersAreUnpacked)
{
    server.route(
            "GET", "/packed",
            FakeAnswer::json(gzipped(R"({"a":[1,2,3]})")).withHeader("Content-Encoding", "gzip"));
    EXPECT_EQ(runSync(client.get(QStringLiteral("/packed"))).data["a"], Value(ValueList{1, 2, 3}));
    // The client asks for gzip by itself; the test set no such header.
    EXPECT_EQ(server.lastRequest().header("accept-encoding"), "gzip");

    // A gzip header alone takes ten bytes, so eight leave the stream cut off before any data.
    server.route("GET", "/damaged",
                 FakeAnswer::json(gzipped("{}").left(8)).withHeader("Content-Encoding", "gzip"));
    EXPECT_EQ(tarvik::testing::failureOf(client.get(QStringLiteral("/damaged"))).kind(),
              ApiErrorKind::BadResponse);
}

TEST_F(ApiClientTest, AnAnswerAboveTheLimitIsRefusedBeforeItIsReadWhole)
{
    client.setMaxAnswerBytes(64 * 1024);
    client.setTimeouts(5000, 5000);
    // One byte above the limit, to be sliced into the pieces needed below.
    const QByteArray big(64 * 1024 + 1, 'x');
    RequestOptions bytes;
    bytes.responseType = ResponseType::Bytes;
    struct Case
    {
        const char *name;
        FakeAnswer answer;
    };
    // Announced far larger than what follows, on a connection that stays open: only a refusal
    // at the announcement ends the request before the time-out.
    FakeAnswer announced = FakeAnswer::text("partial");
    announced.headers = {{"Content-Length", "500000000"}};
    // The chunks hold 32768 and 32769 bytes, each below the limit but together 65537, one too
    // many, so the sum has to be counted. The packed megabyte of equal characters is tiny on the
    // wire and passes the limit only while it is unpacked.
    const Case cases[] = {
            {"announced", announced},
            {"counted in chunks",
             chunked("8000\r\n" + big.left(0x8000) + "\r\n8001\r\n" + big.left(0x8001)
                     + "\r\n0\r\n\r\n")},
            {"once unpacked",
             FakeAnswer::json(gzipped(QByteArray(1024 * 1024, '0')))
                     .withHeader("Content-Encoding", "gzip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", "/big", c.answer);
        const ApiError e
                = tarvik::testing::failureOf(client.get(QStringLiteral("/big"), {}, bytes));
        EXPECT_EQ(e.kind(), ApiErrorKind::BadResponse) << e.what();
        EXPECT_TRUE(e.payload().contains(QLatin1String("larger than the limit"))) << e.what();
    }
    // At the limit it is read.
    server.route("GET", "/fits", FakeAnswer::text(big.left(64 * 1024)));
    // The limit is inclusive: exactly 65536 bytes are accepted.
    EXPECT_EQ(runSync(client.get(QStringLiteral("/fits"), {}, bytes)).rawBody.size(), 64 * 1024);
}

} // namespace
