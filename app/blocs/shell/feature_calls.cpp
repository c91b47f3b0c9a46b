/*
 * Gives the shell's calls into other features a default that does no work: each method here logs
 * the class and the call through `notLanded` and returns. A feature that overrides them takes the
 * calls over.
 */
#include "blocs/shell/feature_calls.h"

#include "core/log.h"

namespace tarvik {

namespace {

void notLanded(const char *holder, const char *call)
{
    qCInfo(lcApp) << holder << "is not part of this build:" << call << "not sent";
}

} // namespace

void ProcessEngineCalls::sync()
{
    notLanded("ProcessEngineCalls", "sync");
}

Subscription ProcessEngineCalls::onStatusChanged(std::function<void()>)
{
    notLanded("ProcessEngineCalls", "onStatusChanged");
    // The unnamed listener is dropped here, so it is never called.
    return {};
}

void HubCalls::start()
{
    notLanded("HubCalls", "start");
}

void HubCalls::parse(const ValueMap &)
{
    notLanded("HubCalls", "parse");
}

Subscription HubCalls::onChanged(std::function<void()>)
{
    notLanded("HubCalls", "onChanged");
    return {};
}

void MessagingCalls::startChatManager()
{
    notLanded("MessagingCalls", "startChatManager");
}

void MessagingCalls::startNotificationListeners()
{
    notLanded("MessagingCalls", "startNotificationListeners");
}

} // namespace tarvik
