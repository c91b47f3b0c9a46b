/*
 * Lays work still queued on the device over the copies of a process that come from the server, and
 * tells whether such work exists. Each question walks a queue box and matches the ids in an
 * entry's key and fields against the process's id and trackId, so that an entry is found under
 * either. Step state is taken as a block from the stored copy, while queued element signatures are
 * merged one by one into the groups the caller passes.
 */
#include "services/offline/queued_steps.h"

#include "core/log.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/process_signature_service.h"
#include "services/offline/queue_replay.h"
#include "storages/access_boxes.h"
#include "storages/process_boxes.h"

#include <exception>

namespace tarvik::offline {

namespace {

// The ids the process may be named by in a queue: its own, and the local one it was created
// under until every queue names the server's.
QSet<qint64> namesOf(const Process &process)
{
    QSet<qint64> ids{process.id};
    if (process.trackId)
        ids.insert(*process.trackId);
    return ids;
}

bool namesAny(const QList<qint64> &ids, const QSet<qint64> &wanted)
{
    for (const qint64 id : ids) {
        if (wanted.contains(id))
            return true;
    }
    return false;
}

// A queued element signature as the form shows it until the server has it.
SignatureModel queuedSignature(const UserBox &users, const ValueMap &body, qint64 processId)
{
    SignatureModel s;
    // Queued signatures all carry -1, so this id cannot tell two of them apart.
    s.id = -1;
    const Value &signer = body.value("userNominative");
    s.utilisateur.id = signer.isInt() ? signer.toInt() : 0;
    // A signer the device does not know keeps the bare id, or 0 when the body has no integer
    // there.
    if (const std::optional<User> known = users.get(MapKey(s.utilisateur.id)))
        s.utilisateur = *known;
    s.processId = processId;
    if (body.value("content").isText())
        s.content = body.value("content").toText();
    s.certificated = true;
    if (body.value("tab").isMap())
        s.tab = body.value("tab").toMap();
    if (body.value("signed_time").isText()) {
        SignatureDetail detail;
        detail.timestamp = body.value("signed_time").toText();
        s.signature = detail;
    }
    return s;
}

} // namespace

SignatureGroups withQueuedSignatures(const UserBox &users, SignatureGroups groups,
                                     const Process &process)
{
    const QSet<qint64> ids = namesOf(process);
    for (const auto &[key, value] : OfflineQueue(kSignatureBox).entries()) {
        if (!key.isText() || !value.isMap()
            || signatureKindOf(key.toText()) != SignatureKind::element
            || !namesAny(entryProcessIds(key, {&value["process_id"]}), ids))
            continue;
        const ValueMap &body = value.toMap();
        const Value &element = body.value("metrique_id");
        if (!element.isInt())
            continue;
        // The signature takes the process's present id, even when its entry was found under the
        // local one.
        const SignatureModel shown = queuedSignature(users, body, process.id);
        const Value &tab = body.value("tab");
        const std::optional<QString> tabId = tab.isMap() && !tab["id"].isNull()
                ? std::optional<QString>(tab["id"].textForm())
                : std::nullopt;
        groups = ProcessSignatureService::mergeSignature(std::move(groups), element.toInt(),
                                                         shown.utilisateur.id, tabId, shown);
    }
    return groups;
}

QSet<qint64> processesWithQueuedSteps()
{
    QSet<qint64> ids;
    for (const auto &[key, value] : OfflineQueue(kActionBox).entries()) {
        // An entry with key "2500-4" and processId 812 puts both 2500 and 812 in the set, so the
        // process is found before and after it gets its server id.
        for (const qint64 id : entryProcessIds(key, {&value["processId"], &value["id"]}))
            ids.insert(id);
    }
    return ids;
}

bool hasQueuedSteps(const Process &process)
{
    return processesWithQueuedSteps().intersects(namesOf(process));
}

QList<ValueMap> queuedStepActions(const Process &process)
{
    const QSet<qint64> ids = namesOf(process);
    QList<ValueMap> out;
    for (const auto &[key, value] : OfflineQueue(kActionBox).entries()) {
        // Entries that are not maps are left out here, a test processesWithQueuedSteps does not
        // make.
        if (value.isMap()
            && namesAny(entryProcessIds(key, {&value["processId"], &value["id"]}), ids))
            out.append(value.toMap());
    }
    return out;
}

Process withStepsOf(Process theirs, const Process &mine)
{
    // These five fields go together: taking some from each copy could show a status that does not
    // fit the step records. The rest stays as the server sent it.
    theirs.processDetails = mine.processDetails;
    theirs.etatEtapes = mine.etatEtapes;
    theirs.status = mine.status;
    theirs.color = mine.color;
    theirs.lastStatus = mine.lastStatus;
    return theirs;
}

QList<Process> keepingQueuedSteps(const ProcessBox &processes, QList<Process> theirs)
{
    // Read once for the whole list, so the queue is not walked again for each process.
    QSet<qint64> queued;
    try {
        queued = processesWithQueuedSteps();
    } catch (const std::exception &e) {
        // Unreadable queue: the server's copies are kept as they came.
        qCWarning(lcStore) << "The queued step actions could not be read:" << e.what();
        return theirs;
    }
    if (queued.isEmpty())
        return theirs;
    for (Process &p : theirs) {
        if (!queued.intersects(namesOf(p)))
            continue;
        // Without a stored copy there is no step state to take over, and the server's copy stays
        // as it is.
        const std::optional<Process> mine = processes.get(MapKey(p.id));
        if (mine)
            p = withStepsOf(std::move(p), *mine);
    }
    return theirs;
}

Process keepingQueuedSteps(const ProcessBox &processes, Process theirs)
{
    QList<Process> one{std::move(theirs)};
    // The list overload gives back as many processes as it got, so there is one to take.
    return keepingQueuedSteps(processes, std::move(one)).takeFirst();
}

QList<const char *> processWorkBoxes()
{
    // hasWorkOnDevice looks in these boxes and no others: a new queue of process work must be
    // added here to be noticed.
    return {kCreationBox, kDataBox, kActionBox, kSignatureBox, kFileBox, kRoutineImageBox};
}

bool hasWorkOnDevice(const Process &process)
{
    const QSet<qint64> ids = namesOf(process);
    for (const char *box : processWorkBoxes()) {
        for (const auto &[key, value] : OfflineQueue(box).entries()) {
            // The queues spell the field differently: step actions use "processId", signatures
            // "process_id".
            if (namesAny(entryProcessIds(key, {&value["processId"], &value["process_id"]}), ids))
                return true;
        }
    }
    return false;
}

} // namespace tarvik::offline
