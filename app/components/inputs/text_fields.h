#pragma once

// The other text fields built on the same look: a multi-line area, a field that reports its text
// when it loses the focus, and a search field above a list.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class BaseInput;
class FieldEditor;
class InputBox;
class InputLabel;
class KitGlyph;
class LabelRow;
class TextController;

class InputArea final : public QWidget
{
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString &)>;

    explicit InputArea(TextController *controller = nullptr, QWidget *parent = nullptr);
    ~InputArea() override;

    void setLabel(const QString &label);
    // Takes ownership of the views.
    void setLabelTrailing(QWidget *view);
    // Between the label row and the field.
    void setMiddle(QWidget *view);
    void setSuffix(QWidget *view);
    void setInitialValue(const QString &text);
    void setMinLines(std::optional<int> lines);
    void setMaxLines(std::optional<int> lines);
    void setReadOnly(bool readOnly);
    void setValid(bool valid);
    void setValidator(Validator validator);

    TextController *controller() const { return m_controller; }
    FieldEditor *editor() const { return m_editor; }
    InputBox *box() const { return m_box; }
    InputLabel *labelView() const { return m_label; }
    // None until a trailing view asks for one.
    LabelRow *labelRow() const { return m_labelRow; }
    // What shows the label: the label itself, or the row made for a trailing view.
    QWidget *labelLine() const;
    bool validate();

Q_SIGNALS:
    void changed(const QString &text);

protected:
    bool event(QEvent *event) override;

private:
    void runValidator();

    TextController *m_controller;
    QVBoxLayout *m_column;
    InputLabel *m_label;
    LabelRow *m_labelRow = nullptr;
    InputBox *m_box;
    FieldEditor *m_editor;
    QWidget *m_error;
    QPointer<QWidget> m_middle;
    QPointer<QWidget> m_suffix;
    Validator m_validator;
    bool m_interacted = false;
    bool m_updating = false;
};

// Reports its text once per editing spell, when it loses the focus; leaving it unedited reports
// nothing.
class FocusInput final : public QWidget
{
    Q_OBJECT
public:
    explicit FocusInput(const QString &initialValue = QString(), QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setReadOnly(bool readOnly);
    BaseInput *input() const { return m_input; }

Q_SIGNALS:
    void committed(const QString &text);

private:
    BaseInput *m_input;
    QString m_text;
    bool m_changed = false;
};

// A search field above the view it searches; every edit reports the text.
class SearchWrapper final : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `child`.
    explicit SearchWrapper(QWidget *child, QWidget *parent = nullptr);

    BaseInput *searchField() const { return m_search; }
    KitGlyph *clearButton() const { return m_clear; }
    QWidget *child() const { return m_child; }

Q_SIGNALS:
    void searched(const QString &text);

private:
    TextController *m_controller;
    BaseInput *m_search;
    KitGlyph *m_clear;
    QPointer<QWidget> m_child;
};

} // namespace tarvik
