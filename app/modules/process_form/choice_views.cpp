#include "modules/process_form/choice_views.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/layout/responsive.h"
#include "components/shared/tiles.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/watch.h"
#include "modules/process_form/choice_look.h"
#include "modules/process_form/choice_rules.h"
#include "modules/process_form/process_form_view.h"

#include <QGridLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString languageOf(const ElementInputs &inputs)
{
    const ProcessFormServices *services = formServices(inputs);
    return choiceLanguage(services ? services->translations : nullptr);
}

void setFlag(QWidget *widget, const char *name, bool on)
{
    if (widget->property(name).toBool() == on)
        return;
    widget->setProperty(name, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// ---- ChoiceFrame

ChoiceFrame::ChoiceFrame(QStringView viewCode, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent)
{
    // The rules before the parts: each part is then styled once.
    setLookStyle(*this, &choiceStyle);
    m_title = new LeadingLabel(this);
    m_body = new QWidget(this);
    m_grid = new QGridLayout(m_body);
    m_required = new RequiredMessage(this);
    const ChoiceLook &look = choiceLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.labelGap);
    m_title->setProperty("kind", QStringLiteral("choiceLabel"));
    m_title->setWordWrap(true);
    m_grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_title);
    column->addWidget(m_body);
    column->addWidget(m_required);
    m_required->hide();
}

void ChoiceFrame::showFrame(const ElementInputs &inputs)
{
    m_title->setText(inputs.label);
    setFlag(m_title, "invalid", !inputs.valid);
    m_required->setVisible(isMandatory(inputs.metric) && !inputs.valid);
}

bool ChoiceFrame::isWide(const ElementInputs &inputs) const
{
    return inputs.landscape || Responsive::isTablet(Responsive::metricsOf(*this));
}

void ChoiceFrame::placeOptions(const TileMaker &tileFor)
{
    const std::optional<ValueMap> labels
            = optionTranslations(languageOf(m_inputs), m_inputs.metric);
    QList<QWidget *> rows;
    for (const QString &option : optionsOf(m_inputs.metric)) {
        QWidget *tile = tileFor(option, optionLabel(labels, option));
        tile->setProperty("key", option);
        rows.append(tile);
    }
    placeRows(rows, m_wide, optionsPerRow(m_inputs.metric));
}

void ChoiceFrame::placeRows(const QList<QWidget *> &rows, bool wide, int perRow)
{
    qDeleteAll(m_rows);
    m_rows = rows;
    const int gap = wide ? choiceLook().optionGap : 0;
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    const int columns = wide ? perRow : 1;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_grid->addWidget(rows.at(i), int(i / columns), int(i % columns));
        rows.at(i)->show();
    }
}

// ---- SingleChoiceView

SingleChoiceView::SingleChoiceView(StepForm &form, QWidget *parent)
    : ChoiceFrame(kSingleChoiceView, form, parent)
{
    m_redraw = oncePerTurn(this, [this] { redraw(); });
}

void SingleChoiceView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.label = inputs.label;
    m_inputs.busy = inputs.busy;
    m_inputs.valid = inputs.valid;
    m_inputs.parts = inputs.parts;
    // The choice follows what is stored; the user's tap shows at once and is stored meanwhile.
    const bool changed = m_seen.changed(inputs.value);
    if (changed)
        m_choice = inputs.value.isText() ? std::optional<QString>(inputs.value.toText())
                                         : std::nullopt;
    ElementInputs registered = inputs;
    registered.value = m_choice ? Value(*m_choice) : Value();
    registerField(registered);
    if (changed && !first)
        tellField(registered.value);
    // A default shown as chosen is stored too, once the element may be filled.
    if (!m_choice && !m_defaultDone && !inputs.busy) {
        const SingleStart start = singleChoiceStart(inputs.metric, Value());
        m_defaultDone = true;
        if (start.choice) {
            m_choice = start.choice;
            tellField(Value(*m_choice));
            if (m_inputs.onChanged)
                m_inputs.onChanged(Value(*m_choice));
        }
    }
    showFrame(inputs);
    m_wide = isWide(inputs);
    redraw();
}

void SingleChoiceView::choose(const QString &option)
{
    if (m_inputs.busy)
        return;
    m_choice = option;
    m_defaultDone = true;
    tellField(Value(option));
    if (m_inputs.onChanged)
        m_inputs.onChanged(Value(option));
    m_redraw();
}

void SingleChoiceView::redraw()
{
    placeOptions([this](const QString &option, const QString &label) -> QWidget * {
        return new RadioTile<QString>({.value = option,
                                       .label = label,
                                       .groupValue = m_choice,
                                       .disabled = m_inputs.busy,
                                       .onChanged =
                                               [this](const QString &o) {
                                                   choose(o);
                                               }},
                                      m_body);
    });
}

// ---- MultipleChoiceView

MultipleChoiceView::MultipleChoiceView(StepForm &form, QWidget *parent)
    : ChoiceFrame(kMultipleChoiceView, form, parent)
{
    m_redraw = oncePerTurn(this, [this] { redraw(); });
}

void MultipleChoiceView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.busy = inputs.busy;
    m_inputs.parts = inputs.parts;
    const bool changed = m_seen.changed(inputs.value);
    if (changed)
        m_selected = multipleChoiceStart(inputs.metric,
                                         inputs.value.isList() ? inputs.value : Value(ValueList()))
                             .ticked;
    ElementInputs registered = inputs;
    registered.value = textList(m_selected);
    registerField(registered);
    if (changed && !first)
        tellField(registered.value);
    if (!inputs.value.isList() && !m_defaultDone && !inputs.busy) {
        const MultipleStart start = multipleChoiceStart(inputs.metric, Value());
        m_defaultDone = true;
        if (start.fromDefault) {
            m_selected = start.ticked;
            tellField(textList(m_selected));
            if (m_inputs.onChanged)
                m_inputs.onChanged(textList(m_selected));
        }
    }
    showFrame(inputs);
    m_wide = isWide(inputs);
    redraw();
}

void MultipleChoiceView::tick(const QString &option, bool ticked)
{
    if (m_inputs.busy)
        return;
    m_defaultDone = true;
    m_selected = tickedAfter(m_selected, option, ticked);
    const Value value = textList(m_selected);
    tellField(value);
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
    m_redraw();
}

void MultipleChoiceView::redraw()
{
    placeOptions([this](const QString &option, const QString &label) -> QWidget * {
        return new CheckboxTile({.label = label,
                                 .value = m_selected.contains(option),
                                 .disabled = m_inputs.busy,
                                 .onChanged =
                                         [this, option](bool on) {
                                             tick(option, on);
                                         }},
                                m_body);
    });
}

// ---- DropdownView

DropdownView::DropdownView(StepForm &form, QWidget *parent)
    : ElementView(kDropdownView, form, parent), m_text(new TextController(this))
{
    setLookStyle(*this, &choiceStyle);
    m_sheet = new ActionSheet(m_text, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sheet);
    m_sheet->setContent([this](QWidget *parent) { return sheetContent(parent); });
}

void DropdownView::setInputs(const ElementInputs &inputs)
{
    const bool first = !m_fieldName;
    if (first)
        m_inputs.onChanged = inputs.onChanged;
    m_inputs.metric = inputs.metric;
    m_inputs.busy = inputs.busy;
    m_inputs.parts = inputs.parts;
    m_multiple = inputs.multiple;
    m_options = optionsOf(inputs.metric);
    m_translations = optionTranslations(languageOf(inputs), inputs.metric);

    const bool changed = m_seen.changed(inputs.value);
    if (changed)
        m_current = inputs.value;
    ElementInputs registered = inputs;
    registered.value = m_current.isNull() ? Value(QString()) : m_current;
    m_form.registerField(inputs.key, registered.value, requiredCheck(inputs.metric));
    if (m_fieldName && *m_fieldName != inputs.key)
        m_form.unregisterField(*m_fieldName);
    m_fieldName = inputs.key;
    if (changed && !first)
        tellField(registered.value);
    if (m_current.isNull() && !m_defaultDone && !inputs.busy) {
        m_defaultDone = true;
        const Value fallback = dropdownDefault(inputs.metric, languageOf(inputs), m_multiple);
        if (!fallback.isNull()) {
            m_current = fallback;
            tellField(fallback);
            if (m_inputs.onChanged)
                m_inputs.onChanged(fallback);
        }
    }

    m_sheet->setLabel(inputs.label);
    m_sheet->setValid(inputs.valid);
    m_sheet->setReadOnly(inputs.busy);
    m_sheet->setValidator(requiredTextCheck(inputs.metric));
    m_text->setText(dropdownText(m_current, m_options, m_translations, m_multiple));
    if (m_list)
        m_list->setCurrent(m_current);
}

DropdownOptionList *DropdownView::openList() const
{
    return m_sheet->sheet() ? m_list.data() : nullptr;
}

QWidget *DropdownView::sheetContent(QWidget *parent)
{
    auto *content = new AutocompleteSheet(
            [this](const QString &search, QWidget *holder) -> QWidget * {
                auto *list = new DropdownOptionList(
                        {.options = searchedOptions(m_options, m_translations, search),
                         .translations = m_translations,
                         .current = m_current,
                         .multiple = m_multiple,
                         .onSelected =
                                 [this](const Value &v) {
                                     select(v);
                                 }},
                        holder);
                m_list = list;
                return list;
            },
            nullptr, parent);
    return content;
}

void DropdownView::select(const Value &value)
{
    if (m_inputs.busy)
        return;
    m_defaultDone = true;
    m_current = value;
    m_text->setText(dropdownText(m_current, m_options, m_translations, m_multiple));
    tellField(value);
    if (m_inputs.onChanged)
        m_inputs.onChanged(value);
    if (!m_multiple && m_list)
        cancelActionSheet(m_list);
}

} // namespace tarvik
