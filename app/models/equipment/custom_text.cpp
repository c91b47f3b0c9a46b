/*
 * Turns the loosely typed content of a custom text field into a value object that fits its data
 * type. EquipmentCustomText is read from JSON with its value left raw, and getValueObject later
 * picks the IValue class by type and hands the raw value to that class's from function. A raw
 * value of the wrong outer kind gives an empty object instead of an error. The field list at the
 * end fixes how the struct is stored.
 */
#include "models/equipment/custom_text.h"

namespace tarvik {

// A number or list gives a null QString, so callers see empty text.
StringValue StringValue::from(const Value &raw)
{
    return StringValue(raw.isText() ? raw.toText() : QString());
}

// Text such as "12" is not parsed: a value that is not an integer gives no id.
IdValue IdValue::from(const Value &raw)
{
    return IdValue(raw.isInt() ? std::optional<qint64>(raw.toInt()) : std::nullopt);
}

ArrayIdValue ArrayIdValue::from(const Value &raw)
{
    return ArrayIdValue(raw.isList() ? TypedList<qint64>::fromValues(raw.toList())
                                     : TypedList<qint64>());
}

ArrayStringValue ArrayStringValue::from(const Value &raw)
{
    return ArrayStringValue(raw.isList() ? TypedList<QString>::fromValues(raw.toList())
                                         : TypedList<QString>());
}

// Unlike the id and text lists, this one goes through json::convert, which is given the name
// "value" for the elements it is converting.
ArrayObjectValue ArrayObjectValue::from(const Value &raw)
{
    if (!raw.isList())
        return ArrayObjectValue({});
    return ArrayObjectValue(json::convert<QList<ValueMap>>(raw, "value"));
}

Value ArrayObjectValue::value() const
{
    ValueList l;
    for (const ValueMap &m : m_value)
        l.append(m);
    return l;
}

// Reads a map with two lists, companyId and serviceId. Anything but a map gives two empty lists,
// and a key that holds no list leaves its own side empty. Duplicate ids are kept.
ProviderAndServiceValue ProviderAndServiceValue::from(const Value &raw)
{
    if (!raw.isMap())
        return ProviderAndServiceValue({}, {});
    QList<qint64> providers;
    const Value &companies = raw["companyId"];
    if (companies.isList()) {
        for (const Value &e : companies.toList())
            if (e.isInt())
                providers.append(e.toInt());
    }
    QList<qint64> services;
    const Value &s = raw["serviceId"];
    if (s.isList()) {
        // Services come as plain ids or as objects with an id, gathered in two passes, so plain
        // ids go first: [7, {"id": 3}, 9] becomes 7, 9, 3. Other elements are dropped.
        for (const Value &e : s.toList())
            if (e.isInt())
                services.append(e.toInt());
        for (const Value &e : s.toList())
            if (e.isMap() && e["id"].isInt())
                services.append(e["id"].toInt());
    }
    return ProviderAndServiceValue(providers, services);
}

// Services read as objects are written back as bare ids, so their other keys are lost.
Value ProviderAndServiceValue::value() const
{
    return ValueMap{{"companyId", TypedList<qint64>(m_providerIds).toValue()},
                    {"serviceId", TypedList<qint64>(m_serviceIds).toValue()}};
}

// Results follow the order of the ids, and an id listed twice gives its service twice.
QList<Service> ProviderAndServiceValue::getServices(const ServiceLookup &get) const
{
    QList<Service> out;
    for (qint64 id : m_serviceIds)
        if (auto s = get(id))
            out.append(*s);
    return out;
}

QList<Provider> ProviderAndServiceValue::getProviders(const ProviderLookup &get) const
{
    QList<Provider> out;
    for (qint64 id : m_providerIds)
        if (auto p = get(id))
            out.append(*p);
    return out;
}

// The value stays raw here, because its meaning depends on the type and on the configuration that
// getValueObject receives.
EquipmentCustomText EquipmentCustomText::fromJson(const ValueMap &json)
{
    EquipmentCustomText t;
    t.name = json::optional<QString>(json, "name");
    t.type = json::optional<QString>(json, "type");
    t.value = asset::get(json, "value");
    return t;
}

std::optional<EquipmentCustomText> EquipmentCustomText::serializerCustomText(const Value &raw)
{
    // An empty list stands for an unset field and must be caught before the conversion, which
    // accepts only an object.
    if (raw.isNull() || (raw.isList() && raw.toList().isEmpty()))
        return std::nullopt;
    return json::convert<EquipmentCustomText>(raw, "customText");
}

ValueMap EquipmentCustomText::toJson() const
{
    return ValueMap{{"name", name}, {"type", type}, {"value", value}};
}

std::shared_ptr<const IValue>
EquipmentCustomText::getValueObject(const TypeTextConfig &config) const
{
    // The configured type may have changed since the text was saved. A "select" value ["a"] under
    // a configuration that now says "text" gives a NullValue, not a misread string.
    if (config.dataType != type)
        return std::make_shared<NullValue>();
    if (type == u"text" || type == u"date")
        return std::make_shared<StringValue>(StringValue::from(value));
    if (type == u"supplier")
        return std::make_shared<IdValue>(IdValue::from(value));
    if (type == u"select")
        return std::make_shared<ArrayStringValue>(ArrayStringValue::from(value));
    if (type == u"personal" || type == u"company")
        return std::make_shared<ArrayIdValue>(ArrayIdValue::from(value));
    if (type == u"company_service")
        return std::make_shared<ProviderAndServiceValue>(ProviderAndServiceValue::from(value));
    if (type == u"service")
        return std::make_shared<ArrayObjectValue>(ArrayObjectValue::from(value));
    // An unknown type also gives a NullValue, so the returned pointer is never null.
    return std::make_shared<NullValue>();
}

// The numbers identify the fields in stored records, so they must keep their meaning. The value is
// declared with any because its kind varies with the type.
template<>
struct stored::Declared<EquipmentCustomText>
{
    static constexpr Fields fields{
            field(0, &EquipmentCustomText::name),
            field(1, &EquipmentCustomText::type),
            any(2, &EquipmentCustomText::value),
    };
};
// The instantiation has to follow the Declared specialization it relies on.
template class DeclaredAdapter<EquipmentCustomText>;

} // namespace tarvik
