/*
 * Turns decoded JSON maps into typed activity records, builds maps back for some of them, and
 * lists which members are stored under which number. The fromJson functions read keys such as
 * "libelle" or "activite_id", while several toJson maps use other names, so the two directions are
 * not general inverses. The copyWith functions leave their source untouched and return a changed
 * copy. Reading an ActivityCapture pulls in its equipments, state and conditions together. The
 * Declared specialisations at the end pair members with numbers for DeclaredAdapter, independently
 * of the JSON keys.
 */
#include "models/activity/activity.h"

#include "core/utils/date_utils.h"

namespace tarvik {

using asset::get;
using stored::put;

namespace {

// An unset date gives an empty Value, so its key still appears in the output map instead of being
// left out.
Value dateValue(const std::optional<QDateTime> &d)
{
    return d ? Value(*d) : Value();
}

// The text is read as an optional and handed to parseDate as it is, so the callers need no test of
// their own for a missing date.
std::optional<QDateTime> dateOf(const ValueMap &json, const char *key)
{
    const auto text = json::maybe<QString>(json, key);
    return parseDate(text);
}

} // namespace

Activity Activity::fromJson(const ValueMap &json)
{
    Activity a;
    a.id = json::required<qint64>(json, "id");
    a.name = json::maybe<QString>(json, "libelle");
    a.dueDate = dateOf(json, "dueDate");
    // Anything but a map under "propriete", such as a list or a text, becomes an empty map without
    // an error, so callers can look up keys in property without testing it first.
    const Value &property = get(json, "propriete");
    a.property = property.isMap() ? property.toMap() : ValueMap();
    a.isValid = json::optional<bool>(json, "isValid", false);
    return a;
}

// The name goes out as "name" while fromJson looks for "libelle", so reading this map back would
// lose it. surveys and equipmentIds are not written.
ValueMap Activity::toJson() const
{
    return ValueMap{{"id", id},
                    {"name", put(name)},
                    {"dueDate", dateValue(dueDate)},
                    {"propriete", property},
                    {"isValid", isValid}};
}

Activity Activity::copyWith(std::optional<TypedList<Survey>> newSurveys,
                            std::optional<TypedList<Value>> newEquipmentIds) const
{
    Activity a = *this;
    // Passing no list empties the copy's surveys instead of keeping the old ones, so a caller who
    // wants to change just equipmentIds has to pass the present surveys as well.
    a.surveys = newSurveys.value_or(TypedList<Survey>());
    if (newEquipmentIds)
        a.equipmentIds = newEquipmentIds;
    return a;
}

ActivityInstance ActivityInstance::fromJson(const ValueMap &json)
{
    ActivityInstance i;
    i.id = json::required<qint64>(json, "id");
    i.name = json::maybe<QString>(json, "activite");
    i.activityId = json::required<qint64>(json, "activite_id");
    // number, like progression below, goes through textForm() instead of a typed text read, so a
    // JSON value that is not a text is accepted too. Null leaves the member unset.
    const Value &number = get(json, "number");
    if (!number.isNull())
        i.number = number.textForm();
    i.status = json::maybe<QString>(json, "etat");
    i.updatedDate = dateOf(json, "last_modification_date");
    const Value &progression = get(json, "progression");
    if (!progression.isNull())
        i.progression = progression.textForm();
    i.synchronized = json::maybe<bool>(json, "synchronized");
    // The id is the fallback, so it has to be read before this line: a run with id 5 and no
    // "trackId" gets trackId 5.
    i.trackId = json::optional<qint64>(json, "trackId", i.id);
    return i;
}

// These keys are not the ones fromJson reads: "activityId" stands here for "activite_id", which
// fromJson requires, and "updatedDate" for "last_modification_date". status, surveys, equipmentIds
// and surveyValues are left out, so this map does not hold the whole run.
ValueMap ActivityInstance::toJson() const
{
    return ValueMap{{"id", id},
                    {"name", put(name)},
                    {"number", put(number)},
                    {"updatedDate", dateValue(updatedDate)},
                    {"progression", put(progression)},
                    {"synchronized", put(synchronized)},
                    {"activityId", activityId},
                    {"trackId", put(trackId)},
                    {"processId", put(processId)},
                    {"stepId", put(stepId)},
                    {"metricId", put(metricId)}};
}

// An unset change means "keep", so this cannot clear a member back to unset. Changing id leaves
// trackId alone: a run with id 5 and trackId 5, copied with id 9, still has trackId 5.
ActivityInstance ActivityInstance::copyWith(const Changes &c) const
{
    ActivityInstance i = *this;
    if (c.id)
        i.id = *c.id;
    if (c.status)
        i.status = c.status;
    if (c.progression)
        i.progression = c.progression;
    if (c.equipmentIds)
        i.equipmentIds = *c.equipmentIds;
    if (c.trackId)
        i.trackId = c.trackId;
    if (c.surveyValues)
        i.surveyValues = c.surveyValues;
    return i;
}

ActivityState ActivityState::fromJson(const ValueMap &json)
{
    // The values are matched to the members by position. Since id and activiteId have the same
    // type, swapping their declarations in the struct would still compile and exchange the two
    // numbers.
    return {json::maybe<qint64>(json, "id"), json::maybe<QString>(json, "libelle"),
            json::maybe<qint64>(json, "activite_id")};
}

// "name" here is "libelle" in fromJson; the other two keys are the same in both directions.
ValueMap ActivityState::toJson() const
{
    return ValueMap{{"id", put(id)}, {"name", put(name)}, {"activite_id", put(activiteId)}};
}

ActivityCondition ActivityCondition::fromJson(const ValueMap &json)
{
    ActivityCondition c;
    c.id = json::required<QString>(json, "id");
    c.survey = json::maybe<qint64>(json, "survey");
    c.target = json::maybe<qint64>(json, "target");
    c.condition = json::maybe<QString>(json, "condition");
    c.type = json::maybe<QString>(json, "type");
    c.hidden = json::optional<bool>(json, "hidden", false);
    return c;
}

ActivityCondition ActivityCondition::copyWith(std::optional<bool> newHidden) const
{
    ActivityCondition c = *this;
    // Assigned without a test, so calling copyWith() with no argument makes hidden unset, which
    // differs from the false that fromJson uses as its fallback.
    c.hidden = newHidden;
    return c;
}

ActivityCapture ActivityCapture::fromJson(const ValueMap &json, const ReadContext &context)
{
    ActivityCapture c;
    // The equipments are read by hand because Equipment::fromJson needs the context as a second
    // argument. A null entry skips the block and leaves the list empty.
    const Value &equipments = asset::get(json, "activiteEquipements");
    if (!equipments.isNull()) {
        // throwType has to leave the function, since the code after it calls toList() and toMap()
        // on the value just tested. One entry that is not a map therefore rejects the whole
        // capture instead of being skipped.
        if (!equipments.isList())
            json::throwType("activiteEquipements", "List", equipments);
        QList<Equipment> read;
        read.reserve(equipments.toList().size());
        for (const Value &e : equipments.toList()) {
            if (!e.isMap())
                json::throwType("activiteEquipements", "Map", e);
            read.append(Equipment::fromJson(e.toMap(), context));
        }
        c.equipments = TypedList<Equipment>(read);
    }
    c.activityState = json::maybe<ActivityState>(json, "activiteState");
    c.activityConditions = json::optional<TypedList<ActivityCondition>>(json, "conditions");
    return c;
}

ActivityCapture
ActivityCapture::copyWith(std::optional<TypedList<Equipment>> newEquipments,
                          std::optional<TypedList<ActivityCondition>> newConditions) const
{
    ActivityCapture c = *this;
    // Here an unset argument keeps the old equipments, unlike surveys in Activity::copyWith; an
    // empty list does replace them.
    if (newEquipments)
        c.equipments = *newEquipments;
    if (newConditions)
        c.activityConditions = newConditions;
    return c;
}

// path, level and expanded are not read from JSON and keep their defaults: no path, level 0, not
// expanded.
ActivityEquipment ActivityEquipment::fromJson(const ValueMap &json)
{
    ActivityEquipment e;
    e.id = json::required<qint64>(json, "id");
    e.name = json::required<QString>(json, "name");
    e.activiteId = json::required<qint64>(json, "activiteId");
    e.equipementId = json::required<qint64>(json, "equipementId");
    e.idx = json::optional<qint64>(json, "idx", 0);
    e.objectActiviteId = json::required<qint64>(json, "objectActiviteId");
    e.parentId = json::maybe<qint64>(json, "parentId");
    e.typeCode = json::maybe<QString>(json, "typeCode");
    e.validated = json::optional<bool>(json, "validated", false);
    e.completed = json::optional<bool>(json, "completed", false);
    e.nom = json::optional<QString>(json, "nom");
    return e;
}

// Uses the same keys as fromJson. path, level and expanded are left out here as well, though the
// stored fields below include them.
ValueMap ActivityEquipment::toJson() const
{
    return ValueMap{{"id", id},
                    {"activiteId", activiteId},
                    {"equipementId", put(equipementId)},
                    {"idx", put(idx)},
                    {"name", name},
                    {"objectActiviteId", put(objectActiviteId)},
                    {"parentId", put(parentId)},
                    {"typeCode", put(typeCode)},
                    {"validated", validated},
                    {"completed", completed},
                    {"nom", nom}};
}

// The specialisation has to stand before the explicit instantiation of DeclaredAdapter for the
// same type, which needs it. The types below follow the same pattern.
template<>
struct stored::Declared<Activity>
{
    // A number belongs to its member and not to its place in the list: 3 has no entry, and
    // property keeps 4. Renumbering to close the gap would change which member a stored number
    // means.
    static constexpr Fields fields{
            field(0, &Activity::id),           field(1, &Activity::name),
            field(2, &Activity::dueDate),      field(4, &Activity::property),
            field(5, &Activity::surveys),      field(6, &Activity::isValid),
            field(7, &Activity::equipmentIds),
    };
};
template class DeclaredAdapter<Activity>;

template<>
struct stored::Declared<ActivityInstance>
{
    // Covers every member of the struct, including status and surveyValues, which toJson leaves
    // out.
    static constexpr Fields fields{
            field(0, &ActivityInstance::id),
            field(1, &ActivityInstance::name),
            field(2, &ActivityInstance::activityId),
            field(3, &ActivityInstance::number),
            field(4, &ActivityInstance::status),
            field(5, &ActivityInstance::updatedDate),
            field(6, &ActivityInstance::progression),
            field(7, &ActivityInstance::synchronized),
            field(8, &ActivityInstance::surveys),
            field(9, &ActivityInstance::equipmentIds),
            field(10, &ActivityInstance::trackId),
            field(11, &ActivityInstance::processId),
            field(12, &ActivityInstance::stepId),
            field(13, &ActivityInstance::metricId),
            field(14, &ActivityInstance::surveyValues),
    };
};
template class DeclaredAdapter<ActivityInstance>;

template<>
struct stored::Declared<ActivityCapture>
{
    static constexpr Fields fields{
            field(0, &ActivityCapture::equipments),
            field(1, &ActivityCapture::activityState),
            field(2, &ActivityCapture::activityConditions),
    };
};
template class DeclaredAdapter<ActivityCapture>;

template<>
struct stored::Declared<ActivityState>
{
    static constexpr Fields fields{
            field(0, &ActivityState::id),
            field(1, &ActivityState::name),
            field(2, &ActivityState::activiteId),
    };
};
template class DeclaredAdapter<ActivityState>;

template<>
struct stored::Declared<ActivityEquipment>
{
    // Number 4 has no entry, so idx stays at 5 and the later members follow from there.
    static constexpr Fields fields{
            field(0, &ActivityEquipment::id),
            field(1, &ActivityEquipment::name),
            field(2, &ActivityEquipment::activiteId),
            field(3, &ActivityEquipment::equipementId),
            field(5, &ActivityEquipment::idx),
            field(6, &ActivityEquipment::objectActiviteId),
            field(7, &ActivityEquipment::parentId),
            field(8, &ActivityEquipment::path),
            field(9, &ActivityEquipment::level),
            field(10, &ActivityEquipment::expanded),
            field(11, &ActivityEquipment::typeCode),
            field(12, &ActivityEquipment::validated),
            field(13, &ActivityEquipment::completed),
            field(14, &ActivityEquipment::nom),
    };
};
template class DeclaredAdapter<ActivityEquipment>;

template<>
struct stored::Declared<ActivityCondition>
{
    static constexpr Fields fields{
            field(0, &ActivityCondition::id),     field(1, &ActivityCondition::survey),
            field(2, &ActivityCondition::target), field(3, &ActivityCondition::condition),
            field(4, &ActivityCondition::type),   field(5, &ActivityCondition::hidden),
    };
};
template class DeclaredAdapter<ActivityCondition>;

} // namespace tarvik
