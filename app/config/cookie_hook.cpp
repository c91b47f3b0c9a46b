#include "config/cookie_hook.h"

#include <QNetworkCookie>

namespace tarvik {

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultA = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int defaultB = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultA) == b.port(defaultB);
}

} // namespace

AppCookieJar &CookieHook::jar(const ApiRequest &request) const
{
    if (!m_jar)
        throw ApiError(ApiErrorKind::Other, QStringLiteral("The cookie jar is gone"), request);
    return *m_jar;
}

void CookieHook::onHopRequest(const ApiRequest &request, ApiHop &hop)
{
    // The caller's own cookies were meant for the address it asked for, not for another
    // server a redirect leads to.
    QByteArray header;
    if (sameOrigin(hop.url, request.url()))
        header = request.header("cookie");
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
