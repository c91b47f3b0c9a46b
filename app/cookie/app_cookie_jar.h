#pragma once

// The process's one cookie jar (memory only, empty at every start) and the request hook that
// sends and keeps the server's cookies through it.

#include "config/api_client.h"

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

class CookieHook final : public RequestHook
{
public:
    explicit CookieHook(AppCookieJar &jar = AppCookieJar::instance()) : m_jar(jar) { }

    void onRequest(ApiRequest &request) override;
    void onResponse(ApiResponse &response) override;
    void onError(ApiError &error) override;

private:
    void store(const ApiResponse &response);

    AppCookieJar &m_jar;
};

} // namespace tarvik
