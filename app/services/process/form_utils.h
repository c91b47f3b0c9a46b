#pragma once

// Small stateless helpers of the process form: the short name of a pushed process, the elements
// of a process by id, writes into form fields and the mandatory-field validator.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tarvik {

// Elements by id in the order first entered; entering an id again replaces the element in place.
class MetricsById
{
public:
    void insert(const Metric &metric);
    const Metric *find(qint64 id) const;
    bool contains(qint64 id) const { return m_index.contains(id); }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<Metric> &values() const { return m_items; }
    QList<Metric>::const_iterator begin() const { return m_items.cbegin(); }
    QList<Metric>::const_iterator end() const { return m_items.cend(); }

    // The index follows from the items.
    friend bool operator==(const MetricsById &a, const MetricsById &b)
    {
        return a.m_items == b.m_items;
    }

private:
    QList<Metric> m_items;
    QHash<qint64, qsizetype> m_index;
};

// The display text of the first top-level element of the first step of a process given as a
// server map; "" when there is none or anything on the way has an unexpected shape.
QString getFirstMetricData(const ValueMap &process);

// Every element but the action buttons of every step, then of the references.
MetricsById groupControls(const Process &process);
MetricsById groupData(const QList<Metric> &metrics);

// What the form rules need of one registered form field.
class FormFieldAccess
{
public:
    virtual ~FormFieldAccess() = default;
    // Stores the text and tells the field's form (a drop-down also runs its change callback).
    virtual void didChange(const std::optional<QString> &text) = 0;
};

// What the form rules need of a form: its fields by name.
class FormAccess
{
public:
    virtual ~FormAccess() = default;
    virtual FormFieldAccess *field(const QString &name) = 0;
};

// Writes a picked value into the field as text.
void didChangeFormField(FormFieldAccess &field, const Value &value, bool isMultiple = false);

// Clears the signature fields of the step of that order.
void resetBuilderField(qint64 stepOrder, const QMap<qint64, QList<Metric>> &stepElements,
                       FormAccess *form, bool isReturnStep = false,
                       std::optional<qint64> stepReturn = std::nullopt);

// The error text of a rejected value, or none.
using FieldValidator = std::function<std::optional<QString>(const Value &)>;

// A mandatory check when the flag is true, else no validator.
std::optional<FieldValidator> requiredValidator(std::optional<bool> flag);

} // namespace tarvik
