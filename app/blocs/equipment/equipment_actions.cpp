/*
 * Gives each edit two forms: apply() changes a copy of the equipment for display, and toJson()
 * wraps the key, the time and the subclass's value() for the server. Edits that carry ids of
 * statuses or routines are resolved in the lookups at the moment of the call, not when the edit is
 * created. An edit whose key is unknown, or whose target part (general data or geometry) is
 * absent, leaves the copy unchanged, yet its JSON is still written.
 */
#include "blocs/equipment/equipment_actions.h"

#include "models/process/metric.h"
#include "models/process/process.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

namespace {

// A copy with the general data changed; an equipment without general data stays as it is.
Equipment withGeneral(const Equipment &equipment, const General::Changes &changes)
{
    if (!equipment.general)
        return equipment;
    return equipment.copyWith({.general = equipment.general->copyWith(changes)});
}

} // namespace

ValueMap EquipmentAction::toJson(qint64 nowMs, const EquipmentLookups &lookups) const
{
    return ValueMap{{"key", key()}, {"timestamp", nowMs}, {"value", value(lookups)}};
}

// The ids do not follow the list order: id 5 is the fourth entry, for instance. Look a pin up by
// id, not by index.
const QList<PinIcon> &pinIcons()
{
    static const QList<PinIcon> pins{
            {0, QStringLiteral("Rouge"), QStringLiteral("/icon/map/pins/pin-red.png")},
            {1, QStringLiteral("Bleu"), QStringLiteral("/icon/map/pins/pin-blue.png")},
            {2, QStringLiteral("Vert"), QStringLiteral("/icon/map/pins/pin-green.png")},
            {5, QStringLiteral("Pylône"), QStringLiteral("/icon/map/pins/pin-pylone.png")},
            {4, QStringLiteral("Poste"), QStringLiteral("/icon/map/pins/pin-poste.png")},
            {3, QStringLiteral("Ligne"), QStringLiteral("/icon/map/pins/pin-ligne.png")},
            {9, QStringLiteral("Changer la couleur en function de l'état"), QString()},
    };
    return pins;
}

// The pointer leads into the static list, so it stays valid after the call; an id without a pin,
// such as 6, gives null.
const PinIcon *pinIconById(qint64 id)
{
    for (const PinIcon &pin : pinIcons()) {
        if (pin.id == id)
            return &pin;
    }
    return nullptr;
}

Equipment UpdateTextAction::apply(const Equipment &equipment, const EquipmentLookups &) const
{
    // The name sits on the equipment itself, so this edit works without general data, unlike the
    // ones below.
    if (m_key == u"nom")
        return equipment.copyWith({.name = m_value});
    General::Changes changes;
    if (m_key == u"numero")
        changes.number = m_value;
    else if (m_key == u"unite")
        changes.unit = m_value;
    else if (m_key == u"commentaires")
        changes.comment = m_value;
    else if (m_key == u"code_rfid")
        changes.codeRfid = m_value;
    else
        return equipment;
    return withGeneral(equipment, changes);
}

// For the two statuses the copy receives what the status box holds under the id, whereas the JSON
// carries the bare id.
Equipment UpdateIdAction::apply(const Equipment &equipment, const EquipmentLookups &lookups) const
{
    General::Changes changes;
    if (m_key == u"article")
        changes.articleId = m_id;
    else if (m_key == u"articleFamily")
        changes.articleFamilyId = Value(m_id);
    else if (m_key == u"etat_en_cours")
        changes.currentStatus = lookups.statuses.get(MapKey(m_id));
    else if (m_key == u"etat_initial")
        changes.initStatus = lookups.statuses.get(MapKey(m_id));
    else
        return equipment;
    return withGeneral(equipment, changes);
}

QList<Associated> associatedRoutinesFor(const Equipment &equipment, const AssociatedBox &associated)
{
    // An equipment 12 with article 7 gets the valid routines that list 12 or 7; without an article
    // only its own id counts.
    const std::optional<qint64> article
            = equipment.general ? equipment.general->articleId : std::nullopt;
    QList<Associated> out;
    for (const Associated &routine : associated.getAll().values()) {
        QList<qint64> concerned;
        try {
            concerned = routine.equipmentConcern.toList();
        } catch (const std::exception &) {
            continue; // a damaged record concerns nothing
        }
        if (routine.isValid
            && (concerned.contains(equipment.id) || (article && concerned.contains(*article))))
            out.append(routine);
    }
    return out;
}

// Walks the box rather than the ids: the result follows the box's order, an id without a stored
// routine is dropped, and an id given twice adds nothing. Both the copy and the JSON come from
// here, so they agree as long as the box does not change in between.
TypedList<GeneralGamme> UpdateAssociatedAction::resolved(const EquipmentLookups &lookups) const
{
    QList<GeneralGamme> out;
    for (const Associated &routine : lookups.associated.getAll().values()) {
        if (m_ids.contains(routine.id))
            out.append(GeneralGamme{routine.id, routine.libelle, routine.gammeType});
    }
    return TypedList<GeneralGamme>(out);
}

Equipment UpdateAssociatedAction::apply(const Equipment &equipment,
                                        const EquipmentLookups &lookups) const
{
    return withGeneral(equipment, {.gamme = resolved(lookups)});
}

Value UpdateAssociatedAction::value(const EquipmentLookups &lookups) const
{
    ValueList list;
    for (const GeneralGamme &g : resolved(lookups).toList())
        list.append(Value(g.toJson()));
    return Value(std::move(list));
}

Equipment UpdateCoordinateAction::apply(const Equipment &equipment, const EquipmentLookups &) const
{
    if (!equipment.geometry)
        return equipment;
    return equipment.copyWith({.geometry = equipment.geometry->copyWith(m_position)});
}

// Both keys are written even when a coordinate is missing; that one then carries an empty Value.
Value UpdateCoordinateAction::value(const EquipmentLookups &) const
{
    const auto number = [](std::optional<double> d) {
        return d ? Value(*d) : Value();
    };
    return Value(ValueMap{{"lat", number(m_position.lat)}, {"lng", number(m_position.lng)}});
}

Equipment UpdateIconAction::apply(const Equipment &equipment, const EquipmentLookups &) const
{
    // Path and id are taken from the same pin entry, so the copy cannot pair one pin's image with
    // another's id.
    const PinIcon *pin = pinIconById(m_id);
    if (!equipment.geometry || !pin)
        return equipment;
    return equipment.copyWith(
            {.geometry = equipment.geometry->copyWith(std::nullopt, pin->path, pin->id)});
}

Value UpdateIconAction::value(const EquipmentLookups &) const
{
    const PinIcon *pin = pinIconById(m_id);
    if (!pin)
        return Value();
    return Value(ValueMap{{"id", pin->id}, {"icon", pin->path}});
}

Equipment UpdateCustomTextAction::apply(const Equipment &equipment, const EquipmentLookups &) const
{
    General::Changes changes;
    if (m_key == u"text1")
        changes.customText1 = m_text;
    else if (m_key == u"text2")
        changes.customText2 = m_text;
    else if (m_key == u"text3")
        changes.customText3 = m_text;
    else if (m_key == u"text4")
        changes.customText4 = m_text;
    else
        return equipment;
    return withGeneral(equipment, changes);
}

// Only the two ids are kept, so the process and the element need not outlive the action. The
// wrapped edit must not be null, since it is called without a check.
InProcessAction::InProcessAction(const Process &process, const Metric &element,
                                 EquipmentActionPtr action)
    : m_processId(process.id), m_elementId(element.id), m_action(std::move(action))
{ }

// Starts from the wrapped edit's JSON, so "key" there is the edited field and not this class's
// key(). A name edit made in element 31 of process 8 gives "key" "nom", "control" 31 and "process"
// 8, while key() returns "31".
ValueMap InProcessAction::toJson(qint64 nowMs, const EquipmentLookups &lookups) const
{
    ValueMap json = m_action->toJson(nowMs, lookups);
    json.insert(MapKey(QStringLiteral("control")), Value(m_elementId));
    json.insert(MapKey(QStringLiteral("process")), Value(m_processId));
    return json;
}

} // namespace tarvik
