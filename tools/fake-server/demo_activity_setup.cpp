// The set-up of the demo company's activities: an activity made or validated, the equipment
// placed in each (at first the "equipementIds" of activities.json, each under the name of its
// equipment), equipment imported into one, a new element made for one, and a placement renamed.

#include "demo_company.h"

#include <algorithm>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// The 404 for an activity id that finds no entry, shared by the routes below that take one.
FakeAnswer unknownActivity()
{
    return FakeAnswer::json(QByteArray(R"({"message": "Activité inconnue."})"), 404);
}

// The placements are numbered after the activity, far from the equipment's own ids.
constexpr qint64 kPlacementBase = 50000;
// Elements made during the run are counted on from here, so the first one gets 90001, while the
// first placement gets 50001.
constexpr qint64 kElementBase = 90000;

} // namespace

// Gives the stored entry itself, so that a handler can replace it, where findActivity() gives a
// read-only map. Returns nullptr for an unknown id; the pointer does not outlast an addition to
// m_activities.
Value *DemoCompany::activityEntry(qint64 id)
{
    for (Value &a : m_activities) {
        if (a["id"].toInt() == id)
            return &a;
    }
    return nullptr;
}

// Looks among the elements made during the run first, then in the equipment register. An id known
// to neither gives an empty text, which the import takes as "no such equipment".
QString DemoCompany::placedName(qint64 equipmentId) const
{
    if (const auto it = m_elementNames.constFind(equipmentId); it != m_elementNames.cend())
        return *it;
    const auto it = m_equipmentIndex.constFind(equipmentId);
    return it == m_equipmentIndex.cend() ? QString() : m_equipment[*it]["nom"].toText();
}

// The list is built from the activity's "equipementIds" the first time it is asked for and kept in
// m_placements; after that the ids are not read again, so imports and new names last. Callers
// check the activity first, since an unknown id would get an empty list stored for it.
ValueList &DemoCompany::placementsOf(qint64 activityId)
{
    auto it = m_placements.find(activityId);
    if (it != m_placements.end())
        return *it;
    ValueList placed;
    if (const Value *activity = activityEntry(activityId)) {
        for (const Value &id : (*activity)["equipementIds"].toList())
            placed.append(newPlacement(activityId, id.toInt()));
    }
    return *m_placements.insert(activityId, placed);
}

// One counter serves all activities, so placement ids differ across them. With four placements
// made so far, the next has id 50005 and idx 5. An element made for an activity is marked
// "ACTIVITY"; equipment of the register has a null typeCode.
Value DemoCompany::newPlacement(qint64 activityId, qint64 equipmentId)
{
    const qint64 id = kPlacementBase + (++m_placementCount);
    const QString name = placedName(equipmentId);
    const bool element = m_elementNames.contains(equipmentId);
    return Value(ValueMap{{"id", id},
                          {"name", name},
                          {"nom", name},
                          {"activiteId", activityId},
                          {"equipementId", equipmentId},
                          {"idx", m_placementCount},
                          {"objectActiviteId", id},
                          {"typeCode", element ? Value(QStringLiteral("ACTIVITY")) : Value()}});
}

void DemoCompany::serveActivitySetup(FakeServer &server)
{
    server.route("POST", QStringLiteral("/api/activite/create"), [this](const RecordedRequest &r) {
        FakeAnswer cookies;
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        const QString label = requestBody(r).value("libelle").toText().trimmed();
        // The label was trimmed above, so one made of blanks alone is refused like an empty one.
        if (label.isEmpty())
            return FakeAnswer::json(QByteArray(R"({"message": "Libellé obligatoire."})"), 422);
        qint64 id = 0;
        for (const Value &a : std::as_const(m_activities))
            id = std::max(id, a["id"].toInt());
        // A new activity joins the planning of module 1, holds no equipment and is not validated,
        // so equipment can be imported into it.
        const ValueMap made{
                {"id", id + 1},     {"libelle", label},        {"dueDate", Value()},
                {"isValid", false}, {"softwareId", qint64(1)}, {"equipementIds", ValueList()}};
        m_activities.append(Value(made));
        // The stored entry keeps the two keys that place it; only the copy that is sent loses
        // them.
        ValueMap sent = made;
        sent.remove("softwareId");
        sent.remove("equipementIds");
        return signedIn(r, ValueMap{{"content", Value(std::move(sent))}});
    });
    server.route("POST", QStringLiteral("/api/activite/update"), [this](const RecordedRequest &r) {
        FakeAnswer cookies;
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        const ValueMap body = requestBody(r);
        Value *activity = activityEntry(body.value("id").toInt(-1));
        if (!activity)
            return unknownActivity();
        // Only a text label and a boolean "isValid" are taken over; a field of another type, or
        // any other field, changes nothing.
        ValueMap changed = activity->toMap();
        if (body.value("libelle").isText())
            changed.insert("libelle", body.value("libelle"));
        if (body.value("isValid").isBool())
            changed.insert("isValid", body.value("isValid"));
        *activity = Value(changed);
        // Removed after the entry was stored, so the planning still finds the activity by its
        // softwareId.
        changed.remove("softwareId");
        changed.remove("equipementIds");
        return signedIn(r, ValueMap{{"content", Value(std::move(changed))}});
    });
    const QString placed = QStringLiteral("/api/activite_equipement/get/");
    server.routePrefix("GET", placed, [this, placed](const RecordedRequest &r) {
        FakeAnswer cookies;
        if (!session(r, cookies).user)
            return signedIn(r, Value());
        bool ok = false;
        const qint64 id = r.path.mid(placed.size()).toLongLong(&ok);
        // Checked before placementsOf(), which would otherwise store an empty list under an id
        // that has no activity.
        if (!ok || !activityEntry(id))
            return unknownActivity();
        return signedIn(r, ValueMap{{"activiteEquipements", placementsOf(id)}});
    });
    server.route("POST", QStringLiteral("/api/activite_equipement/create"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const ValueMap body = requestBody(r);
                     if (!activityEntry(body.value("activiteId").toInt(-1)))
                         return unknownActivity();
                     // The element gets an id and a name here but is placed in no activity; that
                     // happens when its id is sent to the import route. After two elements, the
                     // third unnamed one gets id 90003 and the name "Elément 3".
                     const qint64 id = kElementBase + m_elementNames.size() + 1;
                     const QString name = body.value("nom").isText() ? body.value("nom").toText()
                                                                     : QStringLiteral("Elément");
                     m_elementNames.insert(
                             id, QStringLiteral("%1 %2").arg(name).arg(m_elementNames.size() + 1));
                     return signedIn(r, ValueMap{{"equipementId", id}});
                 });
    server.route("PUT", QStringLiteral("/api/activite_equipement/import"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const ValueMap body = requestBody(r);
                     const qint64 activityId = body.value("activiteId").toInt(-1);
                     Value *activity = activityEntry(activityId);
                     if (!activity)
                         return unknownActivity();
                     // A validated activity takes no more equipment: the import is refused with
                     // 409 before the list is touched.
                     if ((*activity)["isValid"].toBool())
                         return FakeAnswer::json(QByteArray(R"({"message": "Activité validée."})"),
                                                 409);
                     ValueList &list = placementsOf(activityId);
                     for (const Value &id : body.value("equipements").toList()) {
                         const qint64 equipmentId = id.toInt(-1);
                         // An unknown equipment is passed over without an error, and the answer
                         // still reports success.
                         if (placedName(equipmentId).isEmpty())
                             continue;
                         // The test runs against the list as it grows, so an id sent twice in one
                         // request is placed once.
                         const bool known = std::any_of(
                                 list.cbegin(), list.cend(), [equipmentId](const Value &p) {
                                     return p["equipementId"].toInt() == equipmentId;
                                 });
                         if (!known)
                             list.append(newPlacement(activityId, equipmentId));
                     }
                     return signedIn(r, ValueMap{{"success", true}});
                 });
    server.route("PUT", QStringLiteral("/api/activite_equipement/update"),
                 [this](const RecordedRequest &r) {
                     FakeAnswer cookies;
                     if (!session(r, cookies).user)
                         return signedIn(r, Value());
                     const ValueMap body = requestBody(r);
                     const qint64 activityId = body.value("activiteId").toInt(-1);
                     if (!activityEntry(activityId))
                         return unknownActivity();
                     for (Value &p : placementsOf(activityId)) {
                         // The body's "id" is the placement's number, not the equipment's.
                         if (p["id"].toInt() != body.value("id").toInt(-1))
                             continue;
                         ValueMap renamed = p.toMap();
                         // The name is held under both keys, so both change together. The
                         // register's own name for the equipment stays as it was.
                         renamed.insert("nom", body.value("nom"));
                         renamed.insert("name", body.value("nom"));
                         p = Value(renamed);
                         return signedIn(r, ValueMap{{"success", true}});
                     }
                     // Reached only when none of the activity's placements has the id.
                     return FakeAnswer::json(
                             QByteArray(R"({"message": "Élément d'activité inconnu."})"), 404);
                 });
}

} // namespace tarvik::demo
