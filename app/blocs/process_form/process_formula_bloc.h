#pragma once

// The process form engine: the one state holder behind every open process form. Opening a
// process loads it here; the screens read the state through the selectors and change it only by
// adding events. Handlers run concurrently: each reads the state current at each of its steps.

#include "blocs/process_form/process_formula_events.h"
#include "blocs/process_form/process_formula_state.h"
#include "core/state_holder.h"

#include <QCoroTask>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <memory>

namespace tarvik {

namespace offline {
struct ReplayView;
}

class ApiError;
class Clock;
class EquipmentRepository;
struct Fichier;
class FichierRepository;
class Navigator;
class Notify;
struct OfflineFileFrame;
class ProcessRepository;
class ProcessReplayService;
class Timers;

// What every process state holder offers beside its state.
class ProcessModelBloc
{
public:
    // The step to show: the one after the last valid record, the last one when that is valid,
    // 0 when none is valid, -1 for an empty list.
    static qint64 getStepIndex(const QList<ProcessDetail> &steps);
};

// Collaborators the engine reaches beyond its repositories. Each may be left empty: the window's
// navigator and notices, the system clock and the event loop's timers are used instead.
struct ProcessFormulaServices
{
    Navigator *navigator = nullptr;
    Notify *notify = nullptr;
    const Clock *clock = nullptr;
    Timers *timers = nullptr;
    // The replay of the process queues; the holder runs its own when none is given.
    ProcessReplayService *replays = nullptr;
};

class ProcessFormulaBloc : public StateHolder<ProcessFormulaState>, public ProcessModelBloc
{
public:
    // The repositories and services must outlive the holder.
    ProcessFormulaBloc(EquipmentRepository &equipmentRepository,
                       FichierRepository &fichierRepository, ProcessRepository &processRepository,
                       ProcessFormulaServices services = {});

    // Rebuilt from a process (steps, shown step and its history, element trees, value map)
    // over the current state; the current state itself when no step is visible. Not published.
    QCoro::Task<ProcessFormulaState> updateState(Process process, StatusEnum status);
    // The current state with the process merged in: its steps, its values over the current ones
    // (without those of hidden elements), the document on the record at `stepIndex` (the
    // current one when none). Without a process only the status changes. Not published.
    ProcessFormulaState updateProcessAndSteps(const std::optional<Process> &process,
                                              StatusEnum status,
                                              std::optional<qint64> stepIndex = std::nullopt,
                                              std::optional<Asset> asset = std::nullopt) const;
    // The tabs of a step filled once per tab; empty without a step or for an ordinary step.
    static QList<ValueMap> getProcessMultiTabs(const std::optional<ProcessStep> &step,
                                               const ValueMap &rawData,
                                               const MetricsById &elements);
    // The files of an element on the current step of the open process; offline, the one queued
    // under `localFileId`, if any. None without an open process or when the server refused.
    QCoro::Task<std::optional<QList<Fichier>>> getProcessFichiers(qint64 elementId,
                                                                  qint64 localFileId);

protected:
    EquipmentRepository &equipmentRepository() { return m_equipmentRepository; }
    FichierRepository &fichierRepository() { return m_fichierRepository; }
    ProcessRepository &processRepository() { return m_processRepository; }
    // Null when the window has none installed yet.
    Navigator *navigator() const;
    Notify *notify() const;
    const Clock &clock() const;
    Timers &timers() const;
    // Whether the form shows that process now; none asks whether no process is open. An answer
    // that comes after the form moved on belongs to the process it was asked for, not the shown
    // one.
    bool showsProcess(std::optional<qint64> processId) const;

private:
    // Each area registers its own handlers, from its own source file.
    void registerLoadHandlers();
    void registerValueHandlers();
    void registerSaveHandlers();
    void registerLogHandlers();
    void registerRealtimeHandlers();
    void registerChildHandlers();
    void registerRiskHandlers();
    void registerFileHandlers();
    void registerStepHandlers();
    void registerSignHandlers();
    void registerSyncHandlers();

    // ---- loading and reset ----
    QCoro::Task<void> onGetProcess(const ProcessGetOneEvent &event);
    QCoro::Task<void> onResetProcess(const ProcessResetEvent &event);

    // ---- value changes and saving ----
    QCoro::Task<void> onChangeValue(const ProcessValueChangeEvent &event);
    QCoro::Task<void> onValidityChange(const ProcessValidityChangeEvent &event);
    QCoro::Task<void> onValidityReset(const ProcessValidityResetEvent &event);
    QCoro::Task<void> onErrorClear(const ProcessErrorClearEvent &event);
    QCoro::Task<void> onUpdateProcess(const ProcessUpdateEvent &event);
    // Whether a change of the element is saved at once, read from the current state.
    bool isForceUpdate(qint64 elementId) const;
    // The element trees with the shown step's display conditions applied to `values`; the trees
    // unchanged when a condition cannot be read.
    static QMap<qint64, QList<Metric>>
    getChangeStepMetrics(const QMap<qint64, QList<Metric>> &stepMetrics, const ValueMap &values,
                         const QList<ProcessStep> &processSteps, qint64 stepId, qint64 stepOrder);
    // Sends the status chosen for the equipment picked on the shown step, without waiting.
    void updateEquipmentStatus(const ValueMap &values, qint64 statusId);
    // A forced save of the open process in 500 ms, unless the form leaves it first.
    void scheduleSave(qint64 processId, qint64 elementId);
    // Starts now the saves still waiting for their time, for the process they belong to, and
    // drops their timers. Called before the form leaves its process, so nothing typed is lost.
    void flushPendingSaves();
    // The update body, from the current state or from `s`.
    ValueMap toJson() const;
    static ValueMap toJson(const ProcessFormulaState &s);
    // One save of the process of `sent`, with the values of `sent` (at `version` when given);
    // the version the server answered, if it answered.
    QCoro::Task<std::optional<qint64>> saveOnce(ProcessFormulaState sent,
                                                std::optional<qint64> elementId, quint64 builtAt,
                                                std::optional<qint64> version);
    // The current state with the save's answer merged in and what was sent off the change lists.
    ProcessFormulaState mergeSaved(const std::optional<Process> &answer,
                                   const ProcessFormulaState &sent, const ValueMap &body,
                                   quint64 builtAt) const;
    // The current state rebuilt locally from the current value map, after a save that could not
    // reach the server. Not published.
    ProcessFormulaState updateLocalState(std::optional<qint64> elementId) const;
    // Stores the process and queues the body after a save that did not reach the server or that
    // the server refused; shows updated (error when refused), or error when the store failed.
    QCoro::Task<void> keepOnDevice(ValueMap body, ProcessFormulaState sent,
                                   std::optional<qint64> elementId, bool refused);
    // The save running for a process, and the one asked meanwhile.
    struct SaveRun
    {
        bool waiting = false;
        ProcessFormulaState latest;
        std::optional<qint64> elementId;
        quint64 builtAt = 0;
    };
    QHash<qint64, SaveRun> m_saving;

    struct PendingSave
    {
        quint64 id = 0;
        qint64 processId = 0;
        qint64 elementId = 0;
    };
    QList<PendingSave> m_pendingSaves;
    quint64 m_nextPendingSave = 0;
    // The serial of each element's last value change: what changed after a body was built.
    QHash<qint64, quint64> m_lastChange;
    quint64 m_changeSerial = 0;

    // ---- step flow ----
    QCoro::Task<void> onChangeStepIndex(const ProcessStepChangeEvent &event);
    QCoro::Task<void> onNavigateStepProcess(const ProcessStepNavigateEvent &event);
    QCoro::Task<void> onAction(const ProcessActionEvent &event);
    QCoro::Task<void> onNavigate(const ProcessNavigateEvent &event);
    QCoro::Task<void> onMultipleStepChange(const ProcessMultipleStepChangeEvent &event);
    QCoro::Task<void> onChangeStepValidated(const ProcessStepValidatedChangeEvent &event);
    QCoro::Task<void> onRunActions(const RunActionsEvent &event);
    // The step a step action goes to, from its option: none to stay, -1 to save and leave, -2
    // to close, else the order of the step of `steps` whose id the option is.
    std::optional<qint64> stepTarget(const Value &option) const;
    // `state` showing the step at `index`, with its history, in `status`; `state` itself for
    // the shown index or one outside the step list. Not published.
    QCoro::Task<ProcessFormulaState> changeStep(ProcessFormulaState state, qint64 index,
                                                StatusEnum status);
    // Sends the step action's body to the step `target` (a move or -2) and publishes the
    // outcome; the step documents come from `config` and `type`, none without a `config`. The
    // body's stamp of `stampedElement` stays in the form's values.
    QCoro::Task<void> moveToStep(ValueMap body, qint64 target, std::optional<ValueMap> config,
                                 qint64 type, std::optional<qint64> stampedElement);
    // Generates the documents `config` asks for on the shown step and sends its notification;
    // the last document, none when there is none or the generation failed. Never throws.
    QCoro::Task<std::optional<Asset>>
    generatePdf(ValueMap config, qint64 type, std::optional<ProviderService> tab = std::nullopt);
    // The holder's own event for a notification mail, so idle() covers it.
    struct MailSendingEvent
    {
        ValueMap body;
        friend bool operator==(const MailSendingEvent &, const MailSendingEvent &) = default;
    };
    QCoro::Task<void> onSendMail(const MailSendingEvent &event);

    // ---- validation and signing ----
    QCoro::Task<void> onProcessValidate(const ProcessValidateEvent &event);
    QCoro::Task<void> onValidatorProcess(const ProcessValidatorEvent &event);
    QCoro::Task<void> onSignProcess(const ProcessSignEvent &event);
    QCoro::Task<void> onAddSignature(const ProcessAddSignature &event);
    QCoro::Task<void> onAddCurrentSignatureMetricId(const ProcessAddSignatureMetricIdEvent &event);
    QCoro::Task<void> onSignatureValidateStep(const ProcessSignatureValidateStepEvent &event);
    QCoro::Task<void> onRemoveSignatures(const ProcessSignaturesRemoveEvent &event);
    // The state after signing the step at the current index: the process merged in, the tab
    // marked signed (and given up once the whole step is), the change lists emptied. Not
    // published.
    ProcessFormulaState signProcess(const std::optional<Process> &process,
                                    const std::optional<ProviderService> &tab,
                                    std::optional<Asset> document) const;
    static ValueMap signatureDataJson(const ProcessAddSignature &event);
    // The open process's signature map with `signature` in the element's list, in place of the
    // same signer's on the same tab.
    SignatureGroups updateSignatureProcess(qint64 elementId, qint64 signerId,
                                           const std::optional<QString> &tabId,
                                           const SignatureModel &signature) const;
    // The step signed without network: queued for the replay and marked valid on the device;
    // published while the form shows the process. Error when the queue could not be written.
    QCoro::Task<void> signLocalProcess(ValueMap sentBody, ProcessFormulaState sent);
    // The step signed on the server, the save after it not accepted (`error`): the save is
    // queued, the step shown signed on the device (refused when the server refused the save).
    QCoro::Task<void> keepSignedSave(ValueMap body, ProcessFormulaState sent,
                                     std::optional<Asset> document, ApiError error);

    // ---- child processes and assignment ----
    QCoro::Task<void> onCreateSubProcess(const SubProcessCreateEvent &event);
    QCoro::Task<void> onGetParentProcesses(const ProcessParentGetEvent &event);
    QCoro::Task<void> onAssignProcesses(const ProcessAssignEvent &event);
    // Queues the assignment body and gives the process its chosen parents locally, after the
    // request could not reach the server.
    void assignOffline(const Process &sent, qint64 elementId, const ValueMap &body,
                       const QList<Process> &chosen);

    // ---- model PDF, table rows and change logs ----
    QCoro::Task<void> onGeneratePdf(const ProcessGeneratePdfEvent &event);
    QCoro::Task<void> onAddRowToTableau(const ProcessAddRowToTableauEvent &event);
    QCoro::Task<void> onUpdateRowToTableau(const ProcessUpdateRowToTableauEvent &event);
    QCoro::Task<void> onRemoveRowFromTableau(const ProcessRemoveRowFromTableauEvent &event);
    QCoro::Task<void> onBulkCreateProcessLog(const ProcessCreateLogEvent &event);
    // Appends a change log entry of the shown step of the open process to its stored ones;
    // completes once they are in the store. Throws without an open process or a shown step, and
    // when the store fails.
    QCoro::Task<void> createLog(QStringList changes);
    // Sends the open process's stored change log entries, not waited for. One sending per
    // process at a time: a request during a sending makes it go round once more.
    void updateLogs();
    // The holder's own event for a sending, so idle() covers it.
    struct LogSendingEvent
    {
        qint64 processId = 0;
        friend bool operator==(const LogSendingEvent &, const LogSendingEvent &) = default;
    };
    QCoro::Task<void> onSendLogs(const LogSendingEvent &event);
    // Processes whose entries are being sent, and those asked for again meanwhile.
    QSet<qint64> m_logsSending;
    QSet<qint64> m_logsAskedAgain;

    // ---- files ----
    QCoro::Task<void> onUploadFile(const ProcessFileUploadEvent &event);
    QCoro::Task<void> onUploadFichier(const ProcessFichierUploadEvent &event);
    QCoro::Task<void> onUpdateFichier(const ProcessFichierUpdateEvent &event);
    QCoro::Task<void> onUpdateRecorder(const ProcessFichierUpdateRecorderEvent &event);
    QCoro::Task<void> onRemoveFile(const ProcessFileRemoveEvent &event);
    // Shows loading; the open process's id, or none (and error) when no process is open.
    std::optional<qint64> beginFileChange(const char *what);
    qint64 fileStepId() const;
    // The open process's files, when it is that process, for the offline queue.
    OfflineFileFrame fileFrame(qint64 processId) const;
    // Each publishes only while that process is open.
    void showFiles(qint64 processId, QList<ProcessFile> files);
    void showFileStatus(qint64 processId, StatusEnum status);
    void fileChangeFailed(qint64 processId, const char *what, const char *why);

    // ---- risks ----
    QCoro::Task<void> onGetProcessRisks(const ProcessRiskGetEvent &event);
    QCoro::Task<void> onCreateProcessRisk(const ProcessRiskCreateEvent &event);
    QCoro::Task<void> onBulkCreateProcessRisks(const ProcessRiskBulkCreateEvent &event);
    // The creation body of one risk, {"risk_item": ...}, from the event and the current state.
    ValueMap toRiskJson(const ProcessRiskCreateEvent &event) const;
    static ValueMap toPreventionPictogramJson(const PreventionPictogram &pictogram);

    // ---- real-time updates ----
    QCoro::Task<void> onRealtimeProcess(const ProcessRealtimeEvent &event);

    // ---- offline replays ----
    QCoro::Task<void> onSyncProcesses(const ProcessSyncEvent &event);
    QCoro::Task<void> onSyncProcessSignature(const ProcessSignatureSyncEvent &event);
    QCoro::Task<void> onSyncStepValidSignature(const ProcessValidSignatureSyncEvent &event);
    QCoro::Task<void> onSyncProcessFile(const ProcessFileSyncEvent &event);
    ProcessReplayService &replays();
    // The signature and file replays show in this holder's open process.
    offline::ReplayView replayView();
    // Shared rather than unique, so that this header needs no definition of the service.
    std::shared_ptr<ProcessReplayService> m_ownReplays;

    EquipmentRepository &m_equipmentRepository;
    FichierRepository &m_fichierRepository;
    ProcessRepository &m_processRepository;
    ProcessFormulaServices m_services;
};

} // namespace tarvik
