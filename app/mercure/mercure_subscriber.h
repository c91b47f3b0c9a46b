#pragma once

// `getSubscriber` and `getCookie`: a hub client for a list of topics, with the configured hub
// address and the session cookies that the hub's address may receive.

#include "mercure/mercure_client.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace tarvik {

class AppCookieJar;

// The "Cookie" value for the hub: each cookie of the jar that the address matches (host or
// domain, path, secure flag, expiry, as a browser matches them) as name + "=" + value + "; ".
// None when there is none. The grant call that every subscriber makes first leaves the hub's
// cookies in the jar; a cookie of another host never goes to the hub.
std::optional<QByteArray> getCookie(const QUrl &hub);
std::optional<QByteArray> getCookie(const QUrl &hub, AppCookieJar &jar);

// A new idle client for `topics` on the environment's hub address, with getCookie() read now.
std::unique_ptr<MercureClient> getSubscriber(const QStringList &topics,
                                             MercureClientOptions options = {});

} // namespace tarvik
