/*
 * Checks that CookieHook stores the cookies of answers in an AppCookieJar and puts the matching
 * ones on later requests. The fixture joins a real ApiClient to a local FakeServer through the
 * hook. A test has the server set cookies on one path, then requests an echo path and looks at the
 * cookie headers that arrived there.
 */
#include "cookie/app_cookie_jar.h"

#include "core/async.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

class CookieHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a server.
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        client.addHook(std::make_shared<CookieHook>(jar));
        server.route("GET", "/echo", FakeAnswer::json(QByteArray("{}")));
        server.route("GET", "/api/echo", FakeAnswer::json(QByteArray("{}")));
    }

    // Gives one entry for each cookie header line received, so a list of one also shows that the
    // cookies were joined into a single header.
    QList<QByteArray> cookiesSentTo(const QString &path)
    {
        runSync(client.get(path));
        return server.lastRequest().headerValues("cookie");
    }

    // The hook works on this very jar, as resetting it in a test shows. Members are destroyed in
    // reverse order, so the jar outlives the client that holds the hook.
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
    // A cookie of the same name, domain and path replaces the old one: lang goes from fr to en,
    // and PHPSESSID stays.
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"PHPSESSID=abc; lang=en"});

    // Our jar is the only one: once it forgets, nothing is sent.
    jar.resetForTesting();
    EXPECT_TRUE(cookiesSentTo(QStringLiteral("/echo")).isEmpty());
}

TEST_F(CookieHookTest, FailedAnswersStoreTheirCookiesToo)
{
    server.route("GET", "/denied",
                 FakeAnswer::json(QByteArray("{}"), 403).withHeader("Set-Cookie", "t=1"));
    // The 403 reaches the caller as an ApiError, yet the cookie it carried is in the jar by then.
    EXPECT_THROW(runSync(client.get(QStringLiteral("/denied"))), ApiError);
    EXPECT_EQ(cookiesSentTo(QStringLiteral("/echo")), QList<QByteArray>{"t=1"});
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
    // Path=/api covers /api/echo but not /echo.
    EXPECT_TRUE(cookiesSentTo(QStringLiteral("/echo")).isEmpty());

    // Max-Age=0 expires the cookie at once. Path=/api is repeated because the path is part of a
    // cookie's identity; under another path this would be a different cookie.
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
    // The caller's own header is extended, not replaced or doubled: its cookie comes first and the
    // jar's follows in the same line.
    EXPECT_EQ(server.lastRequest().headerValues("cookie"), QList<QByteArray>{"mine=2; s=1"});
}

} // namespace
