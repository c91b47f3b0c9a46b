#include "components/routes/screen_routes.h"

#include "core/value_ids.h"

namespace tarvik {

namespace {

// A route's id, given as a number or as its text.
std::optional<qint64> routeIdOf(const Value &value)
{
    return idFromValue(value, IdForm::Int | IdForm::Text);
}

} // namespace

std::optional<ProcessScreenArguments> ProcessScreenArguments::from(const Value &arguments)
{
    const ValueMap map = arguments.isMap() ? arguments.toMap() : ValueMap();
    const std::optional<qint64> id = routeIdOf(map.value("processId"));
    if (!id)
        return std::nullopt;
    ProcessScreenArguments a;
    a.processId = *id;
    a.pageId = routeIdOf(map.value("pageId"));
    if (a.pageId && *a.pageId < 0)
        a.pageId.reset();
    a.companyId = routeIdOf(map.value("companyId"));
    a.parentId = routeIdOf(map.value("parentId"));
    a.validateStep = routeIdOf(map.value("validateStep"));
    if (const Value &from = map.value("fromPage"); from.isText())
        a.fromPage = from.toText();
    return a;
}

Value ProcessScreenArguments::toValue() const
{
    ValueMap map{{"processId", Value(processId)}};
    if (pageId)
        map.insert("pageId", Value(*pageId));
    if (companyId)
        map.insert("companyId", Value(*companyId));
    if (parentId)
        map.insert("parentId", Value(*parentId));
    if (validateStep)
        map.insert("validateStep", Value(*validateStep));
    if (fromPage)
        map.insert("fromPage", Value(*fromPage));
    return Value(std::move(map));
}

} // namespace tarvik
