#include "blocs/shell/feature_calls.h"

#include "core/async.h"
#include "core/log.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/process_upload_file_service.h"

namespace tarvik {

namespace {

void notLanded(const char *holder, const char *call)
{
    qCInfo(lcApp) << holder << "is not part of this build:" << call << "not sent";
}

// Without the form engine the queues are still sent; nothing is shown.
QCoro::Task<void> replayUnseen(QCoro::Task<offline::ReplayOutcome> (*replay)(offline::ReplayView))
{
    co_await replay(offline::ReplayView());
}

} // namespace

void ProcessEngineCalls::sync()
{
    notLanded("ProcessEngineCalls", "sync");
}

void ProcessEngineCalls::riskBulkCreate()
{
    notLanded("ProcessEngineCalls", "riskBulkCreate");
}

void ProcessEngineCalls::syncUpdateEquipmentStatus()
{
    notLanded("ProcessEngineCalls", "syncUpdateEquipmentStatus");
}

void ProcessEngineCalls::syncSignatures()
{
    startDetached(replayUnseen(&ProcessSignatureService::syncElementSignatures),
                  "element signature replay");
}

void ProcessEngineCalls::syncStepValidSignatures()
{
    startDetached(replayUnseen(&ProcessSignatureService::syncStepSignatures),
                  "step signature replay");
}

void ProcessEngineCalls::syncUploadFiles()
{
    startDetached(replayUnseen(&ProcessUploadFileService::syncFiles), "file replay");
}

Subscription ProcessEngineCalls::onStatusChanged(std::function<void()>)
{
    notLanded("ProcessEngineCalls", "onStatusChanged");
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

Subscription HubSubscriber::subscribe(const QStringList &, std::function<void(const QByteArray &)>)
{
    notLanded("HubSubscriber", "subscribe");
    return {};
}

} // namespace tarvik
