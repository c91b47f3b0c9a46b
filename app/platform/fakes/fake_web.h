#pragma once

// Stand-ins for the web-view window and the in-app web view, for tests: no web engine runs.

#include "platform/in_app_web_view.h"
#include "platform/web_view_window.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace tarvik::fakes {

class FakeWebViewWindow final : public WebViewWindow
{
public:
    QString title;
    QList<QUrl> opened;
    QList<QUrl> asked; // every address the page asked to load
    QList<QUrl> loaded; // addresses the handler let through
    bool shown = false;
    int closeCalls = 0;

    void setNavigationHandler(std::function<bool(const QUrl &)> handler) override
    {
        m_handler = std::move(handler);
    }
    void open(const QUrl &url) override
    {
        shown = true;
        opened.append(url);
        navigate(url);
    }
    void close() override
    {
        ++closeCalls;
        if (std::exchange(shown, false))
            m_closed.notify();
    }
    Subscription onClosed(std::function<void()> listener) override
    {
        return m_closed.add(std::move(listener));
    }

    // The page asks to load an address (a link, a redirect of the identity provider).
    bool navigate(const QUrl &url)
    {
        asked.append(url);
        const bool allowed = !m_handler || m_handler(url);
        if (allowed)
            loaded.append(url);
        return allowed;
    }
    // The page goes from address to address, as an identity provider's redirects do, until the
    // handler refuses one or the window closes.
    void walk(const QList<QUrl> &pages)
    {
        for (const QUrl &page : pages) {
            if (!shown || !navigate(page))
                return;
        }
    }
    // The user closes the window.
    void closeByUser()
    {
        if (std::exchange(shown, false))
            m_closed.notify();
    }

private:
    std::function<bool(const QUrl &)> m_handler;
    Listeners<> m_closed;
};

// Keeps a pointer to every window it made; the windows belong to the caller.
class FakeWebViewWindowFactory final : public WebViewWindowFactory
{
public:
    QList<FakeWebViewWindow *> made;
    std::unique_ptr<WebViewWindow> create(const QString &title) override
    {
        auto window = std::make_unique<FakeWebViewWindow>();
        window->title = title;
        made.append(window.get());
        return window;
    }
};

class FakeInAppWebView final : public QWidget, public InAppWebView
{
public:
    using QWidget::QWidget;
    QList<QUrl> loads;
    QList<QString> html;
    QList<QString> scripts;
    QList<WebCookie> cookies;
    std::optional<QUrl> origin; // set for a private view
    int cookieDeletions = 0;

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { loads.append(url); }
    void loadHtml(const QString &text, const QUrl &) override { html.append(text); }
    void runJavaScript(const QString &script) override { scripts.append(script); }
    QCoro::Task<void> setCookie(WebCookie cookie) override
    {
        cookies.append(cookie);
        co_return;
    }
    void deleteAllCookies() override
    {
        cookies.clear();
        ++cookieDeletions;
    }
    Subscription onLoadStarted(std::function<void()> listener) override
    {
        return m_started.add(std::move(listener));
    }
    Subscription onLoadFinished(std::function<void(bool)> listener) override
    {
        return m_finished.add(std::move(listener));
    }

    // A page load as the engine would report it.
    void simulateLoad(bool ok = true)
    {
        m_started.notify();
        m_finished.notify(ok);
    }

private:
    Listeners<> m_started;
    Listeners<bool> m_finished;
};

// Views belong to their parent widget; the factory keeps guarded pointers to them.
class FakeInAppWebViewFactory final : public InAppWebViewFactory
{
public:
    QList<QPointer<FakeInAppWebView>> made;
    InAppWebView *create(QWidget *parent) override
    {
        auto *view = new FakeInAppWebView(parent);
        made.append(view);
        return view;
    }
    InAppWebView *createPrivate(QWidget *parent, const QUrl &origin) override
    {
        auto *view = new FakeInAppWebView(parent);
        view->origin = origin;
        made.append(view);
        return view;
    }
};

} // namespace tarvik::fakes
