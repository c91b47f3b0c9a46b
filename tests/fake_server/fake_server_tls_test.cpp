/*
 * Serves HTTPS with a certificate made for the test and checks both outcomes: a client that trusts
 * it gets its JSON answer, and one with default trust fails in the handshake. The same certificate
 * is the server's identity and the first client's only CA.
 */
#include "fake_server/client_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

using namespace tarvik::testing;

namespace {

TEST(FakeServerTlsTest, ServesHttpsToAClientTrustingItsCertificate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The client compares the certificate with the host it connects to, so it is issued for the
    // loopback address.
    const TestCertificate made = makeTestCertificate(dir.path(), QStringLiteral("IP:127.0.0.1"));
    if (!made.problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made.certificate);
    tls.setPrivateKey(made.key);
    // On the server side this means that clients need not present a certificate. The client's
    // check of the server is unaffected.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    FakeServer server;
    ASSERT_TRUE(server.listenTls(tls));
    EXPECT_EQ(server.baseUrl().scheme(), "https");
    server.route("GET", "/api/me", FakeAnswer::json(QByteArray(R"({"id":7})")));

    QNetworkAccessManager nam;
    QNetworkRequest trusted(QUrl(server.baseUrl().toString() + "/api/me?x=1"));
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    client.setCaCertificates({made.certificate});
    trusted.setSslConfiguration(client);
    const ClientResult ok = send(nam, trusted, "GET");
    EXPECT_EQ(ok.error, QNetworkReply::NoError);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"id":7})");
    EXPECT_EQ(server.lastRequest().rawQuery, "x=1");

    // Without trust in the certificate the handshake fails and no request is logged.
    server.clearRequests();
    // A new manager has no kept-alive connection. The first one could reuse its accepted
    // connection and skip the handshake.
    QNetworkAccessManager fresh;
    const ClientResult refused = get(fresh, QUrl(server.baseUrl().toString() + "/api/me"));
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
