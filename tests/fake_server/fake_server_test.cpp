/*
 * Exercises the in-process HTTP server over loopback connections. Most tests register routes, send
 * requests through QNetworkAccessManager, then compare the client's result with what the server
 * logged. Where exact bytes matter, such as pipelining, chunks or broken requests, they write to a
 * socket directly, since a high-level client would not produce them. The fixture gives each test
 * its own listening server, so routes and logged requests do not carry over.
 */
#include "fake_server/client_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkAccessManager>

using namespace tarvik::testing;

namespace {

class FakeServerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The text is joined before QUrl parses it, so a "?" in the argument starts the query and
    // escapes are read as escapes.
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(server.baseUrl().toString() + pathAndQuery);
    }

    FakeServer server;
    QNetworkAccessManager nam;
};

int countOf(const QByteArray &haystack, const QByteArray &needle)
{
    int n = 0;
    // The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++n;
    return n;
}

TEST_F(FakeServerTest, RoutesByMethodPathAndQueryLatestMatchWins)
{
    server.route("GET", "/api/items", FakeAnswer::text("all"));
    server.route("POST", "/api/items", FakeAnswer::text("created", 201));
    // The query is a condition, not an exact match: "kind=pump&page=2" satisfies it despite the
    // extra key, while "kind=valve" falls back to the general route registered before it.
    server.route("GET", "/api/items", QUrlQuery("kind=pump"),
                 [](const RecordedRequest &) { return FakeAnswer::text("pumps"); });
    server.route("GET", "/api/old", FakeAnswer::text("first"));
    server.route("GET", "/api/old", FakeAnswer::text("second"));

    struct Case
    {
        QByteArray verb;
        QString target;
        int status;
        QByteArray body;
    };
    // A trailing slash makes a different path, and a known path with an unregistered method is
    // answered 404, not 405.
    const Case cases[] = {
            {"GET", "/api/items", 200, "all"},
            {"GET", "/api/items?kind=pump&page=2", 200, "pumps"},
            {"GET", "/api/items?kind=valve", 200, "all"},
            {"POST", "/api/items", 201, "created"},
            {"DELETE", "/api/items", 404, "no route for DELETE /api/items\n"},
            {"GET", "/api/items/", 404, "no route for GET /api/items/\n"},
            {"GET", "/api/old", 200, "second"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.verb + ' ' + c.target.toUtf8()).constData());
        const ClientResult r = send(nam, QNetworkRequest(url(c.target)), c.verb);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    // Requests that got a 404 are logged as well, so the log holds one entry per case.
    EXPECT_EQ(server.requests().size(), std::size(cases));
    EXPECT_EQ(server.requestsTo("/api/old").size(), 1);
}

TEST_F(FakeServerTest, LogKeepsRawQueryRepeatedKeysLowerCasedHeadersAndBody)
{
    server.route("POST", "/api/save", FakeAnswer::json(QByteArray(R"({"ok":true})")));
    // Splitting has to come before decoding: "q=a%26b%20c" must stay one value, "a&b c", and not
    // be cut at the decoded "&". A "+" reads as a space, and "flag" without "=" gets an empty
    // value.
    QNetworkRequest request(url("/api/save?ids[]=1&ids[]=2&q=a%26b%20c&plus=a+b&flag"));
    request.setRawHeader("Platform", "mobile");
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = R"({"z":1,"a":[null,"x"]})";
    const ClientResult r = send(nam, request, "POST", body);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json");

    const RecordedRequest &logged = server.lastRequest();
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.path, "/api/save");
    EXPECT_EQ(logged.rawQuery, "ids[]=1&ids[]=2&q=a%26b%20c&plus=a+b&flag");
    EXPECT_EQ(logged.rawTarget, "/api/save?" + logged.rawQuery);
    const QList<QPair<QString, QString>> expected
            = {{"ids[]", "1"}, {"ids[]", "2"}, {"q", "a&b c"}, {"plus", "a b"}, {"flag", ""}};
    EXPECT_EQ(logged.queryItems, expected);
    EXPECT_EQ(logged.queryValues("ids[]"), QStringList({"1", "2"}));
    EXPECT_EQ(logged.header("platform"), "mobile");
    // The lookup does not fold case, so handlers and tests have to pass names in lower case.
    EXPECT_TRUE(logged.header("Platform").isEmpty()) << "names are stored lower-cased";
    EXPECT_EQ(logged.body, body);
    EXPECT_EQ(logged.json().toObject().value("z").toInt(), 1);
    // A body that is not multipart is no error: partsError stays empty.
    EXPECT_TRUE(logged.partsError.isEmpty());
}

TEST_F(FakeServerTest, PathIsDecodedAndHandlersSeeTheRequest)
{
    // The route is given in decoded form. The request's "%20" and "%C3%A9" (UTF-8 for é) must be
    // decoded before matching, or this would be a 404.
    server.route("GET", "/files/a b/é",
                 [](const RecordedRequest &r) { return FakeAnswer::text(r.header("x-echo")); });
    QNetworkRequest request(url("/files/a%20b/%C3%A9"));
    request.setRawHeader("X-Echo", "seen");
    const ClientResult r = send(nam, request, "GET");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "seen");
}

TEST_F(FakeServerTest, JsonReadsScalarsAndRefusesBrokenBodies)
{
    RecordedRequest r;
    r.body = "42";
    EXPECT_EQ(r.json().toInt(), 42);
    r.body = "null";
    EXPECT_TRUE(r.json().isNull());
    // Broken input gives Undefined, which stays distinct from the Null of a valid "null" body.
    // "1,2" starts with a valid value, but the text after it makes the whole body invalid.
    for (const QByteArray &broken : {QByteArray(), QByteArray("{"), QByteArray("1,2")}) {
        r.body = broken;
        EXPECT_TRUE(r.json().isUndefined()) << broken.constData();
    }
    EXPECT_EQ(FakeAnswer::json(QJsonValue(QStringLiteral("t"))).body, "\"t\"");
}

TEST_F(FakeServerTest, LastRequestThrowsWhenNothingArrived)
{
    // With an empty log this throws, so a test that expected a request fails at once.
    EXPECT_THROW((void)server.lastRequest(), std::logic_error);
}

TEST_F(FakeServerTest, MultipartPartsAreParsed)
{
    server.route("POST", "/upload", FakeAnswer::empty(204));
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="title")");
    text.setBody("Pump 7");
    // This part gets no body, and it must still appear in the list, with empty data.
    QHttpPart empty;
    empty.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="note")");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   R"(form-data; name="file"; filename="photo one.jpg")");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
    // Data that looks like line ends and boundaries must survive.
    const QByteArray data = QByteArray("\xff\xd8\r\n--\r\n\0end", 12);
    file.setBody(data);
    multi->append(text);
    multi->append(empty);
    multi->append(file);

    QNetworkReply *reply = nam.post(QNetworkRequest(url("/upload")), multi);
    // The multipart object must live until the upload is done. As a child of the reply it is
    // deleted together with it.
    multi->setParent(reply);
    const ClientResult r = finish(reply);
    ASSERT_EQ(r.status, 204);

    const RecordedRequest &logged = server.lastRequest();
    ASSERT_TRUE(logged.partsError.isEmpty()) << logged.partsError.toStdString();
    ASSERT_EQ(logged.parts.size(), 3);
    EXPECT_EQ(logged.parts[0].name, "title");
    EXPECT_TRUE(logged.parts[0].fileName.isEmpty());
    // A part without its own Content-Type is reported with an empty one; no default is filled in.
    EXPECT_TRUE(logged.parts[0].contentType.isEmpty());
    EXPECT_EQ(logged.parts[0].data, "Pump 7");
    EXPECT_EQ(logged.parts[1].name, "note");
    EXPECT_EQ(logged.parts[1].data, "");
    EXPECT_EQ(logged.parts[2].name, "file");
    EXPECT_EQ(logged.parts[2].fileName, "photo one.jpg");
    EXPECT_EQ(logged.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(logged.parts[2].data, data);
    EXPECT_FALSE(logged.parts[2].headers.isEmpty());
}

// A multipart body that cannot be parsed does not stop the request: the route still answers 204
// and the request is logged. Only partsError tells of the problem, and `parts` stays empty, so a
// test cannot mistake a partial list for the full one.
TEST_F(FakeServerTest, MalformedMultipartIsReportedNotGuessed)
{
    server.route("POST", "/upload", FakeAnswer::empty(204));
    struct Case
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
    };
    // The first body is well formed, but its header names no boundary. The second never reaches
    // "--x--". The third has a part without Content-Disposition and so without a name.
    const Case cases[] = {
            {"no boundary", "multipart/form-data", "--x\r\n\r\nv\r\n--x--"},
            {"no closing line", "multipart/form-data; boundary=x",
             "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv"},
            {"no disposition", "multipart/form-data; boundary=\"x\"",
             "--x\r\nContent-Type: text/plain\r\n\r\nv\r\n--x--\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkRequest request(url("/upload"));
        request.setRawHeader("Content-Type", c.contentType);
        ASSERT_EQ(send(nam, request, "POST", c.body).status, 204);
        EXPECT_FALSE(server.lastRequest().partsError.isEmpty());
        EXPECT_TRUE(server.lastRequest().parts.isEmpty());
    }
}

TEST_F(FakeServerTest, DelayedAnswerArrivesAndOutlastsAShortClientTimeout)
{
    FakeAnswer slow = FakeAnswer::text("late");
    slow.delayMs = 300;
    server.route("GET", "/slow", slow);

    EXPECT_EQ(get(nam, url("/slow")).body, "late");

    QNetworkRequest impatient(url("/slow"));
    // 30 ms is well below the route's 300 ms delay, so the client gives up first. Qt reports a
    // transfer timeout as OperationCanceledError.
    impatient.setTransferTimeout(30);
    const ClientResult r = send(nam, impatient, "GET");
    EXPECT_EQ(r.error, QNetworkReply::OperationCanceledError);
}

TEST_F(FakeServerTest, CloseWithoutAnswerAndHangAreSeenByTheClient)
{
    FakeAnswer drop;
    drop.closeWithoutAnswer = true;
    server.route("GET", "/drop", drop);
    FakeAnswer hang;
    hang.hang = true;
    server.route("GET", "/hang", hang);

    const ClientResult dropped = get(nam, url("/drop"));
    EXPECT_TRUE(dropped.finished);
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    // No status line ever arrived, and the result shows that as status 0.
    EXPECT_EQ(dropped.status, 0);

    QNetworkRequest request(url("/hang"));
    // The server will never answer this route, so the client's own timeout has to end the request.
    request.setTransferTimeout(200);
    const ClientResult hung = send(nam, request, "GET");
    EXPECT_EQ(hung.error, QNetworkReply::OperationCanceledError);
    // The request is logged although it gets no answer, so a test can still inspect it.
    EXPECT_EQ(server.requestsTo("/hang").size(), 1);
}

TEST_F(FakeServerTest, RedirectIsFollowedOrSeenAsIs)
{
    server.route("GET", "/old", FakeAnswer::redirect("/new"));
    server.route("GET", "/new", FakeAnswer::text("here"));

    const ClientResult followed = get(nam, url("/old"));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "here");
    // No redirect policy is set on this request. The result carries the final URL, which shows
    // that the client moved on from "/old".
    EXPECT_EQ(followed.url.path(), "/new");

    QNetworkRequest manual(url("/old"));
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::ManualRedirectPolicy);
    const ClientResult seen = send(nam, manual, "GET");
    // redirect() was called without a status, and the answer is a 302.
    EXPECT_EQ(seen.status, 302);
    EXPECT_EQ(seen.header("location"), "/new");
}

TEST_F(FakeServerTest, HandlerFailureAnswers500)
{
    // An exception from a handler is turned into a 500 whose body holds its what() text, so the
    // cause shows up on the client's side.
    server.route("GET", "/boom", [](const RecordedRequest &) -> FakeAnswer {
        throw std::runtime_error("no such fixture");
    });
    const ClientResult r = get(nam, url("/boom"));
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.body.contains("no such fixture"));
}

// Wire details a high-level client hides.

TEST_F(FakeServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection)
{
    FakeAnswer first = FakeAnswer::text("first");
    first.delayMs = 100; // a slow first answer must not let the second overtake it
    server.route("GET", "/a", first);
    server.route("GET", "/b", FakeAnswer::empty(204));
    server.route("POST", "/c", [](const RecordedRequest &r) { return FakeAnswer::text(r.body); });

    // All three requests go out in one write. The last body comes in two chunks, "chun" (size 4,
    // with an extension to be ignored) and "ked" (size 3). The chunk of size 0 ends the data, and
    // a trailer header follows it.
    const QByteArray requests = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
                                "GET /b HTTP/1.1\r\nHost: x\r\n\r\n"
                                "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "4;ext=1\r\nchun\r\n3\r\nked\r\n0\r\nX-Trailer: t\r\n\r\n";
    const QByteArray wire = exchangeRaw(
            server.port(), requests, [](const QByteArray &got) { return got.endsWith("chunked"); });
    const qsizetype a = wire.indexOf("first");
    // The blank line straight after the status line shows that the 204 has no headers at all.
    const qsizetype b = wire.indexOf("HTTP/1.1 204 No Content\r\n\r\n");
    const qsizetype c = wire.indexOf("Content-Length: 7\r\n\r\nchunked");
    EXPECT_TRUE(a >= 0 && b > a && c > b) << wire.constData();
    EXPECT_EQ(countOf(wire, "HTTP/1.1 "), 3);
    EXPECT_EQ(countOf(wire, "Content-Length"), 2) << "204 carries no length";
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[2].body, "chunked");
    // The trailer ends up among the ordinary headers, with its name in lower case.
    EXPECT_EQ(server.requests()[2].header("x-trailer"), "t");
}

TEST_F(FakeServerTest, ConnectionCloseIsHonoured)
{
    server.route("GET", "/a", FakeAnswer::text("a"));
    bool closed = false;
    // The second request follows one that asked for the connection to close, so it must get no
    // answer. The predicate is never true, so the first answer does not end the exchange and the
    // close can be observed.
    const QByteArray wire = exchangeRaw(
            server.port(), "GET /a HTTP/1.1\r\nConnection: close\r\n\r\nGET /a HTTP/1.1\r\n\r\n",
            [](const QByteArray &) { return false; }, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(countOf(wire, "HTTP/1.1 200"), 1);
    EXPECT_TRUE(wire.contains("Connection: close\r\n"));
}

TEST_F(FakeServerTest, MalformedRequestsGetAnErrorAndAClose)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray status;
    };
    // "1x" shows that a length must be digits to the end. In "chunk end" the size is 1, so a line
    // end must follow "a", but "bc" comes instead. "too long" is refused on the declared length
    // alone, as no body is sent.
    const Case cases[] = {
            {"request line", "GARBAGE\r\n\r\n", "400"},
            {"version", "GET / SPDY/3\r\n\r\n", "400"},
            {"header line", "GET / HTTP/1.1\r\nno colon\r\n\r\n", "400"},
            {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", "400"},
            {"length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "400"},
            {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
             "400"},
            {"chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "400"},
            {"chunk end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nabc", "400"},
            {"coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "501"},
            {"too long", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "413"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        const QByteArray wire = exchangeRaw(
                server.port(), c.bytes, [](const QByteArray &) { return false; }, &closed);
        EXPECT_TRUE(wire.startsWith("HTTP/1.1 " + c.status)) << wire.constData();
        EXPECT_TRUE(closed);
    }
    // Requests rejected while parsing are not logged, unlike well-formed ones without a route.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FakeServerTest, RequestArrivingInPiecesIsReadWhole)
{
    server.route("PUT", "/p", [](const RecordedRequest &r) { return FakeAnswer::text(r.body); });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    const QByteArray request = "PUT /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
    for (char byte : request) {
        socket.write(&byte, 1);
        socket.flush();
        // The condition is never true, so this just lets events run for about 1 ms. The server can
        // then read each byte by itself instead of finding them all at once.
        FakeServer::waitUntil([] { return false; }, 1);
    }
    QByteArray got;
    // The return value is not needed: after a timeout the checks below fail and print what did
    // arrive.
    FakeServer::waitUntil(
            [&] {
                got += socket.readAll();
                return got.endsWith("hello");
            },
            5000);
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n")) << got.constData();
    EXPECT_TRUE(got.endsWith("\r\n\r\nhello"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FakeServerTest, ExpectContinueGetsTheInterimAnswerBeforeTheBodyIsSent)
{
    server.route("POST", "/p", [](const RecordedRequest &r) { return FakeAnswer::text(r.body); });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Only the headers are sent. A server that waited for the body before answering would leave
    // both sides waiting.
    socket.write("POST /p HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(FakeServer::waitUntil([&] {
        got += socket.readAll();
        return got.contains("\r\n\r\n");
    }));
    // Equality also proves that no final answer was sent before the body.
    EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
    socket.write("body");
    ASSERT_TRUE(FakeServer::waitUntil([&] {
        got += socket.readAll();
        return got.endsWith("body");
    }));
    EXPECT_TRUE(got.contains("HTTP/1.1 200 OK\r\n"));
}

TEST_F(FakeServerTest, CloseDropsOpenConnectionsAndStopsListening)
{
    FakeAnswer hang;
    hang.hang = true;
    server.route("GET", "/hang", hang);
    QNetworkReply *reply = nam.get(QNetworkRequest(url("/hang")));
    // Without this wait, close() could come before the request had arrived, and no open connection
    // would be tested.
    ASSERT_TRUE(server.waitForRequests(1));
    // The address is saved now because the port reads 0 after close().
    const QUrl before = server.baseUrl();
    server.close();
    const ClientResult r = finish(reply);
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_EQ(server.port(), 0);
    EXPECT_NE(get(nam, before).error, QNetworkReply::NoError);
}

} // namespace
