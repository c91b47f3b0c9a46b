#include "config/cookie_hook.h"

#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::LogCapture;

namespace {

class CookieHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        client.addHook(std::make_shared<CookieHook>(jar));
        server.route("GET", "/echo", FakeAnswer::json(QByteArray("{}")));
        server.route("GET", "/api/echo", FakeAnswer::json(QByteArray("{}")));
    }

    QList<QByteArray> cookiesSentTo(const QString &path)
    {
        runSync(client.get(path));
        return server.lastRequest().headerValues("cookie");
    }

    AppCookieJar jar;
    FakeServer server;
    ApiClient client;
};

TEST_F(CookieHookTest, AnswerCookiesGoBackOnceOnLaterRequests)
{
    server.route("GET", "/login",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "PHPSESSID=abc; Path=/; HttpOnly")
                         .withHeader("Set-Cookie", "lang=fr"));
    runSync(client.get(QStringLiteral("/login")));
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"PHPSESSID=abc; lang=fr"});

    server.route("GET", "/again",
                 FakeAnswer::json(QByteArray("{}")).withHeader("Set-Cookie", "lang=en"));
    runSync(client.get(QStringLiteral("/again")));
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"PHPSESSID=abc; lang=en"});

    // Our jar is the only one: once it forgets, nothing is sent.
    jar.resetForTesting();
    EXPECT_TRUE(cookiesSentTo(QStringLiteral("/echo")).isEmpty());
}

TEST_F(CookieHookTest, FailedAnswersStoreTheirCookiesToo)
{
    server.route("GET", "/denied",
                 FakeAnswer::json(QByteArray("{}"), 403).withHeader("Set-Cookie", "t=1"));
    EXPECT_THROW(runSync(client.get(QStringLiteral("/denied"))), ApiError);
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"t=1"});
}

TEST_F(CookieHookTest, CookiesWithControlCharactersAreDroppedAndLaterRequestsGoOn)
{
    const QByteArray bad[] = {"cr=a\rb", "tail=x\r; Path=/", "soh=\x01", "del=a\x7f", "na\rme=1"};
    for (const QByteArray &cookie : bad) {
        SCOPED_TRACE(cookie.toStdString());
        jar.resetForTesting();
        server.route("GET", "/set",
                     FakeAnswer::json(QByteArray("{}"))
                             .withHeader("Set-Cookie", cookie)
                             .withHeader("Set-Cookie", "good=1"));
        LogCapture log;
        runSync(client.get(QStringLiteral("/set")));
        EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"good=1"});
        EXPECT_TRUE(log.messages("tarvik.http").join(u'\n').contains(QLatin1String("not kept")));
    }
    // One that reached the jar another way is not sent either.
    jar.setCookiesFromUrl({QNetworkCookie("stray", "a\rb")}, server.baseUrl());
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"good=1"});
}

TEST_F(CookieHookTest, StandardMatching)
{
    server.route("GET", "/api/set",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "scoped=1; Path=/api")
                         .withHeader("Set-Cookie", "foreign=1; Domain=other.example")
                         .withHeader("Set-Cookie", "secure=1; Secure"));
    runSync(client.get(QStringLiteral("/api/set")));
    // Plain HTTP: the secure cookie stays home; the foreign domain was never taken.
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/api/echo")), QList<QByteArray>{"scoped=1"});
    EXPECT_TRUE(cookiesSentTo(QStringLiteral("/echo")).isEmpty());

    server.route("GET", "/api/drop",
                 FakeAnswer::json(QByteArray("{}"))
                         .withHeader("Set-Cookie", "scoped=; Path=/api; Max-Age=0"));
    runSync(client.get(QStringLiteral("/api/drop")));
    EXPECT_TRUE(cookiesSentTo(QStringLiteral("/api/echo")).isEmpty());
}

TEST_F(CookieHookTest, CallerCookiesAreKept)
{
    jar.setCookiesFromUrl({QNetworkCookie("s", "1")}, server.baseUrl());
    RequestOptions options;
    options.headers = {{"cookie", "mine=2"}};
    runSync(client.get(QStringLiteral("/echo"), {}, options));
    EXPECT_EQ(server.lastRequest().headerValues("cookie"), QList<QByteArray>{"mine=2; s=1"});

    // Two headers of the caller become the one cookie header.
    options.headers = {{"cookie", "mine=2"}, {"Cookie", "more=3"}};
    runSync(client.get(QStringLiteral("/echo"), {}, options));
    EXPECT_EQ(server.lastRequest().headerValues("cookie"),
              QList<QByteArray>{"mine=2; more=3; s=1"});
}

// Two servers on two loopback addresses are two hosts for the cookie rules.
class CookieRedirectTest : public CookieHookTest
{
protected:
    void SetUp() override
    {
        CookieHookTest::SetUp();
        ASSERT_TRUE(other.listen(0, QHostAddress(QStringLiteral("127.0.0.2"))));
        other.route("GET", "/landing", FakeAnswer::json(QByteArray("{}")));
    }

    QByteArray otherUrl(const char *path) const { return other.baseUrl().toEncoded() + path; }

    FakeServer other;
};

TEST_F(CookieRedirectTest, ARedirectToAnotherHostCarriesNoneOfTheFirstHostsCookies)
{
    jar.setCookiesFromUrl({QNetworkCookie("sid", "secret")}, server.baseUrl());
    server.route("GET", "/away", FakeAnswer::redirect(otherUrl("/landing")));
    RequestOptions options;
    options.headers = {{"cookie", "mine=2"}, {"Cookie", "also=3"}};
    runSync(client.get(QStringLiteral("/away"), {}, options));
    EXPECT_EQ(server.lastRequest().headerValues("cookie"),
              QList<QByteArray>{"mine=2; also=3; sid=secret"});
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_TRUE(other.lastRequest().headerValues("cookie").isEmpty());

    // The other host gets its own cookies, and only those.
    jar.setCookiesFromUrl({QNetworkCookie("theirs", "1")}, other.baseUrl());
    runSync(client.get(QStringLiteral("/away")));
    EXPECT_EQ(other.lastRequest().headerValues("cookie"), QList<QByteArray>{"theirs=1"});
}

TEST_F(CookieRedirectTest, EachHopKeepsTheCookiesItSetsForItsOwnHost)
{
    server.route(
            "GET", "/login",
            FakeAnswer::redirect(otherUrl("/bounce")).withHeader("Set-Cookie", "sid=a; Path=/"));
    other.route("GET", "/bounce",
                FakeAnswer::redirect(server.baseUrl().toEncoded() + "/echo")
                        .withHeader("Set-Cookie", "hub=b"));
    runSync(client.get(QStringLiteral("/login")));
    // The last hop already carries what the first one set for its host.
    EXPECT_EQ(server.lastRequest().path, "/echo");
    EXPECT_EQ(server.lastRequest().headerValues("cookie"), QList<QByteArray>{"sid=a"});
    const QList<QNetworkCookie> hub = jar.cookiesForUrl(other.baseUrl());
    ASSERT_EQ(hub.size(), 1);
    EXPECT_EQ(hub[0].name(), "hub");

    // A redirect the caller does not follow still leaves its cookies.
    jar.resetForTesting();
    RequestOptions manual;
    manual.followRedirects = false;
    failureOf(client.get(QStringLiteral("/login"), {}, manual));
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"sid=a"});
}

TEST(CookieHook, AJarGoneFailsTheRequestInsteadOfReadingFreedMemory)
{
    FakeServer server;
    ASSERT_TRUE(server.listen());
    server.route("GET", "/echo", FakeAnswer::json(QByteArray("{}")));
    ApiClient client(server.baseUrl());
    {
        AppCookieJar jar;
        client.addHook(std::make_shared<CookieHook>(jar));
    }
    const ApiError e = failureOf(client.get(QStringLiteral("/echo")));
    EXPECT_EQ(e.kind(), ApiErrorKind::Other);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
