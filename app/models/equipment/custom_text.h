/*
 * Defines the custom text record and a small family of immutable value classes behind IValue. A
 * record keeps its value raw, and getValueObject wraps it in the class that matches its type once
 * a TypeTextConfig confirms that type. Callers can go through value() to get a plain Value again,
 * or use the concrete class for typed access such as ids() or texts(). The from functions do the
 * kind checks, while the constructors take content that is already typed.
 */
#pragma once

// The content of one of the four custom text fields of an equipment, and the typed value objects
// it gives when its data type still matches the configured one.

#include "models/equipment/naming_settings.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"

#include <functional>
#include <memory>

namespace tarvik {

class IValue
{
public:
    // Objects are handed out as shared_ptr<const IValue>, so the base needs a virtual destructor.
    virtual ~IValue() = default;
    virtual Value value() const = 0;
};

// Stands for a type mismatch or an unknown type, which spares callers a null pointer check.
class NullValue final : public IValue
{
public:
    Value value() const override { return Value(); }
};

class StringValue final : public IValue
{
public:
    explicit StringValue(QString v) : m_value(std::move(v)) { }
    static StringValue from(const Value &raw);
    Value value() const override { return m_value; }
    const QString &text() const { return m_value; }

private:
    QString m_value;
};

// Keeps a missing id apart from id 0: no id gives a null Value, while 0 gives the number 0.
class IdValue final : public IValue
{
public:
    explicit IdValue(std::optional<qint64> v) : m_value(v) { }
    static IdValue from(const Value &raw);
    Value value() const override { return m_value ? Value(*m_value) : Value(); }
    std::optional<qint64> id() const { return m_value; }

private:
    std::optional<qint64> m_value;
};

// Used for the "personal" and "company" types.
class ArrayIdValue final : public IValue
{
public:
    explicit ArrayIdValue(TypedList<qint64> v) : m_value(std::move(v)) { }
    static ArrayIdValue from(const Value &raw);
    Value value() const override { return m_value.toValue(); }
    const TypedList<qint64> &ids() const { return m_value; }

private:
    TypedList<qint64> m_value;
};

// Holds the chosen entries of a "select" field.
class ArrayStringValue final : public IValue
{
public:
    explicit ArrayStringValue(TypedList<QString> v) : m_value(std::move(v)) { }
    static ArrayStringValue from(const Value &raw);
    Value value() const override { return m_value.toValue(); }
    const TypedList<QString> &texts() const { return m_value; }

private:
    TypedList<QString> m_value;
};

// Used for the "service" type, whose entries are kept as whole maps with their keys intact.
class ArrayObjectValue final : public IValue
{
public:
    explicit ArrayObjectValue(QList<ValueMap> v) : m_value(std::move(v)) { }
    static ArrayObjectValue from(const Value &raw);
    Value value() const override;
    const QList<ValueMap> &objects() const { return m_value; }

private:
    QList<ValueMap> m_value;
};

// Used for "company_service", which pairs two independent id lists. Position 0 in one has no tie
// to position 0 in the other.
class ProviderAndServiceValue final : public IValue
{
public:
    ProviderAndServiceValue(QList<qint64> providerIds, QList<qint64> serviceIds)
        : m_providerIds(std::move(providerIds)), m_serviceIds(std::move(serviceIds))
    { }
    static ProviderAndServiceValue from(const Value &raw);
    Value value() const override;
    const QList<qint64> &providerIds() const { return m_providerIds; }
    const QList<qint64> &serviceIds() const { return m_serviceIds; }

    // The stored departments and companies of the ids, skipping ids the store does not hold.
    using ServiceLookup = std::function<std::optional<Service>(qint64)>;
    using ProviderLookup = std::function<std::optional<Provider>(qint64)>;
    // The lookup is passed in, so this class needs no access to a store. It is called once per id,
    // duplicates included.
    QList<Service> getServices(const ServiceLookup &serviceBoxGet) const;
    QList<Provider> getProviders(const ProviderLookup &providerBoxGet) const;

private:
    QList<qint64> m_providerIds;
    QList<qint64> m_serviceIds;
};

struct EquipmentCustomText
{
    QString name;
    QString type;
    // The raw value as received. Its expected kind follows from type: text for "date", an integer
    // for "supplier", a list for "select".
    Value value;

    static EquipmentCustomText fromJson(const ValueMap &json);
    // None for null or an empty list; anything but an object fails.
    static std::optional<EquipmentCustomText> serializerCustomText(const Value &raw);
    ValueMap toJson() const;
    // Returns a new object on each call, built from a copy of the current value, so later edits to
    // this struct do not reach it.
    std::shared_ptr<const IValue> getValueObject(const TypeTextConfig &config) const;

    friend bool operator==(const EquipmentCustomText &, const EquipmentCustomText &) = default;
};

// The field list behind this adapter and its instantiation are in custom_text.cpp.
TARVIK_DECLARED_ADAPTER(EquipmentCustomText, 64);

} // namespace tarvik
