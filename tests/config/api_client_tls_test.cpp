#include "config/api_client.h"

#include "core/async.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate made for this run, naming `altName` ("IP:127.0.0.1", "DNS:x").
std::optional<TestCertificate> makeCertificate(const QString &folder, const QString &altName)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return std::nullopt;
    const QString certPath = folder + QStringLiteral("/cert.pem");
    const QString keyPath = folder + QStringLiteral("/key.pem");
    QProcess p;
    p.start(openssl,
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
             "/CN=tarvik test", "-addext", "subjectAltName=" + altName, "-keyout", keyPath, "-out",
             certPath});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    TestCertificate out{QSslCertificate(&certFile, QSsl::Pem),
                        QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem)};
    if (out.certificate.isNull() || out.key.isNull())
        return std::nullopt;
    return out;
}

class ApiClientTlsTest : public ::testing::Test
{
protected:
    void startServer(const QString &altName)
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        ASSERT_TRUE(dir.isValid());
        auto cert = makeCertificate(dir.path(), altName);
        if (!cert)
            GTEST_SKIP() << "openssl could not make a test certificate";
        certificate = cert->certificate;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(cert->certificate);
        tls.setPrivateKey(cert->key);
        ASSERT_TRUE(server.listenTls(tls));
        server.route("GET", "/secret", FakeAnswer::json(QByteArray(R"({"ok":true})")));
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
    }

    ApiError failure()
    {
        try {
            runSync(client.get(QStringLiteral("/secret")));
        } catch (const ApiError &e) {
            return e;
        }
        ADD_FAILURE() << "untrusted server answered";
        return ApiError(ApiErrorKind::Other, QString(), ApiRequest());
    }

    QTemporaryDir dir;
    QSslCertificate certificate;
    FakeServer server;
    ApiClient client;
};

TEST_F(ApiClientTlsTest, UntrustedCertificateFailsThenTrustedAuthoritySucceeds)
{
    startServer(QStringLiteral("IP:127.0.0.1"));
    if (IsSkipped())
        return;
    const ApiError e = failure();
    EXPECT_NE(e.kind(), ApiErrorKind::BadResponse);
    EXPECT_FALSE(e.response());
    EXPECT_TRUE(server.requests().isEmpty());

    client.addTrustedCertificates({certificate});
    const ApiResponse r = runSync(client.get(QStringLiteral("/secret")));
    EXPECT_EQ(r.data["ok"], Value(true));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ApiClientTlsTest, TrustedCertificateForAnotherHostFails)
{
    startServer(QStringLiteral("DNS:other.example"));
    if (IsSkipped())
        return;
    client.addTrustedCertificates({certificate});
    const ApiError e = failure();
    EXPECT_NE(e.kind(), ApiErrorKind::BadResponse);
    EXPECT_TRUE(e.payload().contains(QLatin1String("host name"))) << e.what();
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
