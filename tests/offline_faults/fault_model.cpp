#include "fault_model.h"

#include "core/json.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"

#include <QMap>
#include <QSet>

namespace tarvik::faults {

namespace {

const char *const kElements = R"([
    {"id": 7, "nom": "Titre", "dataType": "short_text", "idx": 0},
    {"id": 8, "nom": "Note", "dataType": "short_text", "idx": 1},
    {"id": 31, "nom": "Visa", "dataType": "signature", "idx": 2},
    {"id": 33, "nom": "Photo", "dataType": "file_uploader", "idx": 3},
    {"id": 35, "nom": "Risques", "dataType": "risk", "idx": 4}])";

const char *const kClosingElements = R"([
    {"id": 9, "nom": "Bilan", "dataType": "short_text", "idx": 0}])";

QString nameOf(const Value &processId, const QMap<qint64, QString> &keyOfLocal)
{
    if (!processId.isInt())
        return QStringLiteral("?") + processId.textForm();
    const auto found = keyOfLocal.constFind(processId.toInt());
    if (found != keyOfLocal.cend())
        return QStringLiteral("key:") + *found;
    return QStringLiteral("id:") + processId.textForm();
}

} // namespace

QByteArray workflowJson()
{
    return QStringLiteral(R"({"id": 3, "libelle": "Intervention", "etapes": {
        "40": {"id": 40, "nom": "Constat", "ordre": 1, "metriques": %1},
        "41": {"id": 41, "nom": "Clôture", "ordre": 2, "metriques": %2}}})")
            .arg(QString::fromLatin1(kElements), QString::fromLatin1(kClosingElements))
            .toUtf8();
}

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

QByteArray fileContent(qint64 processId)
{
    return QByteArray("picture of process ") + QByteArray::number(processId);
}

bool processQueuesEmpty()
{
    using namespace offline;
    return OfflineQueue(kCreationBox).isEmpty() && OfflineQueue(kDataBox).isEmpty()
            && OfflineQueue(kActionBox).isEmpty();
}

bool allQueuesEmpty()
{
    using namespace offline;
    const Value risks = cacheValue(kRisksCacheKey);
    const Value assignments = cacheValue(kAssignmentsCacheKey);
    return processQueuesEmpty() && OfflineQueue(kSignatureBox).isEmpty()
            && OfflineQueue(kFileBox).isEmpty()
            && OfflineQueue(kActivityInstanceCreationBox).isEmpty()
            && (!risks.isMap() || risks.toMap().isEmpty())
            && (!assignments.isMap() || assignments.toMap().isEmpty());
}

Manifest Manifest::fromQueues()
{
    using namespace offline;
    Manifest m;
    QMap<qint64, QString> keyOfLocal;
    const auto creations = OfflineQueue(kCreationBox).entries();
    for (const auto &[key, entry] : creations)
        keyOfLocal.insert(key.toInt(), entry[kCreationKeyField].toText());
    for (const auto &[key, entry] : creations) {
        const Value &parent = entry["parentId"];
        m.pieces.append({QStringLiteral("creation"), nameOf(Value(key.toInt()), keyOfLocal),
                         parent.isNull() ? QString() : nameOf(parent, keyOfLocal), QString(),
                         Value(), 0});
    }
    for (const auto &[key, body] : OfflineQueue(kDataBox).entries()) {
        const Value &values = body["rawData"];
        for (const qint64 element : {kTitleElement, kNoteElement}) {
            const MapKey k(QString::number(element));
            const Value &stamp = values["modified"][k];
            m.pieces.append({QStringLiteral("value"), nameOf(Value(key.toInt()), keyOfLocal),
                             QString(), QString::number(element), values[k],
                             stamp.isInt() ? stamp.toInt() : 0});
        }
    }
    for (const auto &[key, entry] : OfflineQueue(kSignatureBox).entries()) {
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
    const Value queuedRisks = cacheValue(kRisksCacheKey);
    for (const auto &[processId, risks] : queuedRisks.toMap()) {
        for (const Value &risk : risks.toList())
            m.pieces.append({QStringLiteral("risk"), nameOf(Value(processId.toInt()), keyOfLocal),
                             QString(), risk["risk_item"]["tmpId"].textForm(), Value(), 0});
    }
    return m;
}

Manifest Manifest::fromMap(const ValueMap &map)
{
    Manifest m;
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

QString Manifest::check(int existing, int created) const
{
    const int processes = 2 * (existing + created);
    QMap<QString, int> kinds;
    QSet<QString> names;
    for (const Piece &p : pieces) {
        ++kinds[p.kind];
        names.insert(p.name());
    }
    const QMap<QString, int> expected{{"creation", existing + 2 * created},
                                      {"value", 2 * processes},
                                      {"signature", processes},
                                      {"stepSignature", processes},
                                      {"validation", processes},
                                      {"file", processes},
                                      {"risk", processes}};
    if (kinds != expected) {
        QStringList got;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            got.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
        return QStringLiteral("the engine queued other work than was done: ") + got.join(u", ");
    }
    if (names.size() != pieces.size())
        return QStringLiteral("two pieces of queued work share one name");
    for (const Piece &p : pieces) {
        if (p.process.startsWith(u"?") || p.parent.startsWith(u"?"))
            return QStringLiteral("queued work names no process: ") + p.name();
        if (p.kind == u"value" && (!p.value.isText() || p.stamp == 0))
            return QStringLiteral("a value was queued without its stamp: ") + p.name();
    }
    return {};
}

} // namespace tarvik::faults
