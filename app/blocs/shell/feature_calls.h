#pragma once

// What the shell asks of the state holders of other features: their start-up loads, their
// offline replays and the real-time hub. Each feature serves its class through the registry
// (registry.factory<EquipmentCalls>(...)) once its state holder exists; until then the class's
// own methods send nothing and say so in the log (the queue replays of the process engine
// excepted: they run without it).

#include "core/status_enum.h"
#include "core/value.h"
#include "platform/subscription.h"
#include "services/hub_subscriber.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace tarvik {

class FichierRepository;
class ProcessRepository;

class UserCalls
{
public:
    virtual ~UserCalls() = default;
    // The users of the client company.
    virtual void getByCompany(qint64 clientId);
    // The users of the signed-in user's own company.
    virtual void get(qint64 idCompany);
};

class WorkflowCalls
{
public:
    virtual ~WorkflowCalls() = default;
    virtual void get();
};

class AuthorizationCalls
{
public:
    virtual ~AuthorizationCalls() = default;
    virtual void getSchema();
};

class LocationCalls
{
public:
    virtual ~LocationCalls() = default;
    virtual void get();
};

class UserSettingCalls
{
public:
    virtual ~UserSettingCalls() = default;
    virtual void get();
};

class ProviderCalls
{
public:
    virtual ~ProviderCalls() = default;
    virtual void get();
};

class SupplierCalls
{
public:
    virtual ~SupplierCalls() = default;
    virtual void get();
};

class ServiceCalls
{
public:
    virtual ~ServiceCalls() = default;
    virtual void get();
};

class HabilitationEvaluationCalls
{
public:
    virtual ~HabilitationEvaluationCalls() = default;
    virtual void get();
};

class QcmSettingCalls
{
public:
    virtual ~QcmSettingCalls() = default;
    virtual void get();
};

class ArticleCalls
{
public:
    virtual ~ArticleCalls() = default;
    virtual void get();
    // One article event pushed by the hub.
    virtual void refresh(const ValueMap &event);
};

class RiskCalls
{
public:
    virtual ~RiskCalls() = default;
    virtual void get();
};

class ActivityInstanceCalls
{
public:
    virtual ~ActivityInstanceCalls() = default;
    virtual void get();
};

class EquipmentCalls
{
public:
    virtual ~EquipmentCalls() = default;
    virtual void get();
    // One equipment event pushed by the hub.
    virtual void refresh(const ValueMap &event);
    virtual void sync();
};

class ActivityCaptureCalls
{
public:
    virtual ~ActivityCaptureCalls() = default;
    virtual void getAll();
    virtual void sync();
};

class ModeOperatoireCalls
{
public:
    virtual ~ModeOperatoireCalls() = default;
    virtual void fetch();
};

class ArticleFamilyCalls
{
public:
    virtual ~ArticleFamilyCalls() = default;
    virtual void get();
};

class AssociatedCalls
{
public:
    virtual ~AssociatedCalls() = default;
    virtual void load();
};

class HabilitationCalls
{
public:
    virtual ~HabilitationCalls() = default;
    virtual void get();
};

class HabilitationDomainCalls
{
public:
    virtual ~HabilitationDomainCalls() = default;
    virtual void get();
};

class MessageProfilCalls
{
public:
    virtual ~MessageProfilCalls() = default;
    virtual void get();
};

// The local store of routine model columns.
class GammeModeleMetricCalls
{
public:
    virtual ~GammeModeleMetricCalls() = default;
    virtual void refreshLocal();
};

class MessageNotificationCalls
{
public:
    virtual ~MessageNotificationCalls() = default;
    virtual void getUnread();
};

class GammeTypeCalls
{
public:
    virtual ~GammeTypeCalls() = default;
    virtual void sync();
};

class EquipmentSurveyCalls
{
public:
    virtual ~EquipmentSurveyCalls() = default;
    virtual void sync();
};

class ProfilCalls
{
public:
    virtual ~ProfilCalls() = default;
    virtual void sync();
};

class MessageCollationCalls
{
public:
    virtual ~MessageCollationCalls() = default;
    virtual void sync();
};

// The process form engine: its replays and the status they report.
class ProcessEngineCalls
{
public:
    ProcessEngineCalls() = default;
    // The queue replays below then run unseen through these, which must outlive it.
    ProcessEngineCalls(ProcessRepository &processes, FichierRepository &files)
        : m_processes(&processes), m_files(&files)
    { }
    virtual ~ProcessEngineCalls() = default;
    // The process queues; reports syncing, then synced or syncError.
    virtual void sync();
    virtual void riskBulkCreate();
    virtual void syncUpdateEquipmentStatus();
    // The signature and file queues; without the engine these run unseen (they send and
    // report nothing on screen), given the repositories.
    virtual void syncSignatures();
    virtual void syncStepValidSignatures();
    virtual void syncUploadFiles();

    virtual StatusEnum status() const { return StatusEnum::unknown; }
    // Called after every change of status().
    virtual Subscription onStatusChanged(std::function<void()> listener);

private:
    ProcessRepository *m_processes = nullptr;
    FichierRepository *m_files = nullptr;
};

// The hub's state holder: the replay of missed changes and the records pushed to it.
class HubCalls
{
public:
    virtual ~HubCalls() = default;
    virtual void start();
    virtual void parse(const ValueMap &event);

    // Whether a replay has completed, and the holder's status.
    virtual bool isCompleted() const { return false; }
    virtual StatusEnum status() const { return StatusEnum::unknown; }
    // Called after every change of the two.
    virtual Subscription onChanged(std::function<void()> listener);
};

// The listeners of the messaging feature that run for the whole signed-in life.
class MessagingCalls
{
public:
    virtual ~MessagingCalls() = default;
    // The user's conversation and notification topics, after sign-in.
    virtual void startChatManager();
    // Taps on chat notifications, from start-up on.
    virtual void startNotificationListeners();
};

} // namespace tarvik
