#include "services/saml_window_service.h"

#include "core/async.h"
#include "platform/web_view_window.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// A window whose pages the test walks through, as the identity provider would redirect.
class FakeWindow : public WebViewWindow
{
public:
    explicit FakeWindow(QList<QUrl> *loads, bool *closedFlag) : m_loads(loads), m_closed(closedFlag)
    { }
    void setNavigationHandler(std::function<bool(const QUrl &)> handler) override
    {
        m_handler = std::move(handler);
    }
    void open(const QUrl &url) override
    {
        m_loads->append(url);
        QTimer::singleShot(0, [this] { walk(); });
    }
    void close() override
    {
        *m_closed = true;
        m_listeners.notify();
    }
    Subscription onClosed(std::function<void()> listener) override
    {
        return m_listeners.add(std::move(listener));
    }

    QList<QUrl> pages;
    bool userClosesAtEnd = false;

private:
    void walk()
    {
        for (const QUrl &page : pages) {
            if (*m_closed)
                return;
            m_loads->append(page);
            if (!m_handler(page))
                return;
        }
        if (userClosesAtEnd)
            close();
    }

    QList<QUrl> *m_loads;
    bool *m_closed;
    std::function<bool(const QUrl &)> m_handler;
    Listeners<> m_listeners;
};

class FakeWindows : public WebViewWindowFactory
{
public:
    std::unique_ptr<WebViewWindow> create(const QString &) override
    {
        auto w = std::make_unique<FakeWindow>(&loads, &closed);
        w->pages = pages;
        w->userClosesAtEnd = userCloses;
        return w;
    }
    QList<QUrl> pages;
    bool userCloses = false;
    QList<QUrl> loads;
    bool closed = false;
};

TEST(SamlWindowService, TakesTheTokenOfTheFirstAddressUnderThePrefix)
{
    FakeWindows windows;
    windows.pages = {QUrl("https://idp.test/sso?access_token=not-this"),
                     QUrl("https://co.test/app?access_token=t%201&x=2"),
                     QUrl("https://co.test/app?access_token=later")};
    SamlWindowService service(windows);
    const auto token = runSync(service.openSamlWebView(QUrl("https://co.test/saml/login?idp=i"),
                                                       "https://co.test/app"));
    EXPECT_EQ(token, "t 1");
    EXPECT_TRUE(windows.closed);
    EXPECT_EQ(windows.loads.size(), 3); // start, provider page, end address; no later page
}

TEST(SamlWindowService, NoTokenWhenTheEndHasNoneOrTheUserCloses)
{
    FakeWindows windows;
    windows.pages = {QUrl("https://co.test/login")};
    SamlWindowService service(windows);
    EXPECT_EQ(runSync(service.openSamlWebView(QUrl("https://co.test/saml/logout"),
                                              "https://co.test/login")),
              std::nullopt);

    FakeWindows closing;
    closing.pages = {QUrl("https://idp.test/sso")};
    closing.userCloses = true;
    SamlWindowService other(closing);
    EXPECT_EQ(runSync(other.openSamlWebView(QUrl("https://co.test/saml/login"),
                                            "https://co.test/app")),
              std::nullopt);
}

} // namespace
