/*
 * Assembles the process engine: one Areas object holds the collaborators and the feature areas,
 * and is the context through which the areas read the state, publish and exchange events. Events
 * dispatched on the holder go to the handlers the areas registered, and new states go out through
 * publish. The holder's own methods pass calls on to an area or to a function of process_form. The
 * areas are built on top of the collaborators, so member order matters.
 */
#include "blocs/process_form/process_formula_bloc.h"

#include "blocs/process_form/process_form_log.h"
#include "blocs/process_form/process_formula_children.h"
#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_files.h"
#include "blocs/process_form/process_formula_load.h"
#include "blocs/process_form/process_formula_logs.h"
#include "blocs/process_form/process_formula_pdf.h"
#include "blocs/process_form/process_formula_realtime.h"
#include "blocs/process_form/process_formula_requests.h"
#include "blocs/process_form/process_formula_risks.h"
#include "blocs/process_form/process_formula_routines.h"
#include "blocs/process_form/process_formula_save.h"
#include "blocs/process_form/process_formula_sign.h"
#include "blocs/process_form/process_formula_steps.h"
#include "blocs/process_form/process_formula_sync.h"
#include "blocs/process_form/process_formula_values.h"

#include "core/clock.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/timers.h"
#include "repositories/process_repository.h"
#include "services/offline/process_replay_service.h"
#include "services/offline/queue_replay.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

// Defines the category declared in process_form_log.h; the program needs exactly one definition.
TARVIK_DEFINE_LOG(lcLogicProcess, logic, process)

ProcessFormBoxes ProcessFormBoxes::from(Registry &registry)
{
    // Filled by position, so the order must follow the members of ProcessFormBoxes.
    return {registry.get<ProcessBox>(),
            registry.get<EquipmentBox>(),
            registry.get<AuthenticationBox>(),
            registry.get<UserBox>(),
            registry.get<ProviderBox>(),
            registry.get<StatusBox>(),
            registry.get<LogBox>(),
            registry.get<RiskBox>(),
            registry.get<RiskProcessBox>(),
            registry.get<ActivityInstanceBox>(),
            registry.get<WorkflowBox>(),
            registry.get<ServiceBox>(),
            registry.get<AuthorizationSchemaBox>()};
}

// The engine as its areas see it, and the areas, each registering its own handlers.
struct ProcessFormulaBloc::Areas final : ProcessFormContext
{
    Areas(ProcessFormulaBloc &bloc, EquipmentRepository &equipment, FichierRepository &fichiers,
          ProcessRepository &processes, Navigator &navigator, Notify &notices,
          ProcessFormBoxes boxes, ProcessFormulaServices services)
        : bloc(bloc), equipment(equipment), fichiers(fichiers), processes(processes),
          shownNavigator(navigator), notices(notices), formBoxes(boxes), services(services)
    { }

    const ProcessFormulaState &state() const override { return bloc.state(); }
    // Compares with the state still held, so the check has to come before emitState. A changed
    // status with the same rawData notes nothing. workOnDevice is recomputed on each publish, so a
    // value set by an area is overwritten.
    void publish(ProcessFormulaState next) override
    {
        // New values from any area are unsaved until a save's body holds them, even when a
        // save's answer publishes another status before the next save is asked.
        if (next.status == StatusEnum::changed && next.rawData != bloc.state().rawData)
            saves.noteUnsaved();
        next.workOnDevice = load.workOnDevice(next);
        bloc.emitState(std::move(next));
    }
    QObject &holder() override { return bloc; }
    EquipmentRepository &equipmentRepository() override { return equipment; }
    FichierRepository &fichierRepository() override { return fichiers; }
    ProcessRepository &processRepository() override { return processes; }
    Navigator &navigator() override { return shownNavigator; }
    Notify &notify() override { return notices; }
    const ProcessFormBoxes &boxes() const override { return formBoxes; }
    const Clock &clock() const override
    {
        // Made at first use and shared by the engines that were given no clock; timers() below
        // does the same.
        static const SystemClock systemClock;
        return services.clock ? *services.clock : systemClock;
    }
    Timers &timers() override
    {
        static EventLoopTimers eventLoopTimers;
        return services.timers ? *services.timers : eventLoopTimers;
    }
    ProcessReplayService &replays() override
    {
        if (services.replays)
            return *services.replays;
        // Built on the first request and kept, so later calls get the same service; an injected
        // one takes precedence.
        if (!ownReplays)
            ownReplays = std::make_unique<ProcessReplayService>(
                    processes.client(), formBoxes.processes, formBoxes.instances);
        return *ownReplays;
    }
    void post(const std::type_info &type, std::shared_ptr<const void> event) override
    {
        // A pointer to void carries no type of its own, so the type passed along must be that of
        // the event behind it.
        bloc.dispatch(type, std::move(event));
    }
    void accept(const std::type_info &type, ErasedHandler handler, Processing processing) override
    {
        bloc.registerHandler(type, std::move(handler), processing);
    }

    // Members are initialised in this order and destroyed in reverse. The areas below receive
    // *this while being built and may use these references, boxes and services at once, so these
    // must stay above them.
    ProcessFormulaBloc &bloc;
    EquipmentRepository &equipment;
    FichierRepository &fichiers;
    ProcessRepository &processes;
    Navigator &shownNavigator;
    Notify &notices;
    ProcessFormBoxes formBoxes;
    ProcessFormulaServices services;
    // Declared before the areas, so it is destroyed after them.
    std::unique_ptr<ProcessReplayService> ownReplays;

    // Areas that others call come first.
    ProcessFormSaves saves{*this};
    ProcessFormDocuments documents{*this};
    // publish() uses both saves and load, so an area must not publish from its constructor before
    // the two exist.
    ProcessFormLoad load{*this, saves};
    ProcessFormValues values{*this, saves};
    ProcessFormLogs logs{*this};
    ProcessFormRealtime realtime{*this};
    ProcessFormChildren children{*this};
    ProcessFormRisks risks{*this};
    ProcessFormFiles files{*this};
    ProcessFormSteps steps{*this, documents, saves};
    ProcessFormSignatures signatures{*this, documents, saves};
    ProcessFormSync sync{*this, saves};
    // Here services names the member, set before the areas; logs and saves are passed by name too,
    // so they must stay declared above.
    ProcessFormRoutines routines{*this, logs, saves, services.equipmentChanged};
    ProcessFormRequests requests{*this};
};

// The areas register their handlers on this holder during the initialiser, which works because the
// base class is already built. Until make_unique returns, m_areas is empty, so an area's
// constructor must not call the forwarding methods of this class.
ProcessFormulaBloc::ProcessFormulaBloc(EquipmentRepository &equipmentRepository,
                                       FichierRepository &fichierRepository,
                                       ProcessRepository &processRepository, Navigator &navigator,
                                       Notify &notify, ProcessFormBoxes boxes,
                                       ProcessFormulaServices services)
    : m_areas(std::make_unique<Areas>(*this, equipmentRepository, fichierRepository,
                                      processRepository, navigator, notify, boxes, services))
{
    setPublicationLog(lcLogicProcess(), "ProcessFormulaBloc");
}

// Defined here, where Areas is complete: unique_ptr needs the full type to delete it.
ProcessFormulaBloc::~ProcessFormulaBloc() = default;

QCoro::Task<ProcessFormulaState> ProcessFormulaBloc::updateState(Process process, StatusEnum status)
{
    return process_form::updateState(*m_areas, std::move(process), status);
}

ProcessFormulaState ProcessFormulaBloc::updateProcessAndSteps(const std::optional<Process> &process,
                                                              StatusEnum status,
                                                              std::optional<qint64> stepIndex,
                                                              std::optional<Asset> asset) const
{
    return process_form::updateProcessAndSteps(*m_areas, process, status, stepIndex,
                                               std::move(asset));
}

QList<ValueMap> ProcessFormulaBloc::getProcessMultiTabs(const std::optional<ProcessStep> &step,
                                                        const ValueMap &rawData,
                                                        const MetricsById &elements) const
{
    // Passes on the boxes and the arguments, not the held state, so rawData has to belong to the
    // given step.
    return process_form::getProcessMultiTabs(m_areas->formBoxes.tabs(), step, rawData, elements);
}

QCoro::Task<std::optional<QList<Fichier>>>
ProcessFormulaBloc::getProcessFichiers(qint64 elementId, qint64 localFileId)
{
    return m_areas->files.getProcessFichiers(elementId, localFileId);
}

// Called directly rather than through an event, so the caller can await the outcome; the engine
// must stay alive until then.
QCoro::Task<FileChangeOutcome> ProcessFormulaBloc::uploadFichier(ProcessFichierUploadEvent event)
{
    return m_areas->files.uploadFichier(std::move(event));
}

QCoro::Task<FileChangeOutcome> ProcessFormulaBloc::updateFichier(ProcessFichierUpdateEvent event)
{
    return m_areas->files.updateFichier(std::move(event));
}

const ProcessFormBoxes &ProcessFormulaBloc::boxes() const
{
    // The reference is valid only as long as the engine lives.
    return m_areas->formBoxes;
}

offline::ReplayView ProcessFormulaBloc::replayView()
{
    return m_areas->sync.replayView();
}

} // namespace tarvik
