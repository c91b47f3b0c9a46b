#include "cookie/app_cookie_jar.h"

#include <QNetworkCookie>

namespace tarvik {

AppCookieJar &AppCookieJar::instance()
{
    // Never destroyed: replies may still be finishing while the process exits.
    static AppCookieJar *jar = new AppCookieJar();
    return *jar;
}

void CookieHook::onRequest(ApiRequest &request)
{
    const QList<QNetworkCookie> cookies = m_jar.cookiesForUrl(request.url());
    if (cookies.isEmpty())
        return;
    QByteArray header = request.header("cookie");
    for (const QNetworkCookie &cookie : cookies) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    request.setHeader("cookie", header);
}

void CookieHook::onResponse(ApiResponse &response)
{
    store(response);
}

void CookieHook::onError(ApiError &error)
{
    if (error.response())
        store(*error.response());
}

void CookieHook::store(const ApiResponse &response)
{
    const QList<QByteArray> values = response.headerValues("set-cookie");
    if (values.isEmpty())
        return;
    // The cookies come from the last address answered, after any redirects.
    const QUrl requested = response.request.url();
    const QUrl from = requested.resolved(QUrl(response.finalUrl));
    QList<QNetworkCookie> cookies;
    for (const QByteArray &value : values)
        cookies += QNetworkCookie::parseCookies(value);
    m_jar.setCookiesFromUrl(cookies, from);
}

} // namespace tarvik
