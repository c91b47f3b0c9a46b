#include "config/logging_hook.h"

#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "database/store.h"

namespace tarvik {

namespace {
const QString kCacheBox = QStringLiteral("cache");
const QString kSessionBox = QStringLiteral("session");
const QString kConnectKey = QStringLiteral("isConnect");
const QString kSessionKey = QStringLiteral("session");
const QString kPut = QStringLiteral("put");
const QString kLoginRoute = QStringLiteral("login");

Listeners<> &sessionExpiredListeners()
{
    static Listeners<> listeners;
    return listeners;
}

// Requests and their answers run on the main thread.
quint64 g_sessionEpoch = 1;
} // namespace

void endSessionRequests()
{
    ++g_sessionEpoch;
}

Subscription onSessionExpired(std::function<void()> listener)
{
    return sessionExpiredListeners().add(std::move(listener));
}

Box *Logging::openBox(const QString &name) const
{
    try {
        return &m_store.box(name);
    } catch (const StoreUsageError &e) {
        // Closed for a recovery or a restart: the write has nowhere to go.
        m_store.writeReports().report(name, kPut, e);
        return nullptr;
    }
}

std::optional<std::pair<QString, QString>> Logging::parseSetCookie(const QByteArray &header)
{
    const QString text = QString::fromUtf8(header);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString rest = text.mid(equals + 1);
    const qsizetype semicolon = rest.indexOf(u';');
    return std::pair{text.left(equals), semicolon < 0 ? rest : rest.left(semicolon)};
}

void Logging::recordReach(bool connected)
{
    // The cache box is flushed at every write, and nearly every answer says the same.
    Box *cache = openBox(kCacheBox);
    if (!cache || cache->get(kConnectKey) == Value(connected))
        return;
    m_store.writeReports().detach(cache->put(kConnectKey, connected), kCacheBox, kPut);
}

void Logging::onRequest(ApiRequest &request)
{
    // A multipart body replaces this content type with its own when it is encoded.
    request.setHeader("content-type", "application/json");
    request.setHeader("platform", "mobile");
    request.sessionEpoch = g_sessionEpoch;
}

void Logging::onResponse(ApiResponse &response)
{
    recordReach(true);

    const QList<QByteArray> values = response.headerValues("set-cookie");
    if (values.isEmpty())
        return;
    Box *sessionBox = openBox(kSessionBox);
    if (!sessionBox)
        return;
    const Value stored = sessionBox->get(kSessionKey);
    ValueMap session = stored.isMap() ? stored.toMap() : ValueMap();
    for (const QByteArray &value : values) {
        if (auto cookie = parseSetCookie(value))
            session.insert(cookie->first, cookie->second);
    }
    m_store.writeReports().detach(sessionBox->put(kSessionKey, std::move(session)), kSessionBox,
                                  kPut);
}

void Logging::onError(ApiError &error)
{
    if (error.isSocketError()) {
        recordReach(false);
        return;
    }
    // A late refusal of a session already over must not end the one now under way.
    if (error.status() == 401 && error.request().sessionEpoch == g_sessionEpoch) {
        sessionExpiredListeners().notify();
        auto *navigator = rootNavigator();
        if (navigator && navigator->currentRoute() != kLoginRoute)
            navigator->pushAndRemoveAll(kLoginRoute);
    }
}

} // namespace tarvik
