#pragma once

// The other text fields built on the same look: a multi-line area, a field that reports its text
// when it loses the focus, and a search field above a list.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QTextDocument;
class QVBoxLayout;

namespace tarvik {

class BaseInput;
class FieldEditor;
class InputBox;
class InputLabel;
class KitGlyph;
class LabelRow;
class TextController;

// What a long text shows until it is first edited: its text, laid out and drawn as the editor
// lays it out and draws it, without the editor's view, viewport and scroll bars, which a form of
// many long texts would otherwise make and style for each. Taking the focus or a press, it asks
// for the editor, which takes its place.
class FieldPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit FieldPreview(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setMinLines(int lines);
    // None lets it grow without end.
    void setMaxLines(std::optional<int> lines);
    // More lines than the limit: only the editor scrolls.
    bool overflows() const;
    // Where the presses go once the editor is there.
    void forwardTo(QWidget *editor) { m_forward = editor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void wanted(Qt::FocusReason reason);
    // Narrowed until its text takes more lines than the limit.
    void overflowed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void followLayoutDirection();
    void adjustHeight();
    int lines() const;
    void forward(QMouseEvent *event);

    QTextDocument *m_document;
    QPointer<QWidget> m_forward;
    std::optional<int> m_maxLines;
    int m_minLines = 1;
};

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
    // Made at the first call when the text shows as a preview.
    FieldEditor *editor();
    // The preview that stands for the editor until it is needed; none once the editor is made.
    FieldPreview *preview() const { return m_preview; }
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
    // The editor in the preview's place, with the focus for `reason` when one is given.
    void makeEditor(std::optional<Qt::FocusReason> reason);

    TextController *m_controller;
    QVBoxLayout *m_column;
    InputLabel *m_label;
    LabelRow *m_labelRow = nullptr;
    InputBox *m_box;
    QHBoxLayout *m_row;
    FieldPreview *m_preview = nullptr;
    FieldEditor *m_editor = nullptr;
    std::optional<int> m_minLines;
    std::optional<int> m_maxLines;
    bool m_readOnly = false;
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
