#include "web_view_window/web_view_window_plugin.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tarvik::plugins {

namespace {

class GuardedPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<bool(const QUrl &)> handler;

protected:
    // Every load of the page's frames comes here, the server's redirects included; frames
    // are asked too, as the address the caller waits for may arrive in one.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (!handler)
            return true;
        const auto guard = handler; // the handler may replace itself or close the window
        return guard(url);
    }
};

class WindowView final : public QWebEngineView
{
public:
    Listeners<> closed;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWebEngineView::closeEvent(event);
        if (event->isAccepted())
            closed.notify();
    }
};

class QtWebViewWindow final : public WebViewWindow
{
public:
    QtWebViewWindow(QWebEngineProfile *profile, const QString &title) : m_view(new WindowView)
    {
        m_page = new GuardedPage(profile, m_view);
        m_view->setPage(m_page);
        m_view->setWindowTitle(title);
        m_view->resize(900, 700);
    }
    // Deleted from the event loop: this may run inside the page's own navigation callback.
    ~QtWebViewWindow() override
    {
        if (m_view) {
            m_view->hide();
            m_page->handler = {};
            m_view->deleteLater();
        }
    }

    void setNavigationHandler(std::function<bool(const QUrl &)> handler) override
    {
        if (m_page)
            m_page->handler = std::move(handler);
    }
    void open(const QUrl &url) override
    {
        if (!m_view)
            return;
        m_view->show();
        m_view->raise();
        m_view->load(url);
    }
    void close() override
    {
        if (m_view)
            m_view->close();
    }
    Subscription onClosed(std::function<void()> listener) override
    {
        return m_view ? m_view->closed.add(std::move(listener)) : Subscription();
    }

private:
    QPointer<WindowView> m_view;
    QPointer<GuardedPage> m_page;
};

} // namespace

WebViewWindowPlugin::WebViewWindowPlugin() = default;
WebViewWindowPlugin::~WebViewWindowPlugin() = default;

std::unique_ptr<WebViewWindow> WebViewWindowPlugin::create(const QString &title)
{
    // Sign-in pages keep nothing between runs: an off-the-record profile.
    if (!m_profile)
        m_profile = std::make_unique<QWebEngineProfile>();
    return std::make_unique<QtWebViewWindow>(m_profile.get(), title);
}

} // namespace tarvik::plugins
