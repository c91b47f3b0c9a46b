/*
 * Builds a labelled text field: a label, a painted box around a one-line or wrapping editor, and
 * an error line made when first needed. The controller holds the text. Its changes come in through
 * showText, while the user's edits go through onEdited, which formats, stores, validates and
 * reports them; m_shown and m_updating keep the two directions from feeding each other. The box
 * paints its outline, fill and glyph from flags the input pushes into it. Both editors route their
 * mouse events through a TapGesture, so a field can act as one tap target.
 */
#include "components/inputs/base_input.h"

#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Turns a tap on the box around a tap-only field into the field's tap, so that the whole box,
// not only its line of text, is the target.
class BoxTap final : public QObject
{
public:
    BoxTap(QWidget &editor, TapGesture &gesture, QObject *parent)
        : QObject(parent), m_editor(&editor), m_gesture(gesture)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The editor, and its gesture with it, goes first when the box is taken down.
        if (!m_editor || !m_gesture.isTapOnly() || !m_editor->isEnabled())
            return false;
        auto *box = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            // A tap needs a left press and a left release inside the box. The press is consumed
            // and remembered; a release outside clears it without a tap.
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return m_pressed;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const bool tap = m_pressed && mouse->button() == Qt::LeftButton
                    && box->rect().contains(mouse->position().toPoint());
            m_pressed = false;
            if (tap)
                m_gesture.tap();
            return tap;
        }
        return false;
    }

private:
    // Guards m_gesture too: the gesture is part of the editor, so the reference may be used only
    // while this pointer is set.
    QPointer<QWidget> m_editor;
    TapGesture &m_gesture;
    bool m_pressed = false;
};

} // namespace

// ---- InputBox

InputBox::InputBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputBox"));
}

// Like the box's other setters, stores the value and schedules a repaint. Several calls in a row
// cost one paint, since update() merges them.
void InputBox::setFillColor(const QColor &c)
{
    m_fill = c;
    update();
}
void InputBox::setBorderColor(const QColor &c)
{
    m_border = c;
    update();
}
void InputBox::setInvalidColor(const QColor &c)
{
    m_invalid = c;
    update();
}
void InputBox::setFocusColor(const QColor &c)
{
    m_focus = c;
    update();
}
void InputBox::setDisabledColor(const QColor &c)
{
    m_disabled = c;
    update();
}
void InputBox::setErrorColor(const QColor &c)
{
    m_errorColor = c;
    update();
}
void InputBox::setMutedGlyphColor(const QColor &c)
{
    m_glyphColors[0] = c;
    update();
}
void InputBox::setAccentGlyphColor(const QColor &c)
{
    m_glyphColors[1] = c;
    update();
}
void InputBox::setTextGlyphColor(const QColor &c)
{
    m_glyphColors[2] = c;
    update();
}

// The box does not own `place`; it reads the item's geometry at each paint, so the item must stay
// alive in the layout for as long as it is set here.
void InputBox::setGlyph(KitGlyph::Shape shape, const QLayoutItem *place)
{
    m_glyphShape = shape;
    m_glyphPlace = place;
    update();
}

void InputBox::setGlyphKind(const char *kind)
{
    const QLatin1StringView k(kind);
    // The index into m_glyphColors: 1 for accent, 2 for text, and 0, the muted colour, for
    // whatever else is given.
    m_glyphKind = k == QLatin1StringView("accent") ? 1 : k == QLatin1StringView("text") ? 2 : 0;
    update();
}

QColor InputBox::glyphColor() const
{
    return m_glyphPlace ? m_glyphColors[size_t(m_glyphKind)] : QColor{};
}

void InputBox::setLook(Look look)
{
    m_look = look;
    update();
}
void InputBox::setValid(bool valid)
{
    m_valid = valid;
    update();
}
void InputBox::setFocused(bool focused)
{
    m_focused = focused;
    update();
}
void InputBox::setHasError(bool error)
{
    m_error = error;
    update();
}
void InputBox::setFillOverride(const QColor &c)
{
    m_fillOverride = c;
    update();
}
void InputBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    update();
}

// The first match wins: disabled, then focus, error, invalid and the plain border. A read-only
// field skips the focus colour but still shows an error or an invalid state.
QColor InputBox::outlineColor() const
{
    if (m_look == Look::Disabled)
        return m_disabled;
    if (m_focused && !m_readOnly)
        return m_focus;
    if (m_error)
        return m_errorColor;
    if (!m_valid)
        return m_invalid;
    if (!m_readOnly)
        return m_border;
    // A fully transparent border means no outline: paintEvent tests the alpha and drops the pen.
    QColor none = m_border;
    none.setAlpha(0);
    return none;
}

// Follows nearly the order of outlineColor. An invalid field without focus or error takes the
// invalid width and moves to the focus width once focused. A disabled one with neither an error
// nor the Area look keeps the normal width, even when invalid.
qreal InputBox::outlineWidth() const
{
    if (m_focused && !m_readOnly && m_look != Look::Disabled)
        return kitLook().inputFocusBorderWidth;
    if (m_error || m_look == Look::Area)
        return kitLook().inputFocusBorderWidth;
    return m_valid || m_look == Look::Disabled ? kitLook().inputBorderWidth
                                               : kitLook().inputInvalidBorderWidth;
}

QColor InputBox::shownFill() const
{
    // An override set through BaseInput::setFillColor wins over the read-only wash as well.
    if (m_fillOverride.isValid())
        return m_fillOverride;
    if (!m_readOnly || m_look == Look::Disabled)
        return m_fill;
    // A faint wash of the muted grey over the field's own fill: the text keeps its contrast.
    QColor wash = m_disabled;
    // Each channel moves a tenth of the way from the fill to the grey: 1.0 under a grey of 0.5
    // gives 1.0 + (0.5 - 1.0) * 0.1 = 0.95. The fill's own alpha is kept, so the wash adds no
    // transparency.
    wash.setAlphaF(0.10f);
    const auto mix = [&](float under, float over) {
        return under + (over - under) * float(wash.alphaF());
    };
    // An unset colour reads as black in its channels, which would darken the mix; the palette's
    // base takes its place.
    const QColor fill = m_fill.isValid() ? m_fill : palette().color(QPalette::Base);
    return QColor::fromRgbF(mix(fill.redF(), wash.redF()), mix(fill.greenF(), wash.greenF()),
                            mix(fill.blueF(), wash.blueF()), fill.alphaF());
}

void InputBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = outlineWidth();
    // A pen is centred on its path, so the box shrinks by half the width on each side; a 2 wide
    // outline is inset by 1 and stays whole inside the widget.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const QColor outline = outlineColor();
    p.setPen(outline.alpha() == 0 ? QPen(Qt::NoPen) : QPen(outline, w));
    p.setBrush(shownFill());
    const qreal radius = kitLook().inputRadius;
    p.drawRoundedRect(box, radius, radius);
    if (m_glyphPlace) {
        // Where a widget of the glyph's size would sit, centred across the row.
        const int size = kitLook().inputGlyphSize;
        const QRect row = m_glyphPlace->geometry();
        // In a row 40 high, a glyph of 20 starts (40 - 20) / 2 = 10 below the row's top.
        const QRect at(row.x(), row.y() + (row.height() - size) / 2, size, size);
        paintKitGlyph(p, m_glyphShape, glyphColor(), QRectF(at), palette().color(QPalette::Base));
    }
}

// ---- FieldEditor

FieldEditor::FieldEditor(QWidget *parent)
    : QPlainTextEdit(parent), m_tap(*this, [this] { Q_EMIT tapped(); })
{
    setObjectName(QStringLiteral("inputEditor"));
    setFrameShape(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of typing a tab character.
    setTabChangesFocus(true);
    // editorHeightForLines counts no document margin, so a margin here would make the computed
    // height too small for the text.
    document()->setDocumentMargin(0);
    followLayoutDirection();
    // Leaves the viewport unfilled, so that the fill painted by the box shows through.
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &FieldEditor::adjustHeight);
    // The lines wrap at the editor's width: nothing scrolls sideways. The plain layout still
    // counts room past its longest line, and in a right-to-left form that room shifted a long
    // line left, its first letters cut off.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (max != 0)
            horizontalScrollBar()->setRange(0, 0);
    });
    adjustHeight();
}

void FieldEditor::followLayoutDirection()
{
    // Each paragraph reads in its own script's direction (a French sentence in an Arabic form
    // keeps its full stop at its end) and starts at the field's start edge, whatever that
    // direction: hence an absolute alignment, which the paragraph's direction does not mirror.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                        | Qt::AlignAbsolute);
    document()->setDefaultTextOption(option);
}

void FieldEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The alignment is absolute and does not mirror by itself, so it is set again whenever the
    // direction changes.
    if (event->type() == QEvent::LayoutDirectionChange)
        followLayoutDirection();
}

void FieldEditor::setMaxLines(std::optional<int> lines)
{
    // Without a value the field grows with its text, with no upper bound.
    m_maxLines = lines;
    adjustHeight();
}

void FieldEditor::setMinLines(int lines)
{
    m_minLines = qMax(1, lines);
    adjustHeight();
}

void FieldEditor::setTapOnly(bool tapOnly)
{
    m_tap.setTapOnly(tapOnly);
    setTextInteractionFlags(tapOnly ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    // A tap-only field shows the box's pointing hand: the whole box takes the tap.
    if (tapOnly)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::IBeamCursor);
}

// Lays each paragraph out in a temporary QTextLayout, so the count depends only on the arguments
// and not on the state of the editor's own layout. An empty paragraph still takes a line: a short
// one, an empty one and one that wraps once give 1 + 1 + 2 = 4.
int wrappedLines(const QTextDocument &document, const QFont &font, const QTextOption &option,
                 int width)
{
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where this line breaks, and so where the next createLine starts;
            // it must be set before the loop goes on.
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        lines += qMax(1, count);
    }
    return qMax(1, lines);
}

// Three lines with a spacing of 18 and no margins give 3 * 18 + 2 = 56. LineEditor::sizeHint
// repeats this sum for one line, so the two must change together.
int editorHeightForLines(const QFontMetrics &metrics, const QMargins &margins, int lines)
{
    return lines * metrics.lineSpacing() + margins.top() + margins.bottom() + 2;
}

int FieldEditor::visualLines() const
{
    // Before the first layout the viewport may have no width; 1 keeps the line breaking on a
    // positive one.
    const int width = qMax(1, viewport()->width());
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    const QString text = document()->toPlainText();
    // adjustHeight asks twice per run and runs at each edit and resize, so the last count is kept
    // with what it was computed from. QTextOption has no equality operator, hence the field by
    // field comparison. An option that starts to affect wrapping has to join this test.
    if (m_lines.known && m_lines.width == width && m_lines.text == text && m_lines.font == font()
        && m_lines.option.wrapMode() == option.wrapMode()
        && m_lines.option.alignment() == option.alignment()
        && m_lines.option.textDirection() == option.textDirection())
        return m_lines.lines;
    m_lines = {text, width, font(), option, wrappedLines(*document(), font(), option, width), true};
    return m_lines.lines;
}

int FieldEditor::heightForLines(int lines) const
{
    return editorHeightForLines(fontMetrics(), contentsMargins(), lines);
}

// Fits the height to the text between the two limits. With a minimum of 2 and a maximum of 5, one
// line gives 2, four give 4, and seven give 5 with a scroll bar. When the minimum is above the
// maximum, the minimum wins.
void FieldEditor::adjustHeight()
{
    int lines = qMax(m_minLines, visualLines());
    if (m_maxLines)
        lines = qMin(lines, qMax(m_minLines, *m_maxLines));
    const Qt::ScrollBarPolicy bar = m_maxLines && visualLines() > *m_maxLines
            ? Qt::ScrollBarAsNeeded
            : Qt::ScrollBarAlwaysOff;
    // Setting it lays the scroll bars out again, even when it is the same.
    if (verticalScrollBarPolicy() != bar)
        setVerticalScrollBarPolicy(bar);
    const int h = heightForLines(lines);
    // Setting the height triggers resizeEvent, which calls back here; stopping when nothing
    // changes ends that loop. The minimum is tested too, because a widget can have the right
    // height without being fixed to it.
    if (h != height() || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize FieldEditor::sizeHint() const
{
    // The height is the one adjustHeight fixed, so a layout asking for the hint gets the current
    // line count.
    return {fontMetrics().averageCharWidth() * 12, height()};
}

QSize FieldEditor::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, height()};
}

void FieldEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A field that is not multiline reports Return and inserts no line break. The event is then
    // ignored so that it travels on to the parents, where a dialog can act on it. This comes
    // before the tap test, so Return taps a tap-only field only when it is multiline.
    if (enter && !m_multiline) {
        Q_EMIT returnPressed();
        event->ignore();
        return;
    }
    if (m_tap.isTapOnly() && (enter || event->key() == Qt::Key_Space)) {
        m_tap.tap();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FieldEditor::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void FieldEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

void FieldEditor::mousePressEvent(QMouseEvent *event)
{
    // The base handler goes in as a callback and is left for the gesture to call, which lets both
    // editors share the same tap logic. The handlers below follow the same pattern.
    m_tap.press(event, [&] { QPlainTextEdit::mousePressEvent(event); });
}

void FieldEditor::mouseReleaseEvent(QMouseEvent *event)
{
    m_tap.release(event, [&] { QPlainTextEdit::mouseReleaseEvent(event); });
}

void FieldEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_tap.select(event, [&] { QPlainTextEdit::mouseDoubleClickEvent(event); });
}

void FieldEditor::mouseMoveEvent(QMouseEvent *event)
{
    m_tap.select(event, [&] { QPlainTextEdit::mouseMoveEvent(event); });
}

void FieldEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text into more or fewer lines, and so change the height.
    adjustHeight();
}

void FieldEditor::contextMenuEvent(QContextMenuEvent *event)
{
    m_tap.menu(event, isReadOnly(), [&] { QPlainTextEdit::contextMenuEvent(event); });
}

// ---- LineEditor

LineEditor::LineEditor(QWidget *parent)
    : QLineEdit(parent), m_tap(*this, [this] { Q_EMIT tapped(); })
{
    setObjectName(QStringLiteral("inputEditor"));
    // InputBox paints the outline; a frame here would draw a second one inside it.
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    followLayoutDirection();
}

void LineEditor::followLayoutDirection()
{
    // A line edit aligns by its text's own direction: a Latin value would stick to the left of
    // an Arabic form. The text starts at the field's start edge, whatever its script.
    setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                 | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void LineEditor::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        followLayoutDirection();
}

void LineEditor::setTapOnly(bool tapOnly)
{
    m_tap.setTapOnly(tapOnly);
    // A tap-only field shows the box's pointing hand: the whole box takes the tap.
    if (tapOnly) {
        // A selection made while the field was editable would otherwise stay highlighted.
        deselect();
        unsetCursor();
    } else {
        setCursor(Qt::IBeamCursor);
    }
}

// As high as one line of the wrapping editor, so that both kinds of field line up.
QSize LineEditor::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().averageCharWidth() * 12,
            fontMetrics().lineSpacing() + m.top() + m.bottom() + 2};
}

QSize LineEditor::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, sizeHint().height()};
}

void LineEditor::keyPressEvent(QKeyEvent *event)
{
    // Return goes to the line edit, which reports it and lets it on to the window.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A tap-only field takes Space as a tap and ignores the other keys, so they pass to the parent
    // instead of ending in a field that cannot be typed in.
    if (m_tap.isTapOnly() && !enter) {
        if (event->key() == Qt::Key_Space)
            m_tap.tap();
        else
            event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEditor::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // QLineEdit selects its whole text when the focus arrives by Tab; a tap-only field must not
    // show that selection.
    if (m_tap.isTapOnly())
        deselect();
    Q_EMIT focusChanged(true);
}

void LineEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    m_tap.press(event, [&] { QLineEdit::mousePressEvent(event); });
}

void LineEditor::mouseReleaseEvent(QMouseEvent *event)
{
    m_tap.release(event, [&] { QLineEdit::mouseReleaseEvent(event); });
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_tap.select(event, [&] { QLineEdit::mouseDoubleClickEvent(event); });
}

void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    m_tap.select(event, [&] { QLineEdit::mouseMoveEvent(event); });
}

void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
    m_tap.menu(event, isReadOnly(), [&] { QLineEdit::contextMenuEvent(event); });
}

// ---- LeadingLabel, InputLabel

LeadingLabel::LeadingLabel(QWidget *parent) : LeadingLabel(QString(), parent) { }

LeadingLabel::LeadingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Wrapping makes the label's height depend on its width, which is why heightForWidth is worth
    // caching.
    setWordWrap(true);
    followLayoutDirection();
}

void LeadingLabel::followLayoutDirection()
{
    // The vertical alignment stays as set.
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    // visualAlignment already turns left into right for a right-to-left layout; AlignAbsolute
    // keeps the label from mirroring it a second time.
    setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute
                 | vertical);
}

void LeadingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        followLayoutDirection();
}

int LeadingLabel::heightForWidth(int width) const
{
    // The kept heights hold for one text, font and set of margins; a change in one of them empties
    // all the slots. Whatever else comes to affect the height has to join this key.
    if (m_heightText != text() || m_heightFont != font() || m_heightMargins != contentsMargins()) {
        m_heightText = text();
        m_heightFont = font();
        m_heightMargins = contentsMargins();
        m_heights.fill(HeightAt());
    }
    for (const HeightAt &h : m_heights) {
        if (h.known && h.width == width)
            return h.height;
    }
    // The slots are filled in turn, so once all are used a new width overwrites the oldest entry.
    HeightAt &h = m_heights[std::size_t(m_nextHeight)];
    m_nextHeight = (m_nextHeight + 1) % kHeightsKept;
    h = {width, QLabel::heightForWidth(width), true};
    return h.height;
}

InputLabel::InputLabel(QWidget *parent) : LeadingLabel(parent)
{
    setObjectName(QStringLiteral("inputLabel"));
    // Present from the start, so that style rules matching on the state apply before setState is
    // first called.
    setProperty("state", QStringLiteral("valid"));
}

void InputLabel::setState(const char *state)
{
    setStyleState(this, "state", QLatin1String(state));
}

// ---- LabelRow

LabelRow::LabelRow(QWidget *parent) : LabelRow(new InputLabel, parent) { }

// Takes over a label that may already live elsewhere: BaseInput hands in its own. Changing the
// parent hides a visible widget, so the caller has to show it again.
LabelRow::LabelRow(InputLabel *label, QWidget *parent)
    : QWidget(parent), m_label(label), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("labelRow"));
    m_label->setParent(this);
    // The row keeps the gap under it.
    m_label->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kitLook().inputLabelTrailingGap);
    relayout();
}

void LabelRow::setText(const QString &text)
{
    m_label->setText(text);
}

void LabelRow::setTrailing(QWidget *view)
{
    // The row owns its trailing view: the old one is destroyed here, and null simply leaves the
    // label alone.
    delete m_trailing;
    m_trailing = view;
    if (view)
        view->setParent(this);
    relayout();
}

void LabelRow::setTrailingAfterLabel(bool after)
{
    m_after = after;
    relayout();
}

void LabelRow::setState(const char *state)
{
    m_label->setState(state);
}

void LabelRow::relayout()
{
    // takeAt hands over the layout item, which must be deleted; the widget it holds survives and
    // is added again below.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    m_row->setContentsMargins(
            0, 0, 0, m_trailing ? kitLook().inputLabelGapWithTrailing : kitLook().inputLabelGap);
    // Normally the label takes the spare width and pushes the trailing view to the far end. In the
    // other mode the stretch comes last, so the view sits right beside the label.
    m_row->addWidget(m_label, m_after ? 0 : 1);
    if (m_trailing) {
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        showInside(m_trailing);
    }
    if (m_after)
        m_row->addStretch(1);
}

// ---- BaseInput

BaseInput::BaseInput(TextController *controller, QWidget *parent)
    : BaseInput(Lines::Wrap, controller, parent)
{ }

// A controller passed in stays with the caller; without one the input makes its own as a child,
// and setInitialValue tells the two apart by that parent.
BaseInput::BaseInput(Lines lines, TextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? controller : new TextController(this)),
      m_column(new QVBoxLayout(this)), m_label(new InputLabel(this)), m_box(new InputBox(this)),
      m_boxRow(new QHBoxLayout(m_box))
{
    setObjectName(QStringLiteral("baseInput"));
    if (lines == Lines::One) {
        // Either m_line or m_wrap is made, and m_editor points to it. The methods below branch on
        // m_line and take m_wrap otherwise.
        m_line = new LineEditor(m_box);
        m_editor = m_line;
    } else {
        m_wrap = new FieldEditor(m_box);
        m_editor = m_wrap;
    }
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The gap a label row would keep under it.
    m_label->setContentsMargins(0, 0, 0, kitLook().inputLabelGap);
    m_column->addWidget(m_label);
    m_column->addWidget(m_box);
    // Without a label the label goes when the input is styled (see event): hidden now, a label
    // given before the form shows would be styled on its own first.

    m_boxRow->setContentsMargins(kitLook().inputPadding, kitLook().inputPadding,
                                 kitLook().inputPadding, kitLook().inputPadding);
    m_boxRow->setSpacing(kitLook().inputPadding);
    m_boxRow->addWidget(m_editor, 1, Qt::AlignVCenter);

    // Shown before the editor's signals are connected, so the starting text does not count as an
    // edit.
    showText(m_controller->text());
    connect(m_controller, &TextController::textChanged, this, &BaseInput::showText);
    // The filter on the application, which finds presses outside the input, is installed only
    // while the editor has the focus.
    const auto focusChange = [this](bool focused) {
        m_box->setFocused(focused);
        if (focused)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
        Q_EMIT focusChanged(focused);
    };
    if (m_line) {
        connect(m_line, &QLineEdit::textChanged, this, &BaseInput::onEdited);
        connect(m_line, &LineEditor::tapped, this, &BaseInput::tapped);
        connect(m_line, &LineEditor::focusChanged, this, focusChange);
    } else {
        connect(m_wrap, &QPlainTextEdit::textChanged, this, &BaseInput::onEdited);
        connect(m_wrap, &FieldEditor::tapped, this, &BaseInput::tapped);
        connect(m_wrap, &FieldEditor::focusChanged, this, focusChange);
    }
}

BaseInput::~BaseInput()
{
    // The editor may still lose the focus while the children go; nothing here hears it then.
    disconnect(m_editor, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

QString BaseInput::text() const
{
    return m_controller->text();
}

// What the editor displays. During an edit it can differ from text() until onEdited has run the
// formatters and stored the result.
QString BaseInput::shownText() const
{
    return m_line ? m_line->text() : m_wrap->toPlainText();
}

void BaseInput::setLabel(const QString &label)
{
    m_label->setText(label);
    if (label.isEmpty() && !m_keepLabelLine)
        labelLine()->hide();
    else
        showInside(labelLine());
}

void BaseInput::keepLabelLine()
{
    // From now on an empty label keeps its place: setLabel and the polish step both test this flag
    // before hiding the line.
    m_keepLabelLine = true;
    showInside(labelLine());
}

void BaseInput::setLabelState(const char *state)
{
    // Only the pointer is kept, so it must stay valid as long as it is set, as a string literal
    // does. Null returns the label to the state that setValid gives.
    m_labelState = state;
    refreshLabel();
}

QString BaseInput::label() const
{
    return m_label->text();
}

QWidget *BaseInput::labelLine() const
{
    // What stands in the column for the label: the row once setLabelTrailing has made one, the
    // bare label before. Showing or hiding must go through this.
    return m_labelRow ? static_cast<QWidget *>(m_labelRow) : m_label;
}

void BaseInput::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    refreshLabel();
}

void BaseInput::setLabelTrailing(QWidget *view)
{
    if (!m_labelRow) {
        if (!view)
            return;
        // Read before the label changes parent, since that hides it and the answer would be lost.
        const bool shown = !m_label->isHidden();
        const int at = m_column->indexOf(m_label);
        m_labelRow = new LabelRow(m_label, this);
        // The label leaves the column when the row takes it as a child, so its old index is where
        // the row belongs.
        m_column->insertWidget(at, m_labelRow);
        showInside(m_label);
        if (shown)
            showInside(m_labelRow);
        else
            m_labelRow->hide();
    }
    m_labelRow->setTrailing(view);
}

void BaseInput::setHint(const QString &hint)
{
    if (m_line)
        m_line->setPlaceholderText(hint);
    else
        m_wrap->setPlaceholderText(hint);
}

void BaseInput::setFillColor(const QColor &color)
{
    m_box->setFillOverride(color);
}

void BaseInput::setPrefix(QWidget *view)
{
    // The input owns the view: setting another destroys the old one, and null only removes it. The
    // suffix follows the same rule.
    delete m_prefix;
    m_prefix = view;
    if (view) {
        view->setParent(m_box);
        m_boxRow->insertWidget(0, view, 0, Qt::AlignVCenter);
        showInside(view);
    }
}

void BaseInput::setSuffix(QWidget *view)
{
    delete m_suffix;
    m_suffix = view;
    if (view) {
        view->setParent(m_box);
        m_boxRow->addWidget(view, 0, Qt::AlignVCenter);
        showInside(view);
    }
}

void BaseInput::setSuffixGlyph(KitGlyph::Shape shape, const char *kind)
{
    const int size = kitLook().inputGlyphSize;
    // The glyph is painted and not a widget: the spacer reserves its room in the row, and the box
    // draws over that room. The layout owns the spacer.
    auto *place = new QSpacerItem(size, size, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_boxRow->addItem(place);
    m_box->setGlyphKind(kind);
    m_box->setGlyph(shape, place);
}

void BaseInput::setSuffixText(const QString &text)
{
    // The label is made at the first text that is not empty; later an empty text only hides it.
    if (!m_suffixText) {
        if (text.isEmpty())
            return;
        m_suffixText = new QLabel(m_box);
        m_suffixText->setObjectName(QStringLiteral("inputSuffixText"));
        // Right after the typed text, before any suffix view.
        m_boxRow->insertWidget(m_boxRow->indexOf(m_editor) + 1, m_suffixText, 0, Qt::AlignVCenter);
    }
    m_suffixText->setText(text);
    m_suffixText->setVisible(!text.isEmpty());
}

void BaseInput::setInitialValue(const QString &text)
{
    // Fills only the input's own controller; one supplied by the caller keeps its text.
    if (m_controller->parent() == this)
        m_controller->setText(text);
}

void BaseInput::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyReadOnly();
}

void BaseInput::applyReadOnly()
{
    // Both flags stop typing, but a tap-only field still responds to the user, so the box keeps
    // its normal border, fill and focus outline instead of the read-only look.
    const bool locked = m_readOnly || m_tapOnly;
    if (m_line)
        m_line->setReadOnly(locked);
    else
        m_wrap->setReadOnly(locked);
    m_box->setReadOnly(m_readOnly && !m_tapOnly);
}

void BaseInput::setMaxLines(std::optional<int> lines)
{
    if (m_wrap)
        m_wrap->setMaxLines(lines);
}

void BaseInput::setKeyboard(Keyboard keyboard)
{
    // These are hints for input methods such as an on-screen keyboard. A hardware keyboard can
    // still type other characters; the formatters are what filter the text.
    switch (keyboard) {
    case Keyboard::Text:
        m_editor->setInputMethodHints(Qt::ImhNone);
        break;
    case Keyboard::Number:
        m_editor->setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case Keyboard::SignedDecimal:
        m_editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        break;
    }
}

void BaseInput::setValidator(Validator validator)
{
    // Does not run yet: the new validator first speaks at the next edit, at a call to validate, or
    // at a controller change once the user has interacted.
    m_validator = std::move(validator);
}

void BaseInput::setValid(bool valid)
{
    // Set from outside and separate from the validator: it changes the outline and the label but
    // shows no message, and validate() ignores it.
    m_valid = valid;
    m_box->setValid(valid);
    refreshLabel();
}

void BaseInput::setFormatters(QList<Formatter> formatters)
{
    m_formatters = std::move(formatters);
}

void BaseInput::setTextColor(const QColor &color)
{
    const QString sheet = color.isValid()
            ? QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb))
            : QString();
    // Applying a style sheet restyles the widget even when the text is the same, so an equal one
    // is skipped.
    if (sheet != m_editor->styleSheet())
        m_editor->setStyleSheet(sheet);
}

void BaseInput::setTapOnly(bool tapOnly)
{
    m_tapOnly = tapOnly;
    applyReadOnly();
    if (m_line)
        m_line->setTapOnly(tapOnly);
    else
        m_wrap->setTapOnly(tapOnly);
    if (tapOnly) {
        // Made once and then kept: BoxTap asks the gesture whether the field is tap-only at each
        // event, so turning the mode off needs no removal.
        if (!m_boxTap) {
            TapGesture &gesture = m_line ? m_line->tapGesture() : m_wrap->tapGesture();
            m_boxTap = new BoxTap(*m_editor, gesture, m_box);
            m_box->installEventFilter(m_boxTap);
        }
        m_box->setCursor(Qt::PointingHandCursor);
    } else {
        m_box->unsetCursor();
    }
}

bool BaseInput::validate()
{
    // From here on, changes made through the controller run the validator too, so a message goes
    // away once its cause is corrected.
    m_interacted = true;
    runValidator();
    // isHidden tells whether the message itself was hidden. isVisible would also be false while
    // the window is not shown, and a form checked then would seem to pass.
    return !m_error || m_error->isHidden();
}

QString BaseInput::errorText() const
{
    return !m_error || m_error->isHidden() ? QString() : m_error->text();
}

void BaseInput::showText(const QString &text)
{
    // Stops the echo: onEdited sets m_shown before it writes the controller, whose signal then
    // comes back here with the same text.
    if (text == m_shown)
        return;
    // Filling the editor fires its textChanged; the flag makes onEdited return at once, so text
    // set by the program is not reported as typed.
    m_updating = true;
    m_shown = text;
    setEditorText(text, std::nullopt);
    m_updating = false;
    if (m_interacted)
        runValidator();
}

// No cursor given: at the end.
void BaseInput::setEditorText(const QString &text, std::optional<int> cursor)
{
    if (m_line) {
        m_line->setText(text);
        m_line->setCursorPosition(cursor.value_or(int(text.size())));
        return;
    }
    m_wrap->setPlainText(text);
    if (!cursor) {
        m_wrap->moveCursor(QTextCursor::End);
        return;
    }
    QTextCursor c = m_wrap->textCursor();
    c.setPosition(*cursor);
    m_wrap->setTextCursor(c);
}

void BaseInput::onEdited()
{
    if (m_updating)
        return;
    const QString typed = shownText();
    QString text = typed;
    // Each formatter gets the last accepted text and the result of the one before it. With "12"
    // shown and "12a" typed, a digits-only formatter returns "12": the editor is put back, the
    // cursor moves from 3 to 2, and as the text equals m_shown nothing is reported.
    for (const Formatter &format : std::as_const(m_formatters))
        text = format(m_shown, text);
    if (text != typed) {
        // Put the kept text back, the cursor where the edit left it as far as it goes.
        const int at = m_line ? m_line->cursorPosition() : m_wrap->textCursor().position();
        m_updating = true;
        setEditorText(text, qMin(at, int(text.size())));
        m_updating = false;
    }
    if (text == m_shown)
        return;
    // The order matters: m_shown first, so that the controller's signal finds nothing to do; then
    // the controller, which the validator reads; and the signal last, so that listeners see the
    // new text and its message.
    m_shown = text;
    m_interacted = true;
    m_controller->setText(text);
    runValidator();
    Q_EMIT changed(text);
}

void BaseInput::refreshLabel()
{
    m_label->setState(m_labelState ? m_labelState : m_valid ? "valid" : "invalid");
    QLabel *label = m_label;
    // An invalid field drops the custom colour, so that the label's state style can show.
    const QString sheet = m_valid && m_labelColor.isValid()
            ? QStringLiteral("color: %1;").arg(m_labelColor.name())
            : QString();
    if (sheet != label->styleSheet())
        label->setStyleSheet(sheet);
}

void BaseInput::runValidator()
{
    const QString message = m_validator ? m_validator(m_controller->text()) : QString();
    // The message label is made at the first failure, just under the box, and later only hidden.
    // An input that has not failed carries no extra widget.
    if (!m_error) {
        if (message.isEmpty())
            return;
        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("inputError"));
        m_error->setWordWrap(true);
        m_column->insertWidget(m_column->indexOf(m_box) + 1, m_error);
    }
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    // Turns the outline to the error colour together with the message, and back when the message
    // empties.
    m_box->setHasError(!message.isEmpty());
}

// Qt sends the polish event before the first show. An input whose label was not set hides its
// empty line here, since setLabel had no chance to do so.
bool BaseInput::event(QEvent *event)
{
    // Before the children take their look.
    if (event->type() == QEvent::Polish && m_label->text().isEmpty() && !m_keepLabelLine)
        labelLine()->hide();
    return QWidget::event(event);
}

bool BaseInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // An application filter sees the events of objects that are not widgets too, for which
        // this is null.
        auto *w = qobject_cast<QWidget *>(watched);
        const auto stamp = static_cast<QMouseEvent *>(event)->timestamp();
        // A press travels up the parents; report it once.
        if (w && w != this && !isAncestorOf(w) && w->window() == window()
            && stamp != m_outsideStamp) {
            m_outsideStamp = stamp;
            Q_EMIT tappedOutside();
        }
    }
    // The press is only observed: it still reaches the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
