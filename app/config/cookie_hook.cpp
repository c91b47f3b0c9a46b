#include "config/cookie_hook.h"

#include "core/log.h"

#include <QNetworkCookie>

#include <algorithm>

namespace tarvik {

namespace {

// A tab aside, as cookies are read by browsers.
bool hasControl(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; });
}

// A control character sent back in the cookie header (a bare CR) would make every later
// request unwritable.
bool sendable(const QNetworkCookie &cookie)
{
    return !hasControl(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
}

// The name only: a value may be a session.
QString shownName(const QByteArray &setCookie)
{
    QString name = QString::fromLatin1(setCookie.left(setCookie.indexOf('=')).left(40));
    for (QChar &c : name) {
        if (!c.isPrint())
            c = u'?';
    }
    return name;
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
        if (!sendable(cookie))
            continue;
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
    for (const QByteArray &value : values) {
        // Such a line is ignored whole, its attributes included.
        if (hasControl(value)) {
            qCWarning(lcHttp).noquote()
                    << "A cookie holding a control character is not kept:" << shownName(value)
                    << "from" << hop.url.host();
            continue;
        }
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(value)) {
            if (sendable(cookie))
                cookies.append(cookie);
        }
    }
    jar(request).setCookiesFromUrl(cookies, hop.url);
}

} // namespace tarvik
