#pragma once

// The simple element views: texts, numbers, dates and times, the process's number and creation
// date, the check box and the label. Each holds only what the user is typing; values come from
// the form. The blank spaces and the placeholder are the form kit's.

#include "components/form/element_view.h"
#include "components/form/shown_memo.h"
#include "components/inputs/value_debounce.h"
#include "components/shared/tiles.h"

#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace tarvik {

class BaseDatePicker;
class BaseInput;
class BaseTimePicker;
class CheckboxTile;
class InputArea;
class TextController;

// "short_text" (reported after a 300 ms pause) and "releves_picker".
class ShortTextView final : public ElementView
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;
    explicit ShortTextView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    void flush() override { m_debounce.flush(); }
    BaseInput *input() const { return m_input; }

private:
    void onEdited(const QString &text);

    TextController *m_controller;
    BaseInput *m_input;
    ElementInputs m_inputs;
    ShownMemo<std::pair<QString, bool>> m_effect; // shown text and loading last seen
    bool m_typed = false;
    ValueDebounce<QString> m_debounce;
};

// "long_text": several lines, reported at every edit.
class LongTextView final : public ElementView
{
    Q_OBJECT
public:
    explicit LongTextView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    InputArea *area() const { return m_area; }

private:
    TextController *m_controller;
    InputArea *m_area;
    ElementInputs m_inputs;
    ShownMemo<std::pair<Value, bool>> m_effect;
    bool m_typed = false;
};

// "numeric_value": a decimal typed with a comma, stored with a point.
class NumericValueView final : public ElementView
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;
    explicit NumericValueView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    void flush() override { m_debounce.flush(); }
    BaseInput *input() const { return m_input; }
    // What a tap outside the focused field does.
    void normalize();

private:
    void onEdited(const QString &text);
    std::optional<int> precision() const;

    TextController *m_controller;
    BaseInput *m_input;
    ElementInputs m_inputs;
    ShownMemo<std::pair<Value, bool>> m_effect;
    bool m_typed = false;
    ValueDebounce<QString> m_debounce;
};

// "date_field", with the limits of a start/end pair.
class DateFieldView final : public ElementView
{
    Q_OBJECT
public:
    explicit DateFieldView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseDatePicker *picker() const { return m_picker; }

private:
    BaseDatePicker *m_picker;
    ElementInputs m_inputs;
};

// "hour_field".
class TimeFieldView final : public ElementView
{
    Q_OBJECT
public:
    explicit TimeFieldView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseTimePicker *picker() const { return m_picker; }

private:
    BaseTimePicker *m_picker;
    ElementInputs m_inputs;
};

// "workflow_created": the creation date, read-only.
class WorkflowCreatedView final : public ElementView
{
    Q_OBJECT
public:
    explicit WorkflowCreatedView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseDatePicker *picker() const { return m_picker; }

private:
    BaseDatePicker *m_picker;
};

// "workflow_number" and "number_of_workflow": the number, read-only.
class WorkflowNumberView final : public ElementView
{
    Q_OBJECT
public:
    WorkflowNumberView(QStringView viewCode, StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseInput *input() const { return m_input; }

private:
    BaseInput *m_input;
};

// "coche": one check box.
class CocheView final : public ElementView
{
    Q_OBJECT
public:
    explicit CocheView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    CheckboxTile *tile() const { return m_tile; }
    // None until first shown.
    RequiredMessage *required() const { return m_required; }

private:
    QVBoxLayout *m_column;
    QPointer<CheckboxTile> m_tile;
    RequiredMessage *m_required = nullptr;
    ElementInputs m_inputs;
    ShownMemo<std::tuple<QString, bool, bool>> m_shown; // label, ticked, disabled
};

// "libelle" and "child_information": a fixed text.
class LabelView final : public ElementView
{
    Q_OBJECT
public:
    explicit LabelView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    QLabel *text() const { return m_text; }
    // None until there is a line to show.
    QLabel *line() const { return m_line; }

private:
    QVBoxLayout *m_column;
    QLabel *m_text;
    QLabel *m_line = nullptr;
};

} // namespace tarvik
