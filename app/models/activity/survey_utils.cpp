/*
 * Judges numeric readings against their bounds, orders readings for display and looks up a
 * control's value. The functions keep no state; valueTone builds on surveyNumber and
 * outsideBounds, and a value that is no number gives no error but leaves the judgement to the
 * previous value.
 */
#include "models/activity/survey_utils.h"

#include "models/equipment/asset_fields.h"

#include <algorithm>
#include <map>

namespace tarvik {

std::optional<double> surveyNumber(const Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.isNumber())
        return value.toDouble();
    return asset::parseDecimalText(value.textForm());
}

// Bounds are inclusive: 10 with a maximum of 10 is inside. The negated comparisons make NaN count
// as outside as soon as one bound is set.
bool outsideBounds(double number, std::optional<double> min, std::optional<double> max)
{
    return (min && !(number >= *min)) || (max && !(number <= *max));
}

ValueTone valueTone(const Value &value, const Value &previousValue, std::optional<double> min,
                    std::optional<double> max)
{
    // A current number settles the tone alone. With bounds 0 to 10, value 5 is Plain even if the
    // previous one was 12; with no current number, that 12 gives PreviousOutOfBounds.
    if (const auto number = surveyNumber(value))
        return outsideBounds(*number, min, max) ? ValueTone::OutOfBounds : ValueTone::Plain;
    if (const auto previous = surveyNumber(previousValue);
        previous && outsideBounds(*previous, min, max))
        return ValueTone::PreviousOutOfBounds;
    return ValueTone::Plain;
}

QList<Survey> sortSurveysWithGrouping(const QList<Survey> &surveys)
{
    // std::nullopt orders before every number in a std::map of optionals.
    std::map<std::optional<qint64>, QList<Survey>> groups;
    for (const Survey &survey : surveys)
        groups[survey.equipmentType].append(survey);
    QList<Survey> sorted;
    sorted.reserve(surveys.size());
    for (auto &[type, group] : groups) {
        // Stable, so readings with equal or missing `idx` keep their incoming order: none, 3, 1
        // becomes 1, 3, none.
        std::stable_sort(group.begin(), group.end(), [](const Survey &a, const Survey &b) {
            if (!a.idx || !b.idx)
                return a.idx.has_value() && !b.idx.has_value();
            return *a.idx < *b.idx;
        });
        sorted.append(group);
    }
    return sorted;
}

Value getMetricValue(qint64 controlId, const ValueMap &rawData)
{
    return rawData.value(QString::number(controlId));
}

} // namespace tarvik
