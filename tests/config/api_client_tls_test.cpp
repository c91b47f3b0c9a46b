#include "config/api_client.h"
#include "config/certificate_names.h"

#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::LogCapture;
using tarvik::testing::makeTestCertificate;
using tarvik::testing::TestCertificate;

namespace {

class ApiClientTlsTest : public ::testing::Test
{
protected:
    void startServer(const QString &altName)
    {
        ASSERT_TRUE(dir.isValid());
        const TestCertificate made = makeTestCertificate(dir.path(), altName);
        if (!made.problem.isEmpty())
            TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
        certificate = made.certificate;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        ASSERT_TRUE(server.listenTls(tls));
        server.route("GET", "/secret", FakeAnswer::json(QByteArray(R"({"ok":true})")));
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
    }

    QTemporaryDir dir;
    QSslCertificate certificate;
    FakeServer server;
    ApiClient client;
};

TEST_F(ApiClientTlsTest, UntrustedCertificateFailsThenTrustedAuthoritySucceeds)
{
    startServer(QStringLiteral("IP:127.0.0.1"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const ApiError e = failureOf(client.get(QStringLiteral("/secret")));
    EXPECT_EQ(e.kind(), ApiErrorKind::Certificate);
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
    if (IsSkipped() || HasFatalFailure())
        return;
    client.addTrustedCertificates({certificate});
    const ApiError e = failureOf(client.get(QStringLiteral("/secret")));
    EXPECT_EQ(e.kind(), ApiErrorKind::Certificate);
    EXPECT_TRUE(e.payload().contains(QLatin1String("host name"))) << e.what();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ApiClientTlsNames, OnlyASubjectAltNameNamesTheHost)
{
    struct Case
    {
        const char *name;
        const char *altName;
        const char *commonName;
        bool accepted;
    };
    const Case cases[] = {
            {"no subjectAltName, the host as common name", "", "127.0.0.1", false},
            {"another host in the subjectAltName, the host as common name", "DNS:other.example",
             "127.0.0.1", false},
            {"the host in the subjectAltName", "IP:127.0.0.1", "tarvik test", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const TestCertificate made = makeTestCertificate(dir.path(), QString::fromLatin1(c.altName),
                                                         QString::fromLatin1(c.commonName));
        if (!made.problem.isEmpty())
            TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        FakeServer server;
        ASSERT_TRUE(server.listenTls(tls));
        server.route("GET", "/secret", FakeAnswer::json(QByteArray(R"({"ok":true})")));
        ApiClient client(server.baseUrl());
        client.setTimeouts(5000, 5000);
        client.addTrustedCertificates({made.certificate});
        if (c.accepted) {
            EXPECT_EQ(runSync(client.get(QStringLiteral("/secret"))).data["ok"], Value(true));
            continue;
        }
        const ApiError e = failureOf(client.get(QStringLiteral("/secret")));
        EXPECT_NE(e.kind(), ApiErrorKind::BadResponse);
        EXPECT_TRUE(e.payload().contains(QLatin1String("subjectAltName"))) << e.what();
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST(ApiClientTlsNames, WildcardsStandForOneWholeFirstLabel)
{
    QTemporaryDir dir;
    const TestCertificate made = makeTestCertificate(
            dir.path(),
            QStringLiteral("DNS:*.tarvik.example,DNS:*.example,DNS:API.Other.example.,IP:::1"));
    if (!made.problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(made.problem.toStdString());
    const std::pair<const char *, bool> hosts[] = {
            {"a.tarvik.example", true},
            {"A.Tarvik.Example", true},
            {"a.b.tarvik.example", false},
            {"tarvik.example", false},
            {"x.example", false},
            {"api.other.example", true},
            {"www.api.other.example", false},
            {"::1", true},
            {"0:0::1", true},
            {"127.0.0.1", false},
    };
    for (const auto &[host, named] : hosts) {
        EXPECT_EQ(!unnamedHost(made.certificate, QString::fromLatin1(host)), named) << host;
    }
}

TEST_F(ApiClientTlsTest, AnAuthoritiesFileIsTrustedAndAnUnusableOneIsSaidInTheLog)
{
    startServer(QStringLiteral("IP:127.0.0.1"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString written = dir.filePath(QStringLiteral("cert.pem"));
    QFile bundle(dir.filePath(QStringLiteral("bundle.pem")));
    QFile cert(written);
    ASSERT_TRUE(bundle.open(QIODevice::WriteOnly) && cert.open(QIODevice::ReadOnly));
    bundle.write("# the company's authority\n" + cert.readAll());
    bundle.close();
    const QList<QSslCertificate> trusted = readTrustedAuthorities(bundle.fileName());
    ASSERT_EQ(trusted.size(), 1);
    client.addTrustedCertificates(trusted);
    EXPECT_EQ(runSync(client.get(QStringLiteral("/secret"))).data["ok"], Value(true));

    const auto fileWith = [this](const char *name, const QByteArray &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const std::pair<QString, const char *> unusable[] = {
            {dir.filePath(QStringLiteral("missing.pem")), "does not exist"},
            {fileWith("empty.pem", QByteArray()), "holds no PEM certificate"},
            {fileWith("text.pem", "not a certificate\n"), "holds no PEM certificate"},
            {dir.filePath(QStringLiteral("key.pem")), "holds no PEM certificate"},
            {fileWith("damaged.pem",
                      "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
             "holds no PEM certificate"},
    };
    for (const auto &[path, why] : unusable) {
        LogCapture log;
        EXPECT_TRUE(readTrustedAuthorities(path).isEmpty()) << path.toStdString();
        const QString logged = log.messages("tarvik.http").join(u'\n');
        EXPECT_TRUE(logged.contains(path) && logged.contains(QLatin1String(why))
                    && logged.contains(QLatin1String("only the system's authorities")))
                << logged.toStdString();
    }
}

TEST_F(ApiClientTlsTest, TrustAddedDuringARequestLeavesItRunning)
{
    startServer(QStringLiteral("IP:127.0.0.1"));
    if (IsSkipped() || HasFatalFailure())
        return;
    client.addTrustedCertificates({certificate});
    FakeAnswer slow = FakeAnswer::json(QByteArray(R"({"slow":true})"));
    slow.delayMs = 300;
    server.route("GET", "/slow", slow);

    QCoro::Task<ApiResponse> running = client.get(QStringLiteral("/slow"));
    ASSERT_TRUE(server.waitForRequests(1));
    // Another authority for later connections; the running request keeps its own.
    TestCertificate other = makeTestCertificate(dir.path(), QStringLiteral("DNS:other.example"));
    ASSERT_TRUE(other.problem.isEmpty()) << other.problem.toStdString();
    client.addTrustedCertificates({other.certificate});

    const ApiResponse r = runSync(std::move(running));
    EXPECT_EQ(r.data["slow"], Value(true));
    // Later requests still reach the server, on a new connection with both authorities.
    EXPECT_EQ(runSync(client.get(QStringLiteral("/secret"))).data["ok"], Value(true));
}

TEST_F(ApiClientTlsTest, NoRedirectFromHttpsDownToHttp)
{
    startServer(QStringLiteral("IP:127.0.0.1"));
    if (IsSkipped() || HasFatalFailure())
        return;
    client.addTrustedCertificates({certificate});
    FakeServer plain;
    ASSERT_TRUE(plain.listen());
    plain.route("GET", "/open", FakeAnswer::json(QByteArray("{}")));
    server.route("GET", "/down", FakeAnswer::redirect(plain.baseUrl().toEncoded() + "/open"));
    const ApiError e = failureOf(client.get(QStringLiteral("/down")));
    EXPECT_EQ(e.kind(), ApiErrorKind::Other);
    EXPECT_FALSE(e.response());
    EXPECT_TRUE(plain.requests().isEmpty());
}

} // namespace
