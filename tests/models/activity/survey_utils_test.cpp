// The tone of a numeric reading and the order readings are shown in.

#include "models/activity/survey_utils.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// One case for valueTone. A bound left as std::nullopt isn't checked, and previous counts only
// when value gives no number.
struct SurveyToneRow
{
    const char *what;
    Value value;
    Value previous;
    std::optional<double> min;
    std::optional<double> max;
    ValueTone tone;
};

// Sets the id, which identifies the reading in the result, and the two sort keys. The other
// members keep their defaults.
Survey groupedReading(qint64 id, std::optional<qint64> type, std::optional<qint64> idx)
{
    Survey s;
    s.id = id;
    s.equipmentType = type;
    s.idx = idx;
    return s;
}

// Reduces the sorted readings to their ids, so one list comparison checks the whole order.
QList<qint64> surveyIdsOf(const QList<Survey> &surveys)
{
    QList<qint64> ids;
    for (const Survey &s : surveys)
        ids.append(s.id);
    return ids;
}

} // namespace

TEST(SurveyUtilsTest, ToneOfANumericValue)
{
    // Bounds are inclusive: with both at 10, "10" is Plain and "9.99" is OutOfBounds. Numeric text
    // and number values are judged alike.
    const QList<SurveyToneRow> rows{
            {"on both bounds", Value("10"), Value(), 10.0, 10.0, ValueTone::Plain},
            {"just below", Value("9.99"), Value(), 10.0, 10.0, ValueTone::OutOfBounds},
            {"above the upper bound", Value("12"), Value(), std::nullopt, 11.0,
             ValueTone::OutOfBounds},
            {"a number value", Value(qint64(3)), Value(), 5.0, std::nullopt,
             ValueTone::OutOfBounds},
            {"no bounds", Value("-1e9"), Value("7"), std::nullopt, std::nullopt, ValueTone::Plain},
            {"no value, previous outside", Value(), Value("3"), 5.0, std::nullopt,
             ValueTone::PreviousOutOfBounds},
            {"no value, previous inside", Value(), Value("7"), 5.0, std::nullopt, ValueTone::Plain},
            {"no value, no previous", Value(), Value(), 5.0, std::nullopt, ValueTone::Plain},
            {"empty text falls back to the previous", Value(""), Value("3"), 5.0, std::nullopt,
             ValueTone::PreviousOutOfBounds},
            // A decimal comma is no number: the previous value decides.
            {"decimal comma", Value("4,5"), Value("3"), 5.0, std::nullopt,
             ValueTone::PreviousOutOfBounds},
            {"decimal comma, no previous", Value("4,5"), Value(), 5.0, std::nullopt,
             ValueTone::Plain},
            // A value inside the bounds wins over a previous one outside.
            {"value inside, previous outside", Value("6"), Value("3"), 5.0, std::nullopt,
             ValueTone::Plain},
    };
    for (const SurveyToneRow &row : rows)
        EXPECT_EQ(valueTone(row.value, row.previous, row.min, row.max), row.tone) << row.what;
}

TEST(SurveyUtilsTest, GroupsByEquipmentTypeThenOrdersByIdxWithAbsentLast)
{
    // Readings without an equipment type come first, by idx 1, 3, absent: ids 5, 2, 4. Type 1
    // follows with id 3, then type 2 with idx 0 before absent: ids 6, 1. Type 2 appears first in
    // the input, so groups follow the type number and not the order of arrival.
    const QList<Survey> input{groupedReading(1, 2, std::nullopt),
                              groupedReading(2, std::nullopt, 3),
                              groupedReading(3, 1, 5),
                              groupedReading(4, std::nullopt, std::nullopt),
                              groupedReading(5, std::nullopt, 1),
                              groupedReading(6, 2, 0)};
    EXPECT_EQ(surveyIdsOf(sortSurveysWithGrouping(input)), (QList<qint64>{5, 2, 4, 3, 6, 1}));
    EXPECT_TRUE(sortSurveysWithGrouping({}).isEmpty());
}

TEST(SurveyUtilsTest, ControlValueIsReadUnderItsDecimalId)
{
    ValueMap raw;
    raw.insert(QStringLiteral("42"), Value("x"));
    EXPECT_EQ(getMetricValue(42, raw), Value("x"));
    // The id must match the whole key: 4 doesn't find "42", and a missing key gives a null value.
    EXPECT_TRUE(getMetricValue(4, raw).isNull());
}
