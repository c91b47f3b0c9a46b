#include "config/cookie_hook.h"

#include <QNetworkCookie>

namespace tarvik {

AppCookieJar &CookieHook::jar(const ApiRequest &request) const
{
    if (!m_jar)
        throw ApiError(ApiErrorKind::Other, QStringLiteral("The cookie jar is gone"), request);
    return *m_jar;
}

void CookieHook::onHopRequest(const ApiRequest &request, ApiHop &hop)
{
    // The caller's own cookies, all of them, were meant for the address it asked for, not for
    // another server a redirect leads to, nor for anything after it.
    QByteArray header;
    if (!hop.crossedOrigin) {
        for (const QByteArray &value : request.headerValues("cookie")) {
            if (value.isEmpty())
                continue;
            if (!header.isEmpty())
                header += "; ";
            header += value;
        }
    }
    for (const QNetworkCookie &cookie : jar(request).cookiesForUrl(hop.url)) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    // Null sends no cookie header on this hop.
    hop.setHeader("cookie", header);
}

void CookieHook::onHopAnswer(const ApiRequest &request, const ApiHop &hop)
{
    const QList<QByteArray> values = hop.answerValues("set-cookie");
    if (values.isEmpty())
        return;
    QList<QNetworkCookie> cookies;
    for (const QByteArray &value : values)
        cookies += QNetworkCookie::parseCookies(value);
    jar(request).setCookiesFromUrl(cookies, hop.url);
}

} // namespace tarvik
