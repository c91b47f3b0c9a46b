#pragma once

// What the choice elements decide before any widget is drawn: their options and labels, the
// choice they start with, the default they report, the text of a select and its search. Pure
// functions, so the stored shapes are tested without a window.

#include "core/value.h"
#include "models/process/metric.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

class TranslationService;

// The configured options, untranslated: a stored value always holds these texts.
QStringList optionsOf(const Metric &element);
// Option -> its translation in the language; none when nothing translates the options.
std::optional<ValueMap> optionTranslations(const QString &language, const Metric &element);
// The language the labels are shown in.
QString choiceLanguage(const TranslationService *translations);
// Options per row in the wide layouts; a setting below 1 counts as 1.
int optionsPerRow(const Metric &element);

// A radio list's choice: the stored text, else a configured default among the options.
struct SingleStart
{
    std::optional<QString> choice;
    bool fromDefault = false; // to be reported once, so that it is stored
};
SingleStart singleChoiceStart(const Metric &element, const Value &value);

// A check-box list's ticks: the stored list, else the configured default list's entries among
// the options, in the default's order.
struct MultipleStart
{
    QStringList ticked;
    bool fromDefault = false;
};
MultipleStart multipleChoiceStart(const Metric &element, const Value &value);
// The ticks after one box changed: appended at the end, or removed.
QStringList tickedAfter(const QStringList &ticked, const QString &option, bool tick);
Value textList(const QStringList &texts);

// A select's default for the language: one text, or a one-item list with `multiple`; null when
// the element has none for that language.
Value dropdownDefault(const Metric &element, const QString &language, bool multiple);
// The text a select shows for its value.
QString dropdownText(const Value &value, const QStringList &options,
                     const std::optional<ValueMap> &translations, bool multiple);
// The options whose label holds every word of the search, without case or accents.
QStringList searchedOptions(const QStringList &options, const std::optional<ValueMap> &translations,
                            const QString &search);

} // namespace tarvik
