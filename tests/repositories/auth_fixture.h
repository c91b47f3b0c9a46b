#pragma once

// The sign-in world of a test: the fake company server behind the test's own client, the secure
// store in memory, a scripted identity provider, and the authentication statuses heard.

#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/json.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "storages/sign_in_records.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <vector>

#include <gtest/gtest.h>

namespace tarvik::testing {

class ScriptedSingleSignOn : public SingleSignOn
{
public:
    QCoro::Task<ValueMap> loginOpenId() override
    {
        ++openIdRuns;
        if (!openIdSet)
            throw std::runtime_error("the user closed the browser");
        co_return *openIdSet;
    }
    QCoro::Task<void> endSession() override
    {
        ++endSessions;
        co_return;
    }
    QCoro::Task<std::optional<QString>> openSamlWindow(QUrl start, QString endPrefix) override
    {
        windows.append({start, endPrefix});
        co_return samlToken;
    }

    std::optional<ValueMap> openIdSet;
    std::optional<QString> samlToken;
    int openIdRuns = 0;
    int endSessions = 0;
    QList<QPair<QUrl, QString>> windows;
};

inline ValueMap freshTokenSet(const QString &email)
{
    return ValueMap{{"accessToken", "acc"},  {"idToken", "idt"},  {"tokenType", "Bearer"},
                    {"refreshToken", "ref"}, {"tenantId", "ten"}, {"email", email}};
}

// Members are public: the rows of table tests reach them.
class AuthTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        pointClientAt(client, server.baseUrl());
        subscription = repository.listenStatus(
                [this](AuthenticationStatus s) { statuses.push_back(s); }, 0);
        ASSERT_TRUE(FakeServer::waitUntil([this] { return !statuses.empty(); }));
        statuses.clear();
    }

    // Points the client at a port where nothing listens.
    void serverUnreachable() { client.setBaseUrl(unreachableBaseUrl()); }

    bool waitForStatuses(int count)
    {
        return FakeServer::waitUntil([&] { return int(statuses.size()) >= count; });
    }

    std::optional<QString> stored(const QString &key) { return runSync(secure.read(key)); }
    void store(const QString &key, const QString &value) { runSync(secure.write(key, value)); }

    QStringList paths() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            out.append(QString::fromLatin1(r.method) + u' ' + QString::fromLatin1(r.rawTarget));
        return out;
    }

    FakeServer server;
    ApiClient client;
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_TEST")};
    ScriptedSingleSignOn sso;
    AuthenticationRepository repository{client, records, &sso};
    // A std::vector: comparing empty QLists of enums trips Qt 6.4's memcmp on null.
    std::vector<AuthenticationStatus> statuses;
    Subscription subscription;
};

} // namespace tarvik::testing
