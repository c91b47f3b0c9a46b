/*
 * Builds JSON bodies and picture bytes for a made-up workflow with its processes, routine types
 * and equipment, and turns the work held in the offline queues into one flat list of pieces that
 * can be counted and compared. Manifest::fromQueues() walks the boxes and caches and names the
 * owner of each piece; check() then holds that list against the counts expected for a given number
 * of processes. toMap() and fromMap() carry a manifest through a plain map and back. The shared
 * state is the box store and the cache, read afresh at each call, so a manifest has to be taken
 * while the work is still queued.
 */
#include "fault_model.h"

#include "blocs/gamme/gamme_type_service.h"
#include "core/json.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/abstract_box.h"
#include "storages/asset_boxes.h"
#include "storages/routine_boxes.h"

#include <QMap>
#include <QSet>

namespace tarvik::faults {

namespace {

// Kept to plain ASCII because both users read it with QString::fromLatin1(), which turns each byte
// into one character. An accented name stored here as UTF-8 would come out as two wrong
// characters, which is why accented step names sit in the QStringLiteral templates instead.
const char *const kElements = R"([
    {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
    {"id": 8, "nom": "Note", "dataType": "short_text", "idx": 1},
    {"id": 31, "nom": "Visa", "dataType": "signature", "idx": 2},
    {"id": 33, "nom": "Photo", "dataType": "file_uploader", "idx": 3},
    {"id": 35, "nom": "Risques", "dataType": "risk", "idx": 4},
    {"id": 12, "nom": "Gamme", "dataType": "gamme_type_picker", "idx": 5,
     "config": {"gammeModeleId": 7, "gammePhase": "phase_1"}}])";

// The boxes of the other holders' queues, by the names they are stored under.
const char *const kEquipmentStateBox = "equipmentGammeDataStatus";
const char *const kReadingSaveBox = "surveyData";
const char *const kReadingFileBox = "surveyAssets";

const char *const kClosingElements = R"([
    {"id": 9, "nom": "Bilan", "dataType": "short_text", "idx": 0}])";

// Names a process in a way that does not depend on its local id. If a queued creation is stored
// under 901 with the creation key "abc", then 901 gives "key:abc", while 12, which has no queued
// creation, gives "id:12". A value that is not an integer gets a leading "?", the mark that makes
// Manifest::check() fail, so a broken reference shows up instead of passing as a process.
QString nameOf(const Value &processId, const QMap<qint64, QString> &keyOfLocal)
{
    if (!processId.isInt())
        return QStringLiteral("?") + processId.textForm();
    const auto found = keyOfLocal.constFind(processId.toInt());
    if (found != keyOfLocal.cend())
        return QStringLiteral("key:") + *found;
    return QStringLiteral("id:") + processId.textForm();
}

// Copies the pairs out of the box, so callers loop over a list of their own after the walk over
// the box has ended.
QList<std::pair<MapKey, Value>> entriesOf(const char *box)
{
    QList<std::pair<MapKey, Value>> out;
    boxStore()
            .box(QString::fromLatin1(box), BoxKind::untyped())
            .forEach([&out](const MapKey &key, const Value &value) {
                out.append({key, value});
            });
    return out;
}

bool boxEmpty(const char *box)
{
    return boxStore().box(QString::fromLatin1(box), BoxKind::untyped()).isEmpty();
}

// The callback has no way to report back except through the captured flag; it stays false when no
// equipment is queued.
bool anyEquipmentEdit()
{
    bool any = false;
    EquipmentBox(boxStore()).forEachQueued([&any](const MapKey &, const Equipment &) {
        any = true;
    });
    return any;
}

// The picture builders below produce readable text, so undoing the base64 gives a detail that
// tells which picture was queued, such as "routine picture A" for the tag "A".
QString decoded(const Value &base64)
{
    return QString::fromUtf8(QByteArray::fromBase64(base64.toText().toLatin1()));
}

} // namespace

// Describes steps 40 and 41 with the same elements as processJson(), but as an object keyed by
// step id where that one uses a list. The two must change together, or a process would no longer
// fit its workflow.
QByteArray workflowJson()
{
    return QStringLiteral(R"({"id": 3, "libelle": "Intervention", "etapes": {
        "40": {"id": 40, "nom": "Constat", "ordre": 1, "metriques": %1},
        "41": {"id": 41, "nom": "Clôture", "ordre": 2, "metriques": %2}}})")
            .arg(QString::fromLatin1(kElements), QString::fromLatin1(kClosingElements))
            .toUtf8();
}

// The first arg() call fills both uses of %1, so id 12 also yields the name "Pompe 12". The
// remaining three texts go in through a single call, which replaces them in one pass: a "%1" or
// "%2" typed inside a raw value is left as it is. Chained calls would treat it as a placeholder
// and spoil the JSON.
QByteArray processJson(qint64 id, const ValueMap &rawData)
{
    return QStringLiteral(R"({"id": %1, "nomCourt": "Pompe %1", "version": 4, "pageId": 9,
        "processModele": {"id": 3, "libelle": "Intervention"},
        "userCreated": {"id": 21, "nom": "Durand", "prenom": "Alice"},
        "etapes": [{"id": 40, "nom": "Constat", "ordre": 1, "metriques": %2},
                   {"id": 41, "nom": "Clôture", "ordre": 2, "metriques": %3}],
        "rawData": %4})")
            .arg(id)
            .arg(QString::fromLatin1(kElements), QString::fromLatin1(kClosingElements),
                 QString::fromUtf8(toJson(Value(rawData))))
            .toUtf8();
}

// The id makes the bytes differ from one process to the next, so a picture attached to the wrong
// process can be recognised from its content alone.
QByteArray fileContent(qint64 processId)
{
    return QByteArray("picture of process ") + QByteArray::number(processId);
}

QByteArray routinePictureContent(const QString &tag)
{
    return QByteArray("routine picture ") + tag.toUtf8();
}

// The prefix differs from that of routinePictureContent(), so the same tag used for both still
// gives different bytes.
QByteArray typePictureContent(const QString &tag)
{
    return QByteArray("type picture ") + tag.toUtf8();
}

// The ids skip 4, so position and id part ways: the fourth column has id 5. Look columns up by id.
QByteArray routineColumnsJson()
{
    return QByteArray(R"([{"id": 1, "dataType": "short_text"},
        {"id": 2, "dataType": "equipment_picker"}, {"id": 3, "dataType": "etat_picker"},
        {"id": 5, "dataType": "number_field"}, {"id": 6, "dataType": "file_uploader"}])");
}

// Rows that are not a list, such as a null value, are written as an empty list, so rawData is a
// list in either case.
QByteArray routineTypeJson(qint64 id, const QString &libelle, bool valid, const Value &rows)
{
    return toJson(Value(ValueMap{{"id", id},
                                 {"libelle", libelle},
                                 {"isValid", valid},
                                 {"rawData", rows.isList() ? rows : Value(ValueList())},
                                 {"gammeModele", ValueMap{{"id", kRoutineModel}}}}));
}

// The ids come from the same helpers fromQueues() uses to pick out readings, which keeps the two
// in agreement. The list order is not the idx order: the photo comes second but has idx 1.
QByteArray readingsJson(qint64 equipment)
{
    return QStringLiteral(R"([
        {"object_propriete_id": %1, "name": "Pression", "type": 1, "equipement_id": %3, "idx": 2},
        {"object_propriete_id": %2, "name": "Photo", "type": 14, "equipement_id": %3, "idx": 1}])")
            .arg(numberReadingOf(equipment))
            .arg(photoReadingOf(equipment))
            .arg(equipment)
            .toUtf8();
}

// The general record gets its own id, 300 above the equipment's, so equipment 5 has record 305 and
// the two cannot be mixed up unnoticed. State 4 is labelled "Consigné" and any other number
// "Ouvert"; the initial status stays at 1 whatever the current one is.
QByteArray equipmentJson(qint64 id, const QString &name, const QString &comment, qint64 state)
{
    ValueMap general{{"id", 300 + id},
                     {"equipementId", id},
                     {"currentStatus",
                      ValueMap{{"id", state}, {"libelle", state == 4 ? "Consigné" : "Ouvert"}}},
                     {"initialStatus", ValueMap{{"id", 1}, {"libelle", "Ouvert"}}}};
    // An empty comment leaves the field out altogether instead of sending an empty string.
    if (!comment.isEmpty())
        general.insert("commentaires", comment);
    return toJson(
            Value(ValueMap{{"id", id}, {"name", name}, {"general", Value(std::move(general))}}));
}

// Covers creations, data and actions alone; signatures, files and the rest may still be waiting
// when this returns true.
bool processQueuesEmpty()
{
    using namespace offline;
    return OfflineQueue(kCreationBox).isEmpty() && OfflineQueue(kDataBox).isEmpty()
            && OfflineQueue(kActionBox).isEmpty();
}

// Work sits in three kinds of place: offline queues, plain boxes and cached maps. A cached value
// that is not a map counts as empty, since nothing has been stored there in the expected form. The
// type box must hold no type at all, edited or not. A new queue has to be added here as well as in
// fromQueues() and check(), or leftover work in it would go unseen.
bool allQueuesEmpty()
{
    using namespace offline;
    const Value risks = cacheValue(kRisksCacheKey);
    const Value assignments = cacheValue(kAssignmentsCacheKey);
    const Value captures = cacheValue(kActivityCaptureCacheKey);
    return processQueuesEmpty() && OfflineQueue(kSignatureBox).isEmpty()
            && (!captures.isMap() || captures.toMap().isEmpty()) && OfflineQueue(kFileBox).isEmpty()
            && OfflineQueue(kActivityInstanceCreationBox).isEmpty()
            && (!risks.isMap() || risks.toMap().isEmpty())
            && (!assignments.isMap() || assignments.toMap().isEmpty())
            && OfflineQueue(kRoutineImageBox).isEmpty() && boxEmpty(kEquipmentStateBox)
            && GammeTypeBox::instance().getValues().isEmpty()
            && boxEmpty(GammeTypeService::kImageBox) && boxEmpty(kReadingSaveBox)
            && boxEmpty(kReadingFileBox) && !anyEquipmentEdit();
}

Manifest Manifest::fromQueues()
{
    using namespace offline;
    Manifest m;
    // Filled from all creations before any piece is made, because a child may come ahead of its
    // parent in the queue. With a single pass, that parent would be named "id:901" instead of by
    // its creation key.
    QMap<qint64, QString> keyOfLocal;
    const auto creations = OfflineQueue(kCreationBox).entries();
    for (const auto &[key, entry] : creations)
        keyOfLocal.insert(key.toInt(), entry[kCreationKeyField].toText());
    for (const auto &[key, entry] : creations) {
        // A null parent is an ordinary case and becomes an empty string; passing it to nameOf()
        // would give a "?" name and fail check().
        const Value &parent = entry["parentId"];
        m.pieces.append({QStringLiteral("creation"), nameOf(Value(key.toInt()), keyOfLocal),
                         parent.isNull() ? QString() : nameOf(parent, keyOfLocal), QString(),
                         Value(), 0});
    }
    for (const auto &[key, body] : OfflineQueue(kDataBox).entries()) {
        const Value &values = body["rawData"];
        // Both elements give a piece even if the body lacks one of them. The gap then shows as a
        // value that is not text or a stamp of 0, and check() reports it, where skipping the
        // element would only lower a count.
        for (const qint64 element : {kTitleElement, kNoteElement}) {
            const MapKey k(QString::number(element));
            const Value &stamp = values["modified"][k];
            m.pieces.append({QStringLiteral("value"), nameOf(Value(key.toInt()), keyOfLocal),
                             QString(), QString::number(element), values[k],
                             stamp.isInt() ? stamp.toInt() : 0});
        }
    }
    for (const auto &[key, entry] : OfflineQueue(kSignatureBox).entries()) {
        // The kind is told from the queue key, and it decides which field identifies the signed
        // thing: the step for a step signature, the element otherwise.
        const bool step = signatureKindOf(key.toText()) == SignatureKind::step;
        m.pieces.append({step ? QStringLiteral("stepSignature") : QStringLiteral("signature"),
                         nameOf(entry["process_id"], keyOfLocal), QString(),
                         step ? entry["step_id"].textForm() : entry["metrique_id"].textForm(),
                         Value(), 0});
    }
    for (const auto &[key, entry] : OfflineQueue(kActionBox).entries())
        m.pieces.append({QStringLiteral("validation"), nameOf(entry["processId"], keyOfLocal),
                         QString(), entry["stepId"].textForm(), Value(), 0});
    for (const auto &[key, entry] : OfflineQueue(kFileBox).entries())
        m.pieces.append(
                {QStringLiteral("file"), nameOf(entry["processId"], keyOfLocal), QString(),
                 QString::fromUtf8(QByteArray::fromBase64(entry["file"].toText().toLatin1())),
                 Value(), 0});
    // Held in a named variable so that it outlives the loop over its map.
    const Value queuedRisks = cacheValue(kRisksCacheKey);
    for (const auto &[processId, risks] : queuedRisks.toMap()) {
        for (const Value &risk : risks.toList())
            m.pieces.append({QStringLiteral("risk"), nameOf(Value(processId.toInt()), keyOfLocal),
                             QString(), risk["risk_item"]["tmpId"].textForm(), Value(), 0});
    }

    // A routine picture's key starts with its process: "<process>-<element>-<ms>".
    for (const auto &[key, entry] : OfflineQueue(kRoutineImageBox).entries())
        m.pieces.append({QStringLiteral("routinePicture"),
                         nameOf(Value(key.toText().section(QLatin1Char('-'), 0, 0).toLongLong()),
                                keyOfLocal),
                         QString(), decoded(entry["image"]), Value(), 0});
    for (const auto &[key, entry] : entriesOf(kEquipmentStateBox)) {
        // One stored entry can hold states for several processes, so the pieces are made per item
        // and not per entry.
        for (const Value &item : entry["data"].toList())
            m.pieces.append({QStringLiteral("equipmentState"),
                             nameOf(item["processId"], keyOfLocal), QString(),
                             item["equipementId"].textForm(), Value(), 0});
    }

    // A type made on the device is named by its label, as its id is a local one; others go by id.
    // A label "Pump" gives "new:Pump", and a type with id 6 gives "id:6".
    const auto typeName = [](const GammeType &type) {
        return GammeTypeService::isLocal(type.id) ? QStringLiteral("new:") + type.libelle
                                                  : QStringLiteral("id:%1").arg(type.id);
    };
    const QList<GammeType> types = GammeTypeBox::instance().getValues();
    for (const GammeType &type : types) {
        const QString name = typeName(type);
        // A local type counts as a creation whatever its rows hold. Another type counts as an edit
        // if it has rows, and the text in its last row tells which edit it was; the emptiness test
        // must come first because constLast() needs at least one row.
        if (GammeTypeService::isLocal(type.id))
            m.pieces.append(
                    {QStringLiteral("typeCreation"), name, QString(), QString(), Value(), 0});
        else if (!type.rawData.isEmpty())
            m.pieces.append({QStringLiteral("typeEdit"), name, QString(),
                             type.rawData.constLast().value(QString::number(kTextColumn)).toText(),
                             Value(), 0});
        // Separate from the branches above, so a validated new type gives two pieces, one for its
        // creation and one for its validity.
        if (type.isValid)
            m.pieces.append(
                    {QStringLiteral("typeValidity"), name, QString(), QString(), Value(), 0});
    }
    for (const auto &[key, picture] : entriesOf(GammeTypeService::kImageBox)) {
        // Stays in place when no type lists the picture's key, and its "?" makes check() report
        // the orphan picture.
        QString owner = QStringLiteral("?none");
        for (const GammeType &type : types) {
            if (GammeTypeService::localPictures(type).contains(key.toText()))
                owner = typeName(type);
        }
        m.pieces.append({QStringLiteral("typePicture"), owner, QString(), decoded(picture["image"]),
                         Value(), 0});
    }

    for (const auto &[key, save] : entriesOf(kReadingSaveBox)) {
        const qint64 equipment = save["equipmentId"].toInt();
        for (const Value &reading : save["surveys"].toList()) {
            // A save may carry other readings too, such as the photo; keeping just the number
            // reading gives at most one piece per save if ids do not repeat within it.
            if (reading["id"].toInt() != numberReadingOf(equipment))
                continue;
            // The detail joins reading and value, as in "501=12", and the save's own key goes into
            // the stamp, so two saves for one equipment can be told apart.
            m.pieces.append({QStringLiteral("reading"), QStringLiteral("eq:%1").arg(equipment),
                             QString(),
                             QStringLiteral("%1=%2")
                                     .arg(reading["id"].toInt())
                                     .arg(reading["value"].textForm()),
                             reading["value"], key.toInt()});
        }
    }
    // The capture keeps one body per process and equipment: the last change holds them all.
    const Value captures = cacheValue(kActivityCaptureCacheKey);
    for (const auto &[key, body] : captures.toMap()) {
        const qint64 equipment = body["equipmentId"].toInt();
        for (const Value &reading : body["surveys"].toList()) {
            if (reading["id"].toInt() != captureReadingOf(equipment))
                continue;
            m.pieces.append({QStringLiteral("capture"), nameOf(body["processId"], keyOfLocal),
                             QString(),
                             QStringLiteral("%1=%2")
                                     .arg(reading["id"].toInt())
                                     .arg(reading["value"].textForm()),
                             reading["value"], 0});
        }
    }
    for (const auto &[key, file] : entriesOf(kReadingFileBox))
        m.pieces.append({QStringLiteral("readingPhoto"),
                         QStringLiteral("eq:") + file["equipmentId"].textForm(), QString(),
                         file["id"].textForm(), Value(), 0});
    EquipmentBox(boxStore()).forEachQueued([&](const MapKey &key, const Equipment &e) {
        for (const Value &action : e.actions->values()) {
            // An edit made within a process belongs to that process; without one it belongs to the
            // equipment. The equipment key is in the detail either way, so edits to two machines
            // in one process keep different details.
            const Value &process = action["process"];
            m.pieces.append({QStringLiteral("equipmentEdit"),
                             process.isNull() ? QStringLiteral("eq:") + key.toString()
                                              : nameOf(process, keyOfLocal),
                             QString(),
                             QStringLiteral("%1 %2=%3")
                                     .arg(key.toString(), action["key"].textForm(),
                                          action["value"].textForm()),
                             Value(), 0});
        }
    });
    return m;
}

Manifest Manifest::fromMap(const ValueMap &map)
{
    Manifest m;
    // The initialiser is positional: its order must follow the fields of Piece, and the key names
    // must match those written by toMap(), or the round trip would mix up or lose fields.
    for (const Value &v : map.value("pieces").toList())
        m.pieces.append({v["kind"].toText(), v["process"].toText(), v["parent"].toText(),
                         v["detail"].toText(), v["value"], v["stamp"].toInt()});
    return m;
}

ValueMap Manifest::toMap() const
{
    ValueList list;
    for (const Piece &p : pieces)
        list.append(ValueMap{{"kind", p.kind},
                             {"process", p.process},
                             {"parent", p.parent},
                             {"detail", p.detail},
                             {"value", p.value},
                             {"stamp", p.stamp}});
    return ValueMap{{"pieces", Value(std::move(list))}};
}

// Returns an empty string when all is well, otherwise the first problem found. Counts are compared
// first, then names, then the content of single pieces.
QString Manifest::check(int existing, int created) const
{
    const int processes = 2 * (existing + created);
    // Each process has a routine row with a picture, pointed; a routine type is made on the
    // device and one of the server's is changed, each with a picture, both validated; each
    // equipment read (as many as the server's processes) gets two saves and a photo.
    QMap<QString, int> kinds;
    QSet<QString> names;
    for (const Piece &p : pieces) {
        ++kinds[p.kind];
        names.insert(p.name());
    }
    // With existing 2 and created 1, processes is 6: creations are 4, since two processes exist
    // already, values 12, readings 4, captures 3 and equipment edits 8. Existing must be at least
    // 1, because a kind without pieces has no entry in kinds, and a missing entry does not equal
    // an expected 0.
    const QMap<QString, int> expected{{"creation", existing + 2 * created},
                                      {"value", 2 * processes},
                                      {"signature", processes},
                                      {"stepSignature", processes},
                                      {"validation", processes},
                                      {"file", processes},
                                      {"risk", processes},
                                      {"routinePicture", processes},
                                      {"equipmentState", processes},
                                      {"typeCreation", 1},
                                      {"typeEdit", 1},
                                      {"typeValidity", 2},
                                      {"typePicture", 2},
                                      {"reading", 2 * existing},
                                      {"readingPhoto", existing},
                                      {"capture", existing + created},
                                      {"equipmentEdit", processes + existing}};
    // Comparing whole maps catches a missing kind, a wrong count and an unexpected kind in one
    // test. The message lists what was found.
    if (kinds != expected) {
        QStringList got;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            got.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
        return QStringLiteral("the engine queued other work than was done: ") + got.join(u", ");
    }
    // A set drops repeats, so a smaller size means two pieces could not be told apart by name.
    if (names.size() != pieces.size())
        return QStringLiteral("two pieces of queued work share one name");
    for (const Piece &p : pieces) {
        // Catches the "?" names given by nameOf() and the "?none" owner of a picture; an empty
        // parent passes.
        if (p.process.startsWith(u"?") || p.parent.startsWith(u"?"))
            return QStringLiteral("queued work names no process: ") + p.name();
        // A stamp of 0 is what fromQueues() stores when the queued body has no integer stamp for
        // the element.
        if (p.kind == u"value" && (!p.value.isText() || p.stamp == 0))
            return QStringLiteral("a value was queued without its stamp: ") + p.name();
    }
    return {};
}

} // namespace tarvik::faults
