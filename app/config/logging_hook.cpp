#include "config/logging_hook.h"

#include "core/navigator.h"
#include "database/store.h"

namespace tarvik {

namespace {
const QString kConnectKey = QStringLiteral("isConnect");
const QString kSessionKey = QStringLiteral("session");
const QString kPut = QStringLiteral("put");
} // namespace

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

void Logging::onRequest(ApiRequest &request)
{
    // A multipart body replaces this content type with its own when it is encoded.
    request.setHeader("content-type", "application/json");
    request.setHeader("platform", "mobile");
}

void Logging::onResponse(ApiResponse &response)
{
    m_reports.detach(m_cache.put(kConnectKey, true), m_cache.name(), kPut);

    const QList<QByteArray> values = response.headerValues("set-cookie");
    if (values.isEmpty())
        return;
    const Value stored = m_session.get(kSessionKey);
    ValueMap session = stored.isMap() ? stored.toMap() : ValueMap();
    for (const QByteArray &value : values) {
        if (auto cookie = parseSetCookie(value))
            session.insert(cookie->first, cookie->second);
    }
    m_reports.detach(m_session.put(kSessionKey, std::move(session)), m_session.name(), kPut);
}

void Logging::onError(ApiError &error)
{
    if (error.isSocketError()) {
        m_reports.detach(m_cache.put(kConnectKey, false), m_cache.name(), kPut);
        return;
    }
    if (error.status() == 401) {
        if (auto *navigator = rootNavigator())
            navigator->pushAndRemoveAll(QStringLiteral("login"));
    }
}

} // namespace tarvik
