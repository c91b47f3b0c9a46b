#include "models/process/option.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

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
        if (!item.isMap())
            json::throwType("choices", "Map", item);
        if (item.toMap().value("choix").isNull())
            continue;
        out.append(fromJson(item.toMap()));
    }
    return out;
}

void OptionAdapter::writeFields(BinaryWriter &out, const Option &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 3);
    w.field(0, e.choix);
    w.field(1, e.choi);
    w.field(2, e.nc);
}

Option OptionAdapter::readFields(const RecordReader &f) const
{
    Option o;
    o.choix = stored::required<qint64>(f, 0);
    o.choi = stored::required<QString>(f, 1);
    o.nc = stored::required<bool>(f, 2);
    return o;
}

} // namespace tarvik
