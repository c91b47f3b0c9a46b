/*
 * Lists and maps become JSON here; everything else uses its own text form.
 */
#include "services/process/display_text.h"

#include "core/json.h"

namespace tarvik {

QString valueText(const Value &value)
{
    if (value.isList() || value.isMap())
        return QString::fromUtf8(toJson(value));
    return value.textForm();
}

} // namespace tarvik
