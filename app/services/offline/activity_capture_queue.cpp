/*
 * Keeps activity readings made on the device as bodies in one cached map and replays them to the
 * server as a queue of OfflineReplay. read() lists the bodies, send() rewrites one with
 * captureBodyForServer and either holds it back or sends and erases it, and replaceId() rewrites
 * stored bodies once a device id has its server id. Changes to the map are read, altered and
 * written back without an await in between. Since a body may change while a request is out, send()
 * fetches it afresh and compares it before erasing.
 */
#include "services/offline/activity_capture_queue.h"

#include "core/translation_service.h"
#include "repositories/activity_capture_repository.h"
#include "services/activity/activity_service.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/queue_replay.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"

#include <algorithm>

namespace tarvik::offline {

// A missing id is written as "null": process 12 without equipment gives "12-null", equipment 7
// alone gives "null-7". Both read() and replaceId() split the key at a dash, so its shape must
// stay the same here and there.
QString captureCacheKey(std::optional<qint64> processId, std::optional<qint64> equipmentId)
{
    const auto text = [](std::optional<qint64> id) {
        return id ? QString::number(*id) : QStringLiteral("null");
    };
    return text(processId) + QLatin1Char('-') + text(equipmentId);
}

ValueMap keptCaptureBodies()
{
    return cacheValue(kActivityCaptureCacheKey).toMap();
}

void keepCaptureBody(const QString &key, ValueMap body)
{
    ValueMap all = keptCaptureBodies();
    all.insert(MapKey(key), Value(std::move(body)));
    putCacheValue(kActivityCaptureCacheKey, Value(std::move(all)));
}

namespace {

// The map written back at once: no other handler runs between its read and its write.
void storeCaptureBodies(ValueMap all)
{
    if (all.isEmpty())
        removeCacheValue(kActivityCaptureCacheKey);
    else
        putCacheValue(kActivityCaptureCacheKey, Value(std::move(all)));
}

// Only while it is still the body that was sent: one cached again meanwhile goes on its own turn.
bool eraseCaptureBodyIfUnchanged(const MapKey &key, const Value &sent)
{
    ValueMap all = keptCaptureBodies();
    if (all.value(key) != sent)
        return false;
    all.remove(key);
    storeCaptureBodies(std::move(all));
    return true;
}

std::optional<qint64> intOf(const Value &v)
{
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

// Given {5: 80}, the id 5 becomes 80, while 6, a null or any other value that is not an integer
// comes back as it was.
Value mapped(const Value &id, const QMap<qint64, qint64> &byTrackId)
{
    if (!id.isInt())
        return id;
    const auto found = byTrackId.constFind(id.toInt());
    return found == byTrackId.cend() ? id : Value(*found);
}

// The newest of the body's reading stamps: two bodies of one equipment under different processes
// go in the order they were made.
qint64 newestStamp(const Value &body)
{
    qint64 newest = 0;
    // A reading without an integer stamp counts as 0, so a body with none at all sorts before the
    // positive ones.
    for (const Value &entry : body["surveys"].toList())
        newest = std::max(newest, entry["idx"].isInt() ? entry["idx"].toInt() : qint64(0));
    return newest;
}

// Device id to the server's, for what the server made of it.
QMap<qint64, qint64> instancesByTrackId(const ActivityInstanceBox &instances)
{
    QMap<qint64, qint64> out;
    try {
        const QMap<qint64, ActivityInstance> grouped = ActivityService::groupData(instances);
        for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
            // A key 12 whose instance has id 90 gives 12 -> 90. A key equal to the id is left out,
            // as there is nothing to replace. If the box cannot be read the map stays empty, and
            // the ids in the bodies pass unchanged.
            if (it.key() >= 0 && it.key() != it->id)
                out.insert(it.key(), it->id);
        }
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "Activity instances not read:" << e.what();
    }
    return out;
}

// Does for processes what instancesByTrackId does for instances, with the same rule for keys and
// the same empty map on failure.
QMap<qint64, qint64> processesByTrackId(const ProcessBox &processes)
{
    QMap<qint64, qint64> out;
    try {
        const QMap<qint64, Process> grouped = processes.groupData();
        for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
            if (it.key() >= 0 && it.key() != it->id)
                out.insert(it.key(), it->id);
        }
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "Processes not read:" << e.what();
    }
    return out;
}

// Reading id to the local id of its photo still waiting in "relevesImageData".
QMultiMap<qint64, QString> queuedPhotos()
{
    // A multimap, because one reading may have several photos waiting. The photo's id is kept as
    // text, the form in which captureBodyForServer compares it with the reading's value.
    QMultiMap<qint64, QString> out;
    for (const auto &[key, record] : OfflineQueue(kReadingImageBox).entries()) {
        const Survey *reading = record["survey"].record<Survey>();
        if (reading && record["id"].isInt())
            out.insert(reading->id, record["id"].textForm());
    }
    return out;
}

// Treats each cached body as one piece of work. The two boxes are held by reference and must
// outlive the queue, which the replay keeps through a shared_ptr.
class ActivityCaptureQueue final : public ReplayQueue
{
public:
    ActivityCaptureQueue(ApiClient &api, ProcessBox &processes, ActivityInstanceBox &instances,
                         CaptureReplayNotes notes)
        : m_captures(api), m_processes(processes), m_instances(instances), m_notes(std::move(notes))
    { }

    QString name() const override { return kActivityCaptureQueue; }
    QString title() const override { return uiText(u"Relevés d'activité"); }
    QStringList boxes() const override { return {QString::fromLatin1(kCacheBox)}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        const Value all = cacheValue(kActivityCaptureCacheKey);
        // Null means that nothing is cached and passes without a log line; another value that is
        // not a map is reported and stays stored.
        if (!all.isMap()) {
            if (!all.isNull())
                qCWarning(lcOffline) << "Cached activity readings that cannot be read left stored";
            return out;
        }
        for (const auto &[key, body] : all.toMap()) {
            if (!body.isMap()) {
                qCWarning(lcOffline) << "Cached activity readings that cannot be read left stored:"
                                     << key.toString();
                continue;
            }
            QueuedWork w;
            w.key = key;
            w.stored = body;
            // The process and the instance go into `about` under the same two kinds that
            // replaceId() acts on.
            const std::optional<qint64> process = intOf(body["processId"]);
            if (process)
                w.about.append(WorkRef{kProcessWork, *process});
            if (const std::optional<qint64> instance = intOf(body["activityInstanceId"]))
                w.about.append(WorkRef{kActivityInstanceWork, *instance});
            // Without an integer equipment id in the body, the label takes what follows the first
            // dash of the key: "null-7" gives "7".
            const QString equipment = body["equipmentId"].isInt()
                    ? body["equipmentId"].textForm()
                    : key.toString().section(QLatin1Char('-'), 1);
            w.label = process
                    ? processWorkLabel(m_processes, u"Relevés d'activité du processus", *process)
                    : uiText(u"Relevés d'activité de l'équipement") + QLatin1Char(' ') + equipment;
            out.append(std::move(w));
        }
        // Stable, so bodies with equal stamps keep the order of the map.
        std::stable_sort(out.begin(), out.end(), [](const QueuedWork &a, const QueuedWork &b) {
            return newestStamp(a.stored) < newestStamp(b.stored);
        });
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // Read again, since the body may have been replaced or removed after read() listed it.
        // From here on `now` stands for what is being sent.
        const Value now = keptCaptureBodies().value(work.key);
        if (!now.isMap())
            co_return WorkOutcome::gone();
        // Ids are mapped on a copy at the moment of sending, so server ids already known to the
        // boxes are used even if the stored body still has the device's.
        ValueMap body = captureBodyForServer(now.toMap(), instancesByTrackId(m_instances),
                                             processesByTrackId(m_processes), queuedPhotos());
        // Tested on the rewritten body: once an id is mapped to the server's, the checks look at
        // that one.
        if (const std::optional<WorkOutcome> held = heldBack(body))
            co_return *held;
        // The list can be empty because its readings were all left out for photos still waiting.
        // No request is made then, and the body is erased as done.
        if (!body.value("surveys").toList().isEmpty()) {
            ValueMap answer;
            try {
                QCoro::Task<ValueMap> update = m_captures.updateSurvey(body);
                answer = co_await update;
            } catch (...) {
                // Returning here leaves the body stored, so a failed request loses no readings.
                co_return WorkOutcome::ofFailure(std::current_exception());
            }
            tellSent(body, answer);
        }
        // Compared with the stored form and not with the rewritten copy, which may differ in ids
        // and readings.
        eraseCaptureBodyIfUnchanged(work.key, now);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        // Bodies refer to these two kinds only, and an id equal to the server's needs no change.
        if ((local.kind != kActivityInstanceWork && local.kind != kProcessWork)
            || local.id == server)
            co_return;
        QMap<qint64, qint64> instances;
        QMap<qint64, qint64> processes;
        if (local.kind == kActivityInstanceWork)
            instances.insert(local.id, server);
        else {
            processes.insert(local.id, server);
            // Instances made with the process took their server ids with it.
            instances = instancesByTrackId(m_instances);
        }
        const ValueMap all = keptCaptureBodies();
        ValueMap out;
        bool changed = false;
        for (const auto &[key, body] : all) {
            // The whole map is written back below, so an entry that cannot be read must be carried
            // over or it would be lost.
            if (!body.isMap()) {
                out.insert(key, body);
                continue;
            }
            // No photos are passed, so the stored body keeps its photo readings; they are left out
            // only of the copy made for sending.
            const ValueMap moved = captureBodyForServer(body.toMap(), instances, processes, {});
            changed = changed || Value(moved) != body;
            MapKey to = key;
            // The key names the process too: when process 12 becomes 340, "12-7" is renamed
            // "340-7". Keys that start with another process, or with "null", stay.
            if (local.kind == kProcessWork && key.isText()
                && key.toText().section(QLatin1Char('-'), 0, 0) == QString::number(local.id)) {
                const QString renamed = QString::number(server) + QLatin1Char('-')
                        + key.toText().section(QLatin1Char('-'), 1);
                // A body cached under the server's id already is newer: both stay.
                if (!all.contains(MapKey(renamed)) && !out.contains(MapKey(renamed))) {
                    to = MapKey(renamed);
                    changed = true;
                }
            }
            out.insert(to, Value(moved));
        }
        // Skips the write when neither an id nor a key was altered.
        if (changed)
            storeCaptureBodies(std::move(out));
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        // Compared with the body as it was listed: readings cached again under the key since then
        // are not discarded.
        eraseCaptureBodyIfUnchanged(work.key, work.stored);
        co_return;
    }

private:
    // What the capture shows of it is not the replay's concern: a failure there is only logged.
    void tellSent(const ValueMap &body, const ValueMap &answer) const
    {
        if (!m_notes.sent)
            return;
        try {
            m_notes.sent(body, answer);
        } catch (const std::exception &e) {
            qCWarning(lcOffline) << "Sent activity readings not shown:" << e.what();
        }
    }

    // An instance or process the server has not made yet is never named by its device id.
    std::optional<WorkOutcome> heldBack(const ValueMap &body) const
    {
        if (const std::optional<qint64> process = intOf(body.value("processId"))) {
            // A creation still queued under this id means the process has no server id yet, so the
            // body waits for a later run.
            if (OfflineQueue(kCreationBox).get(MapKey(*process)))
                return WorkOutcome::kept(QStringLiteral("its process is not on the server yet"));
        }
        const std::optional<qint64> instance = intOf(body.value("activityInstanceId"));
        if (!instance)
            return std::nullopt;
        if (OfflineQueue(kActivityInstanceCreationBox).get(MapKey(*instance)))
            return WorkOutcome::kept(
                    QStringLiteral("its activity instance is not on the server yet"));
        // Reached when no creation is queued for the instance: an id that is still local has
        // nothing waiting here that would replace it, so the body is refused instead of kept.
        if (ActivityService::isLocalInstanceId(*instance))
            return WorkOutcome::refused(
                    0, uiText(u"L'instance d'activité de ces relevés n'est pas sur le serveur"));
        return std::nullopt;
    }

    ActivityCaptureRepository m_captures;
    ProcessBox &m_processes;
    ActivityInstanceBox &m_instances;
    CaptureReplayNotes m_notes;
};

} // namespace

// Works on a copy and changes ids in three places: the body's instance, its process, and the
// instance inside each reading's observation. With the photos of send() it also leaves readings
// out; with the empty map of replaceId() it only rewrites ids.
ValueMap captureBodyForServer(const ValueMap &body, const QMap<qint64, qint64> &instancesByTrackId,
                              const QMap<qint64, qint64> &processesByTrackId,
                              const QMultiMap<qint64, QString> &queuedPhotos)
{
    ValueMap out = body;
    if (out.contains("activityInstanceId"))
        out.insert("activityInstanceId",
                   mapped(out.value("activityInstanceId"), instancesByTrackId));
    if (out.contains("processId"))
        out.insert("processId", mapped(out.value("processId"), processesByTrackId));
    ValueList surveys;
    for (const Value &entry : body.value("surveys").toList()) {
        if (!entry.isMap()) {
            surveys.append(entry);
            continue;
        }
        const Value &id = entry["id"];
        // The value is the local id of a photo still waiting in its own queue, so the reading is
        // left out. With {31: "4"} queued, reading 31 with value 4 is skipped, while reading 31
        // with value 9 stays.
        if (id.isInt() && !entry["value"].isNull()
            && queuedPhotos.contains(id.toInt(), entry["value"].textForm()))
            continue;
        if (!entry["observation"].isMap()) {
            surveys.append(entry);
            continue;
        }
        ValueMap reading = entry.toMap();
        ValueMap observation = reading.value("observation").toMap();
        observation.insert("activityInstanceId",
                           mapped(observation.value("activityInstanceId"), instancesByTrackId));
        reading.insert("observation", Value(std::move(observation)));
        surveys.append(Value(std::move(reading)));
    }
    // A body without the key does not gain an empty list, which replaceId() would otherwise take
    // for a change.
    if (body.contains("surveys"))
        out.insert("surveys", Value(std::move(surveys)));
    return out;
}

void addActivityCaptureQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                             ActivityInstanceBox &instances, CaptureReplayNotes notes)
{
    // The queue keeps references to both boxes, so they must live as long as the replay holds it.
    replay.addQueue(
            kActivityCaptureOrder,
            std::make_shared<ActivityCaptureQueue>(api, processes, instances, std::move(notes)));
}

// Runs the replay to its end and only then asks what is waiting, so bodies sent in this run are
// not counted. Work of queues other than the readings and their photos is ignored.
QCoro::Task<CaptureReplayLeft> replayActivityCapture(OfflineReplay &replay)
{
    QCoro::Task<ReplaySummary> run = replay.run();
    const ReplaySummary summary = co_await run;
    CaptureReplayLeft left;
    left.ran = summary.ran;
    for (const WaitingWork &work : replay.waiting()) {
        if (work.queue == kActivityCaptureQueue)
            ++left.bodies;
        else if (work.queue == QString::fromLatin1(kReadingImageBox))
            ++left.photos;
    }
    co_return left;
}

} // namespace tarvik::offline
