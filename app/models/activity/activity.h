/*
 * Declares plain value records that are filled from JSON maps, changed by copying, compared by
 * value and registered for storage. An ActivityCapture owns its equipments, state and conditions
 * by value, so copying it copies what it holds. Optional members keep "not given" apart from an
 * empty or zero value, and the equality operators see that difference. Two records compare just a
 * chosen part of their members, so equality there does not mean identical content. The macros at
 * the end give the types their adapter numbers.
 */
#pragma once

// Activities (capture campaigns), their runs, the capture state with its equipment and display
// conditions, and the equipment of an activity as its setup lists it.

#include "models/activity/survey.h"
#include "models/equipment/equipment.h"

namespace tarvik {

struct Activity
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QDateTime> dueDate;
    ValueMap property;
    TypedList<Survey> surveys;
    bool isValid = false;
    // Starts as an empty list, not as unset, and fromJson does not touch it. A freshly read
    // activity therefore holds an empty list, which compares unequal to an unset one.
    std::optional<TypedList<Value>> equipmentIds = TypedList<Value>();

    static Activity fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // `surveys` is always the argument; `equipmentIds` only when given.
    Activity copyWith(std::optional<TypedList<Survey>> surveys,
                      std::optional<TypedList<Value>> equipmentIds = std::nullopt) const;
    friend bool operator==(const Activity &, const Activity &) = default;
};

struct ActivityInstance
{
    qint64 id = 0;
    std::optional<QString> name;
    qint64 activityId = 0;
    std::optional<QString> number;
    std::optional<QString> status;
    std::optional<QDateTime> updatedDate;
    std::optional<QString> progression;
    // Unset means the JSON gave no answer, which is not the same as false.
    std::optional<bool> synchronized;
    // Neither fromJson nor copyWith fills the surveys of a run; they stay empty until assigned
    // directly.
    TypedList<Survey> surveys;
    TypedList<Value> equipmentIds;
    std::optional<qint64> trackId;
    // processId, stepId and metricId are written by toJson but not read by fromJson, and Changes
    // has no entry for them. A run read from JSON has none of them until code assigns the members.
    std::optional<qint64> processId;
    std::optional<qint64> stepId;
    std::optional<qint64> metricId;
    std::optional<ValueMap> surveyValues; // captured values keyed by reading id

    static ActivityInstance fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // Names the members copyWith can replace. An entry left unset keeps the present value, so a
    // caller fills in just what changes.
    struct Changes
    {
        std::optional<qint64> id{};
        std::optional<QString> status{};
        std::optional<QString> progression{};
        std::optional<TypedList<Value>> equipmentIds{};
        std::optional<qint64> trackId{};
        std::optional<ValueMap> surveyValues{};
    };
    ActivityInstance copyWith(const Changes &changes) const;

    // stepId, metricId and surveyValues are not compared. Two runs that differ in nothing but
    // their captured values are equal, so this operator cannot tell whether a capture has changed.
    friend bool operator==(const ActivityInstance &a, const ActivityInstance &b)
    {
        return a.id == b.id && a.name == b.name && a.activityId == b.activityId
                && a.number == b.number && a.status == b.status && a.updatedDate == b.updatedDate
                && a.progression == b.progression && a.synchronized == b.synchronized
                && a.surveys == b.surveys && a.equipmentIds == b.equipmentIds
                && a.processId == b.processId && a.trackId == b.trackId;
    }
};

struct ActivityState
{
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> activiteId;

    static ActivityState fromJson(const ValueMap &json);
    ValueMap toJson() const;
    friend bool operator==(const ActivityState &, const ActivityState &) = default;
};

// The value one reading must hold for a target to be shown.
struct ActivityCondition
{
    QString id;
    std::optional<qint64> survey;
    std::optional<qint64> target;
    std::optional<QString> condition;
    std::optional<QString> type;
    // fromJson falls back to false, so unset comes from a default-built condition or from
    // copyWith() without an argument.
    std::optional<bool> hidden;

    static ActivityCondition fromJson(const ValueMap &json);
    // `hidden` is always the argument.
    ActivityCondition copyWith(std::optional<bool> hidden = std::nullopt) const;
    friend bool operator==(const ActivityCondition &, const ActivityCondition &) = default;
};

struct ActivityCapture
{
    TypedList<Equipment> equipments;
    std::optional<ActivityState> activityState;
    std::optional<TypedList<ActivityCondition>> activityConditions;

    // The equipments' image addresses are made with `context`.
    static ActivityCapture fromJson(const ValueMap &json, const ReadContext &context);
    ActivityCapture copyWith(std::optional<TypedList<Equipment>> equipments,
                             std::optional<TypedList<ActivityCondition>> activityConditions
                             = std::nullopt) const;
    friend bool operator==(const ActivityCapture &, const ActivityCapture &) = default;
};

struct ActivityEquipment
{
    qint64 id = 0;
    QString name;
    qint64 activiteId = 0;
    std::optional<qint64> equipementId;
    std::optional<qint64> idx;
    std::optional<qint64> objectActiviteId;
    std::optional<qint64> parentId;
    // path, level and expanded are stored with the record but take no part in its JSON or its
    // comparison.
    std::optional<QString> path;
    qint64 level = 0;
    bool expanded = false;
    std::optional<QString> typeCode;
    bool validated = false;
    bool completed = false;
    QString nom;

    static ActivityEquipment fromJson(const ValueMap &json);
    ValueMap toJson() const;
    // Leaves out path, level, expanded and nom, so expanding a row or changing its level does not
    // make it a different equipment.
    friend bool operator==(const ActivityEquipment &a, const ActivityEquipment &b)
    {
        return a.activiteId == b.activiteId && a.equipementId == b.equipementId && a.idx == b.idx
                && a.name == b.name && a.objectActiviteId == b.objectActiviteId
                && a.parentId == b.parentId && a.id == b.id && a.typeCode == b.typeCode
                && a.completed == b.completed && a.validated == b.validated;
    }
};

// The second argument is the number of the type, not of a field. It has to stay the same for a
// type once records are stored, and must not be given to a second type.
TARVIK_DECLARED_ADAPTER(ActivityInstance, 45);
TARVIK_DECLARED_ADAPTER(ActivityCapture, 46);
TARVIK_DECLARED_ADAPTER(ActivityState, 47);
TARVIK_DECLARED_ADAPTER(Activity, 49);
TARVIK_DECLARED_ADAPTER(ActivityEquipment, 80);
// Conditions have no number in the shared table; this one lets a capture that holds them be
// stored.
TARVIK_DECLARED_ADAPTER(ActivityCondition, 111);

} // namespace tarvik
