/*
 * Answers two questions about a process form from its metrics and raw data: whether it links an
 * equipment to a reading routine, and which activities may be offered for its readings. With a
 * picker, the offer narrows from the picked equipment to its reading routines, then to the valid
 * activities that name that equipment. Nothing is kept between calls.
 */
#include "blocs/activity/survey_form_rules.h"

#include "blocs/process_form/process_formula_selector.h"
#include "models/activity/survey_utils.h"

#include <algorithm>

namespace tarvik {

namespace {

const QString &equipmentPickerType()
{
    static const QString type = QStringLiteral("equipment_picker");
    return type;
}

const QString &readingRoutineType()
{
    static const QString type = QStringLiteral("gamme_de_releves");
    return type;
}

} // namespace

bool isLinkEquipment(const ProcessFormulaState &form)
{
    const MetricsById &metrics = selectGroupMetrics(form);
    return getMetricByType(metrics, equipmentPickerType())
            && getMetricByType(metrics, readingRoutineType());
}

QList<Activity> getActivities(const ProcessFormulaState &form, const QList<Equipment> &equipments,
                              const QList<Activity> &activities,
                              const std::function<void(qint64)> &onSingle)
{
    QList<Activity> offered;
    const auto picker = getMetricByType(selectGroupMetrics(form), equipmentPickerType());
    if (!picker) {
        std::copy_if(activities.begin(), activities.end(), std::back_inserter(offered),
                     [](const Activity &a) { return a.isValid; });
        return offered;
    }
    const Value picked = getMetricValue(picker->id, selectRawData(form));
    // A picker with no answer, or with a list of them, names no single equipment, so nothing is
    // offered.
    if (picked.isNull() || picked.isList())
        return offered;
    // Ids are integers: a text of digits names no equipment.
    const auto equipment = std::find_if(equipments.begin(), equipments.end(),
                                        [&](const Equipment &e) { return Value(e.id) == picked; });
    if (equipment == equipments.end() || !equipment->general)
        return offered;
    QList<qint64> routines;
    const TypedList<GeneralGamme> &gammes = equipment->general->gamme;
    for (qsizetype i = 0; i < gammes.size(); ++i) {
        // A stored entry of another kind offers nothing rather than failing the whole list.
        try {
            const GeneralGamme gamme = gammes.at(i);
            if (gamme.gammeType == u"gamme_releves")
                routines.append(gamme.id);
        } catch (const std::exception &) {
            continue;
        }
    }
    if (routines.isEmpty())
        return offered;
    const Value equipmentId(equipment->id);
    for (const Activity &activity : activities) {
        const Value &named = activity.property.value(QStringLiteral("equipement"));
        const ValueList &ids = named.toList();
        // With equipment 5 holding routines 10 and 11, activity 10 is offered if it is valid and
        // its "equipement" list contains 5; activity 12 is left out even if it names 5.
        if (ids.isEmpty() || !activity.isValid || !routines.contains(activity.id)
            || !ids.contains(equipmentId))
            continue;
        offered.append(activity);
    }
    // Reached on the picker path alone, since the branch without a picker has already returned;
    // the callback may be empty.
    if (offered.size() == 1 && onSingle)
        onSingle(offered.first().id);
    return offered;
}

} // namespace tarvik
