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
    BoxTap(FieldEditor &editor, QObject *parent) : QObject(parent), m_editor(&editor) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The editor goes first when the box is taken down.
        if (!m_editor || !m_editor->isTapOnly() || !m_editor->isEnabled())
            return false;
        auto *box = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return m_pressed;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const bool tap = m_pressed && mouse->button() == Qt::LeftButton
                    && box->rect().contains(mouse->position().toPoint());
            m_pressed = false;
            if (tap)
                Q_EMIT m_editor->tapped();
            return tap;
        }
        return false;
    }

private:
    QPointer<FieldEditor> m_editor;
    bool m_pressed = false;
};

} // namespace

// ---- InputBox

InputBox::InputBox(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("inputBox"));
    setFrameShape(QFrame::NoFrame);
}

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

QColor InputBox::outlineColor() const
{
    if (m_look == Look::Disabled)
        return m_disabled;
    if (m_focused)
        return m_focus;
    if (m_error)
        return m_errorColor;
    if (m_look == Look::Area)
        return m_border;
    return m_valid ? m_border : m_invalid;
}

qreal InputBox::outlineWidth() const
{
    if (m_focused && m_look != Look::Disabled)
        return kitLook().inputFocusBorderWidth;
    if (m_error || m_look == Look::Area)
        return kitLook().inputFocusBorderWidth;
    return m_valid || m_look == Look::Disabled ? kitLook().inputBorderWidth
                                               : kitLook().inputInvalidBorderWidth;
}

void InputBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = outlineWidth();
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(outlineColor(), w));
    p.setBrush(m_fillOverride.isValid() ? m_fillOverride : m_fill);
    const qreal radius = kitLook().inputRadius;
    p.drawRoundedRect(box, radius, radius);
}

// ---- FieldEditor

FieldEditor::FieldEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("inputEditor"));
    setFrameShape(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    followLayoutDirection();
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &FieldEditor::adjustHeight);
    adjustHeight();
}

void FieldEditor::followLayoutDirection()
{
    // The text starts at the field's start, whatever its own script's direction.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    // The plain layout does not mirror a leading alignment itself.
    option.setAlignment(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void FieldEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        followLayoutDirection();
}

void FieldEditor::setMaxLines(std::optional<int> lines)
{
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
    m_tapOnly = tapOnly;
    setTextInteractionFlags(tapOnly ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    // A tap-only field shows the box's pointing hand: the whole box takes the tap.
    if (tapOnly)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::IBeamCursor);
}

int FieldEditor::visualLines() const
{
    const int width = qMax(1, viewport()->width());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font());
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(wordWrapMode());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        lines += qMax(1, count);
    }
    return qMax(1, lines);
}

int FieldEditor::heightForLines(int lines) const
{
    const QMargins m = contentsMargins();
    return lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2;
}

void FieldEditor::adjustHeight()
{
    int lines = qMax(m_minLines, visualLines());
    if (m_maxLines)
        lines = qMin(lines, qMax(m_minLines, *m_maxLines));
    setVerticalScrollBarPolicy(m_maxLines && visualLines() > *m_maxLines ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    const int h = heightForLines(lines);
    if (h != height() || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize FieldEditor::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 12, height()};
}

QSize FieldEditor::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, height()};
}

void FieldEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_multiline) {
        Q_EMIT returnPressed();
        event->ignore();
        return;
    }
    if (m_tapOnly && (enter || event->key() == Qt::Key_Space)) {
        Q_EMIT tapped();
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
    m_pressed = event->button() == Qt::LeftButton;
    if (m_tapOnly) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void FieldEditor::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (m_tapOnly)
        event->accept();
    else
        QPlainTextEdit::mouseReleaseEvent(event);
    if (tap)
        Q_EMIT tapped();
}

void FieldEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_tapOnly) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void FieldEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    adjustHeight();
}

void FieldEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // A read-only field offers no selection menu.
    if (m_tapOnly || isReadOnly()) {
        event->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
}

// ---- LabelRow

LabelRow::LabelRow(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("labelRow"));
    m_label->setObjectName(QStringLiteral("inputLabel"));
    m_label->setWordWrap(true);
    m_label->setProperty("state", QStringLiteral("valid"));
    m_row->setSpacing(kitLook().inputLabelTrailingGap);
    relayout();
}

void LabelRow::setText(const QString &text)
{
    m_label->setText(text);
}

void LabelRow::setTrailing(QWidget *view)
{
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
    setStyleState(m_label, "state", QLatin1String(state));
}

void LabelRow::relayout()
{
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    m_row->setContentsMargins(
            0, 0, 0, m_trailing ? kitLook().inputLabelGapWithTrailing : kitLook().inputLabelGap);
    m_row->addWidget(m_label, m_after ? 0 : 1);
    if (m_trailing) {
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        m_trailing->show();
    }
    if (m_after)
        m_row->addStretch(1);
}

// ---- BaseInput

BaseInput::BaseInput(TextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? controller : new TextController(this)),
      m_column(new QVBoxLayout(this)), m_labelRow(new LabelRow(this)), m_box(new InputBox(this)),
      m_boxRow(new QHBoxLayout(m_box)), m_editor(new FieldEditor(m_box)),
      m_suffixText(new QLabel(m_box)), m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("baseInput"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_labelRow);
    m_column->addWidget(m_box);
    m_column->addWidget(m_error);
    m_labelRow->hide();

    m_boxRow->setContentsMargins(kitLook().inputPadding, kitLook().inputPadding,
                                 kitLook().inputPadding, kitLook().inputPadding);
    m_boxRow->setSpacing(kitLook().inputPadding);
    m_boxRow->addWidget(m_editor, 1, Qt::AlignVCenter);
    m_suffixText->setObjectName(QStringLiteral("inputSuffixText"));
    m_suffixText->hide();
    m_boxRow->addWidget(m_suffixText, 0, Qt::AlignVCenter);

    m_error->setObjectName(QStringLiteral("inputError"));
    m_error->setWordWrap(true);
    m_error->hide();

    showText(m_controller->text());
    connect(m_controller, &TextController::textChanged, this, &BaseInput::showText);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &BaseInput::onEdited);
    connect(m_editor, &FieldEditor::tapped, this, &BaseInput::tapped);
    connect(m_editor, &FieldEditor::focusChanged, this, [this](bool focused) {
        m_box->setFocused(focused);
        if (focused)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
        Q_EMIT focusChanged(focused);
    });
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

void BaseInput::setLabel(const QString &label)
{
    m_labelRow->setText(label);
    m_labelRow->setVisible(!label.isEmpty());
}

QString BaseInput::label() const
{
    return m_labelRow->label()->text();
}

void BaseInput::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    refreshLabel();
}

void BaseInput::setLabelTrailing(QWidget *view)
{
    m_labelRow->setTrailing(view);
}

void BaseInput::setHint(const QString &hint)
{
    m_editor->setPlaceholderText(hint);
}

void BaseInput::setFillColor(const QColor &color)
{
    m_box->setFillOverride(color);
}

void BaseInput::setPrefix(QWidget *view)
{
    delete m_prefix;
    m_prefix = view;
    if (view) {
        view->setParent(m_box);
        m_boxRow->insertWidget(0, view, 0, Qt::AlignVCenter);
        view->show();
    }
}

void BaseInput::setSuffix(QWidget *view)
{
    delete m_suffix;
    m_suffix = view;
    if (view) {
        view->setParent(m_box);
        m_boxRow->addWidget(view, 0, Qt::AlignVCenter);
        view->show();
    }
}

void BaseInput::setSuffixText(const QString &text)
{
    m_suffixText->setText(text);
    m_suffixText->setVisible(!text.isEmpty());
}

void BaseInput::setInitialValue(const QString &text)
{
    if (m_controller->parent() == this)
        m_controller->setText(text);
}

void BaseInput::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_editor->setReadOnly(readOnly);
}

void BaseInput::setMaxLines(std::optional<int> lines)
{
    m_editor->setMaxLines(lines);
}

void BaseInput::setKeyboard(Keyboard keyboard)
{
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
    m_validator = std::move(validator);
}

void BaseInput::setValid(bool valid)
{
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
    m_editor->setStyleSheet(color.isValid()
                                    ? QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb))
                                    : QString());
}

void BaseInput::setTapOnly(bool tapOnly)
{
    setReadOnly(tapOnly || m_readOnly);
    m_editor->setTapOnly(tapOnly);
    if (tapOnly) {
        if (!m_boxTap) {
            m_boxTap = new BoxTap(*m_editor, m_box);
            m_box->installEventFilter(m_boxTap);
        }
        m_box->setCursor(Qt::PointingHandCursor);
    } else {
        m_box->unsetCursor();
    }
}

bool BaseInput::validate()
{
    m_interacted = true;
    runValidator();
    return m_error->isHidden();
}

QString BaseInput::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void BaseInput::showText(const QString &text)
{
    if (text == m_shown)
        return;
    m_updating = true;
    m_shown = text;
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
    m_updating = false;
    if (m_interacted)
        runValidator();
}

void BaseInput::onEdited()
{
    if (m_updating)
        return;
    QString text = m_editor->toPlainText();
    for (const Formatter &format : std::as_const(m_formatters))
        text = format(m_shown, text);
    if (text != m_editor->toPlainText()) {
        // Put the kept text back, the cursor where the edit left it as far as it goes.
        const int cursor = qMin(m_editor->textCursor().position(), int(text.size()));
        m_updating = true;
        m_editor->setPlainText(text);
        QTextCursor c = m_editor->textCursor();
        c.setPosition(cursor);
        m_editor->setTextCursor(c);
        m_updating = false;
    }
    if (text == m_shown)
        return;
    m_shown = text;
    m_interacted = true;
    m_controller->setText(text);
    runValidator();
    Q_EMIT changed(text);
}

void BaseInput::refreshLabel()
{
    m_labelRow->setState(m_valid ? "valid" : "invalid");
    QLabel *label = m_labelRow->label();
    label->setStyleSheet(m_valid && m_labelColor.isValid()
                                 ? QStringLiteral("color: %1;").arg(m_labelColor.name())
                                 : QString());
}

void BaseInput::runValidator()
{
    const QString message = m_validator ? m_validator(m_controller->text()) : QString();
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_box->setHasError(!message.isEmpty());
}

bool BaseInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto stamp = static_cast<QMouseEvent *>(event)->timestamp();
        // A press travels up the parents; report it once.
        if (w && w != this && !isAncestorOf(w) && w->window() == window()
            && stamp != m_outsideStamp) {
            m_outsideStamp = stamp;
            Q_EMIT tappedOutside();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
