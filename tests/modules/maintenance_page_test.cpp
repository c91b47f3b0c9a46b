/*
 * Checks a page that shows a server's maintenance notice in a web view obtained from a factory.
 * The fake factory keeps the views it made, so a test can read the addresses and scripts a view
 * was given and decide when its load ends. The indicator stays on until that load ends, successful
 * or not; when no view can be had, a message label takes its place. The last two tests make no
 * page and check the address and script helpers alone.
 */
#include "modules/maintenance/maintenance_page.h"

#include "components/core/busy_indicator.h"
#include "platform/fakes/fake_web.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace tarvik;

namespace {

// Searches by type and gives null when the page holds no indicator, which the first test rules out
// before using the result.
BusyIndicator *indicatorOf(const MaintenancePage &page)
{
    return page.findChild<BusyIndicator *>();
}

} // namespace

TEST(MaintenancePage, LoadsTheServersNoticeWithTheIndicatorUntilItHasLoaded)
{
    fakes::FakeInAppWebViewFactory webViews;
    MaintenancePage page(&webViews, QUrl(QStringLiteral("https://tarvik.example/")));
    page.resize(400, 300);
    page.show();
    ASSERT_EQ(webViews.made.size(), 1);
    fakes::FakeInAppWebView *view = webViews.made.front();
    EXPECT_EQ(view->loads,
              QList<QUrl>{QUrl(QStringLiteral("https://tarvik.example/page_en_maintenance"))});
    EXPECT_TRUE(page.isLoading());
    ASSERT_NE(indicatorOf(page), nullptr);
    EXPECT_TRUE(indicatorOf(page)->isVisible());
    EXPECT_EQ(indicatorOf(page)->geometry().center(), page.rect().center());
    // The fit script must wait for the load: none has been run at this point, and exactly one has
    // after simulateLoad().
    EXPECT_TRUE(view->scripts.isEmpty());

    view->simulateLoad();
    EXPECT_FALSE(page.isLoading());
    EXPECT_FALSE(indicatorOf(page)->isVisible());
    EXPECT_EQ(view->scripts, QList<QString>{MaintenancePage::fitScript()});
}

TEST(MaintenancePage, APageThatNeverFinishesKeepsTheIndicator)
{
    fakes::FakeInAppWebViewFactory webViews;
    MaintenancePage page(&webViews, QUrl(QStringLiteral("https://tarvik.example")));
    page.show();
    webViews.made.front()->simulateLoad(false);
    EXPECT_FALSE(page.isLoading()) << "a failed load has finished too";

    // Nothing ends the load of this second page's view, so its indicator has to stay.
    MaintenancePage stuck(&webViews, QUrl(QStringLiteral("https://tarvik.example")));
    stuck.show();
    EXPECT_TRUE(stuck.isLoading());
    EXPECT_TRUE(indicatorOf(stuck)->isVisible());
}

TEST(MaintenancePage, WithoutAWebViewTheIndicatorEndsOnAMessage)
{
    // A factory can fail by returning null or by throwing. With the null factory in the table
    // below, that makes three cases that must end alike: loading over, indicator hidden, message
    // shown.
    struct NoView final : InAppWebViewFactory
    {
        InAppWebView *create(QWidget *) override { return nullptr; }
        InAppWebView *createPrivate(QWidget *, const QUrl &) override { return nullptr; }
    };
    struct BrokenEngine final : InAppWebViewFactory
    {
        InAppWebView *create(QWidget *) override
        {
            throw std::runtime_error("the web engine cannot start");
        }
        InAppWebView *createPrivate(QWidget *, const QUrl &) override
        {
            throw std::runtime_error("the web engine cannot start");
        }
    };
    NoView noView;
    BrokenEngine broken;
    const std::pair<const char *, InAppWebViewFactory *> cases[]
            = {{"no web engine", nullptr}, {"no view made", &noView}, {"engine fails", &broken}};
    for (const auto &[name, factory] : cases) {
        MaintenancePage page(factory, QUrl(QStringLiteral("https://tarvik.example")));
        page.show();
        EXPECT_FALSE(page.isLoading()) << name;
        EXPECT_FALSE(indicatorOf(page)->isVisible()) << name;
        const auto *message = page.findChild<QLabel *>(QStringLiteral("maintenanceMessage"));
        ASSERT_NE(message, nullptr) << name;
        EXPECT_TRUE(message->isVisible()) << name;
        EXPECT_EQ(message->text(), MaintenancePage::noWebViewText()) << name;
    }
}

TEST(MaintenancePage, TheNoticeIsAtTheServersMaintenancePath)
{
    for (const char *host :
         {"https://tarvik.example", "https://tarvik.example/", "http://127.0.0.1:8080"}) {
        // The same path is expected with or without a slash at the end of the server address, so
        // the join may neither double nor drop it.
        const QUrl address = MaintenancePage::pageAddress(QUrl(QString::fromUtf8(host)));
        EXPECT_EQ(address.path(), QStringLiteral("/page_en_maintenance")) << host;
        EXPECT_EQ(address.host(), QUrl(QString::fromUtf8(host)).host()) << host;
    }
}

TEST(MaintenancePage, TheFitScriptSetsTheViewportAndAddsItsStyleOnce)
{
    const QString script = MaintenancePage::fitScript();
    EXPECT_TRUE(script.contains(
            "width=device-width, initial-scale=0.9, minimum-scale=0.9, maximum-scale=0.9"));
    EXPECT_TRUE(script.contains("getElementById('tarvik-maintenance-fit')"));
    EXPECT_TRUE(script.contains("style.id = 'tarvik-maintenance-fit'"));
}
