#include "components/inputs/text_fields.h"

#include "components/inputs/base_input.h"
#include "components/inputs/input_style.h"
#include "components/inputs/text_controller.h"
#include "components/kit_look.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

// ---- InputArea

InputArea::InputArea(TextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? controller : new TextController(this)),
      m_column(new QVBoxLayout(this)), m_label(new InputLabel(this)), m_box(new InputBox(this)),
      m_editor(new FieldEditor(m_box)), m_error(nullptr)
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
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(kitLook().inputPadding, kitLook().inputPadding, kitLook().inputPadding,
                            kitLook().inputPadding);
    row->setSpacing(kitLook().inputPadding);
    row->addWidget(m_editor, 1);
    m_editor->setMultiline(true);
    m_editor->setPlainText(m_controller->text());

    connect(m_controller, &TextController::textChanged, this, [this](const QString &text) {
        if (text == m_editor->toPlainText())
            return;
        m_updating = true;
        m_editor->setPlainText(text);
        m_updating = false;
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString text = m_editor->toPlainText();
        m_interacted = true;
        m_controller->setText(text);
        runValidator();
        Q_EMIT changed(text);
    });
    connect(m_editor, &FieldEditor::focusChanged, m_box, &InputBox::setFocused);
}

InputArea::~InputArea()
{
    // The editor may still lose the focus while the children go.
    disconnect(m_editor, nullptr, this, nullptr);
    disconnect(m_editor, nullptr, m_box, nullptr);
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
    return m_labelRow ? static_cast<QWidget *>(m_labelRow) : m_label;
}

void InputArea::setLabelTrailing(QWidget *view)
{
    if (!m_labelRow) {
        if (!view)
            return;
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
    delete m_middle;
    m_middle = view;
    if (view) {
        view->setParent(this);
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
        static_cast<QHBoxLayout *>(m_box->layout())->addWidget(view, 0, Qt::AlignTop);
        showInside(view);
    }
}

void InputArea::setInitialValue(const QString &text)
{
    if (m_controller->parent() == this)
        m_controller->setText(text);
}

void InputArea::setMinLines(std::optional<int> lines)
{
    m_editor->setMinLines(lines.value_or(1));
}

void InputArea::setMaxLines(std::optional<int> lines)
{
    m_editor->setMaxLines(lines);
}

void InputArea::setReadOnly(bool readOnly)
{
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
    return !m_error || m_error->isHidden();
}

void InputArea::runValidator()
{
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
        column->addStretch(1);
    }
    connect(m_search, &BaseInput::changed, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT searched(text);
    });
    connect(m_clear, &KitGlyph::clicked, this, [this] {
        m_controller->clear();
        m_clear->hide();
        Q_EMIT searched(QString());
    });
}

} // namespace tarvik
