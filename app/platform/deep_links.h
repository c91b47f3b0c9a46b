#pragma once

#include "platform/subscription.h"

#include <QUrl>

namespace tarvik {

// Links handed to the program by the system (a link the program was started with).
class DeepLinkSource
{
public:
    static constexpr const char *serviceKey = "tarvik.deep_links/1";
    virtual ~DeepLinkSource() = default;

    // The link the program was started with reaches the first listener once, from the event
    // loop; later links reach every listener.
    virtual Subscription onLink(std::function<void(const QUrl &)> listener) = 0;
};

} // namespace tarvik
