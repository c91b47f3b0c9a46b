/*
 * Collects the cookies that match the hub's address into one header value and hands it to a new
 * client, which keeps it, so cookies changed later need a new client.
 */
#include "mercure/mercure_subscriber.h"

#include "config/environment.h"
#include "cookie/app_cookie_jar.h"

#include <QNetworkCookie>

namespace tarvik {

std::optional<QByteArray> getCookie(const QUrl &hub)
{
    return getCookie(hub, AppCookieJar::instance());
}

std::optional<QByteArray> getCookie(const QUrl &hub, AppCookieJar &jar)
{
    QByteArray value;
    for (const QNetworkCookie &cookie : jar.cookiesForUrl(hub))
        value += cookie.name() + '=' + cookie.value() + "; ";
    // Each cookie adds at least "=; ", so an empty value means that none matched.
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::unique_ptr<MercureClient> getSubscriber(const QStringList &topics,
                                             MercureClientOptions options)
{
    const QString hub = Environment::instance().mercureHost();
    return std::make_unique<MercureClient>(hub, topics, getCookie(QUrl(hub)), std::move(options));
}

} // namespace tarvik
