#pragma once

// The hub client as the shell and the form engine see it: one streaming subscription to the
// topics, each event's data handed on.

#include "platform/subscription.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace tarvik {

class HubSubscriber
{
public:
    virtual ~HubSubscriber() = default;
    // Without a hub client in the build it subscribes to nothing and says so in the log.
    virtual Subscription subscribe(const QStringList &topics,
                                   std::function<void(const QByteArray &data)> onEvent);
};

} // namespace tarvik
