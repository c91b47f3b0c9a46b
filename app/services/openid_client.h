#pragma once

// A small OpenID Connect client for the desktop: discovery, the authorisation-code flow in the
// external browser with a loopback redirect (state, PKCE S256 and nonce), the token exchange,
// the ID token's checks (RS256 signature against the issuer's keys, issuer, audience, nonce,
// expiry, authorised party), user info and the end of the session. Its fetches go through the
// program's own HTTP transport, each with a small size cap and a deadline of its own.

#include "models/access/token.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvik {

class Clock;
class UrlLauncher;

struct OpenIdSettings
{
    // The issuer's discovery lives at authority + "/.well-known/openid-configuration".
    QUrl authority;
    QString clientId;
    // Where the browser comes back, as registered for the client id: plain http on this machine
    // (127.0.0.1, [::1], or localhost served on 127.0.0.1). Without a port, the system picks a
    // free one at each sign-in: only for a registration that accepts any loopback port.
    QUrl redirect{QStringLiteral("http://localhost:4000/")};
    QStringList scopes{QStringLiteral("openid"), QStringLiteral("profile"),
                       QStringLiteral("email")};
    // How long the browser may take to come back.
    int redirectTimeoutMs = 5 * 60 * 1000;
    // Each fetch from the issuer (discovery, tokens, keys, user info): the largest answer read,
    // the longest silence, and the whole time it may take.
    qint64 maxAnswerBytes = 1024 * 1024;
    int silenceMs = 30 * 1000;
    int deadlineMs = 60 * 1000;
    // Trusted on top of the system's authorities: a company authority that re-signs the
    // issuer's certificate on its way through a gateway.
    QList<QSslCertificate> extraAuthorities;
};

struct OpenIdMetadata
{
    // May hold "{tenantid}" (a multi-tenant authority): the token's "tid" fills it in.
    QString issuer;
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QUrl userinfoEndpoint;
    QUrl endSessionEndpoint;
    QUrl jwksUri;
};

class OpenIdError : public std::runtime_error
{
public:
    explicit OpenIdError(const QString &message) : std::runtime_error(message.toStdString()) { }
};

// What a checked ID token says.
struct IdTokenClaims
{
    QString issuer;
    QString subject;
    std::optional<QString> email;
};

class OpenIdClient
{
public:
    // `launcher` and `clock` must outlive the client.
    OpenIdClient(OpenIdSettings settings, UrlLauncher &launcher, const Clock &clock);
    ~OpenIdClient();

    // Read once and kept. Throws OpenIdError.
    QCoro::Task<OpenIdMetadata> discover();
    // The whole sign-in; the e-mail address from user info (the ID token's when user info has
    // none). Throws OpenIdError, "Could not launch <address>" when the browser cannot be opened.
    QCoro::Task<Token> authenticate();
    // Opens the issuer's end-session page. Throws OpenIdError("Could not launch logout url").
    QCoro::Task<void> endSession(QString idToken);

    // The redirect as registered (without a port when the system picks one); the address sent
    // with a sign-in carries the port it listened on.
    QString redirectUri() const;

    // The checks of a compact ID token against the issuer's keys (`jwks`: the JSON key set).
    // Exposed for its tests.
    static IdTokenClaims checkIdToken(const QString &idToken, const QByteArray &jwks,
                                      const OpenIdMetadata &metadata, const QString &clientId,
                                      const QString &nonce, qint64 nowSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarvik
