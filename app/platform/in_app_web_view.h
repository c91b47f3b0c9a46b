#pragma once

#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace tarvik {

struct WebCookie
{
    QUrl origin; // the address the cookie belongs to
    QString name;
    QString value;
    QString domain;
    QString path = QStringLiteral("/");
    bool httpOnly = false;
    bool secure = false;
    QString sameSite = QStringLiteral("Lax"); // "Lax", "Strict" or "None"
    std::optional<QDateTime> expires; // none: a session cookie
    bool operator==(const WebCookie &) const = default;
};

// A web page shown inside a screen. In-app views share one cookie store of their own, apart
// from the application's HTTP client.
class InAppWebView
{
public:
    virtual ~InAppWebView() = default;

    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    // Shows HTML given as text; relative addresses in it resolve against `baseUrl`.
    virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void runJavaScript(const QString &script) = 0;
    // Completes once the view's store holds the cookie (or the store gave up on it).
    virtual QCoro::Task<void> setCookie(WebCookie cookie) = 0;
    // Forgets every cookie of the view's store.
    virtual void deleteAllCookies() = 0;
    virtual Subscription onLoadStarted(std::function<void()> listener) = 0;
    virtual Subscription onLoadFinished(std::function<void(bool ok)> listener) = 0;
};

class InAppWebViewFactory
{
public:
    static constexpr const char *serviceKey = "tarvik.in_app_web_view/1";
    virtual ~InAppWebViewFactory() = default;
    // A view whose widget is a child of `parent`, which owns it (the view goes with it).
    virtual InAppWebView *create(QWidget *parent) = 0;
    // A view with a cookie store of its own, in memory only, which goes with the view: what is set
    // in it reaches no other page. Its frames open pages of `origin` only (scheme, host and port);
    // any other navigation is refused, and the page opens no window.
    virtual InAppWebView *createPrivate(QWidget *parent, const QUrl &origin) = 0;
};

} // namespace tarvik
