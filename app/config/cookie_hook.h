#pragma once

// Sends and keeps the server's cookies through the process's cookie jar, hop by hop: each
// redirect gets the cookies of its own address, and the cookies each answer sets are kept for
// the address that set them.

#include "config/api_client.h"
#include "cookie/app_cookie_jar.h"

#include <QPointer>

namespace tarvik {

class CookieHook final : public RequestHook
{
public:
    // A jar that goes away fails the requests that still need it.
    explicit CookieHook(AppCookieJar &jar = AppCookieJar::instance()) : m_jar(&jar) { }

    void onHopRequest(const ApiRequest &request, ApiHop &hop) override;
    void onHopAnswer(const ApiRequest &request, const ApiHop &hop) override;

private:
    AppCookieJar &jar(const ApiRequest &request) const;

    QPointer<AppCookieJar> m_jar;
};

} // namespace tarvik
