#pragma once

// Marks every request as coming from the mobile client, records whether the server answers,
// keeps the server's session cookies for the real-time hub and sends the user back to sign-in
// on a 401 (unless it is there already, so that what the user typed stays).

#include "config/api_client.h"
#include "platform/subscription.h"

#include <functional>

namespace tarvik {

// Told of every 401 answer, before the sign-in screen opens: the server ended the session, so
// whatever was routed for it is over.
Subscription onSessionExpired(std::function<void()> listener);

// The session the requests sent so far ran for is over (a log-out, or a new sign-in attempt):
// a 401 to one of them says nothing of the session that follows, so it neither ends that one
// nor sends its user back to sign-in.
void endSessionRequests();

class Box;
class Store;

class Logging final : public RequestHook
{
public:
    // The boxes "cache" and "session" are looked up in `store` at each use, so they may be
    // closed and opened again meanwhile; while one is not open, its writes are dropped and
    // reported. The store itself must outlive the hook.
    explicit Logging(Store &store) : m_store(store) { }

    void onRequest(ApiRequest &request) override;
    void onResponse(ApiResponse &response) override;
    void onError(ApiError &error) override;

    // The (name, value) of one "set-cookie" value: the name before the first "=", the value up
    // to the first ";", nothing trimmed. Nothing for a value without "=".
    static std::optional<std::pair<QString, QString>> parseSetCookie(const QByteArray &header);

private:
    // Null, with a report, while the box is not open.
    Box *openBox(const QString &name) const;
    // Writes "isConnect" when it changes.
    void recordReach(bool connected);

    Store &m_store;
};

} // namespace tarvik
