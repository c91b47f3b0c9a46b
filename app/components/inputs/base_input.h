#pragma once

// The labelled one-field text input every form, sheet and filter is built on: a label row, then a
// filled, rounded field whose border shows focus and validity. The caller owns the text (through
// a TextController) and hears every change through the signals.

#include "components/inputs/input_style.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextOption>

#include <array>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLayoutItem;
class QVBoxLayout;

namespace tarvik {

class TextController;

// The rounded field box; it paints its own outline, whose colours come from the style sheet. A
// read-only box drops the outline and the focus ring and takes a faint tint, so that a value
// that cannot be changed does not look like a field waiting for typing. A plain widget, not a
// frame: it draws no frame, and a frame's width is asked of the style again at every polish.
class InputBox final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor invalidColor READ invalidColor WRITE setInvalidColor)
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(QColor disabledColor READ disabledColor WRITE setDisabledColor)
    Q_PROPERTY(QColor errorColor READ errorColor WRITE setErrorColor)
    // The glyph's colours, by the kinds KitGlyph takes.
    Q_PROPERTY(QColor mutedGlyphColor READ mutedGlyphColor WRITE setMutedGlyphColor)
    Q_PROPERTY(QColor accentGlyphColor READ accentGlyphColor WRITE setAccentGlyphColor)
    Q_PROPERTY(QColor textGlyphColor READ textGlyphColor WRITE setTextGlyphColor)
public:
    enum class Look {
        Field, // black when valid, red when not, the primary colour with the focus
        Disabled, // grey, also with the focus
        Area, // the platform's plain outline, the primary colour with the focus
    };

    explicit InputBox(QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &c);
    QColor invalidColor() const { return m_invalid; }
    void setInvalidColor(const QColor &c);
    QColor focusColor() const { return m_focus; }
    void setFocusColor(const QColor &c);
    QColor disabledColor() const { return m_disabled; }
    void setDisabledColor(const QColor &c);
    QColor errorColor() const { return m_errorColor; }
    void setErrorColor(const QColor &c);
    QColor mutedGlyphColor() const { return m_glyphColors[0]; }
    void setMutedGlyphColor(const QColor &c);
    QColor accentGlyphColor() const { return m_glyphColors[1]; }
    void setAccentGlyphColor(const QColor &c);
    QColor textGlyphColor() const { return m_glyphColors[2]; }
    void setTextGlyphColor(const QColor &c);

    // A glyph painted by the box in `place`, an item of its layout: a field shows many, and a
    // widget of its own for each is styled and laid out in turn.
    void setGlyph(KitGlyph::Shape shape, const QLayoutItem *place);
    // "muted", "accent" or "text", as a KitGlyph's kind.
    void setGlyphKind(const char *kind);
    // The glyph's colour as painted now; invalid without a glyph.
    QColor glyphColor() const;

    void setLook(Look look);
    void setValid(bool valid);
    void setFocused(bool focused);
    // A message from the validator.
    void setHasError(bool error);
    // Replaces the style sheet's fill; an invalid colour goes back to it.
    void setFillOverride(const QColor &c);
    // An error or an invalid value still shows its red outline.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The outline as drawn now; transparent when none is drawn.
    QColor outlineColor() const;
    qreal outlineWidth() const;
    // The fill as drawn now.
    QColor shownFill() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill, m_border, m_invalid, m_focus, m_disabled, m_errorColor, m_fillOverride;
    std::array<QColor, 3> m_glyphColors;
    const QLayoutItem *m_glyphPlace = nullptr;
    KitGlyph::Shape m_glyphShape = KitGlyph::Shape::Calendar;
    int m_glyphKind = 0;
    Look m_look = Look::Field;
    bool m_valid = true;
    bool m_focused = false;
    bool m_error = false;
    bool m_readOnly = false;
};

// What both editors do with the mouse when they only take taps: a press and a release inside
// make a tap (in an editable editor too); in a tap-only one the press only takes the focus and
// drags, double clicks and the selection menu do nothing. Each call runs `base`, the editor's
// own handler, unless the tap-only editor keeps the event from it.
class TapGesture
{
public:
    TapGesture(QWidget &editor, std::function<void()> onTap)
        : m_editor(editor), m_onTap(std::move(onTap))
    { }

    void setTapOnly(bool tapOnly) { m_tapOnly = tapOnly; }
    bool isTapOnly() const { return m_tapOnly; }
    // A tap that reached the editor some other way (a key, the box around it).
    void tap() const { m_onTap(); }

    template<typename Base>
    void press(QMouseEvent *event, Base &&base)
    {
        m_pressed = event->button() == Qt::LeftButton;
        if (m_tapOnly) {
            m_editor.setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
        base();
    }
    template<typename Base>
    void release(QMouseEvent *event, Base &&base)
    {
        const bool tap = m_pressed && event->button() == Qt::LeftButton
                && m_editor.rect().contains(event->position().toPoint());
        m_pressed = false;
        if (m_tapOnly)
            event->accept();
        else
            base();
        if (tap)
            m_onTap();
    }
    // Double clicks and drags.
    template<typename Base>
    void select(QEvent *event, Base &&base)
    {
        if (m_tapOnly)
            event->accept();
        else
            base();
    }
    // A read-only editor offers no selection menu either.
    template<typename Base>
    void menu(QContextMenuEvent *event, bool readOnly, Base &&base)
    {
        if (m_tapOnly || readOnly)
            event->accept();
        else
            base();
    }

private:
    QWidget &m_editor;
    std::function<void()> m_onTap;
    bool m_tapOnly = false;
    bool m_pressed = false;
};

// The lines the paragraphs of `document` take at `width`, each one at least.
int wrappedLines(const QTextDocument &document, const QFont &font, const QTextOption &option,
                 int width);
// The height of a field's editor that shows `lines` lines.
int editorHeightForLines(const QFontMetrics &metrics, const QMargins &margins, int lines);

// The editor inside the box: wraps long text onto further lines and grows with it, up to a line
// limit; Return ends a one-line kind of input instead of breaking the line.
class FieldEditor final : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit FieldEditor(QWidget *parent = nullptr);

    // None lets the field grow without end.
    void setMaxLines(std::optional<int> lines);
    void setMinLines(int lines);
    // Return inserts a line break.
    void setMultiline(bool multiline) { m_multiline = multiline; }
    // Taps report `tapped`, and the text can neither be edited nor selected.
    void setTapOnly(bool tapOnly);
    bool isTapOnly() const { return m_tap.isTapOnly(); }
    TapGesture &tapGesture() { return m_tap; }

    // The number of lines the text takes at the editor's width.
    int visualLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void focusChanged(bool focused);
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followLayoutDirection();
    void adjustHeight();
    int heightForLines(int lines) const;

    TapGesture m_tap;
    std::optional<int> m_maxLines;
    int m_minLines = 1;
    bool m_multiline = false;
    // The line count last worked out: the height is asked again at every resize and edit, and
    // each count lays the whole text out.
    struct LinesAt
    {
        QString text;
        int width = 0;
        QFont font;
        QTextOption option;
        int lines = 0;
        bool known = false;
    };
    mutable LinesAt m_lines;
};

// The editor of a one-line input: the text stays on its line and scrolls sideways; Return ends
// the input. Far lighter than the wrapping editor, for the fields that never need a second line.
class LineEditor final : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditor(QWidget *parent = nullptr);

    // Taps report `tapped`, and the text can neither be edited nor selected.
    void setTapOnly(bool tapOnly);
    bool isTapOnly() const { return m_tap.isTapOnly(); }
    TapGesture &tapGesture() { return m_tap; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followLayoutDirection();

    TapGesture m_tap;
};

// A wrapped label whose lines start at the layout's start edge. A wrapped label otherwise aligns
// by its own text's direction, and French text would stick to the left of an Arabic form.
class LeadingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LeadingLabel(QWidget *parent = nullptr);
    explicit LeadingLabel(const QString &text, QWidget *parent = nullptr);
    // A layout asks a wrapped label its height at one width many times over.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void followLayoutDirection();

    // The heights at the last few widths asked for the same text, font and margins: the form's
    // layouts ask at several widths in turn, and each height lays the text out anew.
    struct HeightAt
    {
        int width = 0;
        int height = 0;
        bool known = false;
    };
    static constexpr int kHeightsKept = 6;
    mutable QString m_heightText;
    mutable QFont m_heightFont;
    mutable QMargins m_heightMargins;
    mutable std::array<HeightAt, kHeightsKept> m_heights;
    mutable int m_nextHeight = 0;
};

// The label above a field.
class InputLabel final : public LeadingLabel
{
    Q_OBJECT
public:
    explicit InputLabel(QWidget *parent = nullptr);
    // The colour state: "valid", "invalid", "disabled".
    void setState(const char *state);
};

// The label row above a field: the label, then an optional view at the end of the row (or
// right after the label); it stands further above the field when the view is there.
class LabelRow final : public QWidget
{
    Q_OBJECT
public:
    explicit LabelRow(QWidget *parent = nullptr);
    // Takes in a label made before the row.
    LabelRow(InputLabel *label, QWidget *parent);

    InputLabel *label() const { return m_label; }
    void setText(const QString &text);
    // Takes ownership; the previous view is deleted.
    void setTrailing(QWidget *view);
    QWidget *trailing() const { return m_trailing; }
    // The view right after the label instead of at the end of the row.
    void setTrailingAfterLabel(bool after);
    // The colour state of the label: "valid", "invalid", "disabled".
    void setState(const char *state);

private:
    void relayout();

    InputLabel *m_label;
    QHBoxLayout *m_row;
    QPointer<QWidget> m_trailing;
    bool m_after = false;
};

class BaseInput : public QWidget
{
    Q_OBJECT
public:
    enum class Keyboard { Text, Number, SignedDecimal };
    // Wrap: long text goes on further lines and the field grows (the kit's default). One: the
    // text stays on one line.
    enum class Lines { Wrap, One };
    // Gives the text to keep from the text before an edit and the text the edit makes.
    using Formatter = std::function<QString(const QString &before, const QString &after)>;
    // The error text for a text, empty when it is fine.
    using Validator = std::function<QString(const QString &)>;

    // `controller` stays the caller's; without one the input makes its own.
    explicit BaseInput(TextController *controller = nullptr, QWidget *parent = nullptr);
    BaseInput(Lines lines, TextController *controller, QWidget *parent = nullptr);
    ~BaseInput() override;

    TextController *controller() const { return m_controller; }
    QString text() const;

    void setLabel(const QString &label);
    QString label() const;
    // The label line stands even without a label.
    void keepLabelLine();
    // The label's colour state ("valid", "invalid", "disabled") instead of the one validity
    // gives; none gives it back.
    void setLabelState(const char *state);
    // The label's colour while valid, instead of the theme's.
    void setLabelColor(const QColor &color);
    // Takes ownership.
    void setLabelTrailing(QWidget *view);
    void setHint(const QString &hint);
    void setFillColor(const QColor &color);
    void setPrefix(QWidget *view);
    // The current suffix is deleted.
    void setSuffix(QWidget *view);
    // A glyph at the end of the box, painted by it (see InputBox::setGlyph); once.
    void setSuffixGlyph(KitGlyph::Shape shape, const char *kind);
    QWidget *suffix() const { return m_suffix; }
    void setSuffixText(const QString &text);
    // The start text, when the input made its own controller.
    void setInitialValue(const QString &text);
    // Takes the read-only look too (see InputBox); the text can still be selected.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // A one-line input stays on one line whatever the limit.
    void setMaxLines(std::optional<int> lines);
    void setKeyboard(Keyboard keyboard);
    void setValidator(Validator validator);
    void setValid(bool valid);
    bool isValid() const { return m_valid; }
    void setFormatters(QList<Formatter> formatters);
    void setTextColor(const QColor &color);
    // A field that opens something on a tap: no cursor, no selection, no typing, but the look of
    // a field (it takes a tap), not the read-only one.
    void setTapOnly(bool tapOnly);

    // Runs the validator now and shows its message; true when there is none.
    bool validate();
    QString errorText() const;

    // The widget that takes the typing, whichever the kind of input.
    QWidget *editor() const { return m_editor; }
    // The wrapping editor, none for a one-line input.
    FieldEditor *fieldEditor() const { return m_wrap; }
    // The one-line editor, none for a wrapping input.
    LineEditor *lineEditor() const { return m_line; }
    Lines lines() const { return m_line ? Lines::One : Lines::Wrap; }
    // What the field shows now (the controller's text once an edit is through).
    QString shownText() const;
    InputBox *box() const { return m_box; }
    InputLabel *labelView() const { return m_label; }
    // What shows the label: the label itself, or the row made for a trailing view.
    QWidget *labelLine() const;

Q_SIGNALS:
    // Only the user's edits.
    void changed(const QString &text);
    void tapped();
    void tappedOutside();
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showText(const QString &text);
    void setEditorText(const QString &text, std::optional<int> cursor);
    void onEdited();
    void refreshLabel();
    void runValidator();
    void applyReadOnly();

    TextController *m_controller;
    QVBoxLayout *m_column;
    InputLabel *m_label;
    // Made with the first trailing view.
    LabelRow *m_labelRow = nullptr;
    InputBox *m_box;
    QObject *m_boxTap = nullptr;
    QHBoxLayout *m_boxRow;
    FieldEditor *m_wrap = nullptr;
    LineEditor *m_line = nullptr;
    QWidget *m_editor = nullptr;
    // Made when first shown.
    QLabel *m_suffixText = nullptr;
    QLabel *m_error = nullptr;
    QPointer<QWidget> m_prefix;
    QPointer<QWidget> m_suffix;
    QColor m_labelColor;
    const char *m_labelState = nullptr;
    Validator m_validator;
    QList<Formatter> m_formatters;
    QString m_shown;
    bool m_valid = true;
    bool m_readOnly = false;
    bool m_tapOnly = false;
    bool m_keepLabelLine = false;
    bool m_interacted = false;
    bool m_updating = false;
    quint64 m_outsideStamp = 0;
};

} // namespace tarvik
