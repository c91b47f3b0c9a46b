#pragma once

// The pure rules of the capture: how a reading's value travels in an update, when a reading is
// conform on the device, which follow-up readings a choice calls for, how display conditions are
// judged and what the server's answer to an update changes in the readings.

#include "models/activity/activity.h"
#include "models/activity/survey.h"

#include <QList>
#include <QMap>

#include <optional>

namespace tarvik {

// Signature readings: their entry says its type.
inline constexpr qint64 kSignatureReading = 11;

// The "value" of a reading's update entry; null when the reading has none.
Value encodeSurveyValue(const Survey &reading);

// The options `value` chooses: the one whose label is the value (single choice), those whose
// label is in the value's list (multiple choice), in option order.
QList<Option> chosenOptions(const Survey &reading, const Value &value);

// The device's conformity rule, for work done offline (online the server judges): a value within
// both inclusive bounds, a choice of no non-conform option. A reading without value is conform.
bool isSurveyConform(const Survey &reading);

// A reading's value as the display conditions compare it: "null" for none.
QString conditionText(const Value &value);

// `readings` after reading `surveyId` took `value`: its follow-up readings are reset, and shown
// right under it (parent id set, no value) while the first chosen option is non-conform.
QList<Survey> showSurveys(QList<Survey> readings, qint64 surveyId, const Value &value);

// `conditions` with `hidden` set wherever the reading a condition names does not hold its text.
TypedList<ActivityCondition> judgeConditions(const TypedList<ActivityCondition> &conditions,
                                             const QList<Survey> &readings);

// The histories of an update answer's "objectActiviteValues", by reading id.
QMap<qint64, TypedList<SurveyHistory>> historiesOfAnswer(const ValueMap &answer);

// `readings` with the histories and observation ids of the answer's "surveys"; values kept.
QList<Survey> mergeUpdateAnswer(QList<Survey> readings, const ValueMap &answer);

// The non-conform readings of an answer that belong to `sent`, as the link to a process sends
// them.
QList<ValueMap> mapObjectValues(const Value &answerValues, const QList<Survey> &sent);

// The same made on the device for the non-conform readings of `sent`; each id is a microsecond
// time from `nowMicros`, one more for each further reading.
QList<ValueMap> createObjectValues(const QList<Survey> &sent, std::optional<qint64> equipmentId,
                                   qint64 nowMicros);

} // namespace tarvik
