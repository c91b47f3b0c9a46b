// The private web views over Qt WebEngine, against pages of the fake server: the cookie set in one
// goes with its requests and reaches neither another view nor another server, and a view opens
// no page of another server.

#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#ifdef TARVIK_TEST_IN_APP_WEB_VIEW
#include "core/async.h"
#include "in_app_web_view/in_app_web_view_plugin.h"
#endif

using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

FakeAnswer htmlPage(const QByteArray &html)
{
    return FakeAnswer::text(html).withHeader("Content-Type", "text/html; charset=utf-8");
}

} // namespace

TEST(InAppWebViewPlugin, APrivateViewKeepsItsCookiesAndItsServerToItself)
{
#ifndef TARVIK_TEST_IN_APP_WEB_VIEW
    GTEST_SKIP() << "built without Qt WebEngine";
#else
    using namespace tarvik;
    FakeServer server;
    FakeServer elsewhere;
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(elsewhere.listen());
    server.route("GET", QStringLiteral("/mx-graph"), htmlPage("<html><body>editor</body></html>"));
    elsewhere.route("GET", QStringLiteral("/page"), htmlPage("<html><body>other</body></html>"));
    const QUrl origin = server.baseUrl();
    QUrl page = origin;
    page.setPath(QStringLiteral("/mx-graph"));

    plugins::InAppWebViewPlugin plugin;
    auto window = std::make_unique<QWidget>();
    InAppWebView *signedIn = plugin.createPrivate(window.get(), origin);
    InAppWebView *other = plugin.createPrivate(window.get(), origin);
    int finished = 0;
    Subscription heard = signedIn->onLoadFinished([&finished](bool) { ++finished; });
    WebCookie session;
    session.origin = origin;
    session.name = QStringLiteral("PHPSESSID");
    session.value = QStringLiteral("s3ss");
    session.domain = origin.host();
    runSync(signedIn->setCookie(session));
    signedIn->load(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 60000));
    ASSERT_EQ(server.requestsTo(QStringLiteral("/mx-graph")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/mx-graph"))[0].header("cookie"),
              QByteArray("PHPSESSID=s3ss"));

    // The other view's store is its own.
    int otherFinished = 0;
    Subscription otherHeard = other->onLoadFinished([&otherFinished](bool) { ++otherFinished; });
    other->load(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherFinished == 1; }, 60000));
    ASSERT_EQ(server.requestsTo(QStringLiteral("/mx-graph")).size(), 2);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/mx-graph"))[1].header("cookie").isEmpty());

    // Another server's page is refused, by the program or by a script of the page.
    QUrl foreign = elsewhere.baseUrl();
    foreign.setPath(QStringLiteral("/page"));
    signedIn->load(foreign);
    signedIn->runJavaScript(QStringLiteral("location.href = '%1';").arg(foreign.toString()));
    QTest::qWait(1500);
    EXPECT_TRUE(elsewhere.requestsTo(QStringLiteral("/page")).isEmpty());

    heard = {};
    otherHeard = {};
    window.reset();
    QTest::qWait(100);
#endif
}
