#include "models/activity/activity.h"

#include "core/utils/date_utils.h"

namespace tarvik {

using asset::get;
using stored::put;

namespace {

Value dateValue(const std::optional<QDateTime> &d)
{
    return d ? Value(*d) : Value();
}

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
    const Value &property = get(json, "propriete");
    a.property = property.isMap() ? property.toMap() : ValueMap();
    a.isValid = json::optional<bool>(json, "isValid", false);
    return a;
}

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
    const Value &number = get(json, "number");
    if (!number.isNull())
        i.number = number.textForm();
    i.status = json::maybe<QString>(json, "etat");
    i.updatedDate = dateOf(json, "last_modification_date");
    const Value &progression = get(json, "progression");
    if (!progression.isNull())
        i.progression = progression.textForm();
    i.synchronized = json::maybe<bool>(json, "synchronized");
    i.trackId = json::optional<qint64>(json, "trackId", i.id);
    return i;
}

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
    return {json::maybe<qint64>(json, "id"), json::maybe<QString>(json, "libelle"),
            json::maybe<qint64>(json, "activite_id")};
}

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
    c.hidden = newHidden;
    return c;
}

ActivityCapture ActivityCapture::fromJson(const ValueMap &json)
{
    ActivityCapture c;
    c.equipments = json::optional<TypedList<Equipment>>(json, "activiteEquipements");
    c.activityState = json::maybe<ActivityState>(json, "activiteState");
    c.activityConditions = json::optional<TypedList<ActivityCondition>>(json, "conditions");
    return c;
}

ActivityCapture
ActivityCapture::copyWith(std::optional<TypedList<Equipment>> newEquipments,
                          std::optional<TypedList<ActivityCondition>> newConditions) const
{
    ActivityCapture c = *this;
    if (newEquipments)
        c.equipments = *newEquipments;
    if (newConditions)
        c.activityConditions = newConditions;
    return c;
}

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

void ActivityAdapter::writeFields(BinaryWriter &out, const Activity &e,
                                  const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 7);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, dateValue(e.dueDate));
    w.field(4, put(e.property));
    w.field(5, put(e.surveys));
    w.field(6, put(e.isValid));
    w.field(7, put(e.equipmentIds));
}

Activity ActivityAdapter::readFields(const RecordReader &f) const
{
    Activity a;
    a.id = stored::required<qint64>(f, 0);
    a.name = stored::optional<QString>(f, 1);
    a.dueDate = stored::optional<QDateTime>(f, 2);
    a.property = stored::required<ValueMap>(f, 4);
    a.surveys = stored::required<TypedList<Survey>>(f, 5);
    a.isValid = stored::required<bool>(f, 6);
    a.equipmentIds = stored::optional<TypedList<Value>>(f, 7);
    return a;
}

void ActivityInstanceAdapter::writeFields(BinaryWriter &out, const ActivityInstance &e,
                                          const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.activityId));
    w.field(3, put(e.number));
    w.field(4, put(e.status));
    w.field(5, dateValue(e.updatedDate));
    w.field(6, put(e.progression));
    w.field(7, put(e.synchronized));
    w.field(8, put(e.surveys));
    w.field(9, put(e.equipmentIds));
    w.field(10, put(e.trackId));
    w.field(11, put(e.processId));
    w.field(12, put(e.stepId));
    w.field(13, put(e.metricId));
    w.field(14, put(e.surveyValues));
}

ActivityInstance ActivityInstanceAdapter::readFields(const RecordReader &f) const
{
    ActivityInstance i;
    i.id = stored::required<qint64>(f, 0);
    i.name = stored::optional<QString>(f, 1);
    i.activityId = stored::required<qint64>(f, 2);
    i.number = stored::optional<QString>(f, 3);
    i.status = stored::optional<QString>(f, 4);
    i.updatedDate = stored::optional<QDateTime>(f, 5);
    i.progression = stored::optional<QString>(f, 6);
    i.synchronized = stored::optional<bool>(f, 7);
    i.surveys = stored::required<TypedList<Survey>>(f, 8);
    i.equipmentIds = stored::required<TypedList<Value>>(f, 9);
    i.trackId = stored::optional<qint64>(f, 10);
    i.processId = stored::optional<qint64>(f, 11);
    i.stepId = stored::optional<qint64>(f, 12);
    i.metricId = stored::optional<qint64>(f, 13);
    i.surveyValues = stored::optional<ValueMap>(f, 14);
    return i;
}

void ActivityCaptureAdapter::writeFields(BinaryWriter &out, const ActivityCapture &e,
                                         const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.equipments));
    w.field(1, put(e.activityState));
    w.field(2, put(e.activityConditions));
}

ActivityCapture ActivityCaptureAdapter::readFields(const RecordReader &f) const
{
    ActivityCapture c;
    c.equipments = stored::required<TypedList<Equipment>>(f, 0);
    c.activityState = stored::optional<ActivityState>(f, 1);
    c.activityConditions = stored::optional<TypedList<ActivityCondition>>(f, 2);
    return c;
}

void ActivityStateAdapter::writeFields(BinaryWriter &out, const ActivityState &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.activiteId));
}

ActivityState ActivityStateAdapter::readFields(const RecordReader &f) const
{
    return {stored::optional<qint64>(f, 0), stored::optional<QString>(f, 1),
            stored::optional<qint64>(f, 2)};
}

void ActivityEquipmentAdapter::writeFields(BinaryWriter &out, const ActivityEquipment &e,
                                           const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 14);
    w.field(0, put(e.id));
    w.field(1, put(e.name));
    w.field(2, put(e.activiteId));
    w.field(3, put(e.equipementId));
    w.field(5, put(e.idx));
    w.field(6, put(e.objectActiviteId));
    w.field(7, put(e.parentId));
    w.field(8, put(e.path));
    w.field(9, put(e.level));
    w.field(10, put(e.expanded));
    w.field(11, put(e.typeCode));
    w.field(12, put(e.validated));
    w.field(13, put(e.completed));
    w.field(14, put(e.nom));
}

ActivityEquipment ActivityEquipmentAdapter::readFields(const RecordReader &f) const
{
    ActivityEquipment e;
    e.id = stored::required<qint64>(f, 0);
    e.name = stored::required<QString>(f, 1);
    e.activiteId = stored::required<qint64>(f, 2);
    e.equipementId = stored::optional<qint64>(f, 3);
    e.idx = stored::optional<qint64>(f, 5);
    e.objectActiviteId = stored::optional<qint64>(f, 6);
    e.parentId = stored::optional<qint64>(f, 7);
    e.path = stored::optional<QString>(f, 8);
    e.level = stored::required<qint64>(f, 9);
    e.expanded = stored::required<bool>(f, 10);
    e.typeCode = stored::optional<QString>(f, 11);
    e.validated = stored::required<bool>(f, 12);
    e.completed = stored::required<bool>(f, 13);
    e.nom = stored::required<QString>(f, 14);
    return e;
}

void ActivityConditionAdapter::writeFields(BinaryWriter &out, const ActivityCondition &e,
                                           const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, put(e.id));
    w.field(1, put(e.survey));
    w.field(2, put(e.target));
    w.field(3, put(e.condition));
    w.field(4, put(e.type));
    w.field(5, put(e.hidden));
}

ActivityCondition ActivityConditionAdapter::readFields(const RecordReader &f) const
{
    ActivityCondition c;
    c.id = stored::required<QString>(f, 0);
    c.survey = stored::optional<qint64>(f, 1);
    c.target = stored::optional<qint64>(f, 2);
    c.condition = stored::optional<QString>(f, 3);
    c.type = stored::optional<QString>(f, 4);
    c.hidden = stored::optional<bool>(f, 5);
    return c;
}

} // namespace tarvik
