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
QCoro::Task<void> replayUnseen(QCoro::Task<offline::ReplayOutcome> replay)
{
    co_await replay;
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

void ProcessEngineCalls::syncSignatures()
{
    if (!m_processes)
        return notLanded("ProcessEngineCalls", "syncSignatures");
    startDetached(replayUnseen(ProcessSignatureService::syncElementSignatures(*m_processes, {})),
                  "element signature replay");
}

void ProcessEngineCalls::syncStepValidSignatures()
{
    if (!m_processes)
        return notLanded("ProcessEngineCalls", "syncStepValidSignatures");
    startDetached(replayUnseen(ProcessSignatureService::syncStepSignatures(*m_processes, {})),
                  "step signature replay");
}

void ProcessEngineCalls::syncUploadFiles()
{
    if (!m_processes || !m_files)
        return notLanded("ProcessEngineCalls", "syncUploadFiles");
    startDetached(replayUnseen(ProcessUploadFileService::syncFiles(*m_processes, *m_files, {})),
                  "file replay");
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

} // namespace tarvik
