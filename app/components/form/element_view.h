#pragma once

// What every element view of a form shares: the inputs the form computes for it, the step's form
// of named fields the footer validates, and the message under a mandatory control. The form kit
// knows no feature: a view finds what its feature handed the form in the form's parts.

#include "core/value.h"
#include "models/process/metric.h"
#include "services/process/form_utils.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace tarvik {

class FormParts;

struct ElementInputs
{
    Metric metric;
    QString key;
    QString label;
    Value value;
    bool valid = true;
    bool readOnly = false;
    bool disabled = false;
    bool busy = false;
    bool loading = false;
    bool multiple = false;
    bool landscape = false;
    // The form's step lock: the step is validated or an earlier one is not.
    bool formLock = false;
    // The form's elements and values, for the views that read their neighbours; valid during
    // setInputs only.
    const QList<Metric> *formElements = nullptr;
    const ValueMap *values = nullptr;
    bool hasProcess = false;
    std::optional<QString> processStatus;
    std::optional<QString> processNumber;
    // What the features handed the form (their holders, the registry of views), for the views
    // that read the engine or the company's lists; it outlives the view.
    const FormParts *parts = nullptr;
    // Reports a new value; the same callback for the life of the view.
    std::function<void(const Value &)> onChanged;
};

// The step's form: one named field per input element, each with its validator. The footer
// validates them all at once and keeps their values when that fails.
class StepForm final : public FormAccess
{
public:
    class Field final : public FormFieldAccess
    {
    public:
        void didChange(const std::optional<QString> &text) override
        {
            value = text ? Value(*text) : Value();
        }
        Value value;
        std::optional<FieldValidator> validator;
    };

    // Registers the field, or re-registers it with its new validator; the value is taken only
    // when the field is new.
    Field &registerField(const QString &name, const Value &initial,
                         std::optional<FieldValidator> validator);
    void unregisterField(const QString &name) { m_fields.erase(name); }
    FormFieldAccess *field(const QString &name) override;
    void setValue(const QString &name, const Value &value);

    struct Result
    {
        bool ok = true;
        ValueMap values;
        // Field name -> message, for the fields that failed.
        std::map<QString, QString> errors;
    };
    // Every field but those named in `except`.
    Result validate(const QStringList &except = {}) const;

private:
    std::map<QString, Field> m_fields;
};

// "Champ obligatoire" in the invalid colour, under a control of its own layout.
class RequiredMessage final : public QLabel
{
    Q_OBJECT
public:
    explicit RequiredMessage(QWidget *parent = nullptr);
};

class ElementView : public QWidget
{
    Q_OBJECT
public:
    // `viewCode` names the view in the registry of element views: a form replaces a view whose
    // code is no longer the one its element asks for.
    ElementView(QStringView viewCode, StepForm &form, QWidget *parent = nullptr)
        : QWidget(parent), m_viewCode(viewCode.toString()), m_form(form)
    { }
    ~ElementView() override;

    const QString &viewCode() const { return m_viewCode; }
    // Called at each build of the form with the element's current inputs.
    virtual void setInputs(const ElementInputs &inputs) = 0;
    // Delivers a value still held back.
    virtual void flush() { }

protected:
    // Registers the element's field and keeps its name for the view's life.
    void registerField(const ElementInputs &inputs);
    // Tells the field the user's value.
    void tellField(const Value &value);

    QString m_viewCode;
    StepForm &m_form;
    std::optional<QString> m_fieldName;
};

// A blank space: 0 high in portrait, `landscapeHeight` in landscape.
class SpaceView final : public ElementView
{
    Q_OBJECT
public:
    SpaceView(QStringView viewCode, int landscapeHeight, StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    void setLandscape(bool landscape);

private:
    int m_landscapeHeight;
};

// An element whose view comes with a later version: its label and a read-only note.
class PlaceholderView final : public ElementView
{
    Q_OBJECT
public:
    PlaceholderView(QStringView viewCode, StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    QLabel *name() const { return m_name; }

private:
    QLabel *m_name;
};

// What an element's "required" setting asks of its value, if anything.
std::optional<FieldValidator> requiredCheck(const Metric &metric);
// The same check on the text an input or a picker's sheet shows; empty when nothing is required.
std::function<QString(const QString &)> requiredTextCheck(const Metric &metric);

} // namespace tarvik
