/*
 * Replays process work stored on the device against the server, through four queues that share one
 * context. Each queue lists its box entries as work items in read(), and reads an entry again
 * before sending it. An accepted creation yields a server id, which replaceId() then writes over
 * the local id in the children, instances, assignments, actions and saved values still queued.
 * Creations must therefore come first, or the later queues would name an id the server does not
 * know. Answers are stored in the process box before the sent entry is dropped, so an interrupted
 * run repeats work rather than losing it.
 */
#include "services/offline/process_queues.h"

#include "config/api_client.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_replay_service.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/queue_replay.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"

#include <QSet>

namespace tarvik::offline {

namespace {

// Marks a creation the server has accepted, with the id it gave, until every queue refers to
// that id: a replay that finds the mark finishes the rewrite instead of creating it again.
const char *const kAcceptedAs = "serverProcessId";

// Every queue write goes through this one untyped box handle, so entries are stored as plain
// values rather than as typed models.
Box &processQueueBox(const char *name)
{
    return boxStore().box(QString::fromLatin1(name), BoxKind::untyped());
}

// Reads the box afresh on each call and gives nothing when the key is absent, which the send
// methods report as gone.
std::optional<ValueMap> storedEntry(const char *box, const MapKey &key)
{
    return OfflineQueue(box).get(key);
}

// The queues' own writes are awaited: one that cannot record what it sent must not go on.
QCoro::Task<void> storeEntry(const char *box, MapKey key, ValueMap entry)
{
    co_await processQueueBox(box).put(std::move(key), Value(std::move(entry)));
}

// An absent key is simply passed over, so callers may erase without checking first.
QCoro::Task<void> eraseEntry(const char *box, MapKey key)
{
    if (processQueueBox(box).containsKey(key))
        co_await processQueueBox(box).deleteKey(std::move(key));
}

// Removes an entry only while it is stored as it was sent: one saved again meanwhile stays.
QCoro::Task<void> eraseUnchanged(const char *box, MapKey key, Value sent)
{
    // Other code can run while a send is awaited, so the stored value is looked up now and
    // compared whole with the one that was sent.
    const std::optional<Value> now = processQueueBox(box).find(key);
    if (now && *now == sent)
        co_await eraseEntry(box, std::move(key));
}

// "2500-40-validated" of local process 2500 becomes "812-40-validated".
QString movedKey(const QString &key, qint64 local, qint64 server)
{
    // The dash belongs to the prefix: without it, local id 25 would also match
    // "2500-40-validated".
    const QString prefix = QString::number(local) + QLatin1Char('-');
    if (!key.startsWith(prefix))
        return key;
    // For "2500-" the first five characters are cut, leaving "40-validated" to follow "812-".
    return QString::number(server) + QLatin1Char('-') + key.mid(prefix.size());
}

// The kind set here is the one each replaceId() checks before it touches an entry.
WorkRef processRef(qint64 id)
{
    return WorkRef{kProcessWork, id};
}

// "Création du processus « Intervention chaufferie »", or the id when the device has no copy.
QString labelFor(const ProcessBox &processes, QStringView kind, qint64 processId)
{
    QString name;
    // Reading the stored copy may throw. A label is only for display, so an unreadable copy costs
    // the name and not the work item.
    try {
        if (const std::optional<Process> p = processes.get(MapKey(processId)))
            name = p->name.value_or(QString());
    } catch (const std::exception &) {
        name.clear();
    }
    const QString what = uiText(kind);
    // A name that is missing or only spaces gives the id instead, as in "Validation de l'étape
    // (2500)".
    if (name.trimmed().isEmpty())
        return what + QStringLiteral(" (") + QString::number(processId) + QLatin1Char(')');
    return what + QStringLiteral(" « ") + name.trimmed() + QStringLiteral(" »");
}

// What the process queues share in one run: the repository, the boxes, and the processes created
// in it.
struct ProcessQueueContext
{
    // The boxes are held by reference and must outlive the context; the repository is owned by it.
    ProcessQueueContext(ApiClient &api, ProcessBox &processes, ActivityInstanceBox &instances)
        : repository(api), processes(processes), instances(instances)
    { }
    ProcessRepository repository;
    ProcessBox &processes;
    ActivityInstanceBox &instances;
    // Server ids of the processes created in this run, with the values queued for them.
    QSet<qint64> createdHere;
};

using Context = std::shared_ptr<ProcessQueueContext>;

// ---- creations ----

class CreationQueue final : public ReplayQueue
{
public:
    explicit CreationQueue(Context context) : m_context(std::move(context)) { }

    QString name() const override { return kCreationQueue; }
    QString title() const override { return uiText(u"Processus créés sur l'appareil"); }
    QStringList boxes() const override { return {kCreationQueue}; }
    // A successful send here carries a new server id in its outcome, which the other three queues
    // never do.
    bool createsEntities() const override { return true; }
    // DataQueue skips its comparison with the server for the ids in this set. Left over from an
    // earlier run, an id would let old values overwrite changes made elsewhere since then.
    void beginRun() override { m_context->createdHere.clear(); }

    // Splits the entries into those without a parent and those with one, keeping box order inside
    // each group. Entries 2500, 2501 (child of 2500) and 2502 come out as 2500, 2502, 2501.
    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> parents;
        QList<QueuedWork> children;
        for (const auto &[key, value] : OfflineQueue(kCreationBox).entries()) {
            if (!key.isInt() || !value.isMap())
                continue;
            QueuedWork w;
            w.key = key;
            w.stored = value;
            w.label = labelFor(m_context->processes, u"Création du processus", key.toInt());
            w.creates = processRef(key.toInt());
            // Anything but an integer, including a missing field, counts as having no parent.
            const Value &parent = value["parentId"];
            if (parent.isInt()) {
                w.about.append(processRef(parent.toInt()));
                children.append(std::move(w));
            } else {
                parents.append(std::move(w));
            }
        }
        // A parent not created yet has no server id for its child to name.
        return parents + children;
    }

    // Creates one process on the server, then records its id in the entry. The entry itself stays
    // queued: replaceId() erases it once the local id has been replaced.
    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // The entry is read from the box and not taken from work.stored, because replaceId() may
        // have given it its parent's server id since read().
        std::optional<ValueMap> entry = storedEntry(kCreationBox, work.key);
        if (!entry)
            co_return WorkOutcome::gone();
        // Created in an earlier run that ended before every queue had the server's id.
        if (entry->value(kAcceptedAs).isInt())
            co_return WorkOutcome::sent(entry->value(kAcceptedAs).toInt());
        // Stored before the first attempt, so that every attempt names the same creation.
        if (!entry->value(kCreationKeyField).isText()) {
            entry->insert(kCreationKeyField, newCreationKey());
            co_await storeEntry(kCreationBox, work.key, *entry);
        }
        // The request is built on a copy, so the values and the syncing flag added below are never
        // written back to the queue entry.
        ValueMap body = *entry;
        // Values saved after the creation was queued win over those in the entry. A missing or
        // null rawData leaves the entry's own in place.
        if (const std::optional<ValueMap> values = storedEntry(kDataBox, work.key)) {
            if (values->contains("rawData") && !values->value("rawData").isNull())
                body.insert("rawData", values->value("rawData"));
        }
        body.insert("isSyncing", true);
        std::optional<Process> created;
        try {
            created = co_await m_context->repository.createProcessV3(std::move(body));
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        // Without a process there is no id to record, so the entry waits for another attempt,
        // which will carry the same creation key.
        if (!created)
            co_return WorkOutcome::kept(QStringLiteral("the server answered without a process"));
        // The id is taken out first because the next line moves the process away.
        const qint64 server = created->id;
        // The process is stored before the mark is written. A run that finds the mark goes
        // straight to replaceId(), which reads the server's instance ids from this copy.
        co_await m_context->processes.putAwaited(MapKey(server), std::move(*created));
        entry->insert(kAcceptedAs, server);
        co_await storeEntry(kCreationBox, work.key, std::move(*entry));
        // The server id goes in, not the local one, because replaceId() moves the saved values to
        // that key before DataQueue looks them up. A creation resumed from its mark returns
        // earlier and is not added, so its values are compared with the server's.
        m_context->createdHere.insert(server);
        co_return WorkOutcome::sent(server);
    }

    // Rewrites the children first, then the activity instances, then drops the local process copy,
    // and erases the creation entry last. Each step can be repeated if the run stops part way.
    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != kProcessWork)
            co_return;
        // The children of the created process name its server id.
        for (const auto &[key, value] : OfflineQueue(kCreationBox).entries()) {
            if (value["parentId"] != Value(local.id))
                continue;
            ValueMap entry = value.toMap();
            entry.insert("parentId", server);
            co_await storeEntry(kCreationBox, key, std::move(entry));
        }
        const MapKey key(local.id);
        // With the entry gone there is nothing more to move, so a repeated call ends here after
        // looking at the children.
        if (!OfflineQueue(kCreationBox).get(key))
            co_return;
        // Stays empty when the device has no copy under the server id. No instance is then
        // matched, and their creations remain queued.
        ValueMap created;
        if (const std::optional<Process> p = m_context->processes.get(MapKey(server)))
            created = p->rawData;
        co_await remapInstances(m_context->instances, local.id, std::move(created));
        // If both ids are equal, this key holds the server's own copy, and deleting it would lose
        // the process just stored.
        if (local.id != server && m_context->processes.get(key))
            co_await boxStore().box(ProcessBox::name(), ProcessBox::kind()).deleteKey(key);
        // This entry carries the accepted mark. Erasing it any earlier would leave an interrupted
        // rewrite with nothing to resume from.
        co_await eraseEntry(kCreationBox, key);
    }

    // Removes the queued creation and then the local process, if the device still has one under
    // that key.
    QCoro::Task<void> discard(QueuedWork work) override
    {
        co_await eraseEntry(kCreationBox, work.key);
        // The process made on the device goes with it: it will never be on the server.
        if (m_context->processes.get(work.key))
            co_await m_context->processes.store()
                    .box(ProcessBox::name(), ProcessBox::kind())
                    .deleteKey(work.key);
    }

private:
    // Activity instances created offline inside the process take the ids the server gave them
    // in the created process's values.
    static QCoro::Task<void> remapInstances(ActivityInstanceBox &instances, qint64 local,
                                            ValueMap created)
    {
        // The loop erases from this box, so it walks a copy of the entries.
        const auto entries = OfflineQueue(kActivityInstanceCreationBox).entries();
        for (const auto &[key, value] : entries) {
            // The guard is inside the loop so that one unreadable value skips its own instance and
            // not the rest.
            try {
                const Value &localInstance = value["id"];
                if (!localInstance.isInt())
                    continue;
                // The stored instance, not the queue entry, tells which process it belongs to and
                // which metric and step it fills.
                const std::optional<ActivityInstance> instance
                        = instances.get(MapKey(localInstance.toInt()));
                if (!instance || instance->processId != local)
                    continue;
                // The server's values are nested by metric and then step, both as text keys. For
                // metric 12 and step 40, values of {"12": {"40": 901}} give the instance server id
                // 901. A missing metric or step is looked up as "0".
                const QString metric = QString::number(instance->metricId.value_or(0));
                const QString step = QString::number(instance->stepId.value_or(0));
                const Value &serverInstance = created.value(MapKey(metric))[MapKey(step)];
                if (!serverInstance.isInt()) {
                    // Not created with the process: left to the activity side's own replay.
                    qCWarning(lcOffline)
                            << "The created process" << local
                            << "names no server id for activity instance" << localInstance.toInt();
                    continue;
                }
                // The copy takes the server id as its key and keeps the local id in trackId, so
                // the link between the two is not lost.
                ActivityInstance moved = *instance;
                moved.id = serverInstance.toInt();
                moved.trackId = localInstance.toInt();
                // Stored before its creation is erased: a stop in between leaves the creation
                // queued instead of losing the instance.
                co_await instances.putAwaited(MapKey(moved.id), moved);
                co_await eraseEntry(kActivityInstanceCreationBox, key);

                // The saved values may still name the instance by its local id. They are looked up
                // under the local process id, so this applies only until DataQueue::replaceId()
                // has moved them to the server's.
                if (std::optional<ValueMap> body = storedEntry(kDataBox, MapKey(local))) {
                    ValueMap values = body->value("rawData").toMap();
                    ValueMap byStep = values.value(MapKey(metric)).toMap();
                    // Only a step already present is rewritten; no step is added to the saved
                    // values.
                    if (byStep.contains(MapKey(step))) {
                        byStep.insert(MapKey(step), moved.id);
                        values.insert(MapKey(metric), Value(std::move(byStep)));
                        body->insert("rawData", Value(std::move(values)));
                        co_await storeEntry(kDataBox, MapKey(local), std::move(*body));
                    }
                }
            } catch (const BoxValueError &e) {
                // Other kinds of exception are not caught here and end the whole rewrite.
                qCWarning(lcOffline) << "Activity instance creation kept queued:" << e.what();
            }
        }
    }

    Context m_context;
};

// ---- parent assignments, one key of the general cache ----

class AssignmentQueue final : public ReplayQueue
{
public:
    explicit AssignmentQueue(Context context) : m_context(std::move(context)) { }

    QString name() const override { return kAssignmentQueue; }
    QString title() const override { return uiText(u"Rattachements de processus"); }
    // The assignments are one map under a single key of the general cache, so the box differs from
    // the queue's name.
    QStringList boxes() const override { return {QString::fromLatin1(kCacheBox)}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        const Value all = cacheValue(kAssignmentsCacheKey);
        if (!all.isMap())
            return out;
        for (const auto &[key, value] : all.toMap().entries()) {
            if (!value.isMap())
                continue;
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const Value &process = value["process"]["id"];
            // An assignment without an integer process id is still listed, but with a general
            // label and no link to a process.
            if (process.isInt()) {
                w.about.append(processRef(process.toInt()));
                w.label = labelFor(m_context->processes, u"Rattachement du processus",
                                   process.toInt());
            } else {
                w.label = uiText(u"Rattachement de processus");
            }
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // Taken again from the cache, and kept for the comparison after sending: if the assignment
        // is queued again during the request, the new one must stay.
        const Value entry = cacheValue(kAssignmentsCacheKey)[work.key];
        if (!entry.isMap())
            co_return WorkOutcome::gone();
        try {
            co_await m_context->repository.assignProcesses(entry.toMap());
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        co_await removeIfUnchanged(work.key, entry);
        co_return WorkOutcome::sent();
    }

    // Builds a new map instead of editing in place, because the local id can appear in the entry's
    // key as well as in its process. Entries of other processes are copied as they are.
    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != kProcessWork)
            co_return;
        const Value all = cacheValue(kAssignmentsCacheKey);
        if (!all.isMap())
            co_return;
        ValueMap out;
        bool changed = false;
        for (const auto &[key, value] : all.toMap().entries()) {
            if (value["process"]["id"] != Value(local.id)) {
                out.insert(key, value);
                continue;
            }
            ValueMap entry = value.toMap();
            ValueMap process = entry.value("process").toMap();
            process.insert("id", server);
            entry.insert("process", Value(std::move(process)));
            // With local id 2500 and server id 812, a key starting with "2500-" now starts with
            // "812-"; a key without that prefix is kept.
            out.insert(MapKey(movedKey(key.toString(), local.id, server)), Value(std::move(entry)));
            changed = true;
        }
        // The whole map is replaced in one write, and only when some entry named the local id.
        if (changed)
            co_await processQueueBox(kCacheBox).put(MapKey(kAssignmentsCacheKey),
                                                    Value(std::move(out)));
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        // Passes the value as it stands now, so the entry can be discarded through the same
        // removal that follows a send.
        co_await removeIfUnchanged(work.key, cacheValue(kAssignmentsCacheKey)[work.key]);
    }

private:
    // Unless it was queued again meanwhile.
    static QCoro::Task<void> removeIfUnchanged(MapKey key, Value sent)
    {
        // The map is read again because other assignments may have been added to it while the
        // request was running; writing back an older copy would drop them.
        ValueMap all = cacheValue(kAssignmentsCacheKey).toMap();
        if (all.value(key) != sent)
            co_return;
        all.remove(key);
        // The last removal deletes the cache key itself, so no empty map is left behind.
        if (all.isEmpty())
            co_await processQueueBox(kCacheBox).deleteKey(MapKey(kAssignmentsCacheKey));
        else
            co_await processQueueBox(kCacheBox).put(MapKey(kAssignmentsCacheKey),
                                                    Value(std::move(all)));
    }

    Context m_context;
};

// ---- step actions ----

class ActionQueue final : public ReplayQueue
{
public:
    explicit ActionQueue(Context context) : m_context(std::move(context)) { }

    QString name() const override { return kActionQueue; }
    QString title() const override { return uiText(u"Étapes"); }
    QStringList boxes() const override { return {kActionQueue}; }

    // Validations are put after all moves, whatever their order in the box.
    QList<QueuedWork> read() const override
    {
        // Moves of a step first, then validations.
        QList<QueuedWork> moves;
        QList<QueuedWork> validations;
        for (const auto &[key, value] : OfflineQueue(kActionBox).entries()) {
            if (!value.isMap())
                continue;
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const Value &process = value["processId"];
            const QString type
                    = value["actionType"].isText() ? value["actionType"].toText() : QString();
            // The 0 serves the label only; without an integer process id the work is linked to no
            // process.
            const qint64 id = process.isInt() ? process.toInt() : 0;
            if (process.isInt())
                w.about.append(processRef(id));
            // A type other than these two gets the label of a forward move, even an unknown one,
            // which send() then keeps without contacting the server.
            if (type == u"validated")
                w.label = labelFor(m_context->processes, u"Validation de l'étape", id);
            else if (type == u"returned")
                w.label = labelFor(m_context->processes, u"Retour à l'étape précédente", id);
            else
                w.label = labelFor(m_context->processes, u"Passage à l'étape suivante", id);
            (type == u"validated" ? validations : moves).append(std::move(w));
        }
        return moves + validations;
    }

    // Picks the request from the action type, stores the process the server returns, and removes
    // the action only if it was not changed during the request.
    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const std::optional<ValueMap> entry = storedEntry(kActionBox, work.key);
        if (!entry)
            co_return WorkOutcome::gone();
        const QString type = entry->value("actionType").toText();
        if (type != u"forwarded" && type != u"returned" && type != u"validated") {
            qCWarning(lcOffline) << "Queued step action of unknown kind left alone:"
                                 << work.key.toString();
            co_return WorkOutcome::kept(QStringLiteral("unknown kind of step action"));
        }
        // The signature that validates the step reaches the server first, as online.
        if (type == u"validated") {
            // Any outcome but sent becomes the outcome of the validation itself, which stays
            // queued and is not attempted without its signatures.
            const WorkOutcome signatures = co_await sendStepSignatures(*entry);
            if (signatures.result != WorkResult::sent)
                co_return signatures;
        }
        std::optional<Process> moved;
        try {
            if (type == u"forwarded")
                moved = co_await m_context->repository.forwardStepProcess(*entry);
            else if (type == u"returned")
                moved = co_await m_context->repository.returnStepProcess(*entry);
            else
                moved = co_await m_context->repository.signProcess(*entry);
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        if (!moved)
            co_return WorkOutcome::kept(QStringLiteral("the server answered without a process"));
        // Stored under the id in the answer, and before the action is erased, so the device has
        // the new step once the action is gone.
        co_await m_context->processes.putAwaited(MapKey(moved->id), *moved);
        // Compared with the entry read at the start of this method, since that is the body the
        // server received.
        co_await eraseUnchanged(kActionBox, work.key, Value(*entry));
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != kProcessWork)
            co_return;
        // A copy is walked because the loop both adds and erases keys in the same box.
        const auto entries = OfflineQueue(kActionBox).entries();
        for (const auto &[key, value] : entries) {
            // Either field naming the local id is enough, and both are then set to the server's
            // id.
            if (value["processId"] != Value(local.id) && value["id"] != Value(local.id))
                continue;
            ValueMap body = value.toMap();
            body.insert("id", server);
            body.insert("processId", server);
            const MapKey moved(movedKey(key.toString(), local.id, server));
            // The new key is written before the old one is erased, so a stop in between leaves the
            // action twice rather than not at all.
            co_await storeEntry(kActionBox, moved, std::move(body));
            // A key without the local id's prefix comes back unchanged and was just overwritten in
            // place; erasing it would delete the action.
            if (moved != key)
                co_await eraseEntry(kActionBox, key);
        }
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        // The step signatures of a validation given up go with it: alone they would be sent,
        // and refused, again.
        if (const std::optional<ValueMap> entry = storedEntry(kActionBox, work.key);
            entry && entry->value("actionType") == Value(QStringLiteral("validated"))) {
            // The signatures go before the action, because the action is what they are found by.
            // If this is interrupted, discarding again still finds the rest.
            for (const auto &[key, value] : ProcessSignatureService::queuedStepSignatures(*entry))
                co_await eraseEntry(kSignatureBox, key);
        }
        co_await eraseEntry(kActionBox, work.key);
    }

private:
    // Sent when no signature of the validated step is left queued.
    QCoro::Task<WorkOutcome> sendStepSignatures(const ValueMap &validation)
    {
        const auto signatures = ProcessSignatureService::queuedStepSignatures(validation);
        for (const auto &[key, value] : signatures) {
            // The claim is held for one pass of the loop. When it cannot be had, the signature is
            // already being sent elsewhere, and the validation waits instead of sending it a
            // second time.
            const std::optional<SendingClaim> sending = SendingClaim::take(kSignatureBox, key);
            if (!sending)
                co_return WorkOutcome::kept(QStringLiteral("its step signature is being sent"));
            std::optional<SignatureModel> answer;
            try {
                answer = co_await m_context->repository.registerSignature(value.toMap());
            } catch (...) {
                co_return WorkOutcome::ofFailure(std::current_exception());
            }
            if (!answer)
                co_return WorkOutcome::kept(
                        QStringLiteral("its step signature was answered without content"));
            // Each signature is erased as soon as it is accepted, so a failure on the second of
            // two leaves only that one for the next attempt.
            co_await eraseUnchanged(kSignatureBox, key, value);
        }
        // Also reached when the step had no signature queued, in which case the validation can go
        // at once.
        co_return WorkOutcome::sent();
    }

    Context m_context;
};

// ---- saved values ----

class DataQueue final : public ReplayQueue
{
public:
    explicit DataQueue(Context context) : m_context(std::move(context)) { }

    QString name() const override { return kDataQueue; }
    QString title() const override { return uiText(u"Valeurs des formulaires"); }
    QStringList boxes() const override { return {kDataQueue}; }
    // The values of all ready processes go in one request, built by sendAll().
    bool sendsTogether() const override { return true; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const auto &[key, value] : OfflineQueue(kDataBox).entries()) {
            // The key is the process id itself, so an entry under any other kind of key cannot be
            // tied to a process.
            if (!key.isInt() || !value.isMap())
                continue;
            QueuedWork w;
            w.key = key;
            w.stored = value;
            w.label = labelFor(m_context->processes, u"Valeurs du processus", key.toInt());
            w.about.append(processRef(key.toInt()));
            out.append(std::move(w));
        }
        return out;
    }

    // Sends a single entry through sendAll(), so both ways share the same comparison and matching.
    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        QList<QueuedWork> one;
        one.append(std::move(work));
        const QList<WorkOutcome> outcomes = co_await sendAll(std::move(one));
        co_return outcomes.value(0, WorkOutcome::gone());
    }

    // Prepares a body for each entry, sends them together, then matches the answer back to the
    // entries by trackId. The outcomes stand in the same positions as the entries in ready.
    QCoro::Task<QList<WorkOutcome>> sendAll(QList<QueuedWork> ready) override
    {
        struct Sent
        {
            // Position in ready. Skipped entries make it differ from the position in the request.
            qsizetype index;
            Value stored;
            ValueMap body;
        };
        // Every outcome starts as gone, so an entry no longer in the box can simply be skipped.
        QList<WorkOutcome> outcomes(ready.size(), WorkOutcome::gone());
        QList<Sent> sent;
        ValueList bodies;
        bool lost = false;
        for (qsizetype i = 0; i < ready.size(); ++i) {
            const MapKey &key = ready.at(i).key;
            const std::optional<Value> stored = processQueueBox(kDataBox).find(key);
            if (!stored || !stored->isMap())
                continue;
            // Once one comparison finds the server out of reach, the remaining entries are marked
            // the same way without a request each. Bodies prepared before that point are still
            // sent below.
            if (lost) {
                outcomes[i] = unreachable();
                continue;
            }
            ValueMap body = stored->toMap();
            // Both ids are set from the key, whatever the stored body says.
            body.insert("id", key.toInt());
            body.insert("processId", key.toInt());
            // An existing trackId is kept. Values moved from local id 2500 to server id 812 still
            // carry 2500, and by that number they are matched in the answer.
            if (!body.value("trackId").isInt())
                body.insert("trackId", key.toInt());
            // Kept while a routine picture it names was being uploaded: it goes with the id.
            if (ValueMap raw = body.value("rawData").toMap();
                ProcessGammeTypeService::withUploadedImages(raw))
                body.insert("rawData", Value(std::move(raw)));
            // Created in this run with these very values: the server has nothing newer.
            if (!m_context->createdHere.contains(key.toInt())) {
                WorkOutcome failed;
                std::optional<ValueMap> newest
                        = co_await newestValues(key.toInt(), std::move(body), failed);
                if (!newest) {
                    // Only an unreachable server stops the comparisons; any other failure keeps
                    // this entry alone and the loop goes on.
                    lost = failed.unreachable;
                    outcomes[i] = failed;
                    continue;
                }
                body = std::move(*newest);
            }
            // The request gets a copy, since the body is needed again to match the answer by its
            // trackId.
            bodies.append(body);
            sent.append({i, *stored, std::move(body)});
        }
        if (bodies.isEmpty())
            co_return outcomes;

        QList<Process> answer;
        try {
            answer = co_await m_context->repository.syncProcesses(std::move(bodies));
        } catch (...) {
            // One request carries all the bodies, so its failure is the outcome of each of them.
            // Entries left out of it keep the outcome they already have.
            const WorkOutcome failed = WorkOutcome::ofFailure(std::current_exception());
            for (const Sent &s : sent)
                outcomes[s.index] = failed;
            co_return outcomes;
        }
        // An answer with id 812 and trackId 2500 is filed under 2500. Without a trackId it is
        // filed under its own id, which matches bodies whose trackId was filled in from the key.
        QMap<qint64, qint64> idOf;
        for (const Process &p : answer) {
            co_await m_context->processes.putAwaited(MapKey(p.id), p);
            idOf.insert(p.trackId.value_or(p.id), p.id);
        }
        for (const Sent &s : sent) {
            const MapKey &key = ready.at(s.index).key;
            const auto found = idOf.constFind(s.body.value("trackId").toInt());
            if (found == idOf.cend()) {
                outcomes[s.index] = WorkOutcome::kept(
                        QStringLiteral("the server's answer holds no process for these values"));
                continue;
            }
            // The comparison uses the value as it was stored, because the body sent may have
            // gained ids, picture ids or newer server values.
            co_await eraseUnchanged(kDataBox, key, s.stored);
            // The outcome is sent even when newer values were saved meanwhile; those remain in the
            // box for a later read.
            outcomes[s.index] = WorkOutcome::sent();
        }
        co_return outcomes;
    }

    // Moves the saved values from the local id's key to the server's, which is where sendAll()
    // takes the process id from.
    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != kProcessWork)
            co_return;
        std::optional<ValueMap> body = storedEntry(kDataBox, MapKey(local.id));
        if (!body)
            co_return;
        body->insert("id", server);
        body->insert("processId", server);
        // The server links the saved values to the process created offline by its local id.
        if (!body->value("trackId").isInt())
            body->insert("trackId", local.id);
        // Written under the new key before the old one is erased, so the values are in the box
        // throughout.
        co_await storeEntry(kDataBox, MapKey(server), std::move(*body));
        // With equal ids the erase would remove the entry just written.
        if (local.id != server)
            co_await eraseEntry(kDataBox, MapKey(local.id));
    }

    QCoro::Task<void> discard(QueuedWork work) override { co_await eraseEntry(kDataBox, work.key); }

private:
    // Sets the same flag as a real connection failure, for entries that were never tried.
    static WorkOutcome unreachable()
    {
        WorkOutcome o = WorkOutcome::kept(QStringLiteral("server not reached"));
        o.unreachable = true;
        return o;
    }

    // The body's values, less those the server already holds in a newer state; none (and why
    // in `failed`) when the server's copy could not be read.
    QCoro::Task<std::optional<ValueMap>> newestValues(qint64 processId, ValueMap body,
                                                      WorkOutcome &failed)
    {
        std::optional<Process> server;
        try {
            server = co_await m_context->repository.getProcessById(processId);
        } catch (...) {
            // The reason is handed back through the parameter, because the return value can only
            // say that there is no body to send.
            failed = WorkOutcome::ofFailure(std::current_exception());
            // Its values cannot be compared: they wait, whatever the server said of the copy.
            if (failed.result == WorkResult::refused)
                failed = WorkOutcome::kept(QStringLiteral("the server's copy cannot be read: ")
                                           + failed.reason);
            co_return std::nullopt;
        }
        // When the server returns no process, or the body has no map of values, there is nothing
        // to compare and the body goes as it is.
        if (server && body.value("rawData").isMap())
            body.insert("rawData", Value(newestOf(body.value("rawData").toMap(), server->rawData)));
        co_return body;
    }

    Context m_context;
};

} // namespace

void addProcessQueues(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                      ActivityInstanceBox &instances)
{
    // Each queue holds a share of this one context, so the ids CreationQueue records are the ones
    // DataQueue checks.
    const Context context = std::make_shared<ProcessQueueContext>(api, processes, instances);
    // Registered at 10, 20, 30 and 40: creations come before everything that names a process, and
    // the gap before the values leaves room for the routine pictures at 35.
    replay.addQueue(kCreationOrder, std::make_shared<CreationQueue>(context));
    replay.addQueue(kAssignmentOrder, std::make_shared<AssignmentQueue>(context));
    replay.addQueue(kActionOrder, std::make_shared<ActionQueue>(context));
    replay.addQueue(kDataOrder, std::make_shared<DataQueue>(context));
}

} // namespace tarvik::offline
