#pragma once

#include "platform/subscription.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace tarvik {

// A web page in a window of its own (sign-in pages of an identity provider).
class WebViewWindow
{
public:
    virtual ~WebViewWindow() = default;

    // Asked for every address the window is about to load, redirects included; a false answer
    // stops that load. The handler may close the window.
    virtual void setNavigationHandler(std::function<bool(const QUrl &)> handler) = 0;
    // Shows the window on the address.
    virtual void open(const QUrl &url) = 0;
    virtual void close() = 0;
    // The window was closed, by the user or by close().
    virtual Subscription onClosed(std::function<void()> listener) = 0;
};

class WebViewWindowFactory
{
public:
    static constexpr const char *serviceKey = "tarvik.web_view_window/1";
    virtual ~WebViewWindowFactory() = default;
    virtual std::unique_ptr<WebViewWindow> create(const QString &title) = 0;
};

} // namespace tarvik
