#pragma once

// Single sign-on through an identity provider: the Microsoft (OpenID Connect) sign-in in the
// external browser and the end of its session, and the SAML window.

#include "repositories/authentication_repository.h"

namespace tarvik {

class OpenIdClient;
class SamlWindowService;
class SignInRecords;

class MicrosoftLoginService final : public SingleSignOn
{
public:
    // All must outlive the service. `tenantId` goes with every fresh token set.
    MicrosoftLoginService(OpenIdClient &client, SamlWindowService &saml, SignInRecords &records,
                          QString tenantId);

    QCoro::Task<ValueMap> loginOpenId() override;
    QCoro::Task<void> endSession() override;
    QCoro::Task<std::optional<QString>> openSamlWindow(QUrl start, QString endPrefix) override;

private:
    OpenIdClient &m_client;
    SamlWindowService &m_saml;
    SignInRecords &m_records;
    QString m_tenantId;
};

} // namespace tarvik
