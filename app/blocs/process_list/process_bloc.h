#pragma once

// `ProcessBloc`: the processes of the board page a process list shows. It loads them page by
// page with the page's filters, falls back to the stored copy without network, creates and
// duplicates processes, takes back the processes an open form hands over, and applies the
// changes the hub pushes for the page's workflows. Its list is the ordered process tree.

#include "core/clock.h"
#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/process/process.h"
#include "services/process/pointer/pointer_strategies.h"
#include "storages/process_boxes.h"

#include <QList>

#include <functional>
#include <optional>

namespace tarvik {

class ProcessRepository;

struct ProcessState
{
    QList<Process> data;
    std::optional<Process> process;
    std::optional<qint64> softwareId;
    std::optional<qint64> pageId;
    std::optional<qint64> workflowId;
    std::optional<QList<qint64>> workflowIds;
    StatusEnum status = StatusEnum::unknown;
    qint64 totalPage = 0;
    qint64 offset = 0;
    // Ids removed by the last real-time deletion; no part of equality.
    QList<qint64> deletedIds;

    struct Changes
    {
        std::optional<QList<Process>> data = {};
        std::optional<Process> process = {};
        std::optional<std::optional<qint64>> softwareId = {};
        std::optional<std::optional<qint64>> pageId = {};
        std::optional<std::optional<qint64>> workflowId = {};
        std::optional<std::optional<QList<qint64>>> workflowIds = {};
        std::optional<StatusEnum> status = {};
        std::optional<qint64> totalPage = {};
        std::optional<qint64> offset = {};
        std::optional<QList<qint64>> deletedIds = {};
    };
    // Keeps what is not given, except `status` (unknown) and `process` (none).
    ProcessState copyWith(Changes changes) const;

    friend bool operator==(const ProcessState &a, const ProcessState &b);
};

struct ProcessGetEvent
{
    std::optional<qint64> softwareId = {};
    std::optional<qint64> pageId = {};
    std::optional<qint64> workflowId = {};
    std::optional<QList<qint64>> workflowIds = {};
    std::optional<qint64> limit = {};
    std::optional<QString> search = {};
    std::optional<ValueList> filterQueries = {};
    std::optional<ValueMap> filter = {};
    bool reset = false;
};

struct ProcessCreateEvent
{
    std::optional<QString> description = {};
    std::optional<qint64> processModeleId = {};
    // The board screen's own page and software: the holder may hold another board's load by
    // then. Without them, those of the holder's last load.
    std::optional<qint64> pageId = {};
    std::optional<qint64> softwareId = {};
};

struct ProcessPutEvent
{
    QList<Process> processes;
};

struct ProcessRefreshEvent
{
    ValueMap data;
};

struct ProcessRunActions
{
    ActionList actions;
};

struct ProcessDetailSyncEvent
{
    ValueMap rawDataDetail;
    qint64 processId = 0;
};

struct ProcessDuplicateEvent
{
    qint64 objectId = 0;
    ValueMap data;
    QString number;
    std::optional<qint64> pageId;
    std::optional<qint64> workflowId;
    std::optional<qint64> softwareId;
};

class ProcessBloc : public StateHolder<ProcessState>
{
public:
    // Makes a process offline from the creation map (none when its model is not stored).
    using OfflineCreator = std::function<std::optional<Process>(const ValueMap &creation)>;

    // All must outlive the holder. Without `createOffline`, the process service makes it.
    ProcessBloc(ProcessRepository &repository, ProcessBox &box, const Clock &clock,
                OfflineCreator createOffline = {});

    // The creation map of `_onCreateProcess`, in the server's key order.
    ValueMap creationMap(const ProcessCreateEvent &event) const;
    // The copy of process `id` this holder keeps on the device, listed or not; none when the
    // device holds none. Throws when the store cannot read it.
    std::optional<Process> storedProcess(qint64 id) const;
    const PageBox &pages() const { return m_pages; }

private:
    QCoro::Task<void> onGet(const ProcessGetEvent &event);
    QCoro::Task<void> onCreate(const ProcessCreateEvent &event);
    QCoro::Task<void> onPut(const ProcessPutEvent &event);
    QCoro::Task<void> onRefresh(const ProcessRefreshEvent &event);
    QCoro::Task<void> onRunActions(const ProcessRunActions &event);
    QCoro::Task<void> onDetailSync(const ProcessDetailSyncEvent &event);
    QCoro::Task<void> onDuplicate(const ProcessDuplicateEvent &event);

    // The state of a load that failed other than offline: the list stays empty.
    ProcessState failedLoad(const ProcessGetEvent &event) const;
    QCoro::Task<void> refreshFetched(QList<Process> fetched, qint64 boardId);
    QList<Process> updateProcesses(const Process &process);
    void publishCreated(Process process);

    ProcessRepository &m_repository;
    ProcessBox &m_box;
    // The board pages that order the lists, over the process box's store.
    PageBox m_pages;
    const Clock &m_clock;
    // The latest list load: an overtaken one (another board opened meanwhile) publishes nothing.
    quint64 m_getSerial = 0;
    OfflineCreator m_createOffline;
};

// The listed process with that id, or none.
std::optional<Process> selectProcessById(const ProcessBloc &bloc, qint64 id);
// The device's copy of the process with that id, listed or not, or none.
inline std::optional<Process> selectStoredProcess(const ProcessBloc &bloc, qint64 id)
{
    return bloc.storedProcess(id);
}

} // namespace tarvik
