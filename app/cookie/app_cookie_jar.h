#pragma once

// The process's one cookie jar: memory only, empty at every start. The client's cookie hook
// (config/cookie_hook.h) sends and keeps the server's cookies through it.

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace tarvik {

// Standard cookie matching (domain, path, secure, expiry) as QNetworkCookieJar does it.
class AppCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    // `AppCookieJar.instance`: created at first use.
    static AppCookieJar &instance();

    // Every cookie held, expired ones included until they are next matched.
    QList<QNetworkCookie> cookies() const { return allCookies(); }

    // Tests only: forget every cookie.
    void resetForTesting() { setAllCookies({}); }
};

} // namespace tarvik
