#include "blocs/equipment/equipment_survey_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "core/json.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "storages/activity_boxes.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace tarvik {

namespace {

Box &surveyQueueBox(const char *name)
{
    return boxStore().box(QString::fromLatin1(name));
}

QString jsonText(const Value &value)
{
    return QString::fromUtf8(toJson(value));
}

// A time of day as the time view gives it: {"hour", "minute"}, a date-time or "HH:mm".
std::optional<std::pair<int, int>> hourAndMinute(const Value &value)
{
    if (value.isMap() && value["hour"].isInt() && value["minute"].isInt())
        return std::pair(int(value["hour"].toInt()), int(value["minute"].toInt()));
    if (value.isDateTime())
        return std::pair(value.toDateTime().time().hour(), value.toDateTime().time().minute());
    if (value.isText()) {
        const QStringList parts = value.toText().split(u':');
        bool okHour = false;
        bool okMinute = false;
        if (parts.size() >= 2) {
            const int hour = parts[0].trimmed().toInt(&okHour);
            const int minute = parts[1].trimmed().toInt(&okMinute);
            if (okHour && okMinute)
                return std::pair(hour, minute);
        }
    }
    return std::nullopt;
}

QString dateText(const Value &value)
{
    if (value.isDateTime())
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.isText()) {
        const QString text = value.toText();
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(text, Qt::ISODate);
        if (parsed.isValid())
            return parsed.date().toString(QStringLiteral("yyyy-MM-dd"));
        return text.left(10);
    }
    return value.textForm();
}

Value savedValue(const Survey &reading)
{
    const Value &value = reading.value;
    switch (reading.type) {
    case 3: {
        if (reading.choices && value.isText()) {
            for (const Option &choice : reading.choices->toList()) {
                if (choice.choi == value.toText())
                    return Value(choice.choi);
            }
        }
        return Value(QString());
    }
    case 2:
    case 4:
    case 7:
    case 8:
        return Value(jsonText(value));
    case 5:
        return Value(jsonText(Value(dateText(value))));
    case 6: {
        const auto time = hourAndMinute(value);
        if (!time)
            return Value(jsonText(value));
        return Value(jsonText(Value(QStringLiteral("%1:%2").arg(time->first).arg(time->second))));
    }
    case 9:
        if (reading.tagNFC && value.isText() && value.toText() == *reading.tagNFC)
            return Value(jsonText(value));
        return Value(QString());
    case 11:
        return value;
    default:
        return Value(value.textForm());
    }
}

QString assetKey(qint64 equipmentId, qint64 readingId)
{
    return QString::number(equipmentId) + u'-' + QString::number(readingId);
}

} // namespace

EquipmentSurveyBloc::EquipmentSurveyBloc(SurveyRepository &surveys, AssetRepository &assets,
                                         FichierRepository &fichiers, SurveyBox &box)
    : m_surveys(surveys), m_assets(assets), m_fichiers(fichiers), m_box(box)
{
    on<SurveyGetByEquipmentEvent>(&EquipmentSurveyBloc::onGet);
    on<SurveyChangeEvent>(&EquipmentSurveyBloc::onChange);
    on<SurveyUpdateEvent>(&EquipmentSurveyBloc::onUpdate);
    on<SurveySyncEvent>(&EquipmentSurveyBloc::onSync);
    on<SurveyUploadAssetEvent>(&EquipmentSurveyBloc::onUploadAsset);
    on<SurveyUploadDrawingPhotoEvent>(&EquipmentSurveyBloc::onUploadPhoto);
    on<SurveyDeleteDrawingPhotoEvent>(&EquipmentSurveyBloc::onDeletePhoto);
}

ValueMap EquipmentSurveyBloc::saveBody(const QList<Survey> &readings, qint64 equipmentId)
{
    ValueList surveys;
    for (const Survey &reading : readings) {
        if (reading.value.isNull())
            continue;
        ValueMap entry;
        entry.insert(MapKey(QStringLiteral("id")), Value(reading.id));
        entry.insert(MapKey(QStringLiteral("value")), savedValue(reading));
        entry.insert(MapKey(QStringLiteral("type")), Value(reading.type));
        surveys.append(Value(std::move(entry)));
    }
    ValueMap body;
    body.insert(MapKey(QStringLiteral("surveys")), Value(std::move(surveys)));
    body.insert(MapKey(QStringLiteral("equipmentId")), Value(equipmentId));
    return body;
}

QList<Survey> EquipmentSurveyBloc::resetData(const QList<Survey> &readings,
                                             const Equipment &equipment)
{
    const bool keepValues = equipment.isDisplayPrevious.value_or(false);
    QList<Survey> out;
    out.reserve(readings.size());
    for (const Survey &r : readings) {
        Survey s;
        s.id = r.id;
        s.name = r.name;
        s.type = r.type;
        s.borneInferieure = r.borneInferieure;
        s.borneSuperieure = r.borneSuperieure;
        s.precision = r.precision;
        s.tagNFC = r.tagNFC;
        s.choices = r.choices;
        s.equipmentId = r.equipmentId;
        s.excelList = r.excelList;
        s.labelText = r.labelText;
        s.labelTextBold = r.labelTextBold;
        s.labelTextRed = r.labelTextRed;
        s.imageConfig = r.imageConfig;
        s.statusSelections = r.statusSelections;
        s.obligatoire = false;
        s.hidden = false;
        s.showOptions = false;
        if (keepValues || r.type == 14) {
            s.value = r.value;
            if (s.value.isText()) {
                const QString text = s.value.toText();
                if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
                    s.value = Value(text.mid(1, text.size() - 2));
            }
        }
        out.append(std::move(s));
    }
    return out;
}

QList<Survey> EquipmentSurveyBloc::sortedWithGrouping(QList<Survey> readings)
{
    std::stable_sort(readings.begin(), readings.end(), [](const Survey &a, const Survey &b) {
        if (a.equipmentType != b.equipmentType) {
            if (!a.equipmentType || !b.equipmentType)
                return !a.equipmentType;
            return *a.equipmentType < *b.equipmentType;
        }
        if (a.idx != b.idx) {
            if (!a.idx || !b.idx)
                return bool(a.idx);
            return *a.idx < *b.idx;
        }
        return false;
    });
    return readings;
}

void EquipmentSurveyBloc::emitWith(QList<Survey> data, StatusEnum status)
{
    EquipmentSurveyState next = state();
    next.data = std::move(data);
    next.status = status;
    emitState(std::move(next));
}

void EquipmentSurveyBloc::emitStatus(StatusEnum status)
{
    EquipmentSurveyState next = state();
    next.status = status;
    emitState(std::move(next));
}

void EquipmentSurveyBloc::emitReading(const Survey &reading, StatusEnum status)
{
    QList<Survey> data = state().data;
    for (Survey &s : data) {
        if (s.id == reading.id) {
            s = reading;
            break;
        }
    }
    emitWith(std::move(data), status);
}

QCoro::Task<void> EquipmentSurveyBloc::onGet(const SurveyGetByEquipmentEvent &event)
{
    const quint64 load = ++m_loads;
    m_equipment = event.equipment;
    emitStatus(StatusEnum::init);
    std::exception_ptr failure;
    try {
        const QList<Survey> fetched
                = sortedWithGrouping(co_await m_surveys.getSurveys(event.equipment.id));
        m_box.addAll(fetched);
        // A later load owns the list now: this answer is another equipment's.
        if (load == m_loads)
            emitWith(resetData(fetched, event.equipment), StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (load != m_loads)
        co_return;
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        QList<Survey> stored;
        for (const Survey &s : m_box.getAll().values()) {
            if (s.equipmentId == event.equipment.id)
                stored.append(s);
        }
        emitWith(resetData(stored, event.equipment), StatusEnum::success);
        co_return;
    }
    logFailure("Loading an equipment's readings", failure);
    emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentSurveyBloc::onChange(const SurveyChangeEvent &event)
{
    QList<Survey> data = state().data;
    for (Survey &s : data) {
        if (s.id == event.id) {
            s = s.copyWith({.value = event.value, .parentId = s.parentId});
            emitWith(std::move(data), state().status);
            break;
        }
    }
    co_return;
}

QCoro::Task<void> EquipmentSurveyBloc::onUpdate(const SurveyUpdateEvent &event)
{
    if (!m_equipment) {
        emitStatus(StatusEnum::error);
        co_return;
    }
    const ValueMap body = saveBody(state().data, m_equipment->id);
    emitStatus(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        co_await m_surveys.updateSurvey(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && classifyFailure(failure) == EquipmentFailure::offline) {
        try {
            co_await surveyQueueBox(kSaveQueueBox).add(Value(body));
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        logFailure("Saving an equipment's readings", failure);
        emitStatus(StatusEnum::error);
        co_return;
    }
    EquipmentSurveyState next;
    next.data = resetData(state().data, event.equipment);
    next.observation = QString();
    next.status = StatusEnum::created;
    emitState(std::move(next));
}

QCoro::Task<void> EquipmentSurveyBloc::onUploadAsset(const SurveyUploadAssetEvent &event)
{
    std::exception_ptr failure;
    try {
        const Asset asset = co_await m_assets.uploadAsset(event.file);
        add(SurveyChangeEvent{event.id, Value(asset.id)});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        for (const Survey &s : state().data) {
            if (s.id != event.id)
                continue;
            try {
                ValueMap entry;
                entry.insert(MapKey(QStringLiteral("id")), Value(s.id));
                entry.insert(MapKey(QStringLiteral("name")), Value(s.name));
                entry.insert(MapKey(QStringLiteral("value")), Value(event.file));
                entry.insert(MapKey(QStringLiteral("type")), Value(s.type));
                entry.insert(MapKey(QStringLiteral("equipmentId")), Value(m_equipment->id));
                co_await surveyQueueBox(kAssetQueueBox)
                        .put(MapKey(assetKey(m_equipment->id, s.id)), Value(std::move(entry)));
                co_return;
            } catch (...) {
                failure = std::current_exception();
            }
            break;
        }
    }
    logFailure("Uploading a recorded reading", failure);
    emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentSurveyBloc::onUploadPhoto(const SurveyUploadDrawingPhotoEvent &event)
{
    emitStatus(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        const Value answer
                = co_await m_fichiers.uploadAssetFichier(event.file, event.payload, event.reading);
        Survey reading = event.reading;
        reading.value = answer.isMap() ? answer["value"] : Value();
        reading.imageConfig = answer;
        emitReading(reading, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        try {
            ValueMap entry;
            entry.insert(MapKey(QStringLiteral("id")), Value(event.reading.id));
            entry.insert(MapKey(QStringLiteral("value")), Value(event.file));
            entry.insert(MapKey(QStringLiteral("name")), Value(event.reading.name));
            entry.insert(MapKey(QStringLiteral("payload")), Value(event.payload));
            entry.insert(MapKey(QStringLiteral("type")), Value(event.reading.type));
            entry.insert(MapKey(QStringLiteral("equipmentId")), Value(m_equipment->id));
            co_await surveyQueueBox(kAssetQueueBox)
                    .put(MapKey(assetKey(m_equipment->id, event.reading.id)),
                         Value(std::move(entry)));
            ValueMap local = event.payload;
            local.insert(MapKey(QStringLiteral("nom")), Value(QFileInfo(event.file).fileName()));
            local.insert(MapKey(QStringLiteral("imageDrawingTrack")),
                         event.payload.value("tracks"));
            local.insert(MapKey(QStringLiteral("file")), Value(event.file));
            Survey reading = event.reading;
            reading.value = Value(kLocalPhotoValue);
            reading.imageConfig = Value(std::move(local));
            emitReading(reading, StatusEnum::success);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    logFailure("Uploading a reading's photo", failure);
    emitStatus(StatusEnum::error);
}

QCoro::Task<void> EquipmentSurveyBloc::onDeletePhoto(const SurveyDeleteDrawingPhotoEvent &event)
{
    emitStatus(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        co_await m_fichiers.setCapturedValue(std::nullopt, event.reading, QStringLiteral("false"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        try {
            co_await surveyQueueBox(kAssetQueueBox)
                    .deleteKey(MapKey(assetKey(m_equipment->id, event.reading.id)));
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        logFailure("Removing a reading's photo", failure);
        emitStatus(StatusEnum::error);
        co_return;
    }
    Survey reading = event.reading;
    reading.value = Value();
    emitReading(reading, StatusEnum::success);
}

QCoro::Task<void> EquipmentSurveyBloc::replayAssets()
{
    Box &assets = surveyQueueBox(kAssetQueueBox);
    QList<std::pair<MapKey, Value>> snapshot;
    assets.forEach([&](const MapKey &key, const Value &v) { snapshot.append({key, v}); });
    for (const auto &[key, queued] : snapshot) {
        if (!queued.isMap() || queued["value"].isNull())
            continue;
        try {
            ValueMap entry = queued.toMap();
            const qint64 type = entry.value("type").toInt();
            if (type == 13) {
                const Asset asset = co_await m_assets.uploadAsset(entry.value("value").toText());
                entry.insert(MapKey(QStringLiteral("value")), Value(asset.id));
                ValueList one{Value(entry)};
                co_await m_surveys.syncSurveys(std::move(one));
            } else if (type == 14) {
                Survey reading;
                reading.id = entry.value("id").toInt();
                reading.name
                        = entry.value("name").isText() ? entry.value("name").toText() : QString();
                reading.type = 14;
                reading.equipmentId = entry.value("equipmentId").toInt();
                const Value payload = entry.value("payload");
                // Named: GCC 12 destroys a conditional's temporary twice inside co_await.
                ValueMap fields = payload.isMap() ? payload.toMap() : ValueMap();
                co_await m_fichiers.uploadAssetFichier(entry.value("value").toText(),
                                                       std::move(fields), reading);
            } else {
                continue;
            }
            // A newer entry for the same reading, queued while this one was sent, stays.
            const std::optional<Value> now = assets.find(key);
            if (now && *now == queued)
                co_await assets.deleteKey(key);
        } catch (...) {
            logFailure("Replaying a queued reading file", std::current_exception());
        }
    }
}

QCoro::Task<void> EquipmentSurveyBloc::onSync(const SurveySyncEvent &)
{
    if (state().status == StatusEnum::loading) {
        emitStatus(StatusEnum::success);
        co_return;
    }
    emitStatus(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        co_await replayAssets();
        Box &saves = surveyQueueBox(kSaveQueueBox);
        QList<MapKey> keys;
        ValueList bodies;
        saves.forEach([&](const MapKey &key, const Value &v) {
            keys.append(key);
            bodies.append(v);
        });
        if (!bodies.isEmpty()) {
            co_await m_surveys.syncSurveys(std::move(bodies));
            // Only what was sent: saves queued while the request ran wait for the next replay.
            co_await saves.deleteAll(std::move(keys));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("Replaying the queued readings", failure);
        emitStatus(StatusEnum::error);
        co_return;
    }
    emitStatus(StatusEnum::success);
}

} // namespace tarvik
