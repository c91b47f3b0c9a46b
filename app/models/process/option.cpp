/*
 * Converts survey choices to and from JSON and declares their stored fields. A single choice must
 * have both "choix" and "choi", while a list is filtered first.
 */
#include "models/process/option.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

Option Option::fromJson(const ValueMap &json)
{
    Option o;
    o.choix = json::required<qint64>(json, "choix");
    o.choi = json::required<QString>(json, "choi");
    o.nc = json::optional<bool>(json, "nc", false);
    return o;
}

ValueMap Option::toJson() const
{
    return ValueMap{{"choix", choix}, {"choi", choi}, {"nc", nc}};
}

QList<Option> Option::fromChoices(const ValueList &choices)
{
    QList<Option> out;
    for (const Value &item : choices) {
        if (item.isNull())
            continue;
        // Null was passed over above; any other item that is not an object is reported as a type
        // error.
        if (!item.isMap())
            json::throwType("choices", "Map", item);
        // Checked before parsing because fromJson requires this key, and one blank entry would
        // otherwise fail the whole list.
        if (item.toMap().value("choix").isNull())
            continue;
        out.append(fromJson(item.toMap()));
    }
    return out;
}

template<>
struct stored::Declared<Option>
{
    static constexpr Fields fields{
            field(0, &Option::choix),
            field(1, &Option::choi),
            field(2, &Option::nc),
    };
};
template class DeclaredAdapter<Option>;

} // namespace tarvik
