// The desktop web-view window over Qt WebEngine, against pages of the fake server: it must
// report every address it is about to load and close when the program asks.

#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QTest>

#ifdef TARVIK_TEST_WEB_VIEW_WINDOW
#include "web_view_window/web_view_window_plugin.h"
#endif

using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

FakeAnswer page(const QByteArray &html)
{
    return FakeAnswer::text(html).withHeader("Content-Type", "text/html; charset=utf-8");
}

} // namespace

TEST(WebViewWindowPlugin, ReportsRedirectsAndFramesAndClosesOnRequest)
{
#ifndef TARVIK_TEST_WEB_VIEW_WINDOW
    GTEST_SKIP() << "built without Qt WebEngine";
#else
    FakeServer server;
    ASSERT_TRUE(server.listen());
    // Without its trailing slash the address can be joined to "/start" and the others without
    // doubling it.
    const QByteArray base = server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    // The three routes form a chain: /start redirects to /landing, whose frame loads /frame.
    server.route("GET", QStringLiteral("/start"), FakeAnswer::redirect(base + "/landing"));
    server.route("GET", QStringLiteral("/landing"),
                 page("<html><body><iframe src=\"" + base + "/frame\"></iframe></body></html>"));
    server.route("GET", QStringLiteral("/frame"), page("<html><body>frame</body></html>"));

    tarvik::plugins::WebViewWindowPlugin plugin;
    std::unique_ptr<tarvik::WebViewWindow> window = plugin.create(QStringLiteral("Sign in"));
    QStringList asked;
    // Returning true lets each load go on, without which the chain would stop at its first
    // address. Only paths are kept, as the server is the same throughout.
    window->setNavigationHandler([&asked](const QUrl &url) {
        asked.append(url.path());
        return true;
    });
    int closed = 0;
    tarvik::Subscription subscription = window->onClosed([&closed] { ++closed; });
    window->open(QUrl(QString::fromUtf8(base + "/start")));

    // /frame is the last link, so once it has been asked about the earlier two should be in the
    // list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.contains(QStringLiteral("/frame")); }, 60000))
            << asked.join(u", ").toStdString();
    const qsizetype start = asked.indexOf(QStringLiteral("/start"));
    const qsizetype landing = asked.indexOf(QStringLiteral("/landing"));
    // indexOf() gives -1 for a missing path, so these comparisons check presence as well as order.
    EXPECT_EQ(start, 0) << asked.join(u", ").toStdString();
    EXPECT_GT(landing, start) << "the server's redirect is asked about";
    EXPECT_GT(asked.indexOf(QStringLiteral("/frame")), landing);

    window->close();
    // No events are processed in between, so close() must report the closing before it returns,
    // and once only.
    EXPECT_EQ(closed, 1);
#endif
}
