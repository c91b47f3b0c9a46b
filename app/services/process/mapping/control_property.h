#pragma once

// Readers of element settings shared by the mappers and the value getters.

#include "core/value.h"
#include "models/process/metric.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tarvik {

// The languages of per-language labels, in the order they are written.
const QStringList &choiceLanguages();

class ChoiceProperty
{
public:
    // Language code to option labels, for every language of choiceLanguages(); a language without
    // its own list takes the list of the first language ("firstLanguage", else "fr").
    ValueMap getLanguageChoices(const Metric &control) const;
    QStringList withDefault(const std::optional<QStringList> &list,
                            const QStringList &fallback) const
    {
        return list ? *list : fallback;
    }
};

// Settings of an equipment-details element.
class DetailProperty
{
public:
    QStringList getRecords(const Metric &control) const;
    std::optional<QString> getFirstRecord(const Metric &control) const;
    // The numeric record keys as integers (0 for one that is no whole number).
    QList<qint64> getSurveys(const Metric &control) const;
    bool isSurvey(const Metric &control) const;
};

class RangeProperty
{ };

class ControlProperty
{
public:
    ChoiceProperty choice() const { return {}; }
    DetailProperty detail() const { return {}; }
    RangeProperty range() const { return {}; }
};

} // namespace tarvik
