/*
 * Joins the OpenID client, the stored sign-in records and the SAML window behind one sign-on
 * interface. loginOpenId stores the token set, and endSession reads it back for the id token the
 * client needs. A failure of the OpenID client is logged and thrown again, so the caller still has
 * to handle it.
 */
#include "services/microsoft_login_service.h"

#include "core/log.h"
#include "services/openid_client.h"
#include "services/saml_window_service.h"
#include "storages/sign_in_records.h"

namespace tarvik {

MicrosoftLoginService::MicrosoftLoginService(OpenIdClient &client, SamlWindowService &saml,
                                             SignInRecords &records, QString tenantId)
    : m_client(client), m_saml(saml), m_records(records), m_tenantId(std::move(tenantId))
{ }

QCoro::Task<ValueMap> MicrosoftLoginService::loginOpenId()
{
    try {
        const Token token = co_await m_client.authenticate();
        ValueMap set = token.toJson(m_tenantId);
        // Awaited before the set is returned: if it cannot be stored, the sign-in as a whole
        // fails.
        co_await m_records.setToken(set);
        co_return set;
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Error during Microsoft login:" << e.what();
        throw;
    }
}

QCoro::Task<void> MicrosoftLoginService::endSession()
{
    const std::optional<ValueMap> set = co_await m_records.getToken();
    // With no stored set or no id token, the client is not called and the records are left as they
    // are.
    const QString idToken = set ? set->value("idToken").toText() : QString();
    if (idToken.isEmpty())
        co_return;
    // A catch block cannot contain co_await, so the exception is kept, the stored token removed,
    // and only then is the failure thrown on. The local token thus goes even when the client's
    // call fails.
    std::exception_ptr failure;
    try {
        co_await m_client.endSession(idToken);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "End session error:" << e.what();
        failure = std::current_exception();
    }
    co_await m_records.removeToken();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> MicrosoftLoginService::openSamlWindow(QUrl start,
                                                                          QString endPrefix)
{
    co_return co_await m_saml.openSamlWebView(std::move(start), std::move(endPrefix));
}

} // namespace tarvik
