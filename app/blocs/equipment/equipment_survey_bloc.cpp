/*
 * Holds the readings of one equipment as bloc state and sends them to the server or, when a call
 * fails offline, into two boxes of the local store: one for recordings and photos, one for whole
 * saves. The event handlers fill those boxes, and the two replay queues in the second half empty
 * them. The handlers share the current list, the equipment set by the last load, which saving and
 * queuing need, and a load counter that discards late answers. A file is queued under a key made
 * of its equipment and reading, so a newer one replaces it, while saves pile up. Once a file is
 * sent, its server value is written into the queued saves that hold the reading, so files have to
 * go before saves.
 */
#include "blocs/equipment/equipment_survey_bloc.h"

#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "core/json.h"
#include "core/translation_service.h"
#include "repositories/asset_repository.h"
#include "repositories/fichier_repository.h"
#include "repositories/survey_repository.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace tarvik {

namespace {

// The handlers and the replay queues both open their boxes here with the same name constants, so
// that what one side writes the other finds.
Box &surveyQueueBox(Store &store, const char *name)
{
    return store.box(QString::fromLatin1(name));
}

// Encodes the value as JSON and keeps the result as text. The text OK becomes "OK" with its
// quotes, four characters; resetData takes such a pair of quotes off again.
QString jsonText(const Value &value)
{
    return QString::fromUtf8(toJson(value));
}

// A time of day as the time view gives it: {"hour", "minute"}, a date-time or "HH:mm".
std::optional<std::pair<int, int>> hourAndMinute(const Value &value)
{
    // Both parts must be integers; a map lacking either one ends in the empty result.
    if (value.isMap() && value["hour"].isInt() && value["minute"].isInt())
        return std::pair(int(value["hour"].toInt()), int(value["minute"].toInt()));
    if (value.isDateTime())
        return std::pair(value.toDateTime().time().hour(), value.toDateTime().time().minute());
    if (value.isText()) {
        // Parts after the second are ignored: "08:30:15" gives 8 and 30.
        const QStringList parts = value.toText().split(u':');
        bool okHour = false;
        bool okMinute = false;
        // Text without a colon gives a single part, and reading parts[1] would then run past the
        // end.
        if (parts.size() >= 2) {
            const int hour = parts[0].trimmed().toInt(&okHour);
            const int minute = parts[1].trimmed().toInt(&okMinute);
            if (okHour && okMinute)
                return std::pair(hour, minute);
        }
    }
    // Reached for null, for other kinds of value and for text such as "abc:10"; savedValue then
    // falls back to the value's own JSON.
    return std::nullopt;
}

// Reduces a date-time or an ISO text to its day: "2024-03-05T08:30:00" gives "2024-03-05". The
// time of day is dropped.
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
        // Text that is not ISO keeps its first ten characters, so "05/03/2024 08:30" gives
        // "05/03/2024".
        return text.left(10);
    }
    return value.textForm();
}

// Turns a reading's value into the form its type is saved in. Some types are saved as JSON inside
// a text, so even a plain text carries quotes; type 11 goes through untouched, and types without a
// case use the value's text form.
Value savedValue(const Survey &reading)
{
    const Value &value = reading.value;
    switch (reading.type) {
    case 3: {
        // The value must match one of the reading's own choices. Anything else, including a
        // reading without choices, is saved as empty text.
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
        // The day is encoded after it has been reduced to text, so the saved form carries quotes:
        // "2024-03-05" takes twelve characters.
        return Value(jsonText(Value(dateText(value))));
    case 6: {
        const auto time = hourAndMinute(value);
        // A value in which no time can be read is still saved, as its own JSON, rather than lost.
        if (!time)
            return Value(jsonText(value));
        return Value(jsonText(Value(QStringLiteral("%1:%2").arg(time->first).arg(time->second))));
    }
    case 9:
        // The scanned text is saved when it equals the tag the reading expects; another tag, or a
        // reading without one, gives empty text.
        if (reading.tagNFC && value.isText() && value.toText() == *reading.tagNFC)
            return Value(jsonText(value));
        return Value(QString());
    case 11:
        return value;
    default:
        return Value(value.textForm());
    }
}

// Equipment 12 and reading 345 give "12-345". With one key for each pair, a second file for the
// same reading replaces the first, and onDeletePhoto can find the entry by building the key again.
QString assetKey(qint64 equipmentId, qint64 readingId)
{
    return QString::number(equipmentId) + u'-' + QString::number(readingId);
}

// Compares text forms because the placeholder occurs in two shapes: an integer in the bloc's
// state, and a text in a save body, where savedValue sends type 14 through its default case.
bool isPhotoPlaceholder(const Value &value)
{
    return (value.isInt() || value.isText())
            && value.textForm() == QString::number(EquipmentSurveyBloc::kLocalPhotoValue);
}

// The save body less the readings that still show a photo's placeholder.
ValueMap withoutPhotoPlaceholders(const ValueMap &body)
{
    const Value &surveys = body.value("surveys");
    if (!surveys.isList())
        return body;
    ValueList kept;
    for (const Value &reading : surveys.toList()) {
        // Drops just what is recognised as a placeholder; an entry that is not a map is kept as it
        // is.
        if (!reading.isMap() || !isPhotoPlaceholder(reading["value"]))
            kept.append(reading);
    }
    ValueMap out = body;
    out.insert("surveys", Value(std::move(kept)));
    return out;
}

} // namespace

EquipmentSurveyBloc::EquipmentSurveyBloc(SurveyRepository &surveys, AssetRepository &assets,
                                         FichierRepository &fichiers, SurveyBox &box)
    : m_surveys(surveys), m_assets(assets), m_fichiers(fichiers), m_box(box)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentSurveyBloc");
    on<SurveyGetByEquipmentEvent>(&EquipmentSurveyBloc::onGet);
    on<SurveyChangeEvent>(&EquipmentSurveyBloc::onChange);
    on<SurveyUpdateEvent>(&EquipmentSurveyBloc::onUpdate);
    on<SurveyUploadAssetEvent>(&EquipmentSurveyBloc::onUploadAsset);
    on<SurveyUploadDrawingPhotoEvent>(&EquipmentSurveyBloc::onUploadPhoto);
    on<SurveyDeleteDrawingPhotoEvent>(&EquipmentSurveyBloc::onDeletePhoto);
}

// Builds the body that is sent at once or queued whole when offline. Photo placeholders are still
// in it; withoutPhotoPlaceholders takes them out before sending.
ValueMap EquipmentSurveyBloc::saveBody(const QList<Survey> &readings, qint64 equipmentId)
{
    ValueList surveys;
    for (const Survey &reading : readings) {
        // A null value means there is nothing to save, whereas an empty text is sent. Of three
        // readings with one null, two reach the body; if all are null, the list is empty but the
        // body is still made.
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

// Copies the readings into fresh ones, field by field, so whatever is not listed here returns to
// its default. That includes equipmentType and idx, which sortedWithGrouping compares: sorting has
// to come before this call. A new field of Survey that must survive a load or a save has to be
// added here.
QList<Survey> EquipmentSurveyBloc::resetData(const QList<Survey> &readings,
                                             const Equipment &equipment)
{
    // An equipment that does not say whether to show previous values counts as not showing them.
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
        // Type 14, the photo type, keeps its value whatever the equipment says.
        if (keepValues || r.type == 14) {
            s.value = r.value;
            if (s.value.isText()) {
                const QString text = s.value.toText();
                // Takes off the outer quotes that jsonText put around a saved text: "OK" with
                // quotes, four characters, becomes OK. The length test stops a lone quote mark
                // from counting as both the opening and the closing one.
                if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
                    s.value = Value(text.mid(1, text.size() - 2));
            }
        }
        out.append(std::move(s));
    }
    return out;
}

// Orders by equipmentType first, readings without one leading, then by idx, readings without one
// last. For example: no type with idx 2, then type 1 with idx 1, then type 1 without idx.
QList<Survey> EquipmentSurveyBloc::sortedWithGrouping(QList<Survey> readings)
{
    std::stable_sort(readings.begin(), readings.end(), [](const Survey &a, const Survey &b) {
        if (a.equipmentType != b.equipmentType) {
            // The two differ at this point, so at most one of them is empty; once this test is
            // passed both can be dereferenced.
            if (!a.equipmentType || !b.equipmentType)
                return !a.equipmentType;
            return *a.equipmentType < *b.equipmentType;
        }
        if (a.idx != b.idx) {
            if (!a.idx || !b.idx)
                return bool(a.idx);
            return *a.idx < *b.idx;
        }
        // Equal readings must compare as false, as the sort requires a strict order; being stable,
        // it then leaves them in the order they came.
        return false;
    });
    return readings;
}

// Starts from a copy of the present state, so fields other than the list and the status carry
// over.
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

// Swaps in the reading that has the same id. If the list no longer holds it, for instance because
// another equipment was loaded during an upload, the list stays as it is and the status is still
// published.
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
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, the counter
    // reads 2 when the first answer arrives, so that answer is not shown.
    const quint64 load = ++m_loads;
    // Set before the first suspension, so saves and uploads handled while the list is loading
    // already refer to this equipment.
    m_equipment = event.equipment;
    emitStatus(StatusEnum::init);
    std::exception_ptr failure;
    try {
        const QList<Survey> fetched
                = sortedWithGrouping(co_await m_surveys.getSurveys(event.equipment.id));
        // Stored before the counter is checked: an overtaken answer is not displayed, but its
        // readings are still kept for offline use. The full readings are stored, not the copies
        // made by resetData.
        m_box.addAll(fetched);
        // A later load owns the list now: this answer is another equipment's.
        if (load == m_loads)
            emitWith(resetData(fetched, event.equipment), StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure of an overtaken load is dropped, so it cannot put an error over the newer load's
    // state.
    if (load != m_loads)
        co_return;
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        QList<Survey> stored;
        for (const Survey &s : m_box.getAll().values()) {
            // The box holds the readings of more than one equipment, so the fallback picks out
            // those of the equipment asked for. Finding none still counts as success, with an
            // empty list.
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
            // The list that s refers into is moved away here, so the loop has to end at once. The
            // status is passed on unchanged, so editing a value does not end a loading phase.
            emitWith(std::move(data), state().status);
            break;
        }
    }
    co_return;
}

QCoro::Task<void> EquipmentSurveyBloc::onUpdate(const SurveyUpdateEvent &event)
{
    // Without an earlier load there is no equipment to save for.
    if (!m_equipment) {
        emitStatus(StatusEnum::error);
        co_return;
    }
    // Built before anything is published or awaited, so edits made while the request runs do not
    // alter what is sent or queued.
    const ValueMap body = saveBody(state().data, m_equipment->id);
    emitStatus(StatusEnum::loading);
    std::exception_ptr failure;
    try {
        // A photo still on the device sets its reading's value itself once uploaded.
        ValueMap sent = withoutPhotoPlaceholders(body);
        QCoro::Task<ValueMap> call = m_surveys.updateSurvey(std::move(sent));
        co_await call;
    } catch (...) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the offline path below has to await its write.
        failure = std::current_exception();
    }
    if (failure && classifyFailure(failure) == EquipmentFailure::offline) {
        try {
            // Queued whole: the replay gives a placeholder its photo's server value.
            Value queued(body);
            // Added without a key of our own, unlike the files: a second offline save joins the
            // first instead of replacing it.
            QCoro::Task<qint64> write
                    = surveyQueueBox(m_box.store(), kSaveQueueBox).add(std::move(queued));
            co_await write;
            // From here on a queued save counts as done: clearing the failure leads to the same
            // final state as an answer from the server.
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
    // Built from scratch and not copied, so nothing of the old state remains but the readings,
    // which go through resetData again.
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
        QCoro::Task<Asset> call = m_assets.uploadAsset(event.file);
        const Asset asset = co_await call;
        // The asset's id becomes the reading's value through an ordinary change event, so onChange
        // applies it to the list as it stands by then.
        add(SurveyChangeEvent{event.id, Value(asset.id)});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Queuing needs the equipment for the key and the entry; without a loaded one the upload ends
    // as an error.
    if (classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        for (const Survey &s : state().data) {
            if (s.id != event.id)
                continue;
            try {
                ValueMap entry;
                entry.insert(MapKey(QStringLiteral("id")), Value(s.id));
                entry.insert(MapKey(QStringLiteral("name")), Value(s.name));
                // Until the replay has uploaded it, the value is the file's path; sendRecording
                // puts the asset's id in its place.
                entry.insert(MapKey(QStringLiteral("value")), Value(event.file));
                entry.insert(MapKey(QStringLiteral("type")), Value(s.type));
                entry.insert(MapKey(QStringLiteral("equipmentId")), Value(m_equipment->id));
                QCoro::Task<void> write = surveyQueueBox(m_box.store(), kAssetQueueBox)
                                                  .put(MapKey(assetKey(m_equipment->id, s.id)),
                                                       Value(std::move(entry)));
                co_await write;
                co_return;
            } catch (...) {
                failure = std::current_exception();
            }
            // The reading was found but its write failed, so going through the rest of the list is
            // pointless. A reading that is not in the list also ends in the error below.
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
        QCoro::Task<Value> call
                = m_fichiers.uploadAssetFichier(event.file, event.payload, event.reading);
        const Value answer = co_await call;
        Survey reading = event.reading;
        // An answer that is not a map leaves the reading without a value, and saveBody would then
        // skip it. The whole answer is kept as the picture's configuration.
        reading.value = answer.isMap() ? answer["value"] : Value();
        reading.imageConfig = answer;
        emitReading(reading, StatusEnum::success);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        try {
            // The drawing's payload is stored beside the file's path because the replay has to
            // send both, possibly long after this bloc is gone.
            ValueMap entry;
            entry.insert(MapKey(QStringLiteral("id")), Value(event.reading.id));
            entry.insert(MapKey(QStringLiteral("value")), Value(event.file));
            entry.insert(MapKey(QStringLiteral("name")), Value(event.reading.name));
            entry.insert(MapKey(QStringLiteral("payload")), Value(event.payload));
            entry.insert(MapKey(QStringLiteral("type")), Value(event.reading.type));
            entry.insert(MapKey(QStringLiteral("equipmentId")), Value(m_equipment->id));
            QCoro::Task<void> write
                    = surveyQueueBox(m_box.store(), kAssetQueueBox)
                              .put(MapKey(assetKey(m_equipment->id, event.reading.id)),
                                   Value(std::move(entry)));
            co_await write;
            // The picture's configuration is put together from the payload and the local file,
            // since there is no server answer to take it from. A path ending in "/photo1.jpg"
            // gives the name "photo1.jpg".
            ValueMap local = event.payload;
            local.insert(MapKey(QStringLiteral("nom")), Value(QFileInfo(event.file).fileName()));
            local.insert(MapKey(QStringLiteral("imageDrawingTrack")),
                         event.payload.value("tracks"));
            local.insert(MapKey(QStringLiteral("file")), Value(event.file));
            Survey reading = event.reading;
            // Stands for a photo that is still on the device. A direct save leaves the reading
            // out; a queued one keeps the placeholder until the upload gives the real value. It is
            // shown after the queue write has succeeded, so a failed write leaves the reading as
            // it was.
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
        // Called with no asset and "false", the reverse of sendPhoto, which passes the asset's id
        // and "true".
        QCoro::Task<Value> call
                = m_fichiers.setCapturedValue(std::nullopt, event.reading, QStringLiteral("false"));
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    // Offline, the photo waiting in the file box is withdrawn under the key onUploadPhoto used. A
    // queued save may still hold its placeholder; SurveySaveQueue leaves that out when it sends.
    if (failure && classifyFailure(failure) == EquipmentFailure::offline && m_equipment) {
        try {
            QCoro::Task<void> write
                    = surveyQueueBox(m_box.store(), kAssetQueueBox)
                              .deleteKey(MapKey(assetKey(m_equipment->id, event.reading.id)));
            co_await write;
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
    // With a null value the reading is skipped by the next saveBody.
    reading.value = Value();
    emitReading(reading, StatusEnum::success);
}

// ---- the queues in the one replay ----

namespace {

using offline::QueuedWork;
using offline::WorkOutcome;
using offline::WorkRef;

constexpr qint64 kRecordingType = 13;
// The same number as in resetData, which keeps the value of these readings.
constexpr qint64 kPhotoType = 14;

// A reading by its id (reading ids are unique across equipment: the box "survey" keys by them).
// A reading's file and the saves that hold the reading wait for one another in this kind.
const QString kReadingWork = QStringLiteral("reading");

// The asset the server made of a queued file, recorded as soon as it answers: a later attempt
// sets the reading's value to it instead of uploading the file again.
const char *const kUploadedAsset = "uploadedAsset";

// Both queues build their references here, so a file and a save that name the same reading carry
// equal ones; the dependency between them rests on that.
WorkRef readingRef(qint64 id)
{
    return WorkRef{kReadingWork, id};
}

// "Photo du relevé « Schéma »", or the reading's id when it has no name.
QString readingLabel(const QString &what, const Value &name, const Value &id)
{
    const QString text = name.isText() ? name.toText().trimmed() : QString();
    // A name made of blanks counts as missing, because it was trimmed first.
    if (text.isEmpty())
        return what + QStringLiteral(" (") + id.textForm() + QLatin1Char(')');
    return what + QStringLiteral(" « ") + text + QStringLiteral(" »");
}

// "Relevés de l'équipement « Pompe P2 »", or its id when the device has no copy.
QString equipmentReadingsLabel(const EquipmentBox &equipment, const Value &equipmentId)
{
    QString name;
    // The name serves the label alone, so a stored copy that cannot be read costs no more than the
    // name: the label falls back to the equipment's id and the queue can still be listed.
    try {
        if (equipmentId.isInt()) {
            if (const std::optional<Equipment> e = equipment.get(MapKey(equipmentId.toInt())))
                name = e->name.trimmed();
        }
    } catch (const std::exception &) {
        name.clear();
    }
    const QString what = uiText(u"Relevés de l'équipement");
    if (name.isEmpty())
        return what + QStringLiteral(" (") + equipmentId.textForm() + QLatin1Char(')');
    return what + QStringLiteral(" « ") + name + QStringLiteral(" »");
}

QString unreadableEntry()
{
    return uiText(u"Ce relevé en attente ne peut pas être lu");
}

// Why a queued file can never be sent as it is stored, in the user's words; none when it can.
std::optional<QString> fileEntryFault(const Value &stored)
{
    const Value &type = stored["type"];
    if (!stored.isMap() || !stored["id"].isInt() || !stored["equipmentId"].isInt() || !type.isInt()
        || (type.toInt() != kRecordingType && type.toInt() != kPhotoType))
        return unreadableEntry();
    // The server has the file already: only the reading's value is left to set.
    if (stored[kUploadedAsset].isInt())
        return std::nullopt;
    const Value &file = stored["value"];
    if (!file.isText() || file.toText().isEmpty() || !QFileInfo(file.toText()).isFile())
        return uiText(u"Le fichier n'est plus sur l'appareil");
    if (type.toInt() == kPhotoType) {
        // The drawing's first track must take the uploaded picture's path.
        const Value &tracks = stored["payload"]["tracks"];
        if (!stored["payload"].isMap() || !tracks.isList() || tracks.toList().isEmpty()
            || !tracks.toList().first().isMap())
            return uiText(u"Le dessin de la photo ne peut pas être lu");
    }
    return std::nullopt;
}

// The key and the entry are taken by value, so the coroutine's frame owns them across the
// suspension; the store is a reference and must outlive the write.
QCoro::Task<void> putSurveyEntry(Store &store, const char *box, MapKey key, Value entry)
{
    co_await surveyQueueBox(store, box).put(std::move(key), std::move(entry));
}

// Removes an entry only while it is stored as it was sent: one queued again meanwhile stays.
QCoro::Task<void> eraseSurveyEntryIfSame(Store &store, const char *box, MapKey key, Value sent)
{
    // Suppose photo A was sent under "12-345" while photo B was queued under the same key: the box
    // now holds B, which differs from A, so B stays for its own turn.
    const std::optional<Value> now = surveyQueueBox(store, box).find(key);
    if (now && *now == sent)
        co_await surveyQueueBox(store, box).deleteKey(std::move(key));
}

// Every queued save of the equipment that holds the reading takes its new server value: the
// file queued for the reading is newer than what any queued save holds for it (the photo's
// placeholder, or a value shown before the file was taken).
QCoro::Task<void> giveQueuedSavesValue(Store &store, qint64 equipmentId, qint64 readingId,
                                       QString value)
{
    Box &saves = surveyQueueBox(store, EquipmentSurveyBloc::kSaveQueueBox);
    // The keys are copied first because the loop rewrites entries and suspends in between; each
    // entry is then looked up again, as it may have gone in the meantime.
    const QList<MapKey> keys = saves.keys();
    for (const MapKey &key : keys) {
        const std::optional<Value> stored = saves.find(key);
        if (!stored || (*stored)["equipmentId"] != Value(equipmentId)
            || !(*stored)["surveys"].isList())
            continue;
        ValueList surveys = (*stored)["surveys"].toList();
        bool changed = false;
        for (Value &reading : surveys) {
            // A save that already holds the value is left alone, so running this again after an
            // interrupted attempt writes nothing new.
            if (!reading.isMap() || reading["id"] != Value(readingId)
                || reading["value"] == Value(value))
                continue;
            // The value goes in as text. If reading 345 was given asset 77, its entry in the save
            // changes from the placeholder to "77".
            reading.map().insert("value", value);
            changed = true;
        }
        if (!changed)
            continue;
        ValueMap body = stored->toMap();
        body.insert("surveys", Value(std::move(surveys)));
        Value rewritten(std::move(body));
        // Written back under the key it had, so the save is replaced and not queued twice.
        co_await putSurveyEntry(store, EquipmentSurveyBloc::kSaveQueueBox, key,
                                std::move(rewritten));
    }
}

// The repositories the two queues send through, the store that holds them and the equipment
// their labels name.
struct SurveyQueueContext
{
    // Makes the queues' own repositories from the client, so sending does not depend on the bloc.
    // Both queues share one context and keep it alive, but the client, the store and the equipment
    // box must outlive them.
    SurveyQueueContext(ApiClient &api, Store &store, const EquipmentBox &equipment)
        : surveys(api), assets(api), fichiers(api), store(store), equipment(equipment)
    { }
    SurveyRepository surveys;
    AssetRepository assets;
    FichierRepository fichiers;
    Store &store;
    const EquipmentBox &equipment;
};

// ---- recorded files and annotated photos ----

class SurveyFileQueue final : public offline::ReplayQueue
{
public:
    explicit SurveyFileQueue(std::shared_ptr<SurveyQueueContext> context)
        : m_context(std::move(context))
    { }

    QString name() const override
    {
        return QString::fromLatin1(EquipmentSurveyBloc::kAssetQueueBox);
    }
    QString title() const override { return uiText(u"Photos et enregistrements des relevés"); }
    QStringList boxes() const override { return {name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        Box &box = surveyQueueBox(m_context->store, EquipmentSurveyBloc::kAssetQueueBox);
        // Malformed entries are listed as well, under the photo label; send then refuses them with
        // a reason. One without an integer id gets no reference, so no other work is tied to it.
        box.forEach([&out](const MapKey &key, const Value &value) {
            QueuedWork w;
            w.key = key;
            w.stored = value;
            const Value &type = value["type"];
            if (type == Value(kRecordingType))
                w.label = readingLabel(uiText(u"Enregistrement du relevé"), value["name"],
                                       value["id"]);
            else
                w.label = readingLabel(uiText(u"Photo du relevé"), value["name"], value["id"]);
            if (value["id"].isInt())
                w.about.append(readingRef(value["id"].toInt()));
            out.append(std::move(w));
        });
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const char *const box = EquipmentSurveyBloc::kAssetQueueBox;
        // The work item is a snapshot from read(); the entry may have been replaced or withdrawn
        // since, so what is stored now is what gets sent.
        const std::optional<Value> now = surveyQueueBox(m_context->store, box).find(work.key);
        if (!now)
            co_return WorkOutcome::gone();
        // Checked before any request: such an entry would fail at every attempt.
        if (const std::optional<QString> fault = fileEntryFault(*now))
            co_return WorkOutcome::refused(0, *fault);
        ValueMap entry = now->toMap();
        // Stored before the first attempt, so that every attempt names the same upload.
        if (!entry.value(offline::kCreationKeyField).isText()) {
            entry.insert(offline::kCreationKeyField, offline::newCreationKey());
            // The stored entry and the local map must stay identical from here on: recordUpload
            // and the final removal compare the two to notice a file queued again meanwhile.
            Value keyed(entry);
            co_await putSurveyEntry(m_context->store, box, work.key, std::move(keyed));
        }
        Value settled;
        try {
            if (entry.value("type").toInt() == kRecordingType)
                settled = co_await sendRecording(work.key, entry);
            else
                settled = co_await sendPhoto(work.key, entry);
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        // The entry stays queued. If its upload was recorded, the next attempt goes straight to
        // setting the value.
        if (settled.isNull() || settled.textForm().isEmpty())
            co_return WorkOutcome::kept(
                    QStringLiteral("the reading's new value was answered without content"));
        const qint64 equipmentId = entry.value("equipmentId").toInt();
        const qint64 readingId = entry.value("id").toInt();
        QString value = settled.textForm();
        // The saves take the value before the file's entry is removed. If the work stops in
        // between, the entry is still there and the next attempt repeats this step; the other way
        // round, a save could be left with its placeholder.
        co_await giveQueuedSavesValue(m_context->store, equipmentId, readingId, std::move(value));
        // By now the map may carry the uploaded asset, added through the reference passed to
        // sendRecording or sendPhoto, and so does the stored copy. After a newer file was queued
        // they differ, and the newer entry remains.
        Value sent(entry);
        co_await eraseSurveyEntryIfSame(m_context->store, box, work.key, std::move(sent));
        co_return WorkOutcome::sent();
    }

    // Readings and equipment are never made on the device: no local id to replace.
    QCoro::Task<void> replaceId(WorkRef, qint64) override { co_return; }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        co_await eraseSurveyEntryIfSame(m_context->store, EquipmentSurveyBloc::kAssetQueueBox,
                                        work.key, work.stored);
    }

private:
    // Records the asset the server made of the file, unless the entry was queued again
    // meanwhile (the newer file then goes on its own turn).
    QCoro::Task<void> recordUpload(MapKey key, ValueMap &entry, Value asset)
    {
        const char *const box = EquipmentSurveyBloc::kAssetQueueBox;
        const std::optional<Value> now = surveyQueueBox(m_context->store, box).find(key);
        // Compared before the mark is added. When a newer file has taken the key, neither the box
        // nor the map is marked, since the asset belongs to the older file.
        if (!now || *now != Value(entry))
            co_return;
        // The caller's map is changed along with the stored entry, which keeps them equal for the
        // removal in send.
        entry.insert(kUploadedAsset, std::move(asset));
        Value marked(entry);
        co_await putSurveyEntry(m_context->store, box, std::move(key), std::move(marked));
    }

    // The recording's asset, then the reading's value set to it; gives the value.
    QCoro::Task<Value> sendRecording(MapKey key, ValueMap &entry)
    {
        qint64 asset = entry.value(kUploadedAsset).toInt();
        // A recorded asset means an earlier attempt got as far as the upload, so only the value
        // remains to be sent.
        if (!entry.value(kUploadedAsset).isInt()) {
            QCoro::Task<Asset> upload
                    = m_context->assets.uploadAsset(entry.value("value").toText());
            const Asset uploaded = co_await upload;
            asset = uploaded.id;
            Value made(asset);
            // Recorded before the value is sent: if the call below fails, the next attempt does
            // not upload the file again.
            co_await recordUpload(key, entry, std::move(made));
        }
        // The entry as the server knows it: the device's own fields stay on the device.
        ValueMap body = entry;
        body.remove(kUploadedAsset);
        body.remove(offline::kCreationKeyField);
        // Replaces the device's file path with the asset's id; the stored entry keeps the path.
        body.insert("value", asset);
        ValueList one;
        one.append(Value(std::move(body)));
        QCoro::Task<ValueMap> save = m_context->surveys.syncSurveys(std::move(one));
        co_await save;
        co_return Value(asset);
    }

    // The photo and its drawing, recorded as the reading's value; gives the value the server
    // holds (null when its answer lacks it).
    QCoro::Task<Value> sendPhoto(MapKey key, ValueMap &entry)
    {
        // A reading rebuilt from the few fields the entry holds; the others keep their defaults.
        Survey reading;
        reading.id = entry.value("id").toInt();
        reading.name = entry.value("name").isText() ? entry.value("name").toText() : QString();
        reading.type = kPhotoType;
        reading.equipmentId = entry.value("equipmentId").toInt();
        Value answer;
        // After a recorded upload only the captured value is set, with the asset's id as text;
        // otherwise the file and its drawing go together in one call.
        if (entry.value(kUploadedAsset).isInt()) {
            QCoro::Task<Value> capture = m_context->fichiers.setCapturedValue(
                    entry.value(kUploadedAsset).textForm(), reading, QStringLiteral("true"));
            answer = co_await capture;
        } else {
            const Value &payload = entry.value("payload");
            QCoro::Task<Value> upload = m_context->fichiers.uploadAssetFichier(
                    entry.value("value").toText(), payload.toMap(), reading);
            answer = co_await upload;
            // The answer carries two things: "id", the asset to remember for a later attempt, and
            // "value", what the reading now holds. Without an integer id nothing is recorded.
            const Value asset = answer.isMap() ? answer["id"] : Value();
            if (asset.isInt())
                co_await recordUpload(key, entry, asset);
        }
        co_return answer.isMap() ? answer["value"] : Value();
    }

    std::shared_ptr<SurveyQueueContext> m_context;
};

// ---- saves ----

class SurveySaveQueue final : public offline::ReplayQueue
{
public:
    explicit SurveySaveQueue(std::shared_ptr<SurveyQueueContext> context)
        : m_context(std::move(context))
    { }

    QString name() const override
    {
        return QString::fromLatin1(EquipmentSurveyBloc::kSaveQueueBox);
    }
    QString title() const override { return uiText(u"Relevés des équipements"); }
    QStringList boxes() const override { return {name()}; }

    QList<QueuedWork> read() const override
    {
        QList<QueuedWork> out;
        Box &box = surveyQueueBox(m_context->store, EquipmentSurveyBloc::kSaveQueueBox);
        const EquipmentBox &equipment = m_context->equipment;
        box.forEach([&out, &equipment](const MapKey &key, const Value &value) {
            QueuedWork w;
            w.key = key;
            w.stored = value;
            w.label = equipmentReadingsLabel(equipment, value["equipmentId"]);
            // A save waits for the files of its readings, and for its own earlier saves.
            for (const Value &reading : value["surveys"].toList()) {
                // A reading listed twice is referenced once: ids 3, 5 and 3 give two references.
                if (reading["id"].isInt() && !w.about.contains(readingRef(reading["id"].toInt())))
                    w.about.append(readingRef(reading["id"].toInt()));
            }
            out.append(std::move(w));
        });
        return out;
    }

    QCoro::Task<WorkOutcome> send(QueuedWork work) override
    {
        const char *const box = EquipmentSurveyBloc::kSaveQueueBox;
        // Reading the box again matters here: giveQueuedSavesValue may have put a photo's value
        // into this save since read() ran, while the work item still holds the placeholder.
        const std::optional<Value> now = surveyQueueBox(m_context->store, box).find(work.key);
        if (!now)
            co_return WorkOutcome::gone();
        // Refused before any request, since a body of the wrong shape would fail in the same way
        // each time.
        if (!now->isMap() || !(*now)["surveys"].isList() || !(*now)["equipmentId"].isInt())
            co_return WorkOutcome::refused(0, unreadableEntry());
        // A placeholder left is a photo given up since: the server keeps its value.
        const ValueMap body = withoutPhotoPlaceholders(now->toMap());
        // Everything the save held was a placeholder, so nothing is left to send and the entry is
        // removed without a request. A save whose list was empty from the start does not match and
        // is sent.
        if (body.value("surveys").toList().isEmpty() && !(*now)["surveys"].toList().isEmpty()) {
            co_await eraseSurveyEntryIfSame(m_context->store, box, work.key, *now);
            co_return WorkOutcome::gone();
        }
        ValueList one;
        one.append(Value(body));
        try {
            QCoro::Task<ValueMap> save = m_context->surveys.syncSurveys(std::move(one));
            co_await save;
        } catch (...) {
            co_return WorkOutcome::ofFailure(std::current_exception());
        }
        // Compared with the entry as stored, not with the trimmed body, which would differ
        // whenever a placeholder was left out and the entry would then never be removed.
        co_await eraseSurveyEntryIfSame(m_context->store, box, work.key, *now);
        co_return WorkOutcome::sent();
    }

    QCoro::Task<void> replaceId(WorkRef, qint64) override { co_return; }

    QCoro::Task<void> discard(QueuedWork work) override
    {
        co_await eraseSurveyEntryIfSame(m_context->store, EquipmentSurveyBloc::kSaveQueueBox,
                                        work.key, work.stored);
    }

private:
    std::shared_ptr<SurveyQueueContext> m_context;
};

} // namespace

void addSurveyQueues(offline::OfflineReplay &replay, ApiClient &api, Store &store,
                     const EquipmentBox &equipment)
{
    // One context serves both queues, so they send through the same repositories and work on the
    // same store.
    const auto context = std::make_shared<SurveyQueueContext>(api, store, equipment);
    replay.addQueue(EquipmentSurveyBloc::kAssetQueueOrder,
                    std::make_shared<SurveyFileQueue>(context));
    replay.addQueue(EquipmentSurveyBloc::kSaveQueueOrder,
                    std::make_shared<SurveySaveQueue>(context));
}

} // namespace tarvik
