/*
 * Reads an element's key and multiple setting, with fallbacks for absent ones, and joins values
 * for display.
 */
#include "components/form/element_basics.h"

#include "core/translation_service.h"

namespace tarvik {

QString elementKey(const Metric &element)
{
    return element.key ? *element.key : QString::number(element.id);
}

bool isMultiple(const Metric &element)
{
    return element.config && element.config->multiple.value_or(false);
}

QString joinedValues(const QStringList &values)
{
    // May be null; the Latin comma then serves.
    const TranslationService *translations = currentTranslations();
    const bool rightToLeft = translations && translations->isRightToLeft();
    return values.join(rightToLeft ? QStringLiteral("\u060C ") : QStringLiteral(", "));
}

} // namespace tarvik
