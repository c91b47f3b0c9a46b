/*
 * Sends the second-factor requests of a sign-in and reduces their answers to flags. Three calls
 * are awaited and compare the status with one exact code, which is not the same for all of them.
 * The code request runs detached, and its failure is only logged.
 */
#include "repositories/two_fa_repository.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "storages/auth_fields.h"

namespace tarvik {

QCoro::Task<bool> TwoFaRepository::checkCode(QString code, QString authType)
{
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/auth/mobile/2fa/check"),
                        auth_fields::object("code", code, "authType", authType));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        co_return false;
    // A 200 alone does not mean the code was accepted: the flag in the body decides.
    co_return json::required<bool>(response.data.toMap(), "isSuccess");
}

QCoro::Task<bool> TwoFaRepository::updatePhone(QString phone)
{
    QCoro::Task<ApiResponse> call = m_api.put(QStringLiteral("/api/auth/update_phone"),
                                              auth_fields::object("phone", phone));
    const ApiResponse response = co_await call;
    // Here 201 is the success code and a 200 gives false, the reverse of switchAuthType.
    co_return response.status == 201;
}

void TwoFaRepository::sendCode()
{
    // The client is a parameter, not a capture: the lambda object is gone once this statement
    // ends, while parameters live on in the coroutine. The client itself must outlive the request.
    startDetached(
            [](ApiClient &api) -> QCoro::Task<void> {
                // No caller awaits this task, so a failure has to be handled inside it.
                try {
                    QCoro::Task<ApiResponse> call
                            = api.get(QStringLiteral("/api/auth/mobile/2fa/send_code"));
                    co_await call;
                } catch (const std::exception &e) {
                    qCInfo(lcData) << "New code not requested:" << e.what();
                }
            }(m_api),
            "second-factor code request");
}

QCoro::Task<bool> TwoFaRepository::switchAuthType(QString authType)
{
    QCoro::Task<ApiResponse> call = m_api.put(QStringLiteral("/api/auth/mobile/2fa/switch_auth"),
                                              auth_fields::object("authType", authType));
    const ApiResponse response = co_await call;
    co_return response.status == 200;
}

} // namespace tarvik
