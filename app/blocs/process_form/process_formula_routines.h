#pragma once

// The maintenance routines of the open process: pointing rows, adding, changing and removing
// rows, the active routine with its concerned equipment, the comment's attachment, importing and
// clearing a routine, and the equipment states that pointing sends (queued while the server is
// out of reach or failing, then sent by the one replay). The value rules are those of
// models/routine; this area applies them to the engine's value map and reaches the server.

#include "blocs/process_form/process_formula_context.h"
#include "blocs/process_form/process_formula_events.h"
#include "models/equipment/equipment.h"
#include "repositories/equipment_log_repository.h"
#include "repositories/gamme_repository.h"

#include <functional>

namespace tarvik {

class ApiClient;
class ProcessFormLogs;
class ProcessFormSaves;
namespace offline {
class OfflineReplay;
}

// The queue of equipment states that could not be sent: text keys from a millisecond clock,
// values {"pointTime": "yyyy-MM-dd HH:mm:ss", "data": [items]}.
inline constexpr const char *kEquipmentStateQueueBox = "equipmentGammeDataStatus";

// Hears the equipment whose state the server gave back for a queued pointing.
using EquipmentStatesShown = std::function<void(const QList<qint64> &equipmentIds)>;

// Adds that queue to the one replay, after the processes it names are created. An entry is
// about its equipment, and about its process while that is still to be created: a state refused
// for one equipment leaves the others of the same process going. Sends through `api`, which
// must outlive the replay, as must the boxes; `shown` may be empty.
void addEquipmentStateQueue(offline::OfflineReplay &replay, ApiClient &api,
                            EquipmentBox &equipmentBox, LogBox &logBox, EquipmentStatesShown shown);

// The equipment whose state a queued pointing gave: shown again, their journals reloaded.
struct ProcessGammeEquipmentShownEvent
{
    QList<qint64> equipmentIds;

    friend bool operator==(const ProcessGammeEquipmentShownEvent &,
                           const ProcessGammeEquipmentShownEvent &)
            = default;
};

// The engine's own events, so that idle() covers the work pointing starts.
struct ProcessGammeEquipmentStatusEvent
{
    ValueList items;
    QString pointedTime;
    std::optional<qint64> processId;
    // Whether the local fallback puts the equipment back in its initial state.
    bool reset = false;

    friend bool operator==(const ProcessGammeEquipmentStatusEvent &,
                           const ProcessGammeEquipmentStatusEvent &)
            = default;
};

// Reloads an equipment's journal after the server moved its state.
struct ProcessGammeEquipmentLogEvent
{
    qint64 equipmentId = 0;

    friend bool operator==(const ProcessGammeEquipmentLogEvent &,
                           const ProcessGammeEquipmentLogEvent &)
            = default;
};

struct ProcessGammeLogEvent
{
    std::optional<qint64> processId;
    QStringList lines;

    friend bool operator==(const ProcessGammeLogEvent &, const ProcessGammeLogEvent &) = default;
};

class ProcessFormRoutines final : public ProcessFormArea
{
public:
    // `equipmentChanged` hears every equipment whose state pointing changed; it may be empty.
    ProcessFormRoutines(ProcessFormContext &form, ProcessFormLogs &logs, ProcessFormSaves &saves,
                        std::function<void(const Equipment &)> equipmentChanged);

private:
    QCoro::Task<void> onPointGamme(const ProcessPointGammeEvent &event);
    QCoro::Task<void> onUnPointGamme(const ProcessUnPointGammeEvent &event);
    QCoro::Task<void> onAddUserPointedGamme(const ProcessUserPointedGammeEvent &event);
    QCoro::Task<void> onPointAllUpdateStatus(const ProcessPointAllUpdateStatus &event);
    QCoro::Task<void> onAddRowToGamme(const ProcessAddRowToGammeEvent &event);
    QCoro::Task<void> onUpdateGammeRow(const ProcessUpdateGammeRowEvent &event);
    QCoro::Task<void> onUpdateGammeData(const ProcessUpdateGammeDataEvent &event);
    QCoro::Task<void> onSyncGammeActive(const ProcessSyncGammeActiveEvent &event);
    QCoro::Task<void> onChangeGammeActive(const ProcessChangeGammeActiveEvent &event);
    QCoro::Task<void> onAddConcern(const ProcessAddRowToGammeActiveEquipmentEvent &event);
    QCoro::Task<void> onUpdateConcern(const ProcessUpdateRowToGammeActiveEquipmentEvent &event);
    QCoro::Task<void> onDeleteConcern(const ProcessDeleteRowFromGammeActiveEquipmentEvent &event);
    QCoro::Task<void> onCommentImage(const ProcessGammeCommentImageUploadEvent &event);
    QCoro::Task<void> onCommentFichier(const ProcessGammeCommentFichierUploadEvent &event);
    QCoro::Task<void> onCommentFileDelete(const ProcessGammeCommentFileDeleteEvent &event);
    QCoro::Task<void> onImportGamme(const ProcessImportGammeEvent &event);
    QCoro::Task<void> onClearGamme(const ProcessClearGammeEvent &event);
    QCoro::Task<void> onEquipmentStatus(const ProcessGammeEquipmentStatusEvent &event);
    QCoro::Task<void> onEquipmentShown(const ProcessGammeEquipmentShownEvent &event);
    QCoro::Task<void> onLog(const ProcessGammeLogEvent &event);
    QCoro::Task<void> onEquipmentLog(const ProcessGammeEquipmentLogEvent &event);

    // The routine elements of the model among every element of the open process.
    QList<Metric> routineOf(const QString &modelKey) const;
    std::optional<qint64> openProcessId() const;
    // `next` with the routine's elements as the user's change: stamped now and listed, so that
    // the next save sends them, a reload while they wait on the device shows them over the
    // server's copy, and the replay keeps them over an older copy of the server's.
    ProcessFormulaState routineChanged(ProcessFormulaState next, const QString &modelKey);
    // The row log line ("create", "update", "point", "unPoint"), kept while `context` is shown;
    // none for an article routine.
    void rowLog(const QPointer<QObject> &context, const QList<GammeModeleMetrique> &columns,
                const Value &row, qint64 lineNumber, const QString &action);
    void keepLog(const QPointer<QObject> &context, const QString &line);
    // Sends the rows' equipment states; runs on after the caller returns.
    void updateEquipmentStatus(const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                               qint64 phaseNumber, std::optional<qint64> processId,
                               bool forceReset = false);
    // Stores the server's new general data of each equipment it names.
    void applyGenerals(const QList<General> &generals);
    // Tells of the equipment and reloads its journal.
    void showEquipment(const Equipment &equipment);
    // Kept on the device for the replay, and shown on the stored equipment now.
    void keepStates(const ProcessGammeEquipmentStatusEvent &event);
    // The process with a picture added to its routine pictures.
    void publishImage(const ValueMap &image);

    ProcessFormLogs &m_logs;
    ProcessFormSaves &m_saves;
    std::function<void(const Equipment &)> m_equipmentChanged;
    // Over the engine's own client, as the logs area's.
    GammeRepository m_gammes;
    EquipmentLogRepository m_equipmentLogs;
};

} // namespace tarvik
