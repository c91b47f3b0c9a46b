#pragma once

// The sign-in world of a test: the fake company server behind the test's own client, the sign-in
// side with a scripted identity provider, and the authentication statuses heard.

#include "core/async.h"
#include "core/json.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"
#include "support/sign_in_setup.h"
#include "support/untrusted_server.h"

#include <vector>

#include <gtest/gtest.h>

namespace tarvik::testing {

inline ValueMap freshTokenSet(const QString &email)
{
    return ValueMap{{"accessToken", "acc"},  {"idToken", "idt"},  {"tokenType", "Bearer"},
                    {"refreshToken", "ref"}, {"tenantId", "ten"}, {"email", email}};
}

// Members are public: the rows of table tests reach them.
class AuthTest : public ServerSetup, public SignInSetup
{
public:
    AuthTest() : SignInSetup(client, SingleSignOnUse::scripted) { }

    void SetUp() override
    {
        ServerSetup::SetUp();
        if (HasFatalFailure())
            return;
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

    // A std::vector: comparing empty QLists of enums trips Qt 6.4's memcmp on null.
    std::vector<AuthenticationStatus> statuses;
    Subscription subscription;
};

} // namespace tarvik::testing
