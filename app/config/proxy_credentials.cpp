#include "config/proxy_credentials.h"

#include "core/async.h"
#include "core/log.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace tarvik {

namespace {

// After the user declines, requests that meet the proxy's demand meanwhile fail without asking
// again, so that background work does not bring the dialog back at once.
constexpr int kDeclinedQuietMs = 60 * 1000;

struct SessionCredentials
{
    std::shared_ptr<ProxyCredentialProvider> provider;
    // Per proxy, the header value last accepted or given.
    QHash<QString, QByteArray> authorizations;
    // Proxies that refused what they were given, until they are given other credentials.
    QSet<QString> refused;
    QHash<QString, QDeadlineTimer> declined;
    // One question at a time: requests that meet the same 407 meanwhile take its answer.
    AsyncLock asking;
};

SessionCredentials &session()
{
    // Never destroyed: a request may still wait on the lock while the program ends.
    static auto *held = new SessionCredentials;
    return *held;
}

// Overwrites the bytes before they are let go, so a password does not linger in freed memory;
// bytes another holder still shares stay with it.
void wipe(QByteArray &bytes)
{
    if (bytes.isDetached())
        bytes.fill('\0');
    bytes.clear();
}

void forget(const QString &key, const QByteArray &refused)
{
    auto it = session().authorizations.find(key);
    if (it != session().authorizations.end() && *it == refused) {
        wipe(*it);
        session().authorizations.erase(it);
    }
}

} // namespace

ProxyCredentialProvider::~ProxyCredentialProvider() = default;

void setProxyCredentialProvider(std::shared_ptr<ProxyCredentialProvider> provider)
{
    session().provider = std::move(provider);
}

void forgetProxyCredentials()
{
    for (QByteArray &value : session().authorizations)
        wipe(value);
    session().authorizations.clear();
    session().refused.clear();
    session().declined.clear();
}

QByteArray basicAuthorization(const ProxyCredentials &credentials)
{
    QByteArray plain = credentials.user.toUtf8() + ':' + credentials.password.toUtf8();
    QByteArray value = "Basic " + plain.toBase64();
    wipe(plain);
    return value;
}

std::optional<QString> basicChallengeRealm(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    static const QRegularExpression basic(QStringLiteral(R"((?:^|,)\s*basic(?:\s+|$))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression realm(
            QStringLiteral(R"re(^\s*realm\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,]+)))re"),
            QRegularExpression::CaseInsensitiveOption);
    for (const auto &[name, value] : headers) {
        if (name != "proxy-authenticate")
            continue;
        const QString text = QString::fromLatin1(value);
        const QRegularExpressionMatch offered = basic.match(text);
        if (!offered.hasMatch())
            continue;
        const QRegularExpressionMatch named = realm.match(text.mid(offered.capturedEnd()));
        if (!named.hasMatch())
            return QString();
        QString found = named.captured(1).isNull() ? named.captured(2) : named.captured(1);
        return found.replace(QRegularExpression(QStringLiteral(R"(\\(.))")), QStringLiteral("\\1"));
    }
    return std::nullopt;
}

ProxyLogin::ProxyLogin(QString proxyKey, QString proxyName, const ProxyCredentials &embedded)
    : m_key(std::move(proxyKey)), m_name(std::move(proxyName))
{
    // What the session was given wins over the setting's own, which may be the refused one.
    const auto it = session().authorizations.constFind(m_key);
    if (it != session().authorizations.constEnd())
        m_sent = *it;
    else if (!embedded.user.isEmpty())
        m_sent = basicAuthorization(embedded);
}

QCoro::Task<bool> ProxyLogin::answerChallenge(QList<QPair<QByteArray, QByteArray>> headers)
{
    SessionCredentials &held = session();
    if (m_answered) {
        forget(m_key, m_sent);
        held.refused.insert(m_key);
        m_refusal = QStringLiteral("The proxy %1 refused the credentials given").arg(m_name);
        co_return false;
    }
    m_answered = true;
    const std::optional<QString> realm = basicChallengeRealm(headers);
    if (!realm) {
        m_refusal = QStringLiteral("The proxy %1 asks for an identification other than Basic, "
                                   "which this program does not speak")
                            .arg(m_name);
        co_return false;
    }
    auto guard = co_await held.asking.lock();
    // Given meanwhile, to a request that met the same refusal.
    const QByteArray current = held.authorizations.value(m_key);
    if (!current.isEmpty() && current != m_sent) {
        m_sent = current;
        co_return true;
    }
    const bool sentSome = !m_sent.isEmpty();
    if (sentSome) {
        forget(m_key, m_sent);
        held.refused.insert(m_key);
    }
    const std::shared_ptr<ProxyCredentialProvider> provider = held.provider;
    const auto quiet = held.declined.constFind(m_key);
    if (provider && quiet != held.declined.constEnd() && !quiet->hasExpired()) {
        m_refusal = QStringLiteral("The proxy %1 asks for credentials, and none were given")
                            .arg(m_name);
        co_return false;
    }
    if (!provider) {
        m_refusal = sentSome
                ? QStringLiteral("The proxy %1 refused the credentials given").arg(m_name)
                : QStringLiteral("The proxy %1 asks for credentials, and none can be asked here")
                          .arg(m_name);
        co_return false;
    }
    qCInfo(lcHttp).noquote() << "The proxy" << m_name << "asks for credentials";
    ProxyCredentialQuestion question{m_name, *realm, held.refused.contains(m_key)};
    std::optional<ProxyCredentials> given = co_await provider->ask(std::move(question));
    if (!given || given->user.isEmpty()) {
        held.declined.insert(m_key, QDeadlineTimer(kDeclinedQuietMs));
        m_refusal = QStringLiteral("The proxy %1 asks for credentials, and none were given")
                            .arg(m_name);
        co_return false;
    }
    m_sent = basicAuthorization(*given);
    given->password.fill(u'\0');
    held.authorizations.insert(m_key, m_sent);
    held.refused.remove(m_key);
    held.declined.remove(m_key);
    co_return true;
}

} // namespace tarvik
