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

void UserCalls::getByCompany(qint64)
{
    notLanded("UserCalls", "getByCompany");
}

void UserCalls::get(qint64)
{
    notLanded("UserCalls", "get");
}

void WorkflowCalls::get()
{
    notLanded("WorkflowCalls", "get");
}

void AuthorizationCalls::getSchema()
{
    notLanded("AuthorizationCalls", "getSchema");
}

void LocationCalls::get()
{
    notLanded("LocationCalls", "get");
}

void UserSettingCalls::get()
{
    notLanded("UserSettingCalls", "get");
}

void ProviderCalls::get()
{
    notLanded("ProviderCalls", "get");
}

void SupplierCalls::get()
{
    notLanded("SupplierCalls", "get");
}

void ServiceCalls::get()
{
    notLanded("ServiceCalls", "get");
}

void HabilitationEvaluationCalls::get()
{
    notLanded("HabilitationEvaluationCalls", "get");
}

void QcmSettingCalls::get()
{
    notLanded("QcmSettingCalls", "get");
}

void ArticleCalls::get()
{
    notLanded("ArticleCalls", "get");
}

void ArticleCalls::refresh(const ValueMap &)
{
    notLanded("ArticleCalls", "refresh");
}

void RiskCalls::get()
{
    notLanded("RiskCalls", "get");
}

void ActivityInstanceCalls::get()
{
    notLanded("ActivityInstanceCalls", "get");
}

void EquipmentCalls::get()
{
    notLanded("EquipmentCalls", "get");
}

void EquipmentCalls::refresh(const ValueMap &)
{
    notLanded("EquipmentCalls", "refresh");
}

void EquipmentCalls::sync()
{
    notLanded("EquipmentCalls", "sync");
}

void ActivityCaptureCalls::getAll()
{
    notLanded("ActivityCaptureCalls", "getAll");
}

void ActivityCaptureCalls::sync()
{
    notLanded("ActivityCaptureCalls", "sync");
}

void ModeOperatoireCalls::fetch()
{
    notLanded("ModeOperatoireCalls", "fetch");
}

void ArticleFamilyCalls::get()
{
    notLanded("ArticleFamilyCalls", "get");
}

void AssociatedCalls::load()
{
    notLanded("AssociatedCalls", "load");
}

void HabilitationCalls::get()
{
    notLanded("HabilitationCalls", "get");
}

void HabilitationDomainCalls::get()
{
    notLanded("HabilitationDomainCalls", "get");
}

void MessageProfilCalls::get()
{
    notLanded("MessageProfilCalls", "get");
}

void GammeModeleMetricCalls::refreshLocal()
{
    notLanded("GammeModeleMetricCalls", "refreshLocal");
}

void MessageNotificationCalls::getUnread()
{
    notLanded("MessageNotificationCalls", "getUnread");
}

void GammeTypeCalls::sync()
{
    notLanded("GammeTypeCalls", "sync");
}

void EquipmentSurveyCalls::sync()
{
    notLanded("EquipmentSurveyCalls", "sync");
}

void ProfilCalls::sync()
{
    notLanded("ProfilCalls", "sync");
}

void MessageCollationCalls::sync()
{
    notLanded("MessageCollationCalls", "sync");
}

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
