/*
 * Reads the offered languages from JSON and falls back to French.
 */
#include "models/access/language.h"

#include "core/json_reader.h"

namespace tarvik {

Language Language::fromJson(const ValueMap &json)
{
    Language l;
    const QStringList codes = json::required<QStringList>(json, "languageCodes");
    // An empty list becomes {"fr"}, so at least one language is offered.
    l.languageCodes = codes.isEmpty() ? QStringList{QStringLiteral("fr")} : codes;
    l.currentLanguage = json::optional<QString>(json, "currentLanguage", QStringLiteral("fr"));
    return l;
}

} // namespace tarvik
