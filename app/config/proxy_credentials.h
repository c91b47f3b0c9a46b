#pragma once

// What a proxy that answers 407 is given: credentials asked through the platform (the host sets
// a provider at start-up), kept in memory for the session only and never logged. Only Basic is
// spoken.

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace tarvik {

struct ProxyCredentials
{
    QString user;
    QString password;
};

struct ProxyCredentialQuestion
{
    // "host:port", as the user may know it.
    QString proxy;
    // The proxy's realm, empty when it gave none.
    QString realm;
    // Credentials given earlier for this proxy were refused.
    bool refusedBefore = false;
};

class ProxyCredentialProvider
{
public:
    virtual ~ProxyCredentialProvider();
    // None: the user declined.
    virtual QCoro::Task<std::optional<ProxyCredentials>> ask(ProxyCredentialQuestion question) = 0;
};

// None: a proxy asking for credentials fails the request at once.
void setProxyCredentialProvider(std::shared_ptr<ProxyCredentialProvider> provider);
// Forgets every credential of the session (tests; a user who signs out keeps them otherwise).
void forgetProxyCredentials();

// The credentials of one request through one proxy: the header value sent, and at most one
// answer to a 407.
class ProxyLogin
{
public:
    // `proxyKey` names the proxy; `embedded` are the credentials the proxy setting carries.
    ProxyLogin(QString proxyKey, QString proxyName, const ProxyCredentials &embedded);

    // "Basic ..." or empty.
    const QByteArray &authorization() const { return m_sent; }
    // After a 407 with the proxy's answer headers (names lower-cased): true when other
    // credentials are to be tried; false with `refusal()` saying why not.
    QCoro::Task<bool> answerChallenge(QList<QPair<QByteArray, QByteArray>> headers);
    const QString &refusal() const { return m_refusal; }

private:
    QString m_key;
    QString m_name;
    QByteArray m_sent;
    bool m_answered = false;
    QString m_refusal;
};

// The realm of the Basic challenge among Proxy-Authenticate values; none when Basic is not
// offered.
std::optional<QString> basicChallengeRealm(const QList<QPair<QByteArray, QByteArray>> &headers);
QByteArray basicAuthorization(const ProxyCredentials &credentials);

} // namespace tarvik
