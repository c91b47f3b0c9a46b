/*
 * Shows and edits text in three kinds of field and reports what the user enters. The multi-line
 * area keeps its text in a TextController and starts with a light preview that only draws it; the
 * first focus or press swaps in a real editor, and after that the controller and the editor keep
 * each other up to date. Limits and read-only state are stored in the area, so an editor made late
 * still gets them. The other two fields wrap a BaseInput: one holds an edit back until the focus
 * leaves, the other passes on each edit and adds a clear button.
 */
#include "components/inputs/text_fields.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <utility>

namespace tarvik {

// ---- FieldPreview

FieldPreview::FieldPreview(QWidget *parent) : QWidget(parent), m_document(new QTextDocument(this))
{
    // The editor's name: the same rules give it the editor's font and colour.
    setObjectName(QStringLiteral("inputEditor"));
    m_document->setDocumentMargin(0);
    QTextOption option = m_document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document->setDefaultTextOption(option);
    followLayoutDirection();
    // As the editor takes the focus: by a tab and by a press.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // The layout may stretch the width; the height belongs to adjustHeight alone, which fixes it
    // from the line count.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    adjustHeight();
}

void FieldPreview::followLayoutDirection()
{
    // As the editor's paragraphs: each in its own direction, from the field's start edge.
    QTextOption option = m_document->defaultTextOption();
    // Auto lets each paragraph read in its own direction, while AlignAbsolute stops Qt from
    // mirroring the alignment for right-to-left text. In a right-to-left field an English
    // paragraph therefore still reads left to right but sits at the right edge.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                        | Qt::AlignAbsolute);
    m_document->setDefaultTextOption(option);
    update();
}

void FieldPreview::setText(const QString &text)
{
    if (text == m_document->toPlainText())
        return;
    m_document->setPlainText(text);
    adjustHeight();
    update();
}

QString FieldPreview::text() const
{
    return m_document->toPlainText();
}

void FieldPreview::setMinLines(int lines)
{
    // Zero or a negative count becomes 1, so an empty field keeps the height of one line.
    m_minLines = qMax(1, lines);
    adjustHeight();
}

void FieldPreview::setMaxLines(std::optional<int> lines)
{
    m_maxLines = lines;
    adjustHeight();
}

// Counts lines after wrapping at the present width, not paragraphs, so the result changes whenever
// the widget is resized. The width is taken as at least one pixel.
int FieldPreview::lines() const
{
    return wrappedLines(*m_document, font(), m_document->defaultTextOption(), qMax(1, width()));
}

bool FieldPreview::overflows() const
{
    // Without a limit nothing overflows. With a limit of 5, five wrapped lines still fit and the
    // sixth overflows.
    return m_maxLines && lines() > *m_maxLines;
}

// Worked out at the moments the editor works its height out (text, line limits, size), so that
// both take the same room.
void FieldPreview::adjustHeight()
{
    // The minimum wins over the maximum. With limits 2 and 5, a text of 1 line gets 2, one of 4
    // gets 4 and one of 8 gets 5; with a minimum of 3 and a maximum of 2 it gets 3.
    int shown = qMax(m_minLines, lines());
    if (m_maxLines)
        shown = qMin(shown, qMax(m_minLines, *m_maxLines));
    const int h = editorHeightForLines(fontMetrics(), contentsMargins(), shown);
    // setFixedHeight can bring another resizeEvent, which calls this again; the test ends that
    // loop once the height is settled. The minimum is tested too, as a widget may happen to have
    // the right height without being fixed to it.
    if (h != height() || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize FieldPreview::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 12, height()};
}

QSize FieldPreview::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, height()};
}

void FieldPreview::paintEvent(QPaintEvent *event)
{
    // Paragraph under paragraph from the top, their lines placed as the editor's plain layout
    // places them: the full width, the leading included.
    QPainter painter(this);
    painter.setPen(palette().text().color());
    const QTextOption option = m_document->defaultTextOption();
    qreal top = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        // Each paragraph gets a fresh layout at every paint, so the drawing depends on nothing
        // kept from an earlier width or font.
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width());
            line.setPosition(QPointF(0, height));
            height += line.height();
            // A font with negative leading sets its lines closer than their height, so the next
            // line moves up by the rounded leading.
            if (line.leading() < 0)
                height += qCeil(line.leading());
        }
        layout.endLayout();
        layout.draw(&painter, QPointF(0, top), {}, event->rect());
        top += height;
        // Paragraphs that would start below the widget's bottom edge are not laid out at all,
        // which keeps a long text cheap to paint. The local height hides the method's name here,
        // hence this->.
        if (top > this->height())
            break;
    }
}

void FieldPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can wrap the text into more or fewer lines, so the height is worked out again
    // before the limit is checked.
    adjustHeight();
    if (overflows())
        Q_EMIT overflowed();
}

void FieldPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_document->setDefaultFont(font());
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        followLayoutDirection();
    }
}

void FieldPreview::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The reason is passed on so that the editor takes the focus in the same way, by Tab,
    // Shift+Tab or mouse.
    Q_EMIT wanted(event->reason());
}

void FieldPreview::forward(QMouseEvent *event)
{
    if (!m_forward)
        return;
    // The two widgets have different origins, so the local position is worked out anew from the
    // global one; with the old local position the caret could land in the wrong place.
    QMouseEvent moved(event->type(), m_forward->mapFromGlobal(event->globalPosition()),
                      event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_forward, &moved);
    event->accept();
}

void FieldPreview::mousePressEvent(QMouseEvent *event)
{
    // The press puts the caret where it lands, in the editor.
    Q_EMIT wanted(Qt::MouseFocusReason);
    // The signal has to come first: its handler runs at once, makes the editor and calls
    // forwardTo, so the target exists by the time the press is sent on.
    forward(event);
}

void FieldPreview::mouseReleaseEvent(QMouseEvent *event)
{
    forward(event);
}

void FieldPreview::mouseMoveEvent(QMouseEvent *event)
{
    forward(event);
}

void FieldPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    forward(event);
}

// ---- InputArea

InputArea::InputArea(TextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? controller : new TextController(this)),
      m_column(new QVBoxLayout(this)), m_label(new InputLabel(this)), m_box(new InputBox(this)),
      m_row(new QHBoxLayout(m_box)), m_error(nullptr)
{
    setObjectName(QStringLiteral("inputArea"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The gap a label row would keep under it; without a label the label goes when the area is
    // styled (see event).
    m_label->setContentsMargins(0, 0, 0, kitLook().inputLabelGap);
    m_column->addWidget(m_label);
    m_column->addWidget(m_box);

    m_box->setProperty("look", QStringLiteral("area"));
    m_box->setLook(InputBox::Look::Area);
    m_row->setContentsMargins(kitLook().inputPadding, kitLook().inputPadding,
                              kitLook().inputPadding, kitLook().inputPadding);
    m_row->setSpacing(kitLook().inputPadding);
    m_preview = new FieldPreview(m_box);
    m_row->addWidget(m_preview, 1);
    m_preview->setText(m_controller->text());
    connect(m_preview, &FieldPreview::wanted, this,
            [this](Qt::FocusReason reason) { makeEditor(reason); });
    // Only the editor scrolls.
    connect(m_preview, &FieldPreview::overflowed, this, [this] { makeEditor(std::nullopt); });

    connect(m_controller, &TextController::textChanged, this, [this](const QString &text) {
        if (m_preview) {
            m_preview->setText(text);
            if (m_preview->overflows())
                makeEditor(std::nullopt);
            return;
        }
        // After a user's edit the controller sends the same text back. Setting it again would move
        // the caret to the start and drop the undo history.
        if (text == m_editor->toPlainText())
            return;
        // The flag tells the editor's handler that the owner wrote this text, so it is neither
        // validated nor reported as a user's change.
        m_updating = true;
        m_editor->setPlainText(text);
        m_updating = false;
    });
    // Assistive technology reads the editor itself, from the start.
    if (QAccessible::isActive())
        makeEditor(std::nullopt);
}

FieldEditor *InputArea::editor()
{
    makeEditor(std::nullopt);
    return m_editor;
}

// Swaps the preview for the editor, once; later calls return at the first test. A click may ask
// twice, through the focus and through the press, and the second request then changes nothing.
void InputArea::makeEditor(std::optional<Qt::FocusReason> reason)
{
    if (m_editor)
        return;
    m_editor = new FieldEditor(m_box);
    m_editor->setMultiline(true);
    m_editor->setMinLines(m_minLines.value_or(1));
    m_editor->setMaxLines(m_maxLines);
    m_editor->setReadOnly(m_readOnly);
    // The text goes in before textChanged is connected, so filling the editor does not count as an
    // edit.
    m_editor->setPlainText(m_controller->text());
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString text = m_editor->toPlainText();
        m_interacted = true;
        // The controller must have the text before runValidator, which reads it from there, and
        // before listeners of changed look at it.
        m_controller->setText(text);
        runValidator();
        Q_EMIT changed(text);
    });
    connect(m_editor, &FieldEditor::focusChanged, m_box, &InputBox::setFocused);
    FieldPreview *preview = std::exchange(m_preview, nullptr);
    m_row->insertWidget(m_row->indexOf(preview), m_editor, 1);
    // In the preview's place in the tab order and on screen.
    QWidget::setTabOrder(preview, m_editor);
    // The layout places the editor only later, but a forwarded press needs its position now to
    // find the right character.
    m_editor->setGeometry(preview->geometry());
    showInside(m_editor);
    // A QPlainTextEdit handles the mouse in its viewport, so the presses go there and not to the
    // editor itself.
    preview->forwardTo(m_editor->viewport());
    // The focus moves while the preview is still visible; hiding a focused widget first would make
    // Qt pass the focus to some other one. Without a reason the focus stays where it is.
    if (reason)
        m_editor->setFocus(*reason);
    m_row->removeWidget(preview);
    preview->hide();
    // It may be handling the press or the focus that asked for the editor.
    preview->deleteLater();
}

InputArea::~InputArea()
{
    // The editor may still lose the focus while the children go.
    if (m_editor) {
        // The children are deleted after this class's own members are gone, so a late signal would
        // run a handler on a half-destroyed object.
        disconnect(m_editor, nullptr, this, nullptr);
        disconnect(m_editor, nullptr, m_box, nullptr);
    }
    if (m_preview)
        disconnect(m_preview, nullptr, this, nullptr);
}

void InputArea::setLabel(const QString &label)
{
    m_label->setText(label);
    if (label.isEmpty())
        labelLine()->hide();
    else
        showInside(labelLine());
}

QWidget *InputArea::labelLine() const
{
    // The two classes differ, so one side is cast to their common base for the conditional to have
    // a type.
    return m_labelRow ? static_cast<QWidget *>(m_labelRow) : m_label;
}

void InputArea::setLabelTrailing(QWidget *view)
{
    if (!m_labelRow) {
        if (!view)
            return;
        // Both are read before the row is built around the label: whether the label was shown,
        // which the row then takes over, and its place in the column. isHidden also answers
        // correctly while the whole area is not yet on screen.
        const bool shown = !m_label->isHidden();
        const int at = m_column->indexOf(m_label);
        m_labelRow = new LabelRow(m_label, this);
        m_labelRow->setTrailingAfterLabel(true);
        m_column->insertWidget(at, m_labelRow);
        showInside(m_label);
        if (shown)
            showInside(m_labelRow);
        else
            m_labelRow->hide();
    }
    m_labelRow->setTrailing(view);
}

bool InputArea::event(QEvent *event)
{
    // Before the children take their look.
    if (event->type() == QEvent::Polish && m_label->text().isEmpty())
        labelLine()->hide();
    return QWidget::event(event);
}

void InputArea::setMiddle(QWidget *view)
{
    // The old view is deleted first, so null just removes it. The QPointer is already null if the
    // view was destroyed elsewhere.
    delete m_middle;
    m_middle = view;
    if (view) {
        view->setParent(this);
        // Index 0 is the label or the row that replaced it, so 1 is directly below.
        m_column->insertWidget(1, view);
        showInside(view);
    }
}

void InputArea::setSuffix(QWidget *view)
{
    delete m_suffix;
    m_suffix = view;
    if (view) {
        view->setParent(m_box);
        // Aligned to the top, the suffix stays by the first line as the text grows.
        m_row->addWidget(view, 0, Qt::AlignTop);
        showInside(view);
    }
}

void InputArea::setInitialValue(const QString &text)
{
    // The parent shows whose controller it is: a text in the caller's own controller is never
    // overwritten by the initial value.
    if (m_controller->parent() == this)
        m_controller->setText(text);
}

void InputArea::setMinLines(std::optional<int> lines)
{
    m_minLines = lines;
    if (m_editor)
        m_editor->setMinLines(lines.value_or(1));
    else
        m_preview->setMinLines(lines.value_or(1));
}

void InputArea::setMaxLines(std::optional<int> lines)
{
    m_maxLines = lines;
    if (m_editor) {
        m_editor->setMaxLines(lines);
        return;
    }
    m_preview->setMaxLines(lines);
    // Only the editor scrolls.
    if (m_preview->overflows())
        makeEditor(std::nullopt);
}

void InputArea::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_editor)
        m_editor->setReadOnly(readOnly);
    m_box->setReadOnly(readOnly);
}

void InputArea::setValid(bool valid)
{
    m_label->setState(valid ? "valid" : "invalid");
    m_box->setValid(valid);
}

void InputArea::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

bool InputArea::validate()
{
    m_interacted = true;
    runValidator();
    // isHidden is asked rather than isVisible, so the answer does not depend on the area being on
    // screen.
    return !m_error || m_error->isHidden();
}

void InputArea::runValidator()
{
    // No validator means an empty message, which also clears an error shown earlier. The label,
    // once made, is kept and only hidden.
    const QString message = m_validator ? m_validator(m_controller->text()) : QString();
    // The message's line is made when there is first one to show.
    if (!m_error) {
        if (message.isEmpty())
            return;
        auto *error = new QLabel(this);
        error->setObjectName(QStringLiteral("inputError"));
        error->setWordWrap(true);
        m_error = error;
        m_column->addWidget(m_error);
    }
    static_cast<QLabel *>(m_error)->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_box->setHasError(!message.isEmpty());
}

// ---- FocusInput

FocusInput::FocusInput(const QString &initialValue, QWidget *parent)
    : QWidget(parent), m_input(new BaseInput(nullptr, this)), m_text(initialValue)
{
    setObjectName(QStringLiteral("focusInput"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_input);
    m_input->setInitialValue(initialValue);
    m_input->setKeyboard(BaseInput::Keyboard::Text);
    m_input->setValid(true);
    connect(m_input, &BaseInput::changed, this, [this](const QString &text) {
        m_changed = true;
        m_text = text;
    });
    connect(m_input, &BaseInput::focusChanged, this, [this](bool focused) {
        if (focused || !m_changed)
            return;
        // Cleared before the signal, so a focus loss caused by a listener does not report the same
        // edit twice. Typing "abc" and leaving gives one report; entering and leaving again gives
        // none.
        m_changed = false;
        Q_EMIT committed(m_text);
    });
}

void FocusInput::setLabel(const QString &label)
{
    m_input->setLabel(label);
}

void FocusInput::setReadOnly(bool readOnly)
{
    m_input->setReadOnly(readOnly);
}

// ---- SearchWrapper

SearchWrapper::SearchWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent), m_controller(new TextController(this)),
      m_search(new BaseInput(m_controller, this)),
      m_clear(new KitGlyph(KitGlyph::Shape::Cancel, "muted")), m_child(child)
{
    setObjectName(QStringLiteral("searchWrapper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kitLook().searchListGap);
    column->addWidget(m_search);
    m_search->setHint(uiText(u"Rechercher"));
    m_search->setKeyboard(BaseInput::Keyboard::Text);
    m_search->setValid(true);
    m_clear->setClickable(true);
    m_search->setSuffix(m_clear);
    m_clear->hide();
    if (child) {
        child->setParent(this);
        column->addWidget(child, 1);
    } else {
        // Without a child the stretch takes the free height and keeps the search field at the top.
        column->addStretch(1);
    }
    connect(m_search, &BaseInput::changed, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT searched(text);
    });
    connect(m_clear, &KitGlyph::clicked, this, [this] {
        // Clearing goes through the controller, and the glyph and the empty search are then
        // handled right here.
        m_controller->clear();
        m_clear->hide();
        Q_EMIT searched(QString());
    });
}

} // namespace tarvik
