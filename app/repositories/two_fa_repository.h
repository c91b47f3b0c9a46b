#pragma once

// The second-factor requests of sign-in: checking a code, giving a phone number for SMS codes,
// asking for a new SMS code and switching between SMS and the authenticator application.

#include <QCoro/QCoroTask>
#include <QString>

namespace tarvik {

class ApiClient;

class TwoFaRepository
{
public:
    explicit TwoFaRepository(ApiClient &api) : m_api(api) { }
    virtual ~TwoFaRepository() = default;
    // The answer's "isSuccess" on a 200, false on another success status. Throws ApiError on a
    // refusal, and JsonTypeError when a 200 carries no flag.
    virtual QCoro::Task<bool> checkCode(QString code, QString authType);
    // True on a 201 only.
    virtual QCoro::Task<bool> updatePhone(QString phone);
    // Started and not checked: the server sends a new SMS code.
    virtual void sendCode();
    // True on a 200 only.
    virtual QCoro::Task<bool> switchAuthType(QString authType);

private:
    ApiClient &m_api;
};

} // namespace tarvik
