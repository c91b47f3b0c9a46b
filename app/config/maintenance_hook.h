#pragma once

// Detects the server's maintenance page, then refuses every request until the program restarts
// and shows the maintenance screen once.

#include "config/api_client.h"

#include <QString>

#include <memory>

namespace tarvik {

class Maintenance final : public RequestHook
{
public:
    // The server path of its maintenance page; any address holding it reveals maintenance.
    static constexpr QLatin1StringView kPagePath{"/page_en_maintenance"};
    // The route of the full-screen maintenance page.
    static constexpr QLatin1StringView kRoute{"maintenance"};
    static constexpr QLatin1StringView kActivePayload{"Maintenance mode active"};
    static constexpr QLatin1StringView kActivatedPayload{"Maintenance mode activated"};

    void onRequest(ApiRequest &request) override;
    void onResponse(ApiResponse &response) override;
    void onError(ApiError &error) override;
    // A redirect through the maintenance page reveals it, wherever the request ends.
    void onHopAnswer(const ApiRequest &request, const ApiHop &hop) override;

    // Process-wide, shared by every instance.
    static bool isActive();
    // Null until the first request.
    static std::shared_ptr<CancelToken> sharedToken();

    // Tests only: back to the state at start (flag off, no token).
    static void resetForTesting();

private:
    [[noreturn]] static void activate(const ApiRequest &request);
};

} // namespace tarvik
