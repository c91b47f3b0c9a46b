#include "fake_server/client_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tarvik::testing;

namespace {

// A throw-away certificate for 127.0.0.1, made fresh for each run.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    QString problem; // why none could be made
};

TestCertificate makeCertificate(const QString &dir)
{
    TestCertificate made;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        made.problem = QStringLiteral("openssl is not installed");
        return made;
    }
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(openssl,
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        made.problem
                = QStringLiteral("openssl failed: ") + QString::fromUtf8(p.readAllStandardError());
        return made;
    }
    QFile cert(dir + "/cert.pem");
    QFile key(dir + "/key.pem");
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        made.problem = QStringLiteral("openssl wrote no files");
        return made;
    }
    made.certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    made.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    return made;
}

TEST(FakeServerTlsTest, ServesHttpsToAClientTrustingItsCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TestCertificate made = makeCertificate(dir.path());
    if (!made.problem.isEmpty())
        GTEST_SKIP() << made.problem.toStdString();
    ASSERT_FALSE(made.certificate.isNull());
    ASSERT_FALSE(made.key.isNull());

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made.certificate);
    tls.setPrivateKey(made.key);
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
    QNetworkAccessManager fresh;
    const ClientResult refused = get(fresh, QUrl(server.baseUrl().toString() + "/api/me"));
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
