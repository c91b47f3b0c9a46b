#include "config/api_client.h"

#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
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
