#pragma once

// The sign-in side of a test over the test's own client: the secure store in memory, the
// sign-in records on it, a scripted identity provider and the authentication repository. A
// fixture derives from it after the base that holds the client.

#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/value.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "storages/sign_in_records.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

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

class SignInSetup
{
public:
    // Whether the repository signs in through `sso` or has no identity provider.
    enum class SingleSignOnUse { none, scripted };

    explicit SignInSetup(ApiClient &client, SingleSignOnUse use = SingleSignOnUse::none)
        : repository(client, records, use == SingleSignOnUse::scripted ? &sso : nullptr)
    { }

    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_TEST")};
    ScriptedSingleSignOn sso;
    AuthenticationRepository repository;
};

} // namespace tarvik::testing
