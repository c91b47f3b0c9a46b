#include "modules/process_form/choice_rules.h"

#include "components/form/element_basics.h"
#include "components/sheets/option_lists.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/utils/utilities.h"

namespace tarvik {

namespace {

const MetricConfig *configOf(const Metric &element)
{
    return element.config ? &*element.config : nullptr;
}

Value configuredDefault(const Metric &element)
{
    const MetricConfig *config = configOf(element);
    return config ? config->defaultValue : Value();
}

QString textOf(const Value &value)
{
    return value.isText() ? value.toText() : value.textForm();
}

} // namespace

QStringList optionsOf(const Metric &element)
{
    const MetricConfig *config = configOf(element);
    return config && config->options ? *config->options : QStringList();
}

std::optional<ValueMap> optionTranslations(const QString &language, const Metric &element)
{
    const MetricConfig *config = configOf(element);
    if (!config || !config->options || config->options->isEmpty())
        return std::nullopt;
    ValueList options;
    for (const QString &o : *config->options)
        options.append(Value(o));
    const Value byLanguage
            = config->optionsByLanguage ? Value(*config->optionsByLanguage) : Value();
    return getOptionsByLanguage(language, Value(std::move(options)), byLanguage);
}

QString choiceLanguage(const TranslationService *translations)
{
    const TranslationService *service = translations ? translations : currentTranslations();
    return service ? getLocale(*service) : QStringLiteral("fr");
}

int optionsPerRow(const Metric &element)
{
    const MetricConfig *config = configOf(element);
    const qint64 size = config && config->optionSize ? *config->optionSize : 1;
    return int(std::clamp<qint64>(size, 1, 12));
}

SingleStart singleChoiceStart(const Metric &element, const Value &value)
{
    if (value.isText())
        return {value.toText(), false};
    const Value fallback = configuredDefault(element);
    if (fallback.isText() && optionsOf(element).contains(fallback.toText()))
        return {fallback.toText(), true};
    return {};
}

MultipleStart multipleChoiceStart(const Metric &element, const Value &value)
{
    if (value.isList()) {
        QStringList ticked;
        for (const Value &v : value.toList())
            ticked.append(textOf(v));
        return {ticked, false};
    }
    const Value fallback = configuredDefault(element);
    if (!fallback.isList())
        return {};
    const QStringList options = optionsOf(element);
    QStringList ticked;
    for (const Value &v : fallback.toList()) {
        if (v.isText() && options.contains(v.toText()) && !ticked.contains(v.toText()))
            ticked.append(v.toText());
    }
    return {ticked, !ticked.isEmpty()};
}

QStringList tickedAfter(const QStringList &ticked, const QString &option, bool tick)
{
    QStringList next = ticked;
    if (tick) {
        if (!next.contains(option))
            next.append(option);
    } else {
        next.removeAll(option);
    }
    return next;
}

Value textList(const QStringList &texts)
{
    ValueList list;
    for (const QString &t : texts)
        list.append(Value(t));
    return Value(std::move(list));
}

Value dropdownDefault(const Metric &element, const QString &language, bool multiple)
{
    const Value fallback = configuredDefault(element);
    if (!fallback.isMap())
        return Value();
    const Value &entry = fallback.toMap().value(MapKey(language));
    if (!entry.isText() || entry.toText().isEmpty())
        return Value();
    return multiple ? Value(ValueList{entry}) : entry;
}

QString dropdownText(const Value &value, const QStringList &options,
                     const std::optional<ValueMap> &translations, bool multiple)
{
    if (value.isNull())
        return QString();
    if (multiple && value.isList()) {
        QStringList held;
        for (const Value &v : value.toList())
            held.append(textOf(v));
        QStringList labels;
        for (const QString &o : options) {
            if (held.contains(o))
                labels.append(optionLabel(translations, o));
        }
        return joinedValues(labels);
    }
    const QString text = textOf(value);
    return options.contains(text) ? optionLabel(translations, text) : QString();
}

QStringList searchedOptions(const QStringList &options, const std::optional<ValueMap> &translations,
                            const QString &search)
{
    if (search.isEmpty())
        return options;
    const QStringList words = search.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &o : options) {
        const QString label = optionLabel(translations, o);
        if (std::all_of(words.cbegin(), words.cend(),
                        [&label](const QString &w) { return searchWithoutAccents(label, w); }))
            out.append(o);
    }
    return out;
}

} // namespace tarvik
