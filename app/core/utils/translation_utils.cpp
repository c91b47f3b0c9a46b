/*
 * Chooses a label or a list of option labels by language code, falling back to the code named
 * under "firstLanguage". The overloads taking a TranslationService look up the current language
 * and pass it on.
 */
#include "core/utils/translation_utils.h"

#include "core/translation_service.h"

namespace tarvik {

namespace {

// Treats an empty text like a missing one, so that getName moves on to its next choice.
std::optional<QString> nonEmptyText(const Value &value)
{
    if (value.isText() && !value.toText().isEmpty())
        return value.toText();
    return std::nullopt;
}

// An integer option keeps an integer key; any other non-text option is keyed by its textForm().
MapKey optionKey(const Value &option)
{
    if (option.isInt())
        return MapKey(option.toInt());
    return MapKey(option.isText() ? option.toText() : option.textForm());
}

} // namespace

QString getLocale(const TranslationService &translations)
{
    return translations.language();
}

std::optional<QString> validateOrNull(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString getName(const QString &defaultText, const Value &multilingual, const QString &language)
{
    if (!multilingual.isMap() || multilingual.toMap().isEmpty())
        return defaultText;
    const ValueMap &map = multilingual.toMap();
    if (const auto text = nonEmptyText(map.value(language)))
        return *text;
    // With {"firstLanguage": "en", "en": "Yes", "fr": ""} and "fr", the empty text is passed over
    // and the result is "Yes".
    const Value &first = map.value("firstLanguage");
    if (first.isText()) {
        if (const auto text = nonEmptyText(map.value(first.toText())))
            return *text;
    }
    return defaultText;
}

QString getTxtTranslate(const TranslationService &translations, const QString &defaultText,
                        const Value &multilingual)
{
    return getName(defaultText, multilingual, getLocale(translations));
}

std::optional<ValueMap> getOptionsByLanguage(const QString &language, const Value &options,
                                             const Value &byLanguage)
{
    if (!options.isList() || options.toList().isEmpty())
        return std::nullopt;
    const ValueMap &entries = byLanguage.toMap(); // empty when not a map
    const Value *chosen = entries.find(language);
    // Only a missing or null entry falls back. One of another type stays chosen and yields none at
    // the list check below.
    if (!chosen || chosen->isNull()) {
        const Value &first = entries.value("firstLanguage");
        chosen = first.isText() ? entries.find(first.toText()) : nullptr;
    }
    if (!chosen || !chosen->isList())
        return std::nullopt;
    const ValueList &translated = chosen->toList();
    const ValueList &list = options.toList();
    ValueMap result;
    // Options [1, 2] with the translated list ["Un"] give 1 → "Un" and 2 → 2; surplus translations
    // are ignored.
    for (qsizetype i = 0; i < list.size(); ++i)
        result.insert(optionKey(list.at(i)), i < translated.size() ? translated.at(i) : list.at(i));
    return result;
}

std::optional<ValueMap> getOptionsByLanguage(const TranslationService &translations,
                                             const Value &options, const Value &byLanguage)
{
    return getOptionsByLanguage(getLocale(translations), options, byLanguage);
}

} // namespace tarvik
