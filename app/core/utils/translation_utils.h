#pragma once

// Labels the server sends in several languages: a map from language code to text, which may name
// under "firstLanguage" the code to fall back to.

#include "core/value.h"

#include <QString>

#include <optional>

namespace tarvik {

class TranslationService;

// The interface's current language code, such as "fr".
QString getLocale(const TranslationService &translations);

// The text unless it is none or empty (not trimmed).
std::optional<QString> validateOrNull(const std::optional<QString> &text);

// The value's non-empty text for the language, else its non-empty text for the code under
// "firstLanguage", else the default. A value that is not a map counts as none.
QString getName(const QString &defaultText, const Value &multilingual, const QString &language);

// getName with the current language; a list or a plain text counts as no translation.
QString getTxtTranslate(const TranslationService &translations, const QString &defaultText,
                        const Value &multilingual);

// Option i of the list mapped to element i of the translated list for the current language (the
// "firstLanguage" entry's list when the current language has no entry), or to itself when that
// list is shorter; the map keeps the options' order and a repeated option keeps its last
// mapping. None when the options are none or empty, or when the chosen entry is not a list.
std::optional<ValueMap> getOptionsByLanguage(const TranslationService &translations,
                                             const Value &options, const Value &byLanguage);
// The same for a given language code.
std::optional<ValueMap> getOptionsByLanguage(const QString &language, const Value &options,
                                             const Value &byLanguage);

} // namespace tarvik
