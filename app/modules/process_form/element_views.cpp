#include "modules/process_form/element_views.h"

#include "components/inputs/base_input.h"
#include "components/inputs/pickers.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/shared/tiles.h"
#include "core/translation_service.h"
#include "core/utils/time_of_day_format.h"
#include "modules/process_form/form_element_rules.h"
#include "modules/process_form/process_form_registration.h"

#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString textOrEmpty(const Value &value)
{
    return value.isText() ? value.toText() : QString();
}

// A text without markup, entities or runs of blanks reads the same as plain text, which needs no
// document behind the label.
bool readsAsPlainText(const QString &text)
{
    return !text.contains(u'<') && !text.contains(u'&') && text.simplified() == text;
}

QVBoxLayout *column(QWidget *view)
{
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// ---- ShortTextView

ShortTextView::ShortTextView(StepForm &form, QWidget *parent)
    : ElementView(kShortTextView, form, parent), m_controller(new TextController(this)),
      m_input(new BaseInput(BaseInput::Lines::One, m_controller, this)),
      m_debounce(kDelayMs, [this](const QString &text) {
          if (m_inputs.onChanged)
              m_inputs.onChanged(Value(text));
      })
{
    column(this)->addWidget(m_input);
    m_input->setKeyboard(BaseInput::Keyboard::Text);
    connect(m_input, &BaseInput::changed, this, &ShortTextView::onEdited);
}

void ShortTextView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    m_inputs.metric = inputs.metric;
    m_inputs.value = inputs.value;
    m_inputs.loading = inputs.loading;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    // A reading picker receives the busy flag as its lock and no loading flag.
    const bool reading = inputs.metric.dataType == u"releves_picker";
    const bool loading = reading ? false : inputs.loading;
    m_input->setLabel(inputs.label);
    m_input->setReadOnly(reading ? inputs.busy : inputs.readOnly);
    m_input->setValid(inputs.valid);
    m_input->setValidator(requiredTextCheck(inputs.metric));

    const QString shown = textOrEmpty(inputs.value);
    if (!m_effect.changed({shown, loading}))
        return;
    if (loading || m_controller->text() == shown)
        return;
    // The user's text wins over a value that arrived meanwhile.
    if (m_typed)
        m_debounce.onChanged(m_controller->text());
    else
        m_controller->setText(shown);
}

void ShortTextView::onEdited(const QString &text)
{
    tellField(Value(text));
    m_typed = m_inputs.metric.dataType != u"releves_picker";
    const bool loading = m_inputs.metric.dataType == u"releves_picker" ? false : m_inputs.loading;
    if (!loading)
        m_debounce.onChanged(text);
}

// ---- LongTextView

LongTextView::LongTextView(StepForm &form, QWidget *parent)
    : ElementView(kLongTextView, form, parent), m_controller(new TextController(this)),
      m_area(new InputArea(m_controller, this))
{
    column(this)->addWidget(m_area);
    m_area->setMinLines(4);
    m_area->setMaxLines(std::nullopt);
    connect(m_area, &InputArea::changed, this, [this](const QString &text) {
        tellField(Value(text));
        m_typed = true;
        if (!m_inputs.loading && m_inputs.onChanged)
            m_inputs.onChanged(Value(text));
    });
}

void LongTextView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    m_inputs.metric = inputs.metric;
    m_inputs.loading = inputs.loading;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    m_area->setLabel(inputs.label);
    m_area->setReadOnly(inputs.readOnly);
    m_area->setValid(inputs.valid);
    m_area->setValidator(requiredTextCheck(inputs.metric));

    if (!m_effect.changed({inputs.value, inputs.loading}))
        return;
    if (inputs.loading || (inputs.value.isText() && m_controller->text() == inputs.value.toText()))
        return;
    if (m_typed) {
        if (m_inputs.onChanged)
            m_inputs.onChanged(Value(m_controller->text()));
    } else if (!inputs.value.isNull()) {
        m_controller->setText(textOrEmpty(inputs.value));
    }
}

// ---- NumericValueView

NumericValueView::NumericValueView(StepForm &form, QWidget *parent)
    : ElementView(kNumericValueView, form, parent), m_controller(new TextController(this)),
      m_input(new BaseInput(BaseInput::Lines::One, m_controller, this)),
      m_debounce(kDelayMs, [this](const QString &text) {
          if (m_inputs.onChanged)
              m_inputs.onChanged(Value(text));
      })
{
    column(this)->addWidget(m_input);
    m_input->setKeyboard(BaseInput::Keyboard::Number);
    connect(m_input, &BaseInput::changed, this, &NumericValueView::onEdited);
    connect(m_input, &BaseInput::tappedOutside, this, &NumericValueView::normalize);
    // A tap on another field or a button takes the focus before any tap is seen.
    connect(m_input, &BaseInput::focusChanged, this, [this](bool focused) {
        if (!focused)
            normalize();
    });
}

std::optional<int> NumericValueView::precision() const
{
    const MetricConfig *config = m_inputs.metric.config ? &*m_inputs.metric.config : nullptr;
    return parsePrecision(config ? config->precision : std::nullopt);
}

void NumericValueView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    m_inputs.metric = inputs.metric;
    m_inputs.loading = inputs.loading;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    ElementInputs registered = inputs;
    registered.value = Value(textOrEmpty(inputs.value));
    registerField(registered);
    m_input->setLabel(inputs.label);
    m_input->setReadOnly(inputs.readOnly);
    m_input->setValid(inputs.valid);
    m_input->setValidator(requiredTextCheck(inputs.metric));
    const std::optional<int> places = precision();
    m_input->setFormatters({[places](const QString &, const QString &after) {
        return filterNumber(after, places);
    }});
    const MetricConfig *config = inputs.metric.config ? &*inputs.metric.config : nullptr;
    m_input->setSuffixText(config ? config->unit.value_or(QString()) : QString());

    const Value value(textOrEmpty(inputs.value));
    if (!m_effect.changed({value, inputs.loading}))
        return;
    if (inputs.loading || m_controller->text() == value.toText())
        return;
    if (m_typed) {
        QString text = m_controller->text();
        if (places)
            text = normalizeNumber(text, *places);
        m_debounce.onChanged(formattedNumber(text));
    } else {
        m_controller->setText(shownNumber(value));
    }
}

void NumericValueView::onEdited(const QString &text)
{
    tellField(Value(text));
    m_typed = true;
    if (!m_inputs.loading)
        m_debounce.onChanged(formattedNumber(m_controller->text()));
}

void NumericValueView::normalize()
{
    const std::optional<int> places = precision();
    if (!places)
        return;
    m_typed = true;
    const QString text = normalizeNumber(m_controller->text(), *places);
    m_controller->setText(text);
    tellField(Value(text));
    if (!m_inputs.loading)
        m_debounce.onChanged(formattedNumber(text));
}

// ---- DateFieldView

DateFieldView::DateFieldView(StepForm &form, QWidget *parent)
    : ElementView(kProcessDatePickerView, form, parent), m_picker(new BaseDatePicker(nullptr, this))
{
    column(this)->addWidget(m_picker);
    m_picker->setFollowValue(true);
    connect(m_picker, &BaseDatePicker::changed, this, [this](const QDateTime &picked) {
        const QString text = writeStoredDate(picked.date());
        tellField(Value(text));
        if (m_inputs.onChanged)
            m_inputs.onChanged(Value(text));
    });
}

void DateFieldView::setInputs(const ElementInputs &inputs)
{
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    const QDate today = QDate::currentDate();
    const DateLimits limits = inputs.formElements && inputs.values
            ? dateLimits(inputs.metric, *inputs.formElements, *inputs.values, today)
            : DateLimits{};
    // The look before the label, which shows the label's row: the row takes its look once.
    m_picker->setDisabled(inputs.busy);
    m_picker->setValid(inputs.valid);
    m_picker->setLabel(inputs.label);
    m_picker->setFirstDate(limits.first);
    m_picker->setLastDate(limits.last);
    const std::optional<QDate> date = readStoredDate(inputs.value, today);
    m_picker->setValue(date ? std::optional<QDateTime>(date->startOfDay()) : std::nullopt);
    const std::optional<FieldValidator> check = requiredCheck(inputs.metric);
    m_picker->setValidator(check ? BaseDatePicker::Validator([check](const QString &text) {
        return (*check)(Value(text)).value_or(QString());
    })
                                 : BaseDatePicker::Validator());
}

// ---- TimeFieldView

TimeFieldView::TimeFieldView(StepForm &form, QWidget *parent)
    : ElementView(kTimeView, form, parent), m_picker(new BaseTimePicker(nullptr, this))
{
    column(this)->addWidget(m_picker);
    m_picker->setFollowValue(true);
    connect(m_picker, &BaseTimePicker::changed, this, [this](const TimeOfDay &picked) {
        const QString text = timeOfDayToString(picked).value_or(QString());
        tellField(Value(text));
        if (m_inputs.onChanged)
            m_inputs.onChanged(Value(text));
    });
}

void TimeFieldView::setInputs(const ElementInputs &inputs)
{
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    m_picker->setDisabled(inputs.busy);
    m_picker->setValid(inputs.valid);
    m_picker->setLabel(inputs.label);
    m_picker->setValue(stringToTimeOfDay(
            inputs.value.isText() ? std::optional<QString>(inputs.value.toText()) : std::nullopt));
}

// ---- WorkflowCreatedView, WorkflowNumberView

WorkflowCreatedView::WorkflowCreatedView(StepForm &form, QWidget *parent)
    : ElementView(kWorkflowCreatedView, form, parent), m_picker(new BaseDatePicker(nullptr, this))
{
    column(this)->addWidget(m_picker);
    m_picker->setFollowValue(true);
    m_picker->setDisabled(true);
    m_picker->setValid(true);
}

void WorkflowCreatedView::setInputs(const ElementInputs &inputs)
{
    m_picker->setLabel(inputs.label);
    const std::optional<QDate> date = readStoredDate(inputs.value, QDate::currentDate());
    m_picker->setValue(date ? std::optional<QDateTime>(date->startOfDay()) : std::nullopt);
}

WorkflowNumberView::WorkflowNumberView(QStringView viewCode, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent),
      m_input(new BaseInput(BaseInput::Lines::One, nullptr, this))
{
    column(this)->addWidget(m_input);
    m_input->setReadOnly(true);
}

void WorkflowNumberView::setInputs(const ElementInputs &inputs)
{
    m_input->setLabel(inputs.label);
    m_input->controller()->setText(textOrEmpty(inputs.value));
}

// ---- CocheView

CocheView::CocheView(StepForm &form, QWidget *parent)
    : ElementView(kCocheView, form, parent), m_column(column(this))
{ }

void CocheView::setInputs(const ElementInputs &inputs)
{
    if (!m_fieldName)
        m_inputs.onChanged = inputs.onChanged;
    registerField(inputs);
    const bool ticked = inputs.value.isBool() && inputs.value.toBool();
    if (m_shown.changed({inputs.label, ticked, inputs.busy})) {
        delete m_tile;
        m_tile = new CheckboxTile({.label = inputs.label,
                                   .value = ticked,
                                   .disabled = inputs.busy,
                                   .onChanged =
                                           [this](bool value) {
                                               tellField(Value(value));
                                               if (m_inputs.onChanged)
                                                   m_inputs.onChanged(Value(value));
                                           }},
                                  this);
        m_column->insertWidget(0, m_tile);
    }
    const bool required = isMandatory(inputs.metric) && !inputs.valid;
    if (required && !m_required) {
        m_required = new RequiredMessage(this);
        m_column->addWidget(m_required);
    }
    if (m_required)
        m_required->setVisible(required);
}

// ---- LabelView

LabelView::LabelView(StepForm &form, QWidget *parent)
    : ElementView(kLabelView, form, parent), m_column(column(this)), m_text(new LeadingLabel(this))
{
    m_column->addWidget(m_text);
    m_text->setProperty("kind", QStringLiteral("formLabel"));
}

void LabelView::setInputs(const ElementInputs &inputs)
{
    const Metric &m = inputs.metric;
    const bool libelle = m.dataType == u"libelle";
    const QString text = libelle ? libelleText(nullptr, m) : textOrEmpty(inputs.value);
    m_text->setTextFormat(readsAsPlainText(text) ? Qt::PlainText : Qt::RichText);
    m_text->setText(text);
    const MetricConfig *config = m.config ? &*m.config : nullptr;
    const bool red = config && config->typographyRouge.value_or(false);
    const bool bold = config && config->typographyGras.value_or(false);
    if (m_text->property("red").toBool() != red) {
        m_text->setProperty("red", red);
        m_text->style()->unpolish(m_text);
        m_text->style()->polish(m_text);
    }
    QFont font = m_text->font();
    font.setPixelSize(labelFontSize(m));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    m_text->setFont(font);
    const bool hasProcess = libelle && inputs.hasProcess;
    const QString line = predefinedLine(m, inputs.processStatus, inputs.processNumber, hasProcess);
    if (!m_line) {
        if (line.isEmpty())
            return;
        m_line = new LeadingLabel(this);
        m_line->setProperty("kind", QStringLiteral("formLabelLine"));
        m_column->addWidget(m_line);
    }
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
}

} // namespace tarvik
