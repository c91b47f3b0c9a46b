#pragma once

// Marks every request as coming from the mobile client, records whether the server answers,
// keeps the server's session cookies for the real-time hub and sends the user back to sign-in
// on a 401.

#include "config/api_client.h"

namespace tarvik {

class Box;
class StoreWriteReports;

class Logging final : public RequestHook
{
public:
    // Both boxes must stay open while the hook lives, and the reports of their store too: the
    // writes are not awaited, so their failures go there.
    Logging(Box &cache, Box &session, StoreWriteReports &reports)
        : m_cache(cache), m_session(session), m_reports(reports)
    { }

    void onRequest(ApiRequest &request) override;
    void onResponse(ApiResponse &response) override;
    void onError(ApiError &error) override;

    // The (name, value) of one "set-cookie" value: the name before the first "=", the value up
    // to the first ";", nothing trimmed. Nothing for a value without "=".
    static std::optional<std::pair<QString, QString>> parseSetCookie(const QByteArray &header);

private:
    Box &m_cache;
    Box &m_session;
    StoreWriteReports &m_reports;
};

} // namespace tarvik
