/*
 * Answers questions about the capture state and the process form without changing them. Both
 * condition filters go through `selectConditions` but differ in rule: readings are compared with
 * the condition here, while equipments rely on the `hidden` flag the condition already carries.
 * Selectors that return a reference point into the state passed in, so the result must not outlive
 * it.
 */
#include "blocs/activity/activity_capture_selector.h"

#include "blocs/activity/activity_capture_values.h"
#include "blocs/process_form/process_formula_selector.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace tarvik {

// Includes readings flagged hidden; `selectSurveysByConditions` filters them.
const QList<Survey> &selectSurveys(const ActivityCaptureState &state)
{
    return state.surveys;
}

QList<ActivityCondition> selectConditions(const ActivityCaptureState &state, const QString &type)
{
    QList<ActivityCondition> out;
    if (!state.data || !state.data->activityConditions)
        return out;
    for (const ActivityCondition &c : state.data->activityConditions->toList())
        if (c.type == type)
            out.append(c);
    return out;
}

// Drops readings flagged hidden, then the target of each condition that does not hold. If reading
// 5 must be "yes" for target 8, then 8 disappears when 5 holds "no" or is itself flagged hidden.
// With several conditions on one target, all must hold.
QList<Survey> selectSurveysByConditions(const ActivityCaptureState &state)
{
    QList<Survey> shown;
    for (const Survey &s : state.surveys)
        if (!s.hidden)
            shown.append(s);
    const QList<ActivityCondition> conditions
            = selectConditions(state, QString::fromLatin1(kSurveyCondition));
    if (conditions.isEmpty())
        return shown;
    // Filled once, before targets are removed: a reading hidden by a condition still counts for
    // the others.
    QMap<qint64, QString> texts;
    for (const Survey &s : shown)
        texts.insert(s.id, conditionText(s.value));
    QSet<qint64> hidden;
    for (const ActivityCondition &c : conditions) {
        const bool holds = c.survey && c.condition && texts.contains(*c.survey)
                && texts.value(*c.survey) == *c.condition;
        if (!holds && c.target)
            hidden.insert(*c.target);
    }
    if (hidden.isEmpty())
        return shown;
    shown.removeIf([&](const Survey &s) { return hidden.contains(s.id); });
    return shown;
}

QList<Equipment> selectEquipmentsByConditions(const ActivityCaptureState &state)
{
    QList<Equipment> equipments = state.data ? state.data->equipments.toList() : QList<Equipment>();
    const QList<ActivityCondition> conditions
            = selectConditions(state, QString::fromLatin1(kElementCondition));
    if (conditions.isEmpty())
        return equipments;
    equipments.removeIf([&](const Equipment &e) {
        return std::any_of(conditions.cbegin(), conditions.cend(), [&](const ActivityCondition &c) {
            // One hidden condition is enough; a condition without a target matches no equipment.
            return c.target == e.id && c.hidden.value_or(false);
        });
    });
    return equipments;
}

bool isGraphical(const ActivityCaptureState &state)
{
    return state.graphical && state.graphical->enabled;
}

const std::optional<Graphical> &selectGraphical(const ActivityCaptureState &state)
{
    return state.graphical;
}

std::optional<QByteArray> selectGraphicalImage(const ActivityCaptureState &state)
{
    return state.graphical ? state.graphical->image : std::nullopt;
}

ValueMap selectSurveyValues(const ActivityCaptureState &state, qint64 processId)
{
    const Value kept = state.surveyValues.value(processId);
    // The map also holds values typed without a process, so an entry that is no map gives an empty
    // result.
    return kept.isMap() ? kept.toMap() : ValueMap();
}

const QList<ValueMap> &selectCaptureObjectValues(const ActivityCaptureState &state)
{
    return state.objectActivityValues;
}

// `defaultValue` stands when the form lacks either field. With both present, the answer is false
// until each has a value, and also when the equipment value is a list.
bool isShowReleves(const ProcessFormulaState &state, bool defaultValue)
{
    const MetricsById &elements = selectGroupMetrics(state);
    const std::optional<Metric> equipment
            = getMetricByType(elements, QStringLiteral("equipment_picker"));
    const std::optional<Metric> readings
            = getMetricByType(elements, QStringLiteral("gamme_de_releves"));
    if (!equipment || !readings)
        return defaultValue;
    const ValueMap &values = selectRawData(state);
    const Value chosen = values.value(MapKey(QString::number(equipment->id)));
    const Value routine = values.value(MapKey(QString::number(readings->id)));
    if (chosen.isNull() || routine.isNull() || chosen.isList())
        return false;
    return defaultValue;
}

} // namespace tarvik
