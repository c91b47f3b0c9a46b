#include "services/offline/process_releves_service.h"

#include "services/offline/offline_files.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"

#include <stdexcept>

namespace tarvik {

namespace {

using ReadingList = ValueList;

ReadingList readingsOf(const ValueMap &index, qint64 activityId, qint64 equipmentId)
{
    return index.value(MapKey(activityId)).toMap().value(MapKey(equipmentId)).toList();
}

void storeReadings(ValueMap index, qint64 activityId, qint64 equipmentId, ReadingList list)
{
    ValueMap activity = index.value(MapKey(activityId)).toMap();
    activity.insert(MapKey(equipmentId), Value(std::move(list)));
    index.insert(MapKey(activityId), Value(std::move(activity)));
    offline::putCacheValue(offline::kReadingImagesCacheKey, Value(std::move(index)));
}

qint64 readingId(const Value &v)
{
    const Survey *s = v.record<Survey>();
    return s ? s->id : -1;
}

} // namespace

ValueMap ProcessRelevesService::saveImageToLocal(qint64 activityInstanceId, qint64 activityId,
                                                 qint64 equipmentId, const QString &photoPath,
                                                 qint64 activityEquipmentId,
                                                 const ValueMap &payload, const Survey &reading,
                                                 const Clock &clock)
{
    if (!reading.value.isNull() && !reading.value.isInt())
        throw std::invalid_argument("a reading with an image must hold an integer value");
    const qint64 valueId
            = reading.value.isInt() ? reading.value.toInt() : offline::nextLocalId(clock);
    const QString name = offline::safeFileName(photoPath, clock);
    const QString merged = payload.value("mergedFile").toText();
    const std::optional<QString> mergedPath = offline::writeOfflineFile(
            QStringLiteral("%1_%2").arg(valueId).arg(name), offline::base64ToBytes(merged));

    ValueMap record;
    record.insert("activiteInstanceId", activityInstanceId);
    record.insert("id", valueId);
    record.insert("name", name);
    record.insert("file", offline::fileToBase64(photoPath).value_or(QString()));
    record.insert("payload", payload);
    record.insert("survey", Value::fromRecord(reading));
    record.insert("mergedFile", merged);
    record.insert("objectActiviteId", activityEquipmentId);
    offline::OfflineQueue(offline::kReadingImageBox)
            .put(MapKey(offline::readingImageKey(valueId)), std::move(record));

    ValueList tracks;
    for (const Value &t : payload.value("tracks").toList()) {
        ValueMap track = t.toMap();
        const QString type = track.value("type").toText();
        if (type == u"image" || type == u"pdf")
            track.insert("path", photoPath);
        tracks.append(Value(std::move(track)));
    }
    ValueMap config;
    config.insert("id", valueId);
    config.insert("nom", name);
    config.insert("path", mergedPath ? Value(*mergedPath) : Value());
    config.insert("imageDrawingTrack", Value(std::move(tracks)));
    config.insert("value", valueId);

    Survey copy = reading;
    copy.imageConfig = config;
    copy.value = valueId;
    const ValueMap index = offline::cacheValue(offline::kReadingImagesCacheKey).toMap();
    ReadingList list = readingsOf(index, activityId, equipmentId);
    bool replaced = false;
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
            break;
        }
    }
    storeReadings(index, activityId, equipmentId, std::move(list));
}

} // namespace tarvik
