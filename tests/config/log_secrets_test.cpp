// A sign-in-like run through every logging path reachable today (the request hooks, the client's
// failures as the sign-in flow logs them, the file logger, the secure storage), then a scan of
// everything logged for the secrets that went through it.

#include "config/api_client.h"
#include "config/logger.h"
#include "config/maintenance_hook.h"
#include "config/request_hooks.h"
#include "config/secure_storage.h"
#include "cookie/app_cookie_jar.h"
#include "core/async.h"
#include "database/store.h"
#include "platform/platform_error.h"
#include "platform/secure_store.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::LogCapture;
using tarvik::testing::RecordingNavigator;

namespace {

// Each secret is a distinctive string of its own, so that a plain substring search finds it
// wherever it lands and can't hit ordinary log text.
const QString kPassword = QStringLiteral("Pa55-word-7731");
const QString kToken = QStringLiteral("eyJ0eXAiOiJKV1Qi.token-5512");
const QString kRefreshToken = QStringLiteral("refresh-8c1f42");
const QString kCookie = QStringLiteral("sess-cookie-9f3e21");
const QString kRememberCookie = QStringLiteral("remember-cookie-44d0");
const QString kPhone = QStringLiteral("+33612345678");
// The same number in its national form. Neither form contains the other (0612345678 isn't a part
// of +33612345678), so both are searched for.
const QString kLocalPhone = QStringLiteral("0612345678");
const QString kCode = QStringLiteral("918273");

// A secure store whose key ring is locked: reading and writing fail, which sends Storage down its
// error-logging path with the secrets in hand.
class FailingSecureStore final : public SecureCredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw PlatformError(QStringLiteral("accessDenied"), QStringLiteral("locked key ring"));
        // Not reached, but the co_return makes this function a coroutine, so the exception is kept
        // in the task and comes out where it is awaited, not at the call.
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override
    {
        throw PlatformError(QStringLiteral("accessDenied"), QStringLiteral("locked key ring"));
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

TEST(LogSecrets, NoLogLineOfASignInRunCarriesASecret)
{
    // The maintenance state and the cookie jar are shared by the whole process, so they are reset
    // here and again at the end.
    Maintenance::resetForTesting();
    AppCookieJar::instance().resetForTesting();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Store store;
    store.setHomePath(dir.path());
    // The hooks write the connection state and the cookies into these two boxes. Without them
    // open, that path would have nowhere to write.
    store.openBox(QStringLiteral("cache"));
    store.openBox(QStringLiteral("session"));
    FakeServer server;
    ASSERT_TRUE(server.listen());
    ApiClient client(server.baseUrl());
    installRequestHooks(client, store);
    RecordingNavigator navigator(QStringLiteral("login"));
    setRootNavigator(&navigator);

    // A successful sign-in brings secrets in both ways: tokens and phone in the body, two cookies
    // in the headers.
    server.route("POST", "/login",
                 FakeAnswer::json(utf8(QStringLiteral(R"({"token":"%1","refresh_token":"%2",)"
                                                      R"("user":{"telephone":"%3"}})")
                                               .arg(kToken, kRefreshToken, kPhone)))
                         .withHeader("Set-Cookie", utf8("PHPSESSID=" + kCookie + "; Path=/"))
                         .withHeader("Set-Cookie", utf8("REMEMBERME=" + kRememberCookie)));
    // A refusal that echoes the code and the phone, which would show in the log if the error's
    // text quoted the body.
    server.route("POST", "/api/check_code",
                 FakeAnswer::json(utf8(QStringLiteral(R"({"message":"Code %1 invalide",)"
                                                      R"("telephone":"%2"})")
                                               .arg(kCode, kPhone)),
                                  401));
    // Plain text instead of JSON, so the failure text is also tried on a body that has no fields
    // to pick from.
    server.route("GET", "/api/me",
                 FakeAnswer::text(utf8("token " + kToken + " expired for " + kLocalPhone), 500));

    // Listens on a port chosen by the system and closes it again, which gives a port where a
    // connection is refused. The number is read before close, as a closed server reports 0.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 unused = probe.serverPort();
    probe.close();

    FailingSecureStore lockedKeyRing;
    Storage storage(lockedKeyRing);
    // Built as a development logger: a release one writes nothing, and the scan would prove
    // nothing.
    Logger signInLog(true, dir.filePath(QStringLiteral("logs/today.log")));

    LogCapture log;
    {
        const ApiResponse signedIn = runSync(
                client.post(QStringLiteral("/login"),
                            Value(ValueMap{{"username", "jdupont"}, {"password", kPassword}})));
        signInLog.info(QStringLiteral("Signed in with status %1").arg(signedIn.status));
        // Both writes fail in the locked store. The calls still return normally, and each failure
        // leaves one line that is counted below.
        runSync(storage.write(QStringLiteral("token"), kToken));
        runSync(storage.write(QStringLiteral("phone"), kPhone));
        runSync(storage.read(QStringLiteral("token")));

        const ApiError wrongCode
                = failureOf(client.post(QStringLiteral("/api/check_code"),
                                        Value(ValueMap{{"code", kCode}, {"telephone", kPhone}})));
        signInLog.error(QString::fromUtf8(wrongCode.what()));

        // The token goes out with the request and comes back in the body of the 500.
        const ApiError expired
                = failureOf(client.get(QStringLiteral("/api/me"), ValueMap{{"token", kToken}}));
        signInLog.error(QString::fromUtf8(expired.what()));

        // From here the client meets a refused connection, a failure without any response, while
        // the request still holds the password.
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(unused)));
        const ApiError offline = failureOf(
                client.post(QStringLiteral("/login"),
                            Value(ValueMap{{"username", "jdupont"}, {"password", kPassword}})));
        signInLog.error(QString::fromUtf8(offline.what()));
        // Runs what is still queued while the capture is alive, so that late lines are scanned
        // too.
        QCoreApplication::processEvents();
    }
    // The navigator is a local object, so the global pointer to it is cleared before it goes.
    setRootNavigator(nullptr);

    QFile file(signInLog.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    const QString everything = log.lines().join(u'\n') + u'\n' + written;

    // The run did log: the scan is not of an empty page.
    EXPECT_TRUE(written.contains(QStringLiteral("Signed in with status 200")));
    // These statuses come from the errors' what() texts, so the failures did pass through the
    // logger.
    EXPECT_TRUE(written.contains(QStringLiteral("(status 401)")));
    EXPECT_TRUE(written.contains(QStringLiteral("(status 500)")));
    EXPECT_EQ(log.messages("tarvik.store")
                      .filter(QStringLiteral("Error writing to secure storage: "))
                      .size(),
              2);

    // The whole log is printed on a hit, to show which line carried the secret.
    for (const QString &secret :
         {kPassword, kToken, kRefreshToken, kCookie, kRememberCookie, kPhone, kLocalPhone, kCode})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString() << " in:\n"
                                                  << everything.toStdString();
    Maintenance::resetForTesting();
    AppCookieJar::instance().resetForTesting();
}
