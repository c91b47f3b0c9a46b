#pragma once

// Which people, contractors and departments the value of an element names, read from the value
// shapes each element type stores.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarvik {

// One shape of stored ids. `asPlain` gives one id, a list for the list shapes, or null;
// `asArray` always a list of integer ids.
class IDef
{
public:
    virtual ~IDef() = default;
    virtual Value asPlain(const Value &value) const = 0;
    virtual QList<qint64> asArray(const Value &value) const = 0;
};

// A bare integer id.
class IdDef final : public IDef
{
public:
    Value asPlain(const Value &value) const override;
    QList<qint64> asArray(const Value &value) const override;
};

// A record {"id": n}.
class IdWrappedDef final : public IDef
{
public:
    Value asPlain(const Value &value) const override;
    QList<qint64> asArray(const Value &value) const override;
};

// A list of items of one shape; only the integers they give are kept.
class ArrayDef final : public IDef
{
public:
    explicit ArrayDef(std::shared_ptr<const IDef> item) : m_item(std::move(item)) { }
    Value asPlain(const Value &value) const override;
    QList<qint64> asArray(const Value &value) const override;

private:
    std::shared_ptr<const IDef> m_item;
};

// The list under one key of a map.
class ExtractMapDef final : public IDef
{
public:
    ExtractMapDef(QString key, std::shared_ptr<const ArrayDef> array)
        : m_key(std::move(key)), m_array(std::move(array))
    { }
    Value asPlain(const Value &value) const override;
    QList<qint64> asArray(const Value &value) const override;

private:
    QString m_key;
    std::shared_ptr<const ArrayDef> m_array;
};

// The first shape that reads the value.
class MixedDef final : public IDef
{
public:
    explicit MixedDef(QList<std::shared_ptr<const IDef>> items) : m_items(std::move(items)) { }
    Value asPlain(const Value &value) const override;
    QList<qint64> asArray(const Value &value) const override;

private:
    QList<std::shared_ptr<const IDef>> m_items;
};

class ControlValueGetter
{
public:
    ControlValueGetter(Metric element, Value value)
        : m_element(std::move(element)), m_value(std::move(value))
    { }
    virtual ~ControlValueGetter() = default;

    const Metric &element() const { return m_element; }
    const Value &value() const { return m_value; }

    virtual bool isUserGettable() const { return false; }
    virtual bool isProviderGettable() const { return false; }
    // Empty without the capability.
    virtual QList<qint64> getUserIds() const { return {}; }
    virtual QList<qint64> getProviderIds() const { return {}; }
    virtual QList<qint64> getServiceIds() const { return {}; }

private:
    Metric m_element;
    Value m_value;
};

class ProviderAndServiceControlValueGetter final : public ControlValueGetter
{
public:
    using ControlValueGetter::ControlValueGetter;
    bool isProviderGettable() const override { return true; }
    QList<qint64> getProviderIds() const override;
    QList<qint64> getServiceIds() const override;

    bool isMixed() const;
    std::shared_ptr<const IDef> providerDataDef() const;
    std::shared_ptr<const IDef> serviceDataDef() const;
    static std::shared_ptr<const ArrayDef> singleServiceDataDef();
};

class UserControlValueGetter final : public ControlValueGetter
{
public:
    using ControlValueGetter::ControlValueGetter;
    bool isUserGettable() const override { return true; }
    QList<qint64> getUserIds() const override;
    std::shared_ptr<const IDef> userGetter() const;
};

// The value is the current tab of the multi-tab step (its JSON form).
class StepMultiContainerValueGetter final : public ControlValueGetter
{
public:
    using ControlValueGetter::ControlValueGetter;
    bool isUserGettable() const override { return true; }
    QList<qint64> getUserIds() const override;
};

// Reads the custom text of the process's equipment that the element's first record names, as
// the element type that the custom-text settings give it.
class DetailEquipmentControlValueGetter final : public ControlValueGetter
{
public:
    DetailEquipmentControlValueGetter(Process process, Metric element, Value value);
    bool isUserGettable() const override { return true; }
    bool isProviderGettable() const override { return true; }
    QList<qint64> getUserIds() const override;
    QList<qint64> getProviderIds() const override;
    QList<qint64> getServiceIds() const override;

    QString recordKey() const;
    std::unique_ptr<ControlValueGetter> mappedGetter() const;

private:
    Value recordValue() const;
    Process m_process;
};

class UnSupportControl final : public ControlValueGetter
{
public:
    using ControlValueGetter::ControlValueGetter;
};

class ControlValueGetterFactory
{
public:
    static std::unique_ptr<ControlValueGetter> create(const Process &process, const Metric &element,
                                                      const Value &value);
};

// The people, contractors and departments that an element's nominative signature designates:
// {"providerIds", "personnelIds", "serviceIds"}.
ValueMap getNominatedProvider(const Metric &element, const QList<Metric> &previousMetrics,
                              const ValueMap &rawData,
                              const std::optional<QList<Metric>> &references,
                              const ValueMap *refData);

// The type code of the element the nominative signature designates.
std::optional<QString> getNominatifMetricType(const Metric &element,
                                              const QList<Metric> &previousMetrics,
                                              const std::optional<QList<Metric>> &references);

} // namespace tarvik
