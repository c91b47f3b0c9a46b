/*
 * Keeps the list of processes a board shows and publishes a new state when it is loaded, added to,
 * merged, refreshed by pushed messages or changed by actions. Handlers fetch through the
 * repository, lay steps queued on the device over what they fetched, write to the process box and
 * emit a copy of the state made by copyWith. Loads and creations fall back on stored data when the
 * connection fails. Since other handlers may publish during a wait, the list is read from the
 * state again after a fetch, and loads carry a serial number so that the latest one wins.
 */
#include "blocs/process_list/process_bloc.h"

#include "blocs/process_list/process_list_log.h"
#include "blocs/process_list/process_tree.h"
#include "blocs/shell/user_service.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/value_ids.h"
#include "repositories/log_repository.h"
#include "repositories/process_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/queued_steps.h"
#include "services/process/process_service.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

#include <QHash>
#include <QSet>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicProcessList, logic, process_list)

namespace {

template<class T>
void take(T &field, std::optional<T> &given)
{
    if (given)
        field = std::move(*given);
}

// No list of ids means no restriction, while an empty list lets no process through.
bool workflowAllowed(const std::optional<QList<qint64>> &ids, const Process &p)
{
    return !ids || ids->contains(p.workflow.id);
}

// The repository is a copy: the log may outlive the holder that started it.
QCoro::Task<void> logDuplication(LogRepository logs, ValueMap body)
{
    co_await logs.createLog(std::move(body));
}

} // namespace

// A change left unset keeps the old value, with two exceptions. The process is overwritten even by
// nothing, and the status falls back to unknown, so both hold for one publication unless the
// caller names them again.
ProcessState ProcessState::copyWith(Changes c) const
{
    ProcessState s = *this;
    take(s.data, c.data);
    s.process = std::move(c.process);
    take(s.softwareId, c.softwareId);
    take(s.pageId, c.pageId);
    take(s.workflowId, c.workflowId);
    take(s.workflowIds, c.workflowIds);
    s.status = c.status.value_or(StatusEnum::unknown);
    take(s.totalPage, c.totalPage);
    take(s.offset, c.offset);
    take(s.deletedIds, c.deletedIds);
    return s;
}

bool operator==(const ProcessState &a, const ProcessState &b)
{
    return a.status == b.status && a.data == b.data && a.process == b.process
            && a.softwareId == b.softwareId && a.pageId == b.pageId && a.workflowId == b.workflowId
            && a.workflowIds == b.workflowIds && a.totalPage == b.totalPage && a.offset == b.offset;
}

ProcessBloc::ProcessBloc(ProcessRepository &repository, ProcessBox &box, const Clock &clock,
                         OfflineCreator createOffline)
    : m_repository(repository), m_box(box), m_pages(box.store()), m_clock(clock),
      m_createOffline(std::move(createOffline))
{
    setPublicationLog(lcLogicProcessList(), "ProcessBloc");
    // A maker passed in replaces the default one. The default opens its boxes and reads the
    // current user on each call rather than once here, so an offline creation uses what is stored
    // at that moment.
    if (!m_createOffline) {
        m_createOffline = [this](const ValueMap &creation) {
            // The boxes of the store the holder's process box uses.
            Store &store = m_box.store();
            const WorkflowBox workflows(store);
            ActivityInstanceBox instances(store);
            const EquipmentBox equipment(store);
            const UserBox users(store);
            const ProviderBox providers(store);
            const ServiceBox services(store);
            return ProcessService::createProcess(
                    {workflows, m_box, instances, equipment, {users, providers, services}},
                    creation, UserService::getUser(AuthenticationBox(store)), m_clock,
                    ActivityService::offlineMaker(instances));
        };
    }
    on<ProcessGetEvent>(&ProcessBloc::onGet);
    on<ProcessCreateEvent>(&ProcessBloc::onCreate);
    on<ProcessPutEvent>(&ProcessBloc::onPut);
    on<ProcessRefreshEvent>(&ProcessBloc::onRefresh);
    on<ProcessRunActions>(&ProcessBloc::onRunActions);
    on<ProcessDetailSyncEvent>(&ProcessBloc::onDetailSync);
    on<ProcessDuplicateEvent>(&ProcessBloc::onDuplicate);
}

QCoro::Task<void> ProcessBloc::onGet(const ProcessGetEvent &event)
{
    // Each load takes the next number and compares it after the wait. If load 4 starts while load
    // 3 is still waiting, the answer to 3 finds the serial at 4 and ends without storing or
    // publishing anything.
    const quint64 serial = ++m_getSerial;
    emitState(state().copyWith({.data = QList<Process>(), .status = StatusEnum::loading}));
    // Paging goes on only within the same page id. With page 3 and offset 40 in the state, an
    // event for page 3 asks from 40 unless it resets. An event for page 4, or one without a page
    // id, asks from 0.
    const bool otherPage = event.pageId != state().pageId;
    ProcessListQuery query;
    query.offset = event.reset || otherPage ? 0 : state().offset;
    qint64 totalPage = state().totalPage;
    query.filterQueries = event.filterQueries;
    query.filter = event.filter;
    query.limit = event.limit;
    query.search = event.search;
    query.pageId = event.pageId;
    query.workflowId = event.workflowId;
    query.workflowIds = event.workflowIds;
    try {
        QList<Process> answer = co_await m_repository.getProcesses(query);
        if (serial != m_getSerial)
            co_return;
        // A process whose step actions wait on the device shows, and stays stored, at its step
        // on the device: the server's copy has the step before them.
        answer = offline::keepingQueuedSteps(m_box, std::move(answer));
        if (!answer.isEmpty()) {
            // Storing is started but not awaited, so the list does not wait for the disk. It is
            // given the answer as it stands before ordering and tree building.
            startDetached(m_box.addAll(answer), "Storing a page of processes");
            // The page count is read from the first process alone. When that is absent or zero, or
            // the answer is empty, the count already in the state stays.
            if (answer.first().totalPage.value_or(0) > 0)
                totalPage = *answer.first().totalPage;
        }
        // Without a page id (another workflow of the page shown) the answer is ordered for the
        // page the state holds.
        const std::optional<qint64> orderPage = event.pageId ? event.pageId : state().pageId;
        // Ordering works on the answer in place and has to come before the tree is built from it.
        orderProcesses(m_pages, answer, orderPage);
        const QList<Process> tree = buildProcessTree(std::move(answer));
        // The next offset advances by the roots, not by the number of entries. A page asked from
        // 20 that holds 12 roots and 5 children moves it to 32.
        const qint64 offset = query.offset + countRoots(tree);
        emitState(state().copyWith({.data = tree,
                                    .softwareId = event.softwareId,
                                    .pageId = orderPage,
                                    .workflowId = event.workflowId,
                                    .workflowIds = event.workflowIds,
                                    .status = StatusEnum::success,
                                    .totalPage = totalPage,
                                    .offset = offset}));
    } catch (const ApiError &e) {
        // A stale failure is dropped just like a stale answer, since it would otherwise put an
        // error over the list of a newer load.
        if (serial != m_getSerial)
            co_return;
        // Only a lost connection leads to the stored processes. A refusal by the server is
        // published as a failed load without them.
        if (!e.isSocketError()) {
            qCWarning(lcData) << "Processes not loaded:" << e.what();
            emitState(failedLoad(event));
            co_return;
        }
        // Thrown from here, the failure would escape this handler and leave the list loading.
        try {
            // The stored processes of the asked workflows stand in for the server's page. The
            // event's offset, limit, search and filters play no part here, and without workflow
            // ids the list stays empty. The state still carries the error status, so a screen can
            // receive both an error and a filled list.
            QList<Process> stored;
            if (event.workflowIds) {
                for (const Process &p : m_box.getProcessList())
                    if (event.workflowIds->contains(p.workflow.id))
                        stored.append(p);
            }
            const std::optional<qint64> orderPage = event.pageId ? event.pageId : state().pageId;
            orderProcesses(m_pages, stored, orderPage);
            const QList<Process> first = buildProcessTree(std::move(stored));
            const QList<Process> second = buildProcessTree(first);
            emitState(state().copyWith({.data = second,
                                        .softwareId = event.softwareId,
                                        .pageId = orderPage,
                                        .workflowId = event.workflowId,
                                        .status = StatusEnum::error,
                                        .totalPage = 0,
                                        .offset = countRoots(first)}));
        } catch (const std::exception &stored) {
            qCWarning(lcData) << "Stored processes not read offline:" << stored.what();
            emitState(failedLoad(event));
        }
    } catch (const std::exception &e) {
        if (serial != m_getSerial)
            co_return;
        qCWarning(lcData) << "Processes not loaded:" << e.what();
        emitState(failedLoad(event));
    }
}

ProcessState ProcessBloc::failedLoad(const ProcessGetEvent &event) const
{
    // The failure names its board, so the screen of that board (and no other) takes it, and a
    // creation made next goes to that board rather than to the one loaded before.
    const std::optional<qint64> page = event.pageId ? event.pageId : state().pageId;
    // Software and page are taken as a pair: the event's software counts only when the event names
    // a page, otherwise both stay those of the state. The list is not set here, so the one emptied
    // at the start of the load stays.
    return state().copyWith({.softwareId = event.pageId ? event.softwareId : state().softwareId,
                             .pageId = page,
                             .workflowIds = event.workflowIds,
                             .status = StatusEnum::error});
}

// Builds the fields of a new process, used both for the server's request and for the offline
// maker. An unknown page, software or model is entered as a null value, so the key is still
// present.
ValueMap ProcessBloc::creationMap(const ProcessCreateEvent &event) const
{
    // Both dates below come from this single reading of the clock, in local time, so they cannot
    // fall on different days around midnight.
    const QDateTime now = m_clock.now().toLocalTime();
    ValueMap map;
    const std::optional<qint64> page = event.pageId ? event.pageId : state().pageId;
    const std::optional<qint64> software = event.pageId ? event.softwareId : state().softwareId;
    map.insert("tableauId", page ? Value(*page) : Value());
    map.insert("softwareId", software ? Value(*software) : Value());
    map.insert("description", event.description.value_or(QString()));
    map.insert("processModeleId", event.processModeleId ? Value(*event.processModeleId) : Value());
    map.insert("dateDebut", now.toString(QStringLiteral("yyyy-MM-dd")));
    map.insert("createDate", now.toString(QStringLiteral("dd/MM/yy HH:mm")));
    map.insert("dateFin", Value());
    map.insert("origin", QString());
    map.insert("commentaire", QString());
    map.insert("idx", 0);
    map.insert("niveau", 0);
    return map;
}

// Shared end of online and offline creation. The list is computed first because the process is
// moved into the publication, which carries it beside the list so that a listener can tell which
// one is new.
void ProcessBloc::publishCreated(Process process)
{
    const QList<Process> list = updateProcesses(process);
    emitState(state().copyWith(
            {.data = list, .process = std::move(process), .status = StatusEnum::created}));
}

QCoro::Task<void> ProcessBloc::onCreate(const ProcessCreateEvent &event)
{
    const ValueMap creation = creationMap(event);
    // Without a model there is nothing to create: the event ends before the loading status, and no
    // state is published.
    if (!event.processModeleId)
        co_return;
    emitState(state().copyWith({.status = StatusEnum::loading}));
    ValueMap body;
    body.insert("new_process", creation);
    try {
        std::optional<Process> created = co_await m_repository.createProcess(std::move(body));
        if (!created) {
            // An empty answer created nothing the list could show or open.
            qCWarning(lcData) << "The server answered a process creation with nothing";
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        created->pageId = event.pageId ? event.pageId : state().pageId;
        m_box.add(*created);
        publishCreated(std::move(*created));
    } catch (const ApiError &e) {
        if (!e.isSocketError()) {
            qCWarning(lcData) << "Process not created:" << e.what();
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        // The connection failed, so the process is made on the device from the same fields,
        // without the "new_process" wrapper of the request. The maker returns nothing when it
        // cannot build one, and the creation then ends as an error.
        const std::optional<Process> offline = m_createOffline(creation);
        if (!offline) {
            qCWarning(lcData) << "Process of model" << *event.processModeleId
                              << "not created offline: the model is not stored";
            emitState(state().copyWith({.status = StatusEnum::error}));
            co_return;
        }
        m_box.put(MapKey(offline->id), *offline);
        publishCreated(*offline);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Process not created:" << e.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
    }
}

// Returns a changed copy of the list and leaves the state alone; the caller has to publish it. A
// listed process is replaced whole at its position, including its place in the tree, and an
// unlisted one goes to the front.
QList<Process> ProcessBloc::updateProcesses(const Process &process)
{
    QList<Process> list = state().data;
    for (Process &p : list) {
        if (p.id == process.id) {
            p = process;
            return list;
        }
    }
    list.prepend(process);
    return list;
}

QCoro::Task<void> ProcessBloc::onPut(const ProcessPutEvent &event)
{
    emitState(state().copyWith({.data = state().data, .status = StatusEnum::loading}));
    QList<Process> working = state().data;
    for (const Process &incoming : event.processes) {
        // Processes of workflows the board does not show are skipped, so they are neither listed
        // nor stored by this handler.
        if (!workflowAllowed(state().workflowIds, incoming))
            continue;
        auto it = std::find_if(working.begin(), working.end(),
                               [&](const Process &p) { return p.id == incoming.id; });
        // New processes go to the front one by one, so 7 followed by 8 ends up as 8, 7. The search
        // runs on the working list, so a second entry with the same id is merged into the first.
        if (it == working.end()) {
            working.prepend(incoming);
            continue;
        }
        // The merge starts from the listed copy, and only the fields assigned below change. The
        // workflow, level and tree keys therefore stay as listed.
        Process merged = *it;
        merged.name = incoming.name;
        merged.rawData = incoming.rawData;
        // The label of the full status object wins over the plain status text, which is used only
        // when that object is absent.
        merged.status = incoming.processStatus ? std::optional(incoming.processStatus->libelle)
                                               : incoming.status;
        merged.lastStatus = incoming.lastStatus;
        merged.pageId = state().pageId;
        // An empty detail does not erase the one already listed.
        if (!incoming.rawDataDetail.isEmpty())
            merged.rawDataDetail = incoming.rawDataDetail;
        merged.parentId = incoming.parentId;
        merged.processFiles = incoming.processFiles;
        merged.gammeImages = incoming.gammeImages;
        merged.signatures = incoming.signatures;
        merged.processDetails = incoming.processDetails;
        merged.color = incoming.color;
        merged.totalPage = 0;
        *it = std::move(merged);
    }
    // A listed copy may be older than a step action queued since.
    working = offline::keepingQueuedSteps(m_box, std::move(working));
    startDetached(m_box.addAll(working), "Storing the processes handed back");
    emitState(state().copyWith({.data = working, .status = StatusEnum::updated}));
    co_return;
}

QCoro::Task<void> ProcessBloc::onRefresh(const ProcessRefreshEvent &event)
{
    const QString type
            = event.data.value("type").isText() ? event.data.value("type").toText() : QString();
    const Value &payload = event.data.value("payload");
    // Looks at the state at the moment of the call, so its answer holds only until the next wait.
    const auto listed = [this](qint64 id) {
        const QList<Process> &list = state().data;
        return std::any_of(list.begin(), list.end(), [id](const Process &p) { return p.id == id; });
    };

    if (type == QLatin1String("realtime_created")) {
        const std::optional<qint64> id = idFromValue(payload["id"], IdForm::Int);
        // A process already in the list, for instance one created from this device, needs neither
        // a fetch nor a publication.
        if (id && listed(*id))
            co_return;
        emitState(state().copyWith({.status = StatusEnum::refreshing}));
        if (!id)
            co_return;
        std::optional<Process> fetched = co_await m_repository.getProcessById(*id);
        if (!fetched)
            co_return;
        fetched = offline::keepingQueuedSteps(m_box, std::move(*fetched));
        QList<Process> list = state().data;
        // A process below the top level has to be placed under its parent, so the tree is rebuilt.
        // A root can simply go first.
        if (fetched->level != 0) {
            list.append(*fetched);
            list = buildProcessTree(std::move(list));
        } else {
            list.prepend(*fetched);
        }
        m_box.add(*fetched);
        emitState(state().copyWith(
                {.data = list, .process = *fetched, .status = StatusEnum::refreshed}));
    } else if (type == QLatin1String("realtime_updated")) {
        emitState(state().copyWith({.status = StatusEnum::refreshing}));
        const std::optional<qint64> id = idFromValue(payload["id"], IdForm::Int);
        if (!id || !listed(*id))
            co_return;
        std::optional<Process> fetched = co_await m_repository.getProcessById(*id);
        if (!fetched)
            co_return;
        // When the fetched process has no detail, the one carried by the message fills in. A
        // detail that was fetched takes precedence.
        if (fetched->rawDataDetail.isEmpty() && payload["rawDataDetail"].isMap())
            fetched->rawDataDetail = payload["rawDataDetail"].toMap();
        fetched = offline::keepingQueuedSteps(m_box, std::move(*fetched));
        // Read after the fetch, so that what was published during the wait is kept. If the entry
        // has left the list by then, the process is still stored and published, but not put back.
        QList<Process> list = state().data;
        for (Process &p : list) {
            if (p.id == *id) {
                // The entry keeps its place in the tree.
                Process placed = *fetched;
                placed.level = p.level;
                placed.key = p.key;
                placed.parentKey = p.parentKey;
                p = std::move(placed);
            }
        }
        m_box.add(*fetched);
        emitState(state().copyWith(
                {.data = list, .process = *fetched, .status = StatusEnum::refreshed}));
    } else if (type == QLatin1String("realtime_deleted")) {
        emitState(state().copyWith({.status = StatusEnum::refreshing}));
        // Ids that cannot be read are skipped one by one. Entries are matched by their own id
        // only, so a child leaves the list only if the message names it too. The stored copies are
        // removed before the publication, listed or not.
        QList<qint64> deleted;
        if (payload["deletedIds"].isList())
            for (const Value &v : payload["deletedIds"].toList())
                if (const std::optional<qint64> id = idFromValue(v, IdForm::Int))
                    deleted.append(*id);
        QList<Process> list;
        for (const Process &p : state().data)
            if (!deleted.contains(p.id))
                list.append(p);
        for (qint64 id : deleted)
            m_box.remove(MapKey(id));
        emitState(state().copyWith(
                {.data = list, .status = StatusEnum::removed, .deletedIds = deleted}));
    } else if (type == QLatin1String("realtime_duplicated")) {
        if (!payload.isMap())
            co_return;
        emitState(state().copyWith({.status = StatusEnum::refreshing}));
        const std::optional<qint64> board = idFromValue(payload["tableauId"], IdForm::Int);
        // The message takes one of two shapes: a list of processes, whose entries without a
        // readable id are skipped, or a single id. With neither there is nothing to fetch.
        QList<qint64> ids;
        if (payload["processes"].isList()) {
            for (const Value &entry : payload["processes"].toList())
                if (const std::optional<qint64> id = idFromValue(entry["id"], IdForm::Int))
                    ids.append(*id);
        } else if (const std::optional<qint64> id = idFromValue(payload["id"], IdForm::Int)) {
            ids.append(*id);
        } else {
            co_return;
        }
        if (!board)
            co_return;
        co_await refreshFetched(co_await m_repository.refreshProcesses(*board, ids), *board);
    } else if (type == QLatin1String("realtime_formula_assign_parents")) {
        if (!payload.isList() || payload.toList().isEmpty())
            co_return;
        const ValueList entries = payload.toList();
        // The board is read from the first entry and used for all of them. Unlike a duplication
        // message, one entry without a readable id drops the whole message, so parents are not
        // refreshed for only part of it.
        const std::optional<qint64> board = idFromValue(entries.first()["tableauId"], IdForm::Int);
        QList<qint64> ids;
        for (const Value &entry : entries) {
            const std::optional<qint64> id = idFromValue(entry["id"], IdForm::Int);
            if (!id)
                co_return;
            ids.append(*id);
        }
        if (!board)
            co_return;
        co_await refreshFetched(co_await m_repository.refreshProcesses(*board, ids), *board);
    }
}

// Merges processes fetched for a board into the list: listed ones are replaced in place, others
// appended. Ordering and tree are then redone over the whole list, because a new parent or a new
// entry can move others. Only the fetched processes are stored, and an empty fetch publishes
// nothing.
QCoro::Task<void> ProcessBloc::refreshFetched(QList<Process> fetched, qint64 boardId)
{
    if (fetched.isEmpty())
        co_return;
    fetched = offline::keepingQueuedSteps(m_box, std::move(fetched));
    QList<Process> list = state().data;
    for (const Process &f : fetched) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Process &p) { return p.id == f.id; });
        if (it != list.end())
            *it = f;
        else
            list.append(f);
    }
    orderProcesses(m_pages, list, boardId);
    const QList<Process> tree = buildProcessTree(std::move(list));
    startDetached(m_box.addAll(fetched), "Storing refreshed processes");
    emitState(state().copyWith({.data = tree, .status = StatusEnum::refreshed}));
}

QCoro::Task<void> ProcessBloc::onRunActions(const ProcessRunActions &event)
{
    // The actions reach every stored process, but only the listed ones that changed are
    // published: the list must not take in the processes of other boards.
    const QList<Process> before = m_box.getProcessList();
    const QList<Process> after = ActionRunner::runOnProcesses(event.actions, before);
    QHash<qint64, Process> changed;
    QList<Process> toStore;
    // The two lists are compared by position, which relies on the runner returning the processes
    // in the order it was given. If 2 of 50 stored processes differ, only those 2 are written
    // back.
    for (qsizetype i = 0; i < after.size() && i < before.size(); ++i) {
        if (after[i] == before[i])
            continue;
        changed.insert(after[i].id, after[i]);
        toStore.append(after[i]);
    }
    if (!toStore.isEmpty())
        startDetached(m_box.addAll(toStore), "Storing processes changed by actions");
    QList<Process> list = state().data;
    for (Process &p : list) {
        const auto it = changed.constFind(p.id);
        if (it == changed.constEnd())
            continue;
        // The stored copy does not decide where the entry stands, so level and keys are taken from
        // the listed one.
        Process placed = *it;
        placed.level = p.level;
        placed.key = p.key;
        placed.parentKey = p.parentKey;
        p = std::move(placed);
    }
    emitState(state().copyWith({.data = list, .status = StatusEnum::updated}));
    co_return;
}

QCoro::Task<void> ProcessBloc::onDetailSync(const ProcessDetailSyncEvent &event)
{
    // Only a listed process is synced; for another id nothing is published. The new detail goes
    // into the state alone and is not written to the box here.
    const std::optional<Process> listed = selectProcessById(*this, event.processId);
    if (!listed)
        co_return;
    Process copy = *listed;
    copy.rawDataDetail = event.rawDataDetail;
    copy.totalPage = 0;
    emitState(state().copyWith({.data = updateProcesses(copy), .status = StatusEnum::updated}));
    // Same list, with the status back to unknown, so that "updated" lasts for one publication and
    // the next sync is a change of status again.
    emitState(state().copyWith({.data = state().data, .status = StatusEnum::unknown}));
    co_return;
}

QCoro::Task<void> ProcessBloc::onDuplicate(const ProcessDuplicateEvent &event)
{
    emitState(state().copyWith({.status = StatusEnum::loading}));
    try {
        const Value answer = co_await m_repository.duplicateProcess(event.data);
        const Value &content = answer.isMap() ? answer["content"] : Value();
        QString newNumber;
        if (content.isList() && !content.toList().isEmpty()
            && content.toList().first()["nomProcess"].isText())
            newNumber = content.toList().first()["nomProcess"].toText();
        const Value &board = event.data.value("boardName");
        const Value &workflow = event.data.value("workflowName");
        // The duplication is logged only when the event names board and workflow and gives the old
        // number. For board Plant, workflow Repair, old number A-12 and new number A-13 the path
        // reads "Plant/Repair/Duplication/A-12 ver A-13". Without a readable new number the path
        // ends after "ver".
        if (event.data.contains("boardName") && !board.isNull()
            && event.data.contains("workflowName") && !workflow.isNull()
            && !event.number.isEmpty()) {
            ValueMap log;
            log.insert("action", "duplicate");
            log.insert("targetObject", "workflow");
            log.insert("objectId", event.objectId);
            log.insert("actionPath",
                       board.textForm() + QLatin1Char('/') + workflow.textForm()
                               + QStringLiteral("/Duplication/") + event.number
                               + QStringLiteral(" ver ") + newNumber);
            log.insert("actionDetail", Value());
            log.insert("message", Value());
            log.insert("platform", "mobile");
            ValueMap body;
            body.insert("content", log);
            // Detached, so the reload below does not wait for the log entry.
            startDetached(logDuplication(LogRepository(m_repository.client()), std::move(body)),
                          "Logging a duplication");
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Process not duplicated:" << e.what();
        emitState(state().copyWith({.status = StatusEnum::error}));
        co_return;
    }
    // Reached only after a successful duplication. The copy is not inserted by hand: a load from
    // offset 0 replaces the list and ends the loading status.
    add(ProcessGetEvent{.softwareId = event.softwareId,
                        .pageId = event.pageId,
                        .workflowId = event.workflowId,
                        .reset = true});
}

// Reads the box, not the list, so it can also find a process that the board does not show.
std::optional<Process> ProcessBloc::storedProcess(qint64 id) const
{
    return m_box.get(MapKey(id));
}

// Searches only the published list and returns a copy, so changing the result does not touch the
// state.
std::optional<Process> selectProcessById(const ProcessBloc &bloc, qint64 id)
{
    for (const Process &p : bloc.state().data)
        if (p.id == id)
            return p;
    return std::nullopt;
}

} // namespace tarvik
