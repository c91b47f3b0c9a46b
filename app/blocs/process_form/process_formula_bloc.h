#pragma once

// The process form engine: the one state holder behind every open process form. Opening a
// process loads it here; the screens read the state through the selectors and change it only by
// adding events. Handlers run concurrently: each reads the state current at each of its steps.
//
// The engine keeps the state; each area (loading, values, saving, steps, signatures, files,
// risks, children, change logs, documents, pushed changes, replays) is a class of its own, in
// its own files, that sees the state through ProcessFormContext and registers its own handlers.

#include "blocs/process_form/process_form_boxes.h"
#include "blocs/process_form/process_formula_events.h"
#include "blocs/process_form/process_formula_files.h"
#include "blocs/process_form/process_formula_rebuild.h"
#include "blocs/process_form/process_formula_state.h"
#include "core/state_holder.h"

#include <QCoroTask>

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

namespace offline {
struct ReplayView;
}

class Clock;
class EquipmentRepository;
struct Equipment;
struct Fichier;
class FichierRepository;
class Navigator;
class Notify;
class ProcessRepository;
class ProcessReplayService;
class Timers;

// Collaborators the engine reaches beyond its repositories, navigator and notices. Each may be
// left empty: the system clock and the event loop's timers are used instead.
struct ProcessFormulaServices
{
    const Clock *clock = nullptr;
    Timers *timers = nullptr;
    // The replay of the process queues; the holder runs its own when none is given.
    ProcessReplayService *replays = nullptr;
    // Hears each equipment whose state routine pointing changed (the equipment holder refreshes).
    std::function<void(const Equipment &)> equipmentChanged = {};
};

class ProcessFormulaBloc : public StateHolder<ProcessFormulaState>, public ProcessModelBloc
{
public:
    // The repositories, the navigator, the notices, the boxes and the services must outlive the
    // holder.
    ProcessFormulaBloc(EquipmentRepository &equipmentRepository,
                       FichierRepository &fichierRepository, ProcessRepository &processRepository,
                       Navigator &navigator, Notify &notify, ProcessFormBoxes boxes,
                       ProcessFormulaServices services = {});
    ~ProcessFormulaBloc() override;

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
    QList<ValueMap> getProcessMultiTabs(const std::optional<ProcessStep> &step,
                                        const ValueMap &rawData, const MetricsById &elements) const;
    // The files of an element on the current step of the open process; offline, the one queued
    // under `localFileId`, if any. None without an open process or when the server refused.
    QCoro::Task<std::optional<QList<Fichier>>> getProcessFichiers(qint64 elementId,
                                                                  qint64 localFileId);
    // A picture or a drawing sent (or kept for the replay) as its event does, for a screen that
    // waits: the outcome says what failed instead of a notice.
    QCoro::Task<FileChangeOutcome> uploadFichier(ProcessFichierUploadEvent event);
    QCoro::Task<FileChangeOutcome> updateFichier(ProcessFichierUpdateEvent event);
    // The boxes the engine reads and writes, for the views that read the store beside it.
    const ProcessFormBoxes &boxes() const;
    // The open process as the replay's signature and file queues show what they sent in it.
    offline::ReplayView replayView();

private:
    // What the areas see of the engine, and the areas themselves, each in its own files.
    struct Areas;
    std::unique_ptr<Areas> m_areas;
};

} // namespace tarvik
