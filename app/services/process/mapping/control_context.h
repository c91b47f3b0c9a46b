#pragma once

// What a mapper is told about one element: the process, the step that holds it and the element.
// A context refers to them and lives for one mapping call only.

#include "core/value.h"
#include "models/process/metric.h"
#include "models/process/process.h"
#include "models/process/process_step.h"

#include <QString>

namespace tarvik {

class StaticControlContext;
class NestedControlContext;

class ControlContext
{
public:
    ControlContext(const Process &process, const ProcessStep &step, const Metric &control)
        : m_process(&process), m_step(&step), m_control(&control)
    { }
    virtual ~ControlContext() = default;

    const Process &process() const { return *m_process; }
    const ProcessStep &step() const { return *m_step; }
    const Metric &control() const { return *m_control; }

    // The element's id in decimal, whatever kind the context is.
    QString getKey() const { return QString::number(m_control->id); }
    // The value the mappers read; null when there is none.
    virtual Value getValue() const;
    // The value as a list: none gives an empty list, a non-list a list of that one value.
    ValueList getArrayValue() const;

    StaticControlContext toStatic(Value data) const;
    NestedControlContext toNested(QString key) const;

protected:
    // The process value map's entry at the element's key.
    Value rawValue() const;

private:
    const Process *m_process;
    const ProcessStep *m_step;
    const Metric *m_control;
};

// A context whose value is given from outside (the value a pointer reaches).
class StaticControlContext : public ControlContext
{
public:
    StaticControlContext(const ControlContext &base, Value data)
        : ControlContext(base.process(), base.step(), base.control()), m_data(std::move(data))
    { }
    Value getValue() const override { return m_data; }

private:
    Value m_data;
};

// A context whose value is one entry of the element's map value.
class NestedControlContext : public ControlContext
{
public:
    NestedControlContext(const ControlContext &base, QString key)
        : ControlContext(base.process(), base.step(), base.control()), m_key(std::move(key))
    { }
    const QString &nestedKey() const { return m_key; }
    Value getValue() const override;

private:
    QString m_key;
};

} // namespace tarvik
