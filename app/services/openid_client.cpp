/*
 * Signs a user in through the browser with the OpenID Connect code flow and PKCE, and opens the
 * issuer's sign-out page. authenticate() discovers the endpoints, listens on a loopback address,
 * launches the browser, trades the returned code for tokens, checks the ID token against the
 * issuer's keys and then asks for the user info. State, nonce and verifier are made afresh for
 * each sign-in and live in that coroutine, while the discovered metadata is kept in Impl for later
 * calls. A step that fails throws OpenIdError, so a Token is returned only when its ID token has
 * passed the checks.
 */
#include "services/openid_client.h"

#include "config/api_client.h"
#include "config/environment.h"
#include "config/http_transport.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "platform/url_launcher.h"
#include "services/loopback_redirect.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace tarvik {

namespace {

// Signed tokens and PKCE both use the URL alphabet without "=" padding, so one set of options
// serves encoding and decoding.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// How far the issuer's clock and ours may disagree, on "exp" and on "nbf" alike: a desktop clock
// a little behind must not refuse a token issued a moment ago.
constexpr qint64 kClockSkewSeconds = 300;

// The multi-tenant authorities of the identity platform: their issuer names the tenant by the
// "{tenantid}" placeholder, which the token's "tid" fills in.
const QStringList &multiTenantSegments()
{
    static const QStringList segments{QStringLiteral("common"), QStringLiteral("organizations")};
    return segments;
}

QString randomText()
{
    // 32 bytes from the system's generator are 256 random bits; unpadded they make 43 characters,
    // the shortest verifier PKCE allows.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

QString pkceChallenge(const QString &verifier)
{
    // The verifier is plain ASCII, so the bytes hashed here are the ones sent later as
    // code_verifier. The issuer repeats the hash and compares it with this challenge.
    return QString::fromLatin1(
            QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                    .toBase64(kBase64Url));
}

QByteArray fromBase64Url(const QByteArray &part)
{
    // Without the abort option Qt skips characters outside the alphabet, and a damaged part would
    // still decode to something.
    const auto r = QByteArray::fromBase64Encoding(
            part, kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        throw OpenIdError(QStringLiteral("ID token: bad base64url"));
    return *r;
}

ValueMap objectOf(const QByteArray &json, const char *what)
{
    Value v;
    try {
        v = parseJson(json);
    } catch (const std::exception &e) {
        // The parser's own exceptions become OpenIdError, and `what` tells which of the several
        // answers was malformed.
        throw OpenIdError(
                QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    }
    if (!v.isMap())
        throw OpenIdError(QStringLiteral("%1: not a JSON object").arg(QLatin1String(what)));
    return v.toMap();
}

QUrl urlOf(const ValueMap &m, const char *key)
{
    const Value &v = m.value(key);
    // A missing or non-text value gives an empty address, and StrictMode refuses a malformed one
    // instead of repairing it. discover() relies on both to notice bad endpoints.
    return v.isText() ? QUrl(v.toText(), QUrl::StrictMode) : QUrl();
}

// Codes, verifiers, tokens and keys travel to these addresses: HTTPS only, plain HTTP only to
// this machine (the tests' issuer).
bool isSafeAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
}

QString withoutTrailingSlash(QString text)
{
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// The issuer a discovery of `authority` must name: the authority itself, or for a multi-tenant
// authority the same address with its tenant segment as "{tenantid}".
QString issuerOfAuthority(const QUrl &authority)
{
    // A path "/common/v2.0" turns into "/{tenantid}/v2.0", while "/abc/common" stays, since only
    // the first segment is compared. The trailing slash goes on both sides of the comparison in
    // discover().
    const QString text = withoutTrailingSlash(authority.toString(QUrl::FullyEncoded));
    QStringList segments = authority.path().split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty()
        || !multiTenantSegments().contains(segments.first(), Qt::CaseInsensitive))
        return text;
    segments.first() = QStringLiteral("{tenantid}");
    const QUrl origin
            = authority.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Joined as plain text because QUrl would write the braces as "%7B" and "%7D", which would not
    // equal the issuer's own spelling.
    return origin.toString(QUrl::FullyEncoded) + u'/' + segments.join(u'/');
}

// The browser may be sent back to this machine only, and in the clear only there: the listener
// speaks plain HTTP.
std::optional<QString> redirectProblem(const QUrl &redirect)
{
    // The returned text completes the sentence authenticate() starts with "the sign-in redirect";
    // none means the address can be used.
    if (!redirect.isValid() || redirect.scheme().toLower() != u"http"
        || !isLoopbackHost(redirect.host()))
        return QStringLiteral("must be a plain http address on this machine");
    if (!redirect.userInfo().isEmpty() || redirect.hasQuery() || redirect.hasFragment())
        return QStringLiteral("must not hold a user name, a query or a fragment");
    return std::nullopt;
}

QUrl withPath(QUrl url)
{
    // A browser asks for "/" when an address has no path. Filling it in gives the listener, the
    // authorization request and the token request the same spelling.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

// "localhost" is served on 127.0.0.1, where browsers try it first.
QHostAddress listenAddress(const QUrl &redirect)
{
    QHostAddress address;
    if (address.setAddress(redirect.host()))
        return address;
    return QHostAddress(QHostAddress::LocalHost);
}

QString addressForMessages(const QUrl &url)
{
    // Queries and user info can hold codes, tokens or passwords, which must not end up in an error
    // text.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QString fetchFailure(const char *what, const QUrl &url, const HttpWireError &e, bool pastDeadline,
                     int deadlineMs)
{
    const QString where
            = QStringLiteral("%1 (%2)").arg(QLatin1String(what), addressForMessages(url));
    // The deadline acts by cancelling the exchange, so it arrives here as some other wire failure
    // and has to be asked about before the kind. A deadline of 2500 ms is reported as "2.5 s".
    if (pastDeadline)
        return QStringLiteral("%1: no whole answer within %2 s")
                .arg(where)
                .arg(double(deadlineMs) / 1000.0);
    switch (e.kind()) {
    case HttpWireFailure::TooLarge:
        return QStringLiteral("%1 refused: %2").arg(where, QString::fromUtf8(e.what()));
    case HttpWireFailure::Timeout:
        return QStringLiteral("%1: timed out: %2").arg(where, QString::fromUtf8(e.what()));
    case HttpWireFailure::Tls:
        return QStringLiteral("%1: no secure connection: %2")
                .arg(where, QString::fromUtf8(e.what()));
    case HttpWireFailure::Unreachable:
    case HttpWireFailure::ProxyAuthentication:
        return QStringLiteral("%1: cannot be reached: %2").arg(where, QString::fromUtf8(e.what()));
    // These kinds get the bare message. They are listed rather than left to a default so that a
    // compiler can warn when a new kind is not handled.
    case HttpWireFailure::Malformed:
    case HttpWireFailure::Cancelled:
    case HttpWireFailure::BadRequest:
        break;
    }
    return QStringLiteral("%1: %2").arg(where, QString::fromUtf8(e.what()));
}

// ---- RS256 ----

struct Freer
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
    void operator()(OSSL_PARAM_BLD *p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); }
};
// The deleter is picked by pointer type, so each OpenSSL object goes to its own free function, on
// early returns too.
template<class T>
using Owned = std::unique_ptr<T, Freer>;

Owned<EVP_PKEY> rsaPublicKey(const QByteArray &n, const QByteArray &e)
{
    // A JSON key holds the modulus and exponent as unsigned big-endian bytes, the form BN_bin2bn
    // reads. A failure in any step gives a null key, which checkIdToken passes over to try the
    // next one.
    Owned<BIGNUM> bn(BN_bin2bn(reinterpret_cast<const unsigned char *>(n.constData()),
                               int(n.size()), nullptr));
    Owned<BIGNUM> be(BN_bin2bn(reinterpret_cast<const unsigned char *>(e.constData()),
                               int(e.size()), nullptr));
    Owned<OSSL_PARAM_BLD> build(OSSL_PARAM_BLD_new());
    if (!bn || !be || !build
        || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bn.get())
        || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
        return nullptr;
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(build.get()));
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    // EVP_PKEY_fromdata allocated the key, and from here the Owned pointer must free it.
    return Owned<EVP_PKEY>(key);
}

bool verifyRs256(EVP_PKEY *key, const QByteArray &signedPart, const QByteArray &signature)
{
    Owned<EVP_MD_CTX> md(EVP_MD_CTX_new());
    // OpenSSL verifies with PKCS#1 v1.5 padding for an RSA key unless told otherwise, which
    // together with SHA-256 is what RS256 means.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return false;
    // The call returns 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors. Comparing with 1 matters: a negative number converted to bool would count as
    // verified.
    return EVP_DigestVerify(md.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(signedPart.constData()),
                            size_t(signedPart.size()))
            == 1;
}

bool audienceHolds(const Value &aud, const QString &clientId)
{
    // The claim may be a single text or a list. In a list one exact match is enough, and an empty
    // list matches nobody.
    if (aud.isText())
        return aud.toText() == clientId;
    for (const Value &v : aud.toList()) {
        if (v.isText() && v.toText() == clientId)
            return true;
    }
    return false;
}

} // namespace

// The state one client keeps between calls. The launcher and the clock are held by reference, so
// both must outlive the client.
struct OpenIdClient::Impl
{
    OpenIdSettings settings;
    UrlLauncher &launcher;
    const Clock &clock;
    // Declared after `settings` because it is built from settings.extraAuthorities, and members
    // are initialized in the order of their declaration.
    HttpTransport transport;
    // Filled once all checks of discover() have passed, so a failed discovery is tried again at
    // the next call.
    std::optional<OpenIdMetadata> metadata;

    Impl(OpenIdSettings s, UrlLauncher &l, const Clock &c)
        : settings(std::move(s)), launcher(l), clock(c), transport(settings.extraAuthorities)
    { }

    // The body of a 200 answer; redirects are not followed, so every address used is one the
    // issuer's metadata named. An answer over the cap fails as soon as it shows (its length, or
    // its bytes as they come), and the deadline ends a server that drips.
    QCoro::Task<QByteArray> fetch(const char *what, QUrl url, HttpHeaders headers,
                                  std::optional<QByteArray> form)
    {
        HttpWireRequest request;
        // Whether there is a form decides the method, so this must be read before `form` is moved
        // into the request body.
        request.method = form ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
        request.url = url;
        request.headers = std::move(headers);
        request.headers.append(
                {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
        request.body = std::move(form);
        HttpWireSettings wire;
        wire.connectMs = settings.silenceMs;
        wire.receiveMs = settings.silenceMs;
        wire.maxAnswerBytes = settings.maxAnswerBytes;

        const auto cancel = std::make_shared<CancelToken>();
        // The timer lives in the coroutine's frame and goes with it, so a fetch that has ended
        // leaves nothing behind to fire. The token is shared, since the exchange holds it too.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, cancel.get(), &CancelToken::cancel);
        deadline.start(settings.deadlineMs);
        HttpWireAnswer answer;
        try {
            auto exchange = transport.exchange(std::move(request), wire, cancel);
            answer = co_await std::move(exchange);
        } catch (const HttpWireError &e) {
            throw OpenIdError(
                    fetchFailure(what, url, e, cancel->isCancelled(), settings.deadlineMs));
        }
        // Any other status, a redirect or an empty 204 included, is a failure. The message gives
        // the address and the status but not the answer's body.
        if (answer.status != 200)
            throw OpenIdError(QStringLiteral("%1 (%2) answered %3")
                                      .arg(QLatin1String(what), addressForMessages(url))
                                      .arg(answer.status));
        co_return std::move(answer.body);
    }
};

OpenIdClient::OpenIdClient(OpenIdSettings settings, UrlLauncher &launcher, const Clock &clock)
    : d(std::make_unique<Impl>(std::move(settings), launcher, clock))
{ }

OpenIdClient::~OpenIdClient() = default;

QString OpenIdClient::redirectUri() const
{
    // The address as registered, without the port authenticate() may have been given by the
    // system. The sign-in itself therefore does not use this method, but endSession() does.
    return withPath(d->settings.redirect).toString(QUrl::FullyEncoded);
}

QCoro::Task<OpenIdMetadata> OpenIdClient::discover()
{
    if (d->metadata)
        co_return *d->metadata;
    QUrl url = d->settings.authority;
    // An authority path "/common/v2.0/" leads to "/common/v2.0/.well-known/openid-configuration";
    // cutting the slash first avoids a doubled one.
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/.well-known/openid-configuration"));
    const QByteArray body = co_await d->fetch("discovery", url, {}, std::nullopt);
    const ValueMap m = objectOf(body, "discovery");
    OpenIdMetadata meta;
    meta.issuer = m.value("issuer").toText();
    meta.authorizationEndpoint = urlOf(m, "authorization_endpoint");
    meta.tokenEndpoint = urlOf(m, "token_endpoint");
    meta.userinfoEndpoint = urlOf(m, "userinfo_endpoint");
    meta.endSessionEndpoint = urlOf(m, "end_session_endpoint");
    meta.jwksUri = urlOf(m, "jwks_uri");
    // The user info and end-session addresses are not required here: authenticate() does without
    // the first, and endSession() throws when the second is missing.
    if (meta.issuer.isEmpty() || !meta.authorizationEndpoint.isValid()
        || !meta.tokenEndpoint.isValid() || !meta.jwksUri.isValid()
        || meta.authorizationEndpoint.isEmpty() || meta.tokenEndpoint.isEmpty()
        || meta.jwksUri.isEmpty())
        throw OpenIdError(QStringLiteral("discovery: the issuer's metadata is incomplete"));
    // Metadata that names another issuer than the one asked is someone else's.
    // Some issuers name themselves with a trailing slash; the tokens then carry that exact name.
    if (withoutTrailingSlash(meta.issuer) != issuerOfAuthority(d->settings.authority))
        throw OpenIdError(QStringLiteral("discovery: the issuer %1 is not the authority %2")
                                  .arg(meta.issuer, d->settings.authority.toString()));
    const std::pair<const char *, QUrl> addresses[] = {
            {"issuer", QUrl(meta.issuer)},
            {"authorization_endpoint", meta.authorizationEndpoint},
            {"token_endpoint", meta.tokenEndpoint},
            {"jwks_uri", meta.jwksUri},
            {"userinfo_endpoint", meta.userinfoEndpoint},
            {"end_session_endpoint", meta.endSessionEndpoint},
    };
    for (const auto &[key, address] : addresses) {
        // An optional endpoint may be absent or null. One that is given but is malformed, or is
        // not text, still goes through the address check and ends the discovery. The required ones
        // cannot be skipped, as the test above has already refused empty ones.
        const bool optional = address.isEmpty() && m.value(key).isNull();
        if (!optional && !isSafeAddress(address))
            throw OpenIdError(
                    QStringLiteral("discovery: %1 must be an https address (plain http only to "
                                   "this machine): %2")
                            .arg(QLatin1String(key), address.toString(QUrl::RemoveQuery)));
    }
    d->metadata = meta;
    co_return meta;
}

QCoro::Task<Token> OpenIdClient::authenticate()
{
    const OpenIdMetadata meta = co_await discover();
    // Each value ties one step to this sign-in: the state the browser's answer, the nonce the ID
    // token, and the verifier the exchange of the code.
    const QString state = randomText();
    const QString nonce = randomText();
    const QString verifier = randomText();

    const QUrl registered = withPath(d->settings.redirect);
    if (const auto problem = redirectProblem(registered))
        throw OpenIdError(QStringLiteral("the sign-in redirect %1 %2")
                                  .arg(addressForMessages(registered), *problem));
    // No port registered: the system picks one, so that no other program's port is in the way.
    const bool anyPort = registered.port() < 0;
    // Listening starts before the browser is launched, so that the answer finds someone there. It
    // must also come before the request is built, because with port 0 the real port is known only
    // afterwards.
    LoopbackRedirect redirect;
    if (!redirect.listen(listenAddress(registered), anyPort ? 0 : quint16(registered.port()),
                         registered.path()))
        throw OpenIdError(QStringLiteral("the sign-in redirect %1 cannot be served: %2")
                                  .arg(addressForMessages(registered), redirect.errorString()));
    // If no port is registered and the system picks 49731, the redirect address names 49731. The
    // token request must repeat this exact text, since the issuer compares it with the one in the
    // authorization request.
    QUrl comeBack = registered;
    comeBack.setPort(redirect.port());
    const QString redirectUri = comeBack.toString(QUrl::FullyEncoded);

    QUrl authorize = meta.authorizationEndpoint;
    // Starts from the endpoint's own query, so parameters the issuer put in its address are kept.
    QUrlQuery query(authorize);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), d->settings.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("scope"), d->settings.scopes.join(u' '));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("nonce"), nonce);
    query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    authorize.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

    const bool launched
            = co_await d->launcher.canLaunch(authorize) && co_await d->launcher.launch(authorize);
    // The message leaves out the query, which holds the state and the nonce.
    if (!launched)
        throw OpenIdError(QStringLiteral("Could not launch ")
                          + authorize.toString(QUrl::RemoveQuery));

    // The answer may have arrived while launch() was still being awaited. Its signal has then
    // already passed, and waiting for it would only end in the time-out.
    if (!redirect.answer()
        && !co_await nextSignal(&redirect, &LoopbackRedirect::answered,
                                d->settings.redirectTimeoutMs))
        throw OpenIdError(QStringLiteral("the browser did not come back from the sign-in"));
    const QUrlQuery answer = *redirect.answer();
    // Compared before the rest of the answer is read, so that even an error counts only when it
    // belongs to this request.
    if (answer.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
        throw OpenIdError(QStringLiteral("the sign-in answer is not the one asked for (state)"));
    if (answer.hasQueryItem(QStringLiteral("error")))
        throw OpenIdError(QStringLiteral("the issuer refused the sign-in: ")
                          + answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded));
    const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw OpenIdError(QStringLiteral("the sign-in answer has no code"));

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    form.addQueryItem(QStringLiteral("client_id"), d->settings.clientId);
    form.addQueryItem(QStringLiteral("code_verifier"), verifier);
    // QUrlQuery leaves "+" as it is, which a form body reads as a space.
    QByteArray formBody = form.query(QUrl::FullyEncoded).toLatin1();
    // A code "a+b" is sent as "a%2Bb". Replacing after the encoding is right: done before, the new
    // percent sign could be encoded again.
    formBody.replace("+", "%2B");
    const HttpHeaders formHeaders{{QByteArrayLiteral("Content-Type"),
                                   QByteArrayLiteral("application/x-www-form-urlencoded")}};
    const QByteArray tokenBody
            = co_await d->fetch("token answer", meta.tokenEndpoint, formHeaders, formBody);
    const ValueMap tokens = objectOf(tokenBody, "token answer");

    Token token;
    token.idToken = tokens.value("id_token").toText();
    if (token.idToken.isEmpty())
        throw OpenIdError(QStringLiteral("the token answer has no ID token"));
    // Missing or non-text values stay none and do not fail the sign-in; of the tokens, only the ID
    // token is required.
    const auto text = [&](const char *key) -> std::optional<QString> {
        const Value &v = tokens.value(key);
        return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
    };
    token.accessToken = text("access_token");
    token.refreshToken = text("refresh_token");
    token.tokenType = text("token_type");

    // Unlike the metadata, the keys are fetched at each sign-in, so that a key the issuer has
    // replaced since the last one is known.
    const QByteArray jwks = co_await d->fetch("issuer keys", meta.jwksUri, {}, std::nullopt);
    const IdTokenClaims claims = checkIdToken(token.idToken, jwks, meta, d->settings.clientId,
                                              nonce, d->clock.now().toSecsSinceEpoch());
    token.email = claims.email;

    // Without an endpoint or an access token, the e-mail stays the one from the ID token, which
    // may be none. Once the user info is asked for, a failure to get it fails the sign-in.
    if (meta.userinfoEndpoint.isValid() && !meta.userinfoEndpoint.isEmpty() && token.accessToken) {
        const HttpHeaders bearer{
                {QByteArrayLiteral("Authorization"), "Bearer " + token.accessToken->toUtf8()}};
        const QByteArray userBody
                = co_await d->fetch("user info", meta.userinfoEndpoint, bearer, std::nullopt);
        const ValueMap user = objectOf(userBody, "user info");
        // User info of another subject says nothing about the one who signed in.
        if (user.value("sub").toText() != claims.subject)
            throw OpenIdError(QStringLiteral("user info is not the signed-in user's (sub)"));
        if (user.value("email").isText())
            token.email = user.value("email").toText();
    }
    co_return token;
}

QCoro::Task<void> OpenIdClient::endSession(QString idToken)
{
    // Returns as soon as the browser is launched: nothing listens for its return, so the caller
    // does not learn whether the issuer ended the session.
    const OpenIdMetadata meta = co_await discover();
    if (!meta.endSessionEndpoint.isValid() || meta.endSessionEndpoint.isEmpty())
        throw OpenIdError(QStringLiteral("Could not launch logout url"));
    QUrl url = meta.endSessionEndpoint;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id_token_hint"), idToken);
    query.addQueryItem(QStringLiteral("post_logout_redirect_uri"), redirectUri());
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    const bool launched = co_await d->launcher.canLaunch(url) && co_await d->launcher.launch(url);
    if (!launched)
        throw OpenIdError(QStringLiteral("Could not launch logout url"));
}

IdTokenClaims OpenIdClient::checkIdToken(const QString &idToken, const QByteArray &jwks,
                                         const OpenIdMetadata &metadata, const QString &clientId,
                                         const QString &nonce, qint64 nowSeconds)
{
    // The parts are header, claims and signature. Empty parts are kept by split, so an unsigned
    // "a.b." also counts three and is left to the checks below.
    const QList<QByteArray> parts = idToken.toLatin1().split('.');
    if (parts.size() != 3)
        throw OpenIdError(QStringLiteral("ID token: not a signed token"));
    const ValueMap header = objectOf(fromBase64Url(parts[0]), "ID token header");
    const ValueMap claims = objectOf(fromBase64Url(parts[1]), "ID token claims");
    // The accepted algorithm is fixed here and not taken from the token: "none" or HS256 in the
    // header stops at this point, before any key is used.
    if (header.value("alg").toText() != u"RS256")
        throw OpenIdError(QStringLiteral("ID token: signature kind not accepted"));

    const QString kid = header.value("kid").toText();
    const ValueMap set = objectOf(jwks, "issuer keys");
    bool verified = false;
    for (const Value &k : set.value("keys").toList()) {
        const ValueMap key = k.toMap();
        // A token that names a key is tried against the keys with that "kid" only; one without a
        // name is tried against each RSA key for signatures.
        if (key.value("kty").toText() != u"RSA"
            || (!kid.isEmpty() && key.value("kid").toText() != kid))
            continue;
        // "use" is optional in a key set: a key without it may be tried, one marked "enc" may not.
        if (key.contains("use") && key.value("use").toText() != u"sig")
            continue;
        const Owned<EVP_PKEY> pkey
                = rsaPublicKey(fromBase64Url(key.value("n").toText().toLatin1()),
                               fromBase64Url(key.value("e").toText().toLatin1()));
        // The signature covers the encoded text exactly as received. Encoding the decoded parts
        // again could give other bytes and fail a good token.
        if (pkey && verifyRs256(pkey.get(), parts[0] + '.' + parts[1], fromBase64Url(parts[2]))) {
            verified = true;
            break;
        }
    }
    if (!verified)
        throw OpenIdError(QStringLiteral("ID token: signature not verified"));

    // With "/{tenantid}/v2.0" in the issuer and a "tid" of "42ab", the token must name
    // "/42ab/v2.0". A slash in "tid" is refused because it would add path segments. The claim is
    // used only now, after the signature has been verified.
    QString expectedIssuer = metadata.issuer;
    if (expectedIssuer.contains(u"{tenantid}")) {
        const QString tid = claims.value("tid").toText();
        if (tid.isEmpty() || tid.contains(u'/'))
            throw OpenIdError(QStringLiteral("ID token: no tenant"));
        expectedIssuer.replace(QStringLiteral("{tenantid}"), tid);
    }
    if (claims.value("iss").toText() != expectedIssuer)
        throw OpenIdError(QStringLiteral("ID token: wrong issuer"));
    if (!audienceHolds(claims.value("aud"), clientId))
        throw OpenIdError(QStringLiteral("ID token: wrong audience"));
    // A token issued to another party that merely lists us among its audiences is not ours.
    if (claims.contains("azp")
        && (!claims.value("azp").isText() || claims.value("azp").toText() != clientId))
        throw OpenIdError(QStringLiteral("ID token: issued to another party (azp)"));
    // An empty expected nonce is refused too, as it would equal the empty text read from a token
    // without that claim.
    if (claims.value("nonce").toText() != nonce || nonce.isEmpty())
        throw OpenIdError(QStringLiteral("ID token: wrong nonce"));
    const Value &exp = claims.value("exp");
    // With "exp" 1000 the token holds up to second 1299 and is expired at 1300. A missing or
    // non-numeric "exp" counts as expired.
    if (!exp.isNumber() || qint64(exp.toDouble()) + kClockSkewSeconds <= nowSeconds)
        throw OpenIdError(QStringLiteral("ID token: expired"));
    const Value &nbf = claims.value("nbf");
    // With "nbf" 1000 the token is accepted from second 700 on. The claim may be absent, but if
    // present it must be a number.
    if (!nbf.isNull()
        && (!nbf.isNumber() || qint64(nbf.toDouble()) - kClockSkewSeconds > nowSeconds))
        throw OpenIdError(QStringLiteral("ID token: not valid yet"));
    // authenticate() compares the subject with the one in the user info; an empty subject would
    // match user info that has no "sub" at all.
    if (claims.value("sub").toText().isEmpty())
        throw OpenIdError(QStringLiteral("ID token: no subject"));

    IdTokenClaims out;
    out.issuer = expectedIssuer;
    out.subject = claims.value("sub").toText();
    if (claims.value("email").isText())
        out.email = claims.value("email").toText();
    return out;
}

} // namespace tarvik
