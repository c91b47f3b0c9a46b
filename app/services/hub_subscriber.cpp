/*
 * Base version of subscribe: it logs the call and returns a default Subscription without using the
 * handler.
 */
#include "services/hub_subscriber.h"

#include "core/log.h"

namespace tarvik {

Subscription HubSubscriber::subscribe(const QStringList &, std::function<void(const QByteArray &)>)
{
    qCInfo(lcApp) << "HubSubscriber is not part of this build: subscribe not sent";
    return {};
}

} // namespace tarvik
