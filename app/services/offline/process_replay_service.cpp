#include "services/offline/process_replay_service.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "repositories/gamme_repository.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_assign_workflow_service.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/process_upload_file_service.h"
#include "services/offline/queue_replay.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"

#include <QSet>

#include <exception>

namespace tarvik {

namespace {

// Marks a creation the server has accepted, with the id it gave, until every queue refers to
// that id: a replay that finds the mark finishes the rewrite instead of creating it again.
const char *const kAcceptedAs = "serverProcessId";

Box &queueBox(const char *name)
{
    return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
}

std::optional<ValueMap> current(const char *box, const MapKey &key)
{
    return offline::OfflineQueue(box).get(key);
}

// The replay's own writes are awaited: one that cannot record what it sent must not go on.
QCoro::Task<void> store(const char *box, MapKey key, ValueMap entry)
{
    co_await queueBox(box).put(std::move(key), Value(std::move(entry)));
}

QCoro::Task<void> erase(const char *box, MapKey key)
{
    co_await queueBox(box).deleteKey(std::move(key));
}

// Removes an entry only while it is stored as it was sent: one saved again meanwhile stays.
QCoro::Task<void> eraseIfUnchanged(const char *box, MapKey key, Value sent)
{
    const std::optional<Value> now = queueBox(box).find(key);
    if (now && *now == sent)
        co_await erase(box, std::move(key));
}

// "2500-40-validated" of local process 2500 becomes "812-40-validated".
QString rekeyed(const QString &key, qint64 local, qint64 server)
{
    const QString prefix = QString::number(local) + QLatin1Char('-');
    if (!key.startsWith(prefix))
        return key;
    return QString::number(server) + QLatin1Char('-') + key.mid(prefix.size());
}

const char *kindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::Cancelled:
        return "cancelled";
    case ApiErrorKind::BadResponse:
        return "error answer";
    case ApiErrorKind::Connection:
        return "server unreachable";
    case ApiErrorKind::Timeout:
        return "time-out";
    case ApiErrorKind::Other:
        break;
    }
    return "failure";
}

// One replay: what it sent, what it left, and whether the server is still worth asking.
class Run
{
public:
    // The run keeps its own repositories: it may outlive the service that started it.
    explicit Run(ApiClient &api) : m_repository(api), m_routines(api) { }
    QCoro::Task<ProcessReplayResult> go();

private:
    bool pendingCreation(const Value &processId) const;
    template<class T>
    QCoro::Task<std::optional<T>> send(QCoro::Task<T> request, QString what);

    QCoro::Task<void> finishAccepted();
    QCoro::Task<void> createStep();
    QCoro::Task<void> accept(qint64 local, Process created);
    QCoro::Task<void> applyCreation(qint64 local, qint64 server);
    QCoro::Task<void> remapInstances(qint64 local, ValueMap created);
    QCoro::Task<void> rekeyData(qint64 local, qint64 server);
    QCoro::Task<void> rekeyActions(qint64 local, qint64 server);
    QCoro::Task<void> rekeyAssignments(qint64 local, qint64 server);
    QCoro::Task<void> reparentCreations(qint64 local, qint64 server);
    QCoro::Task<void> rekeyQueues(qint64 local, qint64 server);
    QCoro::Task<void> rekeyLateWork();
    QCoro::Task<void> assignStep();
    QCoro::Task<void> actionStep();
    QCoro::Task<bool> sendStepSignatures(const ValueMap &validation);
    QCoro::Task<std::optional<ValueMap>> newestValues(qint64 processId, ValueMap body);
    QCoro::Task<QList<ValueMap>> dataStep();

    // Whether an entry of the process must wait: its creation is still queued, or an earlier
    // entry of it failed in this run, so the server never gets a process's work out of order.
    bool waits(const Value &processId) const;
    bool createdHere(qint64 serverId) const { return m_createdHere.contains(serverId); }

    ProcessRepository m_repository;
    GammeRepository m_routines;
    ProcessReplayResult m_result;
    bool m_unreachable = false;
    QSet<qint64> m_held;
    // Server ids of the processes this run created.
    QSet<qint64> m_createdHere;
};

QCoro::Task<ProcessReplayResult> Run::go()
{
    co_await finishAccepted();
    co_await createStep();
    co_await assignStep();
    co_await rekeyLateWork();
    co_await actionStep();
    co_await rekeyLateWork();
    const QList<ValueMap> replayed = co_await dataStep();
    // What is queued from here on waits for the next replay, under the server's id.
    co_await rekeyLateWork();
    if (!replayed.isEmpty()) {
        try {
            co_await ProcessGammeTypeService::syncImageForProcess(m_routines, replayed);
        } catch (const std::exception &e) {
            // The images stay queued for the next replay.
            qCWarning(lcData) << "Routine images not all sent:" << e.what();
        }
    }
    m_result.status = m_result.left > 0 ? StatusEnum::syncError : StatusEnum::synced;
    co_return m_result;
}

// A process whose creation the server has not accepted: it has no server id to send yet.
bool Run::pendingCreation(const Value &processId) const
{
    if (!processId.isInt())
        return false;
    const std::optional<ValueMap> entry = current(offline::kCreationBox, MapKey(processId.toInt()));
    return entry && !entry->contains(kAcceptedAs);
}

bool Run::waits(const Value &processId) const
{
    return m_unreachable || (processId.isInt() && m_held.contains(processId.toInt()))
            || pendingCreation(processId);
}

// The answer of a request that went through; none when it failed, and from a failure of the
// network on, the run sends nothing more. An answer that cannot be read keeps that entry only.
template<class T>
QCoro::Task<std::optional<T>> Run::send(QCoro::Task<T> request, QString what)
{
    try {
        T answer = co_await request;
        co_return std::optional<T>(std::move(answer));
    } catch (const ApiError &e) {
        if (offline::stopsReplay(e))
            m_unreachable = true;
        qCWarning(lcData).nospace() << "Offline work not sent, kept queued: " << what << " ("
                                    << kindName(e.kind()) << ", status " << e.status() << ")";
    } catch (const JsonTypeError &e) {
        qCWarning(lcData).nospace()
                << "Offline work kept queued, its answer cannot be read: " << what << " ("
                << e.what() << ")";
    }
    co_return std::nullopt;
}

QCoro::Task<void> Run::finishAccepted()
{
    const auto entries = offline::OfflineQueue(offline::kCreationBox).entries();
    for (const auto &[key, value] : entries) {
        const Value &server = value[kAcceptedAs];
        if (!key.isInt() || !server.isInt())
            continue;
        co_await applyCreation(key.toInt(), server.toInt());
        m_result.createdIds.insert(key.toInt(), server.toInt());
    }
}

QCoro::Task<void> Run::createStep()
{
    QList<MapKey> order;
    QList<MapKey> children;
    for (const auto &[key, value] : offline::OfflineQueue(offline::kCreationBox).entries())
        (value["parentId"].isNull() ? order : children).append(key);
    order += children;

    for (const MapKey &key : order) {
        std::optional<ValueMap> entry = current(offline::kCreationBox, key);
        if (!entry || entry->contains(kAcceptedAs) || !key.isInt())
            continue;
        // A parent not created yet has no server id for the child to name.
        if (m_unreachable || pendingCreation(entry->value("parentId"))) {
            ++m_result.left;
            continue;
        }
        // Stored before the first attempt, so that every attempt names the same creation.
        if (!entry->value(offline::kCreationKeyField).isText()) {
            entry->insert(offline::kCreationKeyField, offline::newCreationKey());
            co_await store(offline::kCreationBox, key, *entry);
        }
        if (const std::optional<ValueMap> body = current(offline::kDataBox, key)) {
            if (body->contains("rawData") && !body->value("rawData").isNull())
                entry->insert("rawData", body->value("rawData"));
        }
        entry->insert("isSyncing", true);
        const std::optional<std::optional<Process>> created
                = co_await send(m_repository.createProcessV3(std::move(*entry)),
                                QStringLiteral("creation %1").arg(key.toInt()));
        if (!created || !*created) {
            if (created)
                qCWarning(lcData) << "The server answered creation" << key.toInt()
                                  << "without a process: kept queued";
            ++m_result.left;
            continue;
        }
        co_await accept(key.toInt(), **created);
    }
}

QCoro::Task<void> Run::accept(qint64 local, Process created)
{
    const qint64 server = created.id;
    co_await ProcessBox::putAwaited(MapKey(server), std::move(created));
    if (std::optional<ValueMap> entry = current(offline::kCreationBox, MapKey(local))) {
        entry->insert(kAcceptedAs, server);
        co_await store(offline::kCreationBox, MapKey(local), std::move(*entry));
    }
    co_await applyCreation(local, server);
    m_result.createdIds.insert(local, server);
    m_createdHere.insert(server);
    ++m_result.sent;
}

// Every queue that names the local id names the server's from here on. Each rewrite can be
// done again, so a replay interrupted in the middle finishes it.
QCoro::Task<void> Run::applyCreation(qint64 local, qint64 server)
{
    ValueMap created;
    if (const std::optional<Process> p = ProcessBox::instance().get(MapKey(server)))
        created = p->rawData;
    co_await remapInstances(local, std::move(created));
    if (local != server) {
        co_await rekeyQueues(local, server);
        if (ProcessBox::instance().get(MapKey(local)))
            co_await boxStore()
                    .box(ProcessBox::name(), ProcessBox::kind())
                    .deleteKey(MapKey(local));
    }
    co_await erase(offline::kCreationBox, MapKey(local));
}

QCoro::Task<void> Run::rekeyQueues(qint64 local, qint64 server)
{
    co_await rekeyData(local, server);
    co_await rekeyActions(local, server);
    co_await rekeyAssignments(local, server);
    co_await reparentCreations(local, server);
    ProcessUploadFileService::updateProcessIdForUploadFile(local, server);
    ProcessSignatureService::updateProcessIdForSignature(local, server);
    ProcessRiskService::updateProcessIdForRisks(local, server);
}

// The form may still show a process created in this run under its local id until the run ends:
// what it queues meanwhile would name a process no creation maps any more.
QCoro::Task<void> Run::rekeyLateWork()
{
    const QMap<qint64, qint64> created = m_result.createdIds;
    for (auto it = created.begin(); it != created.end(); ++it) {
        if (it.key() != it.value())
            co_await rekeyQueues(it.key(), it.value());
    }
}

// Activity instances created offline inside the process take the ids the server gave them in
// the created process's values.
QCoro::Task<void> Run::remapInstances(qint64 local, ValueMap created)
{
    const auto entries = offline::OfflineQueue(offline::kActivityInstanceCreationBox).entries();
    for (const auto &[key, value] : entries) {
        try {
            const Value &localInstance = value["id"];
            if (!localInstance.isInt())
                continue;
            const std::optional<ActivityInstance> instance
                    = ActivityInstanceBox::instance().get(MapKey(localInstance.toInt()));
            if (!instance || instance->processId != local)
                continue;
            const QString metric = QString::number(instance->metricId.value_or(0));
            const QString step = QString::number(instance->stepId.value_or(0));
            const Value &serverInstance = created.value(MapKey(metric))[MapKey(step)];
            if (!serverInstance.isInt()) {
                // Not created with the process: left to the activity side's own replay.
                qCWarning(lcData) << "The created process" << local << "names no server id for"
                                  << "activity instance" << localInstance.toInt();
                continue;
            }
            ActivityInstance moved = *instance;
            moved.id = serverInstance.toInt();
            moved.trackId = localInstance.toInt();
            co_await ActivityInstanceBox::putAwaited(MapKey(moved.id), moved);
            co_await erase(offline::kActivityInstanceCreationBox, key);

            if (std::optional<ValueMap> body = current(offline::kDataBox, MapKey(local))) {
                ValueMap values = body->value("rawData").toMap();
                ValueMap byStep = values.value(MapKey(metric)).toMap();
                if (byStep.contains(MapKey(step))) {
                    byStep.insert(MapKey(step), moved.id);
                    values.insert(MapKey(metric), Value(std::move(byStep)));
                    body->insert("rawData", Value(std::move(values)));
                    co_await store(offline::kDataBox, MapKey(local), std::move(*body));
                }
            }
        } catch (const BoxValueError &e) {
            qCWarning(lcData) << "Activity instance creation kept queued:" << e.what();
        }
    }
}

QCoro::Task<void> Run::rekeyData(qint64 local, qint64 server)
{
    std::optional<ValueMap> body = current(offline::kDataBox, MapKey(local));
    if (!body)
        co_return;
    body->insert("id", server);
    body->insert("processId", server);
    // The server links the saved values to the process created offline by its local id.
    if (!body->value("trackId").isInt())
        body->insert("trackId", local);
    co_await store(offline::kDataBox, MapKey(server), std::move(*body));
    co_await erase(offline::kDataBox, MapKey(local));
}

QCoro::Task<void> Run::rekeyActions(qint64 local, qint64 server)
{
    const auto entries = offline::OfflineQueue(offline::kActionBox).entries();
    for (const auto &[key, value] : entries) {
        if (value["processId"] != Value(local) && value["id"] != Value(local))
            continue;
        ValueMap body = value.toMap();
        body.insert("id", server);
        body.insert("processId", server);
        const MapKey moved(rekeyed(key.toString(), local, server));
        co_await store(offline::kActionBox, moved, std::move(body));
        if (moved != key)
            co_await erase(offline::kActionBox, key);
    }
}

QCoro::Task<void> Run::rekeyAssignments(qint64 local, qint64 server)
{
    const Value all = offline::cacheValue(offline::kAssignmentsCacheKey);
    if (!all.isMap())
        co_return;
    ValueMap out;
    bool changed = false;
    for (const auto &[key, value] : all.toMap().entries()) {
        if (value["process"]["id"] != Value(local)) {
            out.insert(key, value);
            continue;
        }
        ValueMap entry = value.toMap();
        ValueMap process = entry.value("process").toMap();
        process.insert("id", server);
        entry.insert("process", Value(std::move(process)));
        out.insert(MapKey(rekeyed(key.toString(), local, server)), Value(std::move(entry)));
        changed = true;
    }
    if (changed)
        co_await queueBox(offline::kCacheBox)
                .put(MapKey(offline::kAssignmentsCacheKey), Value(std::move(out)));
}

QCoro::Task<void> Run::reparentCreations(qint64 local, qint64 server)
{
    const auto entries = offline::OfflineQueue(offline::kCreationBox).entries();
    for (const auto &[key, value] : entries) {
        if (value["parentId"] != Value(local))
            continue;
        ValueMap entry = value.toMap();
        entry.insert("parentId", server);
        co_await store(offline::kCreationBox, key, std::move(entry));
    }
}

QCoro::Task<void> Run::assignStep()
{
    const auto assignments = ProcessAssignWorkflowService::getAssignProcessesCache();
    for (const auto &queued : assignments) {
        const QString &key = queued.first;
        const Value entry = offline::cacheValue(offline::kAssignmentsCacheKey)[MapKey(key)];
        if (!entry.isMap())
            continue;
        const Value process = entry["process"]["id"];
        if (waits(process)) {
            ++m_result.left;
            continue;
        }
        const auto done = co_await send(m_repository.assignProcesses(entry.toMap()),
                                        QStringLiteral("assignment %1").arg(key));
        if (!done) {
            m_held.insert(process.toInt());
            ++m_result.left;
            continue;
        }
        // Unless it was queued again meanwhile.
        ValueMap all = offline::cacheValue(offline::kAssignmentsCacheKey).toMap();
        if (all.value(MapKey(key)) == entry) {
            all.remove(MapKey(key));
            if (all.isEmpty())
                co_await queueBox(offline::kCacheBox)
                        .deleteKey(MapKey(offline::kAssignmentsCacheKey));
            else
                co_await queueBox(offline::kCacheBox)
                        .put(MapKey(offline::kAssignmentsCacheKey), Value(std::move(all)));
        }
        ++m_result.sent;
    }
}

QCoro::Task<void> Run::actionStep()
{
    const auto entries = offline::OfflineQueue(offline::kActionBox).entries();
    // Moves of a step first, then validations.
    for (const bool validations : {false, true}) {
        for (const auto &[key, snapshot] : entries) {
            if ((snapshot["actionType"] == Value("validated")) != validations)
                continue;
            const std::optional<ValueMap> entry = current(offline::kActionBox, key);
            if (!entry)
                continue;
            const Value process = entry->value("processId");
            if (waits(process)) {
                ++m_result.left;
                continue;
            }
            const QString type = entry->value("actionType").toText();
            // The signature that validates the step reaches the server first, as online.
            if (type == u"validated" && !co_await sendStepSignatures(*entry)) {
                m_held.insert(process.toInt());
                ++m_result.left;
                continue;
            }
            std::optional<QCoro::Task<std::optional<Process>>> request;
            if (type == u"forwarded")
                request.emplace(m_repository.forwardStepProcess(*entry));
            else if (type == u"returned")
                request.emplace(m_repository.returnStepProcess(*entry));
            else if (type == u"validated")
                request.emplace(m_repository.signProcess(*entry));
            if (!request) {
                qCWarning(lcData) << "Queued step action of unknown kind left alone:"
                                  << key.toString();
                continue;
            }
            const std::optional<std::optional<Process>> answer = co_await send(
                    std::move(*request), QStringLiteral("step action %1").arg(key.toString()));
            if (!answer || !*answer) {
                if (answer)
                    qCWarning(lcData) << "The server answered step action" << key.toString()
                                      << "without a process: kept queued";
                m_held.insert(process.toInt());
                ++m_result.left;
                continue;
            }
            const Process &moved = **answer;
            co_await ProcessBox::putAwaited(MapKey(moved.id), moved);
            co_await eraseIfUnchanged(offline::kActionBox, key, Value(*entry));
            ++m_result.sent;
        }
    }
}

// True when no signature of the validated step is left queued.
QCoro::Task<bool> Run::sendStepSignatures(const ValueMap &validation)
{
    const Value &tab = validation.value("tab");
    const std::optional<QString> tabId = tab.isMap() && !tab["id"].isNull()
            ? std::optional<QString>(tab["id"].textForm())
            : std::nullopt;
    const auto signatures = ProcessSignatureService::queuedStepSignatures(
            validation.value("processId").toInt(), validation.value("stepId").toInt(), tabId);
    for (const auto &[key, value] : signatures) {
        const std::optional<offline::SendingClaim> sending
                = offline::SendingClaim::take(offline::kSignatureBox, key);
        if (!sending)
            co_return false;
        const auto answer = co_await send(m_repository.registerSignature(value.toMap()),
                                          QStringLiteral("step signature %1").arg(key.toString()));
        if (!answer || !*answer)
            co_return false;
        co_await eraseIfUnchanged(offline::kSignatureBox, key, value);
        ++m_result.sent;
    }
    co_return true;
}

// The body's values, less those the server already holds in a newer state; none when the
// server's copy could not be read.
QCoro::Task<std::optional<ValueMap>> Run::newestValues(qint64 processId, ValueMap body)
{
    std::optional<std::optional<Process>> server;
    try {
        server = co_await send(m_repository.getProcessById(processId),
                               QStringLiteral("values of process %1 on the server").arg(processId));
    } catch (const std::exception &e) {
        // An answer that is no process: its values cannot be compared, so they wait.
        qCWarning(lcData) << "The server's copy of process" << processId
                          << "cannot be read:" << e.what();
    }
    if (!server)
        co_return std::nullopt;
    if (*server && body.value("rawData").isMap())
        body.insert("rawData", Value(newestOf(body.value("rawData").toMap(), (*server)->rawData)));
    co_return body;
}

QCoro::Task<QList<ValueMap>> Run::dataStep()
{
    struct Sent
    {
        MapKey key;
        Value stored;
        ValueMap body;
    };
    QList<Sent> sent;
    ValueList bodies;
    const auto entries = offline::OfflineQueue(offline::kDataBox).entries();
    for (const auto &[key, value] : entries) {
        if (!key.isInt() || !value.isMap())
            continue;
        if (waits(Value(key.toInt()))) {
            ++m_result.left;
            continue;
        }
        ValueMap body = value.toMap();
        body.insert("id", key.toInt());
        body.insert("processId", key.toInt());
        if (!body.value("trackId").isInt())
            body.insert("trackId", key.toInt());
        // Created in this run with these very values: the server has nothing newer.
        if (!createdHere(key.toInt())) {
            std::optional<ValueMap> newest = co_await newestValues(key.toInt(), std::move(body));
            if (!newest) {
                ++m_result.left;
                continue;
            }
            body = std::move(*newest);
        }
        bodies.append(body);
        sent.append({key, value, std::move(body)});
    }
    if (bodies.isEmpty())
        co_return QList<ValueMap>();

    const std::optional<QList<Process>> answer = co_await send(
            m_repository.syncProcesses(std::move(bodies)), QStringLiteral("saved values"));
    if (!answer) {
        m_result.left += int(sent.size());
        co_return QList<ValueMap>();
    }
    QMap<qint64, qint64> idOf;
    for (const Process &p : *answer) {
        co_await ProcessBox::putAwaited(MapKey(p.id), p);
        idOf.insert(p.trackId.value_or(p.id), p.id);
    }
    QList<ValueMap> replayed;
    for (Sent &s : sent) {
        const auto found = idOf.constFind(s.body.value("trackId").toInt());
        if (found == idOf.cend()) {
            qCWarning(lcData) << "The server did not answer for the saved values of process"
                              << s.key.toInt() << ": kept queued";
            ++m_result.left;
            continue;
        }
        co_await eraseIfUnchanged(offline::kDataBox, s.key, s.stored);
        s.body.insert("processId", *found);
        replayed.append(std::move(s.body));
        ++m_result.sent;
    }
    co_return replayed;
}

} // namespace

ValueMap newestOf(const ValueMap &queued, const ValueMap &server)
{
    const MapKey stampsKey("modified");
    const ValueMap theirStamps = server.value(stampsKey).toMap();
    ValueMap out = queued;
    ValueMap stamps = queued.value(stampsKey).toMap();
    bool restamped = false;
    for (const auto &[key, theirs] : server) {
        if (key == stampsKey)
            continue;
        const Value &theirStamp = theirStamps.value(key);
        if (theirStamp.isInt()) {
            const Value &myStamp = stamps.value(key);
            if (myStamp.isInt() && myStamp.toInt() >= theirStamp.toInt())
                continue;
            out.insert(key, theirs);
            stamps.insert(key, theirStamp);
            restamped = true;
            continue;
        }
        const Value *mine = queued.find(key);
        if (mine && mine->isMap() && theirs.isMap() && !stamps.value(key).isInt())
            out.insert(key, Value(newestOf(mine->toMap(), theirs.toMap())));
    }
    if (restamped)
        out.insert(stampsKey, Value(std::move(stamps)));
    return out;
}

namespace {

QCoro::Task<ProcessReplayResult> runOnce(ApiClient &api)
{
    Run run(api);
    try {
        co_return co_await run.go();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Offline process replay stopped:" << e.what();
    } catch (...) {
        qCWarning(lcData) << "Offline process replay stopped by an unknown failure";
    }
    ProcessReplayResult failed;
    failed.status = StatusEnum::syncError;
    co_return failed;
}

} // namespace

struct ProcessReplayService::Flight
{
    std::optional<ProcessReplayResult> result;
};

ProcessReplayService::ProcessReplayService(ApiClient &api) : m_api(api) { }
ProcessReplayService::~ProcessReplayService() = default;

QCoro::Task<ProcessReplayResult> ProcessReplayService::replay()
{
    if (const std::shared_ptr<Flight> running = m_flight) {
        // Destroyed service or not, the flight holds what the running replay gives.
        co_await nextSignal(this, &ProcessReplayService::landed);
        if (running->result)
            co_return *running->result;
        ProcessReplayResult lost;
        lost.status = StatusEnum::syncError;
        co_return lost;
    }
    const auto flight = std::make_shared<Flight>();
    m_flight = flight;
    setStatus(StatusEnum::syncing);
    ProcessReplayResult result = co_await runOnce(m_api);
    flight->result = result;
    m_flight.reset();
    // Those who joined are woken first: a replay asked for on hearing the status is a new one.
    Q_EMIT landed();
    setStatus(result.status);
    co_return result;
}

Subscription ProcessReplayService::onStatusChanged(std::function<void()> listener)
{
    return m_statusListeners.add(std::move(listener));
}

void ProcessReplayService::setStatus(StatusEnum status)
{
    m_status = status;
    m_statusListeners.notify();
}

} // namespace tarvik
