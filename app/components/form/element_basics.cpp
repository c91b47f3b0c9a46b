#include "components/form/element_basics.h"

namespace tarvik {

QString elementKey(const Metric &element)
{
    return element.key ? *element.key : QString::number(element.id);
}

bool isMultiple(const Metric &element)
{
    return element.config && element.config->multiple.value_or(false);
}

} // namespace tarvik
