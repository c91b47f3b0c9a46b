/*
 * Keeps the photos of readings taken offline and sends them once the server can take them. A
 * capture leaves two traces that share one value id: a queue entry holding the photo's bytes, and
 * a reading in the cached index, which is nested by activity id, then equipment id. The replay
 * queue reads the entries, follows their activity instance from its local id to the server's,
 * uploads the photo or resumes from an upload already answered, then clears the index and last the
 * entry. Every wait in between may let the entry change, so it is compared with the stored one
 * before it is marked or deleted.
 */
#include "services/offline/process_releves_service.h"

#include "core/translation_service.h"
#include "repositories/fichier_repository.h"
#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"

#include <QFile>

#include <stdexcept>

namespace tarvik {

namespace {

using ReadingList = ValueList;

// Callers count on a level that is not in the index yet reading as empty, as it is for the first
// photo of an activity.
ReadingList readingsOf(const ValueMap &index, qint64 activityId, qint64 equipmentId)
{
    return index.value(MapKey(activityId)).toMap().value(MapKey(equipmentId)).toList();
}

// Replaces the list of one equipment and writes the whole index back; the other equipments of the
// activity and the other activities are carried over from the copy passed in. An empty list is
// stored as such, the equipment's key is not removed.
void storeReadings(ValueMap index, qint64 activityId, qint64 equipmentId, ReadingList list)
{
    ValueMap activity = index.value(MapKey(activityId)).toMap();
    activity.insert(MapKey(equipmentId), Value(std::move(list)));
    index.insert(MapKey(activityId), Value(std::move(activity)));
    offline::putCacheValue(offline::kReadingImagesCacheKey, Value(std::move(index)));
}

// Gives -1 for an element that holds no Survey, so that the searches by id can pass over it.
qint64 readingId(const Value &v)
{
    const Survey *s = v.record<Survey>();
    return s ? s->id : -1;
}

} // namespace

// Stores the photo in three steps: the merged picture as a file, the queue entry for the replay,
// then the index for display. The configuration returned is the one placed in the indexed copy of
// the reading.
ValueMap ProcessRelevesService::saveImageToLocal(qint64 activityInstanceId, qint64 activityId,
                                                 qint64 equipmentId, const QString &photoPath,
                                                 qint64 activityEquipmentId,
                                                 const ValueMap &payload, const Survey &reading,
                                                 const Clock &clock)
{
    // The reading's value doubles as the photo's id, so only an integer can be reused; null means
    // that an id has yet to be made.
    if (!reading.value.isNull() && !reading.value.isInt())
        throw std::invalid_argument("a reading with an image must hold an integer value");
    // A reading whose value is 812 keeps 812 and therefore the same queue key, so a photo taken
    // again overwrites the waiting one instead of adding a second entry.
    const qint64 valueId
            = reading.value.isInt() ? reading.value.toInt() : offline::nextLocalId(clock);
    const QString name = offline::safeFileName(photoPath, clock);
    const QString merged = payload.value("mergedFile").toText();
    // The id in front keeps pictures of the same name apart: id 812 and name plan.jpg give
    // 812_plan.jpg.
    const std::optional<QString> mergedPath = offline::writeOfflineFile(
            QStringLiteral("%1_%2").arg(valueId).arg(name), offline::base64ToBytes(merged));

    ValueMap record;
    record.insert("activiteInstanceId", activityInstanceId);
    record.insert("id", valueId);
    record.insert("name", name);
    // The bytes travel in the entry, so sending does not depend on the photo still being at its
    // path. A photo that cannot be read leaves no content here, which readingImageFault turns into
    // a refusal before any request.
    record.insert("file", offline::fileToBase64(photoPath).value_or(QString()));
    record.insert("payload", payload);
    // The reading goes into the queue as it was given; the value id is set only in the copy made
    // for the index.
    record.insert("survey", Value::fromRecord(reading));
    record.insert("mergedFile", merged);
    record.insert("objectActiviteId", activityEquipmentId);
    offline::OfflineQueue(offline::kReadingImageBox)
            .put(MapKey(offline::readingImageKey(valueId)), std::move(record));

    ValueList tracks;
    for (const Value &t : payload.value("tracks").toList()) {
        // A copy of the track: the queued payload keeps the paths it came with, only the displayed
        // configuration points to the photo on the device.
        ValueMap track = t.toMap();
        const QString type = track.value("type").toText();
        if (type == u"image" || type == u"pdf")
            track.insert("path", photoPath);
        tracks.append(Value(std::move(track)));
    }
    ValueMap config;
    config.insert("id", valueId);
    config.insert("nom", name);
    // Null when the merged picture could not be written; the photo is queued and indexed all the
    // same.
    config.insert("path", mergedPath ? Value(*mergedPath) : Value());
    config.insert("imageDrawingTrack", Value(std::move(tracks)));
    config.insert("value", valueId);

    Survey copy = reading;
    copy.imageConfig = config;
    // forgetIndexedReading compares this value with the entry's id to tell which photo the indexed
    // reading belongs to.
    copy.value = valueId;
    const ValueMap index = offline::cacheValue(offline::kReadingImagesCacheKey).toMap();
    ReadingList list = readingsOf(index, activityId, equipmentId);
    bool replaced = false;
    // One reading has one place in the list: a new photo of it replaces the element where it
    // stands, so the order is kept, and only an unknown reading is appended.
    for (Value &v : list) {
        if (readingId(v) == reading.id) {
            v = Value::fromRecord(copy);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        list.append(Value::fromRecord(copy));
    storeReadings(index, activityId, equipmentId, std::move(list));
    return config;
}

// Undoes both halves of saveImageToLocal. The queue entry is found by the value id, the indexed
// reading by its own id, whatever value it holds.
void ProcessRelevesService::deleteImageLocal(qint64 valueId, qint64 readingIdToRemove,
                                             qint64 equipmentId, qint64 activityId)
{
    offline::OfflineQueue(offline::kReadingImageBox)
            .remove(MapKey(offline::readingImageKey(valueId)));
    const ValueMap index = offline::cacheValue(offline::kReadingImagesCacheKey).toMap();
    ReadingList list = readingsOf(index, activityId, equipmentId);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (readingId(list[i]) == readingIdToRemove) {
            list.removeAt(i);
            // Saving keeps one element for a reading, so the first match ends the search; going on
            // would also need the index corrected after removeAt.
            break;
        }
    }
    storeReadings(index, activityId, equipmentId, std::move(list));
}

namespace offline {

namespace {

// The asset the server made of a queued photo, recorded as soon as it answers: a later attempt
// sets the reading's value to it instead of uploading the photo again.
const char *const kImageUploadedAsset = "uploadedAsset";

// The queue's box itself, used where a write has to be awaited or a single entry compared with
// what is stored now.
Box &readingImageBox()
{
    return boxStore().box(QString::fromLatin1(kReadingImageBox), BoxKind::untyped());
}

// The server's instance made of an activity instance created on the device: the one the store
// holds with that local id as its track id.
std::optional<qint64> serverInstanceOf(const ActivityInstanceBox &instances, qint64 local)
{
    try {
        for (const ActivityInstance &instance : instances.getAll().values()) {
            // With local id 5, an instance stored as id 90 and track id 5 gives 90. One still
            // stored under id 5 is passed over, since it has no other id to offer.
            if (instance.trackId == local && instance.id != local)
                return instance.id;
        }
    } catch (const std::exception &e) {
        // A failed read counts as not found, so callers go on with the id they have.
        qCWarning(lcOffline) << "Activity instances not read:" << e.what();
    }
    return std::nullopt;
}

// Without a readable instance there is no process to name; the entry is still listed, only with
// one reference less.
std::optional<qint64> processOfInstance(const ActivityInstanceBox &instances, qint64 instanceId)
{
    try {
        if (const std::optional<ActivityInstance> instance = instances.get(MapKey(instanceId)))
            return instance->processId;
    } catch (const std::exception &e) {
        qCWarning(lcOffline) << "Activity instance" << instanceId << "not read:" << e.what();
    }
    return std::nullopt;
}

// Why a queued photo can never be sent as it is stored, in the user's words; none when it can.
std::optional<QString> readingImageFault(const Value &stored)
{
    // send() takes the Survey out of the entry without a null check and relies on this test having
    // come first.
    if (!stored.isMap() || !stored["id"].isInt() || !stored["survey"].record<Survey>())
        return uiText(u"Ce relevé en attente ne peut pas être lu");
    // Once the upload has been answered, neither the bytes nor the drawing are needed again, so
    // their absence no longer matters.
    if (stored[kImageUploadedAsset].isInt())
        return std::nullopt;
    if (!stored["file"].isText() || base64ToBytes(stored["file"].toText()).isEmpty())
        return uiText(u"Le fichier n'est plus sur l'appareil");
    const Value &tracks = stored["payload"]["tracks"];
    // The order of the tests counts: first() needs a list with at least one element.
    if (!stored["payload"].isMap() || !tracks.isList() || tracks.toList().isEmpty()
        || !tracks.toList().first().isMap())
        return uiText(u"Le dessin de la photo ne peut pas être lu");
    return std::nullopt;
}

// Takes the reading shown with the photo out of the capture's offline index.
QCoro::Task<void> forgetIndexedReading(qint64 valueId, qint64 readingIdToForget)
{
    const Value index = cacheValue(kReadingImagesCacheKey);
    if (!index.isMap())
        co_return;
    ValueMap out;
    bool changed = false;
    // The queue entry does not hold the activity's or the equipment's id, so the whole index is
    // searched. Elements of an unexpected shape are copied over unchanged.
    for (const auto &[activity, byEquipment] : index.toMap()) {
        if (!byEquipment.isMap()) {
            out.insert(activity, byEquipment);
            continue;
        }
        ValueMap equipments;
        for (const auto &[equipment, list] : byEquipment.toMap()) {
            ValueList kept;
            for (const Value &v : list.toList()) {
                const Survey *s = v.record<Survey>();
                // Both must match: for value id 812, reading 7 with value 812 goes, while reading
                // 7 with value 900, a photo stored under another id, stays.
                if (s && s->id == readingIdToForget && s->value == Value(valueId)) {
                    changed = true;
                    continue;
                }
                kept.append(v);
            }
            equipments.insert(equipment, list.isList() ? Value(std::move(kept)) : list);
        }
        out.insert(activity, Value(std::move(equipments)));
    }
    // Without a match the index is not written at all.
    if (!changed)
        co_return;
    Box &cache = boxStore().box(QString::fromLatin1(kCacheBox), BoxKind::untyped());
    MapKey key(kReadingImagesCacheKey);
    Value rewritten(std::move(out));
    co_await cache.put(std::move(key), std::move(rewritten));
}

// A file written for one upload, removed once the upload has ended.
struct UploadFile
{
    QString path;
    // Runs on a normal return and on an exception alike, since the object is a local of the
    // sending coroutine. An empty path means that no file was written.
    ~UploadFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// Holds no entry between calls: what read() gives is a snapshot, and send() fetches the entry
// again by its key.
class ReadingImageQueue final : public ReplayQueue
{
public:
    ReadingImageQueue(ApiClient &api, ActivityInstanceBox &instances)
        : m_fichiers(api), m_instances(instances)
    { }

    QString name() const override { return QString::fromLatin1(kReadingImageBox); }
    QString title() const override { return uiText(u"Photos des relevés d'activité"); }
    QStringList boxes() const override { return {name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        for (const auto &[key, value] : OfflineQueue(kReadingImageBox).entries()) {
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const Survey *reading = value["survey"].record<Survey>();
            const QString name = reading ? reading->name.trimmed() : QString();
            const QString what = uiText(u"Photo du relevé");
            // A reading named Pression gives « Pression » after the title; one without a name, or
            // an unreadable one, shows its queue key in brackets.
            w.label = name.isEmpty()
                    ? what + QStringLiteral(" (") + key.toString() + QLatin1Char(')')
                    : what + QStringLiteral(" « ") + name + QStringLiteral(" »");
            // The instance, and the process it belongs to, may still be the device's own.
            const Value &instance = value["activiteInstanceId"];
            // An entry without an integer instance names no work it depends on, and is later sent
            // without an instance id.
            if (instance.isInt()) {
                w.about.append(WorkRef{kActivityInstanceWork, instance.toInt()});
                if (const std::optional<qint64> process
                    = processOfInstance(m_instances, instance.toInt()))
                    w.about.append(WorkRef{kProcessWork, *process});
            }
            out.append(std::move(w));
        }
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        // The entry may have been replaced or removed since read(), so the stored one counts, not
        // work.stored.
        const std::optional<Value> now = readingImageBox().find(work.key);
        if (!now)
            co_return WorkOutcome::gone();
        // Checked before any request: such an entry would fail at every attempt.
        if (const std::optional<QString> fault = readingImageFault(*now))
            co_return WorkOutcome::refused(0, *fault);
        ValueMap entry = now->toMap();
        std::optional<qint64> instanceId;
        if (entry.value("activiteInstanceId").isInt()) {
            instanceId = entry.value("activiteInstanceId").toInt();
            // An instance made on the device that the server has made since, in an earlier run
            // or outside the process work, is known by its track id.
            if (const std::optional<qint64> server = serverInstanceOf(m_instances, *instanceId))
                instanceId = server;
            // A local id is never sent.
            if (OfflineQueue(kActivityInstanceCreationBox).get(MapKey(*instanceId)))
                co_return WorkOutcome::kept(
                        QStringLiteral("its activity instance is not on the server yet"));
        }
        // Stored before the first attempt, so that every attempt names the same upload.
        if (!entry.value(kCreationKeyField).isText()) {
            // Set in entry as well as in the box: recordUpload and the final check compare the two
            // and would otherwise take the entry for a newer photo.
            entry.insert(kCreationKeyField, newCreationKey());
            Value keyed(entry);
            co_await readingImageBox().put(work.key, std::move(keyed));
        }
        // A copy, so that it does not hang on entry, which recordUpload changes while the reading
        // is still needed.
        const Survey reading = *entry.value("survey").record<Survey>();
        const std::optional<qint64> objectId = entry.value("objectActiviteId").isInt()
                ? std::optional<qint64>(entry.value("objectActiviteId").toInt())
                : std::nullopt;
        Value answer;
        try {
            // An earlier attempt got its asset but did not finish; only the reading's value
            // remains to be set.
            if (entry.value(kImageUploadedAsset).isInt()) {
                QCoro::Task<Value> capture = m_fichiers.setCapturedValue(
                        entry.value(kImageUploadedAsset).textForm(), reading,
                        QStringLiteral("false"), instanceId, objectId);
                answer = co_await capture;
            } else {
                UploadFile file;
                const QString name = safeFileName(entry.value("name").toText(), SystemClock());
                file.path = writeOfflineFile(name, base64ToBytes(entry.value("file").toText()))
                                    .value_or(QString());
                // Kept, not refused: the entry itself is sound, and writing the file may work in
                // another run.
                if (file.path.isEmpty())
                    co_return WorkOutcome::kept(
                            QStringLiteral("the photo could not be written to a file"));
                QCoro::Task<Value> upload = m_fichiers.uploadAssetFichier(
                        file.path, entry.value("payload").toMap(), reading, QStringLiteral("false"),
                        instanceId, objectId);
                answer = co_await upload;
                const Value asset = answer.isMap() ? answer["id"] : Value();
                if (asset.isInt())
                    co_await recordUpload(work.key, entry, asset);
            }
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        // Without a value the reading is not known to be updated, so the entry stays. If its asset
        // was recorded above, the next attempt takes the short way.
        const Value value = answer.isMap() ? answer["value"] : Value();
        if (value.isNull() || value.textForm().isEmpty())
            co_return WorkOutcome::kept(
                    QStringLiteral("the reading's new value was answered without content"));
        // A photo taken again meanwhile stays, and so does its place in the index.
        const auto unchanged = [&work, &entry] {
            const std::optional<Value> stored = readingImageBox().find(work.key);
            return stored && *stored == Value(entry);
        };
        // Tested twice because forgetIndexedReading suspends, and a new photo may be stored
        // meanwhile. The entry goes last: if the run stops between the two steps, it is still
        // queued and the next run can finish.
        if (unchanged()) {
            co_await forgetIndexedReading(entry.value("id").toInt(), reading.id);
            if (unchanged())
                co_await readingImageBox().deleteKey(work.key);
        }
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef local, qint64 server) override
    {
        if (local.kind != kActivityInstanceWork && local.kind != kProcessWork)
            co_return;
        // A copy of the entries, so the writes below do not disturb the loop.
        const auto entries = OfflineQueue(kReadingImageBox).entries();
        for (const auto &[key, value] : entries) {
            const Value &instance = value["activiteInstanceId"];
            if (!instance.isInt())
                continue;
            std::optional<qint64> moved;
            // For an instance the ids are compared directly: an entry naming 5 takes 90 when 5
            // became 90. For a process the entry holds no process id, so each instance is looked
            // up by its track id instead.
            if (local.kind == kActivityInstanceWork && instance.toInt() == local.id)
                moved = server;
            else if (local.kind == kProcessWork)
                // Instances made with the process took their server ids with it.
                moved = serverInstanceOf(m_instances, instance.toInt());
            // Nothing to write when no server id is known or the entry already carries it.
            if (!moved || *moved == instance.toInt())
                continue;
            ValueMap entry = value.toMap();
            entry.insert("activiteInstanceId", *moved);
            Value rewritten(std::move(entry));
            co_await readingImageBox().put(key, std::move(rewritten));
        }
    }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        const Survey *reading = work.stored["survey"].record<Survey>();
        // An entry too damaged to name its reading skips the index, but is still deleted below.
        if (reading && work.stored["id"].isInt())
            co_await forgetIndexedReading(work.stored["id"].toInt(), reading->id);
        if (readingImageBox().containsKey(work.key))
            co_await readingImageBox().deleteKey(work.key);
    }

private:
    // Unless the photo was queued again meanwhile (the newer one then goes on its own turn).
    static QCoro::Task<void> recordUpload(MapKey key, ValueMap &entry, Value asset)
    {
        const std::optional<Value> now = readingImageBox().find(key);
        // Compares the full content, creation key included, so a photo stored anew under the same
        // key is not marked with the asset of the old one.
        if (!now || *now != Value(entry))
            co_return;
        // entry is the sender's own map: marking it too keeps it equal to the stored one, which
        // the check before deletion needs.
        entry.insert(kImageUploadedAsset, std::move(asset));
        Value marked(entry);
        co_await readingImageBox().put(std::move(key), std::move(marked));
    }

    FichierRepository m_fichiers;
    ActivityInstanceBox &m_instances;
};

} // namespace

void addReadingImageQueue(OfflineReplay &replay, ApiClient &api, ActivityInstanceBox &instances)
{
    replay.addQueue(kReadingImageOrder, std::make_shared<ReadingImageQueue>(api, instances));
}

} // namespace offline

} // namespace tarvik
