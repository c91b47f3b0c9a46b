#pragma once

// Tells when the company server answers again after a request that could not reach it, so that
// the work kept on the device goes out without waiting for a change of the network.

#include "config/api_client.h"

#include <functional>
#include <utility>

namespace tarvik {

class ReachabilityHook final : public RequestHook
{
public:
    explicit ReachabilityHook(std::function<void()> onBack) : m_onBack(std::move(onBack)) { }

    void onError(ApiError &error) override
    {
        if (error.isSocketError())
            m_lost = true;
    }
    void onResponse(ApiResponse &) override
    {
        if (!m_lost)
            return;
        m_lost = false;
        if (m_onBack)
            m_onBack();
    }

private:
    std::function<void()> m_onBack;
    bool m_lost = false;
};

} // namespace tarvik
