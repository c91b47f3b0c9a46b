/*
 * Drives OpenIdClient through discovery, sign-in and sign-out against servers on this machine. In
 * the fixture, launching the browser notes the nonce and challenge of the address and calls the
 * redirect address with a code; the token handler then checks the code and verifier and signs the
 * claims. Tests change this shared state before they run a client. Claims and the user info
 * subject are read when a request arrives, whereas a changed discovery document counts only once
 * it is routed again. The last tests leave the fixture aside to check size, time and certificate
 * limits on fetching.
 */
#include "services/openid_client.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "platform/fakes/fake_services.h"
#include "support/fake_server/fake_server.h"
#include "support/test_certificate.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The URL-safe alphabet without padding, which token parts, JWKS numbers and the S256 challenge
// share.
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// An RSA key of the fake issuer, with its public half as a JWKS entry.
struct IssuerKey
{
    // A fresh 2048-bit key for each instance, owned by it and freed in the destructor. A copy
    // would free the same key twice, so an instance has to stay where it is made.
    EVP_PKEY *key = EVP_RSA_gen(2048);
    ~IssuerKey() { EVP_PKEY_free(key); }

    // Gives one public number of the key as big-endian bytes in base64url, with no leading zero
    // byte since BN_num_bytes counts just the bytes needed. The usual exponent 65537 is the bytes
    // 01 00 01 and becomes "AQAB".
    QByteArray part(const char *name) const
    {
        BIGNUM *bn = nullptr;
        // With bn null the call allocates the number, so it has to be freed here.
        EVP_PKEY_get_bn_param(key, name, &bn);
        QByteArray out(BN_num_bytes(bn), 0);
        BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
        BN_free(bn);
        return out.toBase64(kB64);
    }
    // The caller chooses the kid, so another key can be published under the same name, as the
    // "other key" row does.
    QByteArray jwks(const char *kid) const
    {
        return QByteArray(R"({"keys":[{"kty":"RSA","use":"sig","kid":")") + kid + R"(","n":")"
                + part(OSSL_PKEY_PARAM_RSA_N) + R"(","e":")" + part(OSSL_PKEY_PARAM_RSA_E)
                + R"("}]})";
    }
    QByteArray sign(const QJsonObject &claims, const char *kid) const
    {
        const QByteArray header = QByteArray(R"({"alg":"RS256","kid":")") + kid + R"("})";
        // The signature covers exactly these bytes, the encoded header, a dot and the encoded
        // claims, so the same input must go into the token unchanged.
        const QByteArray input = header.toBase64(kB64) + '.'
                + QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kB64);
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        size_t len = 0;
        // An RSA key with SHA-256 and the default PKCS#1 v1.5 padding is what RS256 in the header
        // announces.
        EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key);
        // The first call has no output buffer and just sets len to the room needed; the second
        // writes the signature and sets len to its real length, to which sig is then cut.
        EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char *>(input.data()),
                       size_t(input.size()));
        QByteArray sig(qsizetype(len), 0);
        EVP_DigestSign(md, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(input.data()), size_t(input.size()));
        EVP_MD_CTX_free(md);
        sig.resize(qsizetype(len));
        return input + '.' + sig.toBase64(kB64);
    }
};

quint16 freePort()
{
    QTcpServer probe;
    // Listening without a port lets the system choose one. The probe closes on return, which
    // leaves the port for the client's own listener.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The members are public because the row lambdas reach them through an OpenIdClientTest reference,
// which protected access would not allow from a derived test class.
class OpenIdClientTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Set before a client exists, so each launch in the fixture's tests is answered without a
        // real browser.
        browser.onLaunched = [this](const QUrl &url) {
            signInAndComeBack(url);
        };
        ASSERT_TRUE(issuer.listen());
        const QString base = issuer.baseUrl().toString();
        // The issuer holds the "{tenantid}" placeholder. The tid claim T1 fills it in, giving base
        // + "/T1/v2.0", which is the iss claim set below.
        discovery = QJsonObject{{"issuer", base + "/{tenantid}/v2.0"},
                                {"authorization_endpoint", base + "/authorize"},
                                {"token_endpoint", base + "/token"},
                                {"userinfo_endpoint", base + "/userinfo"},
                                {"end_session_endpoint", base + "/logout"},
                                {"jwks_uri", base + "/keys"}};
        serveDiscovery();
        issuer.route("GET", "/keys", FakeAnswer::json(key.jwks("k1")));
        // Answers just for the access token "acc" that the token handler gives out, so a client
        // that failed to pass it on would get a 401. The subject is read at each request, so a
        // test can change it after SetUp.
        issuer.route("GET", "/userinfo", [this](const RecordedRequest &r) {
            return r.header("authorization") == "Bearer acc"
                    ? FakeAnswer::json(
                            QJsonObject{{"sub", userInfoSubject}, {"email", "ana@x.test"}})
                    : FakeAnswer::json(QByteArray("{}"), 401);
        });
        issuer.route("POST", "/token", [this](const RecordedRequest &r) {
            const QUrlQuery form(QString::fromLatin1(r.body));
            const QByteArray verifier
                    = form.queryItemValue("code_verifier", QUrl::FullyDecoded).toLatin1();
            // The PKCE check: the SHA-256 of the verifier sent now must equal the challenge noted
            // when the browser was launched. A wrong code or verifier gets invalid_grant and no
            // token.
            const QString expected = QString::fromLatin1(
                    QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kB64));
            if (form.queryItemValue("code") != "the-code" || expected != challenge)
                return FakeAnswer::json(QByteArray(R"({"error":"invalid_grant"})"), 400);
            QJsonObject c = claims;
            // The nonce of the launched address is put in unless a test has set its own, which is
            // how the "wrong nonce" row gets a stale one signed.
            if (!c.contains("nonce"))
                c["nonce"] = nonce;
            return FakeAnswer::json(
                    QJsonObject{{"access_token", "acc"},
                                {"id_token", QString::fromLatin1(key.sign(c, "k1"))},
                                {"refresh_token", "ref"},
                                {"token_type", "Bearer"}});
        });
        // A set of claims that signs in: the issuer matches tid, the audience is the client id of
        // settings(), the subject matches userInfoSubject and the expiry is ten minutes ahead.
        claims = QJsonObject{{"iss", base + "/T1/v2.0"},
                             {"tid", "T1"},
                             {"aud", "client-1"},
                             {"exp", double(clock.now().toSecsSinceEpoch() + 600)},
                             {"sub", "u"}};
    }

    // The user's browser signs in at once and comes back to the redirect address.
    void signInAndComeBack(const QUrl &url)
    {
        const QUrlQuery q(url);
        // A sign-out address carries post_logout_redirect_uri instead, so nothing comes back for
        // it and the noted nonce and challenge stay as they were.
        if (!q.hasQueryItem("redirect_uri"))
            return;
        nonce = q.queryItemValue("nonce", QUrl::FullyDecoded);
        challenge = q.queryItemValue("code_challenge", QUrl::FullyDecoded);
        QUrl back(q.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem("code", "the-code");
        // The client's own state is returned unless a test has put another in its place.
        answer.addQueryItem("state",
                            stateOverride.value_or(q.queryItemValue("state", QUrl::FullyDecoded)));
        back.setQuery(answer);
        // Sent from the event loop and not from inside the launch call, so the client gets its
        // launch result before the redirect arrives.
        QTimer::singleShot(0, &network, [this, back] { network.get(QNetworkRequest(back)); });
    }

    // The multi-tenant authority: its discovery names the "{tenantid}" issuer.
    QUrl authority() const { return QUrl(issuer.baseUrl().toString() + "/common/v2.0"); }
    void serveDiscovery()
    {
        // The answer is built from discovery at this moment; a test that changes the document has
        // to call this again for the change to be served.
        issuer.route("GET", "/common/v2.0/.well-known/openid-configuration",
                     FakeAnswer::json(discovery));
    }

    OpenIdSettings settings()
    {
        OpenIdSettings s;
        s.authority = authority();
        s.clientId = QStringLiteral("client-1");
        // Each call takes a new free port, so clients made one after another do not depend on the
        // same one.
        s.redirect = QUrl(QStringLiteral("http://localhost:%1/").arg(freePort()));
        s.redirectTimeoutMs = 5000;
        return s;
    }

    std::string failureOf()
    {
        // A new client for each call, so what one attempt has read or kept does not reach the
        // next.
        OpenIdClient client(settings(), browser, clock);
        try {
            runSync(client.authenticate());
        } catch (const std::exception &e) {
            return e.what();
        }
        // Returned when nothing was thrown. It holds none of the error texts looked for, so an
        // unexpected sign-in fails the test that expected a refusal.
        return "(signed in)";
    }

    FakeServer issuer;
    IssuerKey key;
    fakes::FakeUrlLauncher browser;
    // Empty means the state is returned as the client sent it;
    // RefusesWhatDoesNotBelongToThisSignIn resets it for each row.
    std::optional<QString> stateOverride;
    QString nonce;
    QString challenge;
    QNetworkAccessManager network;
    // Stopped at the time of construction, so a claim set 301 seconds away is still exactly 301
    // seconds away when the client checks it.
    FixedClock clock{QDateTime::currentDateTimeUtc()};
    QJsonObject discovery;
    QJsonObject claims;
    QString userInfoSubject = QStringLiteral("u");
};

TEST_F(OpenIdClientTest, SignsInWithPkceStateAndNonce)
{
    // An azp that names this client is accepted; other values are refused in the next test.
    claims["azp"] = "client-1";
    OpenIdClient client(settings(), browser, clock);
    const Token token = runSync(client.authenticate());
    // Two dots separate the header, claims and signature of a signed token.
    EXPECT_EQ(token.idToken.count(u'.'), 2);
    EXPECT_EQ(token.accessToken, "acc");
    EXPECT_EQ(token.refreshToken, "ref");
    EXPECT_EQ(token.tokenType, "Bearer");
    EXPECT_EQ(token.email, "ana@x.test");

    ASSERT_EQ(browser.launched.size(), 1);
    const QUrlQuery q(browser.launched[0]);
    EXPECT_EQ(q.queryItemValue("scope", QUrl::FullyDecoded), "openid profile email");
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), client.redirectUri());
    // One request for the whole sign-in: the document is not fetched again for the token, key or
    // user info steps.
    EXPECT_EQ(issuer.requestsTo("/common/v2.0/.well-known/openid-configuration").size(), 1);
}

TEST_F(OpenIdClientTest, RefusesWhatDoesNotBelongToThisSignIn)
{
    // Each row spoils one thing in an otherwise good sign-in and names a piece of the error it
    // must give, so a refusal for another reason does not pass.
    struct Row
    {
        const char *name;
        std::function<void(OpenIdClientTest &)> change;
        const char *error;
    };
    // In the "wrong issuer" row the tid T2 makes the expected issuer end in /T2/v2.0 while iss
    // still says /T1/v2.0.
    const QList<Row> rows = {
            {"wrong state", [](OpenIdClientTest &t) { t.stateOverride = "forged"; }, "(state)"},
            {"wrong nonce", [](OpenIdClientTest &t) { t.claims["nonce"] = "old"; }, "nonce"},
            {"expired beyond the clock allowance",
             [](OpenIdClientTest &t) {
                 // Refused at 301 seconds here and accepted at 60 in
                 // ClockAllowanceOnExpiryAndStart, so the two tests together hold the allowance
                 // between those figures.
                 t.claims["exp"] = double(t.clock.now().toSecsSinceEpoch() - 301);
             },
             "expired"},
            {"not valid yet beyond the clock allowance",
             [](OpenIdClientTest &t) {
                 t.claims["nbf"] = double(t.clock.now().toSecsSinceEpoch() + 301);
             },
             "not valid yet"},
            {"user info of another subject", [](OpenIdClientTest &t) { t.userInfoSubject = "v"; },
             "(sub)"},
            {"user info without a subject", [](OpenIdClientTest &t) { t.userInfoSubject = ""; },
             "(sub)"},
            {"wrong audience", [](OpenIdClientTest &t) { t.claims["aud"] = "other"; }, "audience"},
            {"issued to another party",
             [](OpenIdClientTest &t) {
                 // The list does contain client-1, so the audience check passes and the refusal
                 // has to come from azp.
                 t.claims["aud"] = QJsonArray{"client-1", "other"};
                 t.claims["azp"] = "other";
             },
             "(azp)"},
            {"authorised party not a text", [](OpenIdClientTest &t) { t.claims["azp"] = 1; },
             "(azp)"},
            {"wrong issuer", [](OpenIdClientTest &t) { t.claims["tid"] = "T2"; }, "issuer"},
            {"other key",
             [](OpenIdClientTest &t) {
                 // Static, so the second RSA key is generated once, when this row first runs.
                 static IssuerKey other;
                 // Published under the same kid "k1", so the client finds a key for the token and
                 // fails on the signature, not on a missing key.
                 t.issuer.route("GET", "/keys", FakeAnswer::json(other.jwks("k1")));
             },
             "signature"},
            {"browser not launched", [](OpenIdClientTest &t) { t.browser.accepts = false; },
             "Could not launch "},
    };
    const QJsonObject original = claims;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // What the rows change is put back before the next change, or the first row's fault would
        // hide the later ones. A new row that touches something else, such as discovery, needs its
        // own reset here.
        claims = original;
        userInfoSubject = QStringLiteral("u");
        stateOverride.reset();
        browser.accepts = true;
        issuer.route("GET", "/keys", FakeAnswer::json(key.jwks("k1")));
        row.change(*this);
        // The text after << is evaluated only on failure, so the message shown then comes from a
        // second sign-in attempt.
        EXPECT_NE(failureOf().find(row.error), std::string::npos) << failureOf();
    }
}

TEST_F(OpenIdClientTest, ClockAllowanceOnExpiryAndStart)
{
    const qint64 now = clock.now().toSecsSinceEpoch();
    // Expired a minute ago and valid a minute from now: each is wrong by the clock, but both fall
    // within the allowance.
    claims["exp"] = double(now - 60);
    claims["nbf"] = double(now + 60);
    EXPECT_EQ(failureOf(), "(signed in)");
}

TEST_F(OpenIdClientTest, DiscoveryNamingAnotherIssuerOrAPlainAddressIsRefused)
{
    struct Row
    {
        const char *key;
        QString value;
    };
    const QString base = issuer.baseUrl().toString();
    // The issuer's own plain HTTP address passes in the other tests because it is on this machine;
    // plain HTTP on another host does not, nor does ftp. The last two issuers are on the right
    // host, yet the common authority accepts neither a fixed tenant nor its own name, as it needs
    // the "{tenantid}" form.
    const QList<Row> rows = {
            // A token endpoint in the clear on another host would get the code and the verifier.
            {"token_endpoint", "http://idp.example/token"},
            {"jwks_uri", "http://idp.example/keys"},
            {"authorization_endpoint", "http://idp.example/authorize"},
            {"userinfo_endpoint", "http://idp.example/userinfo"},
            {"end_session_endpoint", "http://idp.example/logout"},
            {"token_endpoint", "ftp://idp.example/token"},
            {"issuer", "https://idp.example/{tenantid}/v2.0"},
            {"issuer", base + "/T1/v2.0"},
            {"issuer", base + "/common/v2.0"},
    };
    const QJsonObject original = discovery;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.value.toStdString());
        discovery = original;
        discovery[row.key] = row.value;
        serveDiscovery();
        // Cleared so that the count below covers this row: one request for discovery and nothing
        // after it, neither a browser launch nor a call to a refused address.
        issuer.clearRequests();
        const std::string error = failureOf();
        EXPECT_NE(error.find("discovery"), std::string::npos) << error;
        // The error must name the field at fault, so that a wrong setup can be traced.
        EXPECT_NE(error.find(row.key), std::string::npos) << error;
        EXPECT_TRUE(browser.launched.isEmpty());
        EXPECT_EQ(issuer.requests().size(), 1);
    }
}

TEST_F(OpenIdClientTest, ATenantAuthorityNeedsItsOwnIssuerAndHttpsElsewhere)
{
    // A single-tenant authority: the issuer is the authority itself.
    const QString base = issuer.baseUrl().toString();
    discovery["issuer"] = base + "/T1/v2.0";
    issuer.route("GET", "/T1/v2.0/.well-known/openid-configuration", FakeAnswer::json(discovery));
    OpenIdSettings s = settings();
    // The authority ends in a slash while the issuer does not. They still match, and the discovery
    // path is joined with a single slash, or the route above would not be hit.
    s.authority = QUrl(base + "/T1/v2.0/");
    OpenIdClient client(s, browser, clock);
    EXPECT_EQ(runSync(client.discover()).issuer, base + "/T1/v2.0");
    const Token token = runSync(client.authenticate());
    EXPECT_EQ(token.email, "ana@x.test");

    // An issuer that names itself with a trailing slash is still the authority's; its tokens
    // carry that exact name.
    discovery["issuer"] = base + "/T1/v2.0/";
    issuer.route("GET", "/T1/v2.0/.well-known/openid-configuration", FakeAnswer::json(discovery));
    claims["iss"] = base + "/T1/v2.0/";
    // Both spellings of the authority lead to the same route and accept the issuer with its slash.
    // The issuer is reported exactly as the document writes it, since the iss claim is compared
    // with that text.
    for (const QString &authority : {base + "/T1/v2.0/", base + "/T1/v2.0"}) {
        SCOPED_TRACE(authority.toStdString());
        s.authority = QUrl(authority);
        // A new client for each spelling, so discovery is read again instead of being taken from
        // an earlier client.
        OpenIdClient slashed(s, browser, clock);
        EXPECT_EQ(runSync(slashed.discover()).issuer, base + "/T1/v2.0/");
        EXPECT_EQ(runSync(slashed.authenticate()).email, "ana@x.test");
    }
    claims["iss"] = base + "/T1/v2.0";

    // The same metadata read for the common authority is another issuer's.
    discovery["issuer"] = base + "/T1/v2.0";
    serveDiscovery();
    // failureOf uses settings(), whose authority is the common one, so a document naming tenant T1
    // is refused there although the tenant's own authority accepted it.
    EXPECT_NE(failureOf().find("is not the authority"), std::string::npos);
}

TEST_F(OpenIdClientTest, EndSessionOpensTheIssuersPage)
{
    OpenIdClient client(settings(), browser, clock);
    // No sign-in comes first: endSession finds the logout address by itself and needs nothing but
    // the token passed in.
    runSync(client.endSession("idt"));
    ASSERT_EQ(browser.launched.size(), 1);
    const QUrlQuery q(browser.launched[0]);
    EXPECT_EQ(browser.launched[0].path(), "/logout");
    EXPECT_EQ(q.queryItemValue("id_token_hint"), "idt");
    EXPECT_EQ(q.queryItemValue("post_logout_redirect_uri", QUrl::FullyDecoded),
              client.redirectUri());

    browser.accepts = false;
    // A browser that does not open is reported as an error, so the caller does not take the
    // session for ended.
    EXPECT_THROW(runSync(client.endSession("idt")), OpenIdError);
}

TEST_F(OpenIdClientTest, ComesBackOnTheRegisteredLoopbackAddress)
{
    struct Row
    {
        QString registered;
        QString path;
        QString shown;
    };
    // Without a port the system picks one, and the token request names the very same address.
    const QList<Row> rows = {{"http://127.0.0.1", "/", "http://127.0.0.1/"},
                             {"http://127.0.0.1/back", "/back", "http://127.0.0.1/back"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.registered.toStdString());
        browser.launched.clear();
        issuer.clearRequests();
        OpenIdSettings s = settings();
        s.redirect = QUrl(row.registered);
        OpenIdClient client(s, browser, clock);
        EXPECT_EQ(runSync(client.authenticate()).email, "ana@x.test");

        ASSERT_EQ(browser.launched.size(), 1);
        const QUrl sent(
                QUrlQuery(browser.launched[0]).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        EXPECT_EQ(sent.host(), "127.0.0.1");
        EXPECT_GT(sent.port(), 0);
        EXPECT_EQ(sent.path(), row.path);
        const QList<RecordedRequest> tokens = issuer.requestsTo("/token");
        ASSERT_EQ(tokens.size(), 1);
        // The token request has to repeat the redirect address of the sign-in request character
        // for character, chosen port included.
        EXPECT_EQ(QUrlQuery(QString::fromLatin1(tokens[0].body))
                          .queryItemValue("redirect_uri", QUrl::FullyDecoded),
                  sent.toString());
        EXPECT_EQ(client.redirectUri(), row.shown);
    }

    // The listener speaks plain HTTP on this machine: no other address is ever sent; nor is a
    // registered port that another program holds.
    QTcpServer holder;
    // Stays open to the end of the test, so the client cannot listen on this port.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    const QString taken = QStringLiteral("http://127.0.0.1:%1/").arg(holder.serverPort());
    // Refused in turn for https, for a host that is not this machine, for a query and for a port
    // already held.
    for (const QString &refused :
         {QStringLiteral("https://127.0.0.1/"), QStringLiteral("http://idp.example/"),
          QStringLiteral("http://127.0.0.1/?a=1"), taken}) {
        SCOPED_TRACE(refused.toStdString());
        browser.launched.clear();
        OpenIdSettings s = settings();
        s.redirect = QUrl(refused);
        OpenIdClient client(s, browser, clock);
        try {
            runSync(client.authenticate());
            // Reached just when no exception came. An exception other than OpenIdError is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "signed in";
        } catch (const OpenIdError &e) {
            EXPECT_NE(std::string(e.what()).find("redirect"), std::string::npos) << e.what();
        }
        // The refusal comes before the browser opens, so the user is not sent to sign in with no
        // way back.
        EXPECT_TRUE(browser.launched.isEmpty());
    }
}

// An issuer that answers every request with a body it writes as the client reads it: one that
// never ends (300 MB, announced or chunked) or one dripped a byte at a time.
class RawIssuer : public QObject
{
public:
    // Announced gives the size in Content-Length before the body, so it can be refused from the
    // header; Chunked gives no total, so the client has to count what arrives.
    enum class Shape : quint8 { Announced, Chunked, Dripped };

    explicit RawIssuer(Shape shape) : m_shape(shape)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl authority() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/tenant").arg(m_server.serverPort()));
    }
    // Counts body bytes handed to the socket, without headers or chunk framing.
    qint64 bodyBytesSent = 0;

private:
    static constexpr qint64 kHuge = 300LL * 1024 * 1024;

    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            // A request may arrive in pieces, so nothing is answered before the blank line that
            // ends its headers. The property keeps later data on the same socket from starting a
            // second answer.
            if (!m_request.contains("\r\n\r\n") || socket->property("answering").toBool())
                return;
            socket->setProperty("answering", true);
            answer(socket);
        });
    }

    void answer(QTcpSocket *socket)
    {
        // The body has 14 bytes and one goes out every 20 ms, so the whole answer takes about 280
        // ms although the connection is never silent for long.
        if (m_shape == Shape::Dripped) {
            const QByteArray body = R"({"issuer":"x"})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n");
            // A child of the socket, so the timer ends with the connection and does not write to a
            // socket that is gone.
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [this, socket, body, drip] {
                if (bodyBytesSent == body.size())
                    return drip->stop();
                socket->write(body.mid(bodyBytesSent++, 1));
            });
            drip->start(20);
            return;
        }
        socket->write(m_shape == Shape::Announced
                              ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Content-Length: "
                                      + QByteArray::number(kHuge) + "\r\n\r\n"
                              : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                           "Transfer-Encoding: chunked\r\n\r\n"));
        // Written as fast as the client takes it, never ahead of it.
        const auto more = [this, socket] {
            const QByteArray block(64 * 1024, ' ');
            // At most about 256 KB waits in the socket, so bodyBytesSent stays close to what the
            // client has really taken. Without that bound the whole 300 MB would be queued at once
            // and the count would say nothing about an early refusal.
            while (socket->state() == QAbstractSocket::ConnectedState
                   && socket->bytesToWrite() < 256 * 1024 && bodyBytesSent < kHuge) {
                // A chunk is its size in hexadecimal, the data and a line end: 65536 bytes are
                // announced as "10000". The closing chunk of size zero is not sent, so the body
                // never ends by itself.
                socket->write(m_shape == Shape::Chunked ? QByteArray::number(block.size(), 16)
                                              + "\r\n" + block + "\r\n"
                                                        : block);
                bodyBytesSent += block.size();
            }
        };
        // Each time the socket has passed data on, the buffer is topped up again; the direct call
        // below makes the first fill.
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    Shape m_shape;
    QTcpServer m_server;
    QByteArray m_request;
};

// Runs discovery alone, without a sign-in, and gives the error text, or "(read)" when the document
// was accepted. Only OpenIdError is caught, so a failure of another type surfaces as itself.
std::string discoveryFailure(OpenIdSettings settings, UrlLauncher &browser, const Clock &clock)
{
    OpenIdClient client(std::move(settings), browser, clock);
    try {
        runSync(client.discover());
    } catch (const OpenIdError &e) {
        return e.what();
    }
    return "(read)";
}

TEST(OpenIdFetchTest, AHugeDiscoveryIsRefusedEarly)
{
    fakes::FakeUrlLauncher browser;
    const SystemClock clock;
    for (const auto shape : {RawIssuer::Shape::Announced, RawIssuer::Shape::Chunked}) {
        SCOPED_TRACE(shape == RawIssuer::Shape::Announced ? "announced" : "chunked");
        // A new issuer for each shape, so the byte count and the collected request start empty.
        RawIssuer issuer(shape);
        OpenIdSettings s;
        s.authority = issuer.authority();
        const std::string error = discoveryFailure(s, browser, clock);
        EXPECT_NE(error.find("discovery"), std::string::npos) << error;
        // Both shapes must end in the same message, whether the size was announced or had to be
        // counted. The bound checked below, 32 MB of the 300 MB, leaves wide room for socket
        // buffers above the 1 MB limit.
        EXPECT_NE(error.find("larger than the limit of 1 MB"), std::string::npos) << error;
        // What went out before the refusal is the cap and what the sockets hold, not the
        // document.
        EXPECT_LT(issuer.bodyBytesSent, 32 * 1024 * 1024);
    }
}

TEST(OpenIdFetchTest, AnIssuerThatDripsIsEndedAtTheDeadline)
{
    fakes::FakeUrlLauncher browser;
    const SystemClock clock;
    RawIssuer issuer(RawIssuer::Shape::Dripped);
    OpenIdSettings s;
    s.authority = issuer.authority();
    // Each byte comes well within the silence allowed; only the whole answer is late.
    s.deadlineMs = 150;
    const std::string error = discoveryFailure(s, browser, clock);
    EXPECT_NE(error.find("discovery"), std::string::npos) << error;
    // The deadline of 150 ms falls about halfway through the 280 ms the answer needs, and the
    // message gives it in seconds.
    EXPECT_NE(error.find("no whole answer within 0.15 s"), std::string::npos) << error;
    // Some of the body had gone out, so it was the deadline that ended the fetch and not a failed
    // connection.
    EXPECT_GT(issuer.bodyBytesSent, 0);
}

TEST(OpenIdFetchTest, AnIssuerSignedByAnAddedAuthorityIsTrustedAndNoOtherIs)
{
    QTemporaryDir dir;
    // The certificate is made for the IP address the client connects to; otherwise the name check
    // could fail even with the authority added.
    const TestCertificate made = makeTestCertificate(dir.path(), QStringLiteral("IP:127.0.0.1"));
    // Where no certificate can be made there is nothing to test, and the macro decides between
    // skipping and failing.
    if (!made.problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made.certificate);
    tls.setPrivateKey(made.key);
    FakeServer issuer;
    ASSERT_TRUE(issuer.listenTls(tls));
    const QString base = issuer.baseUrl().toString();
    // The authority has no path, so the well-known address sits at the root. The document names
    // neither a user info nor an end-session endpoint, and discover() accepts it all the same.
    issuer.route("GET", "/.well-known/openid-configuration",
                 FakeAnswer::json(QJsonObject{{"issuer", base},
                                              {"authorization_endpoint", base + "/a"},
                                              {"token_endpoint", base + "/t"},
                                              {"jwks_uri", base + "/k"}}));
    fakes::FakeUrlLauncher browser;
    const SystemClock clock;
    OpenIdSettings s;
    s.authority = issuer.baseUrl();
    const std::string error = discoveryFailure(s, browser, clock);
    EXPECT_NE(error.find("no secure connection"), std::string::npos) << error;
    // The connection ended in the TLS handshake, so no request reached the issuer.
    EXPECT_TRUE(issuer.requests().isEmpty());

    // The server's own certificate is added as an authority, the one setting that differs from the
    // refused attempt, so it alone accounts for the success.
    s.extraAuthorities = {made.certificate};
    OpenIdClient client(s, browser, clock);
    EXPECT_EQ(runSync(client.discover()).issuer, base);
}

} // namespace
