/*
 * Keeps a step's field values and validators in StepForm and ties element views to them by field
 * name. A view registers its field from its inputs, passes changes on through tellField(), and
 * unregisters when destroyed, so the form must outlive its views. validate() then reads the form
 * alone, without asking the views.
 */
#include "components/form/element_view.h"

#include "components/inputs/base_input.h"
#include "core/translation_service.h"
#include "theme/theme.h"

#include <QVBoxLayout>

namespace tarvik {

std::optional<FieldValidator> requiredCheck(const Metric &metric)
{
    return requiredValidator(metric.config ? metric.config->required : std::nullopt);
}

std::function<QString(const QString &)> requiredTextCheck(const Metric &metric)
{
    const std::optional<FieldValidator> check = requiredCheck(metric);
    // An empty function means there is nothing to check; from the function returned below, an
    // empty string means the text passed.
    if (!check)
        return {};
    return [check](const QString &text) {
        return (*check)(Value(text)).value_or(QString());
    };
}

// ---- StepForm

StepForm::Field &StepForm::registerField(const QString &name, const Value &initial,
                                         std::optional<FieldValidator> validator)
{
    // An existing field keeps its value, so registering again does not overwrite what was entered;
    // initial counts only for a new name. The validator is replaced each time, as the element's
    // required setting may differ.
    auto [it, created] = m_fields.try_emplace(name);
    if (created)
        it->second.value = initial;
    it->second.validator = std::move(validator);
    return it->second;
}

FormFieldAccess *StepForm::field(const QString &name)
{
    const auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : &it->second;
}

void StepForm::setValue(const QString &name, const Value &value)
{
    const auto it = m_fields.find(name);
    if (it != m_fields.end())
        it->second.value = value;
}

StepForm::Result StepForm::validate(const QStringList &except) const
{
    Result result;
    for (const auto &[name, field] : m_fields) {
        // The value is collected before the check, so failing fields and those in except are in
        // the result too; except only spares them the validator.
        result.values.insert(MapKey(name), field.value);
        if (!field.validator || except.contains(name))
            continue;
        if (const std::optional<QString> error = (*field.validator)(field.value)) {
            result.ok = false;
            result.errors[name] = *error;
        }
    }
    return result;
}

// ---- RequiredMessage, ElementView

RequiredMessage::RequiredMessage(QWidget *parent) : QLabel(uiText(u"Champ obligatoire"), parent)
{
    setProperty("kind", QStringLiteral("formRequired"));
    setContentsMargins(currentTheme().spaceL, 0, 0, 0);
}

ElementView::~ElementView()
{
    if (m_fieldName)
        m_form.unregisterField(*m_fieldName);
}

void ElementView::registerField(const ElementInputs &inputs)
{
    // A view reused for another key gives up its old field first, or validate() would go on
    // checking a field that no view shows.
    if (m_fieldName && *m_fieldName != inputs.key)
        m_form.unregisterField(*m_fieldName);
    m_fieldName = inputs.key;
    m_form.registerField(inputs.key, inputs.value, requiredCheck(inputs.metric));
}

void ElementView::tellField(const Value &value)
{
    // Before the first registerField() there is no name, and the value is dropped.
    if (m_fieldName)
        m_form.setValue(*m_fieldName, value);
}

// ---- SpaceView, PlaceholderView

SpaceView::SpaceView(QStringView viewCode, int landscapeHeight, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent), m_landscapeHeight(landscapeHeight)
{
    setFixedHeight(0);
}

void SpaceView::setInputs(const ElementInputs &inputs)
{
    setLandscape(inputs.landscape);
}

void SpaceView::setLandscape(bool landscape)
{
    setFixedHeight(landscape ? m_landscapeHeight : 0);
}

PlaceholderView::PlaceholderView(QStringView viewCode, StepForm &form, QWidget *parent)
    : ElementView(viewCode, form, parent), m_name(new LeadingLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *note
            = new LeadingLabel(uiText(u"Cet élément s'affichera dans une prochaine version"), this);
    note->setProperty("kind", QStringLiteral("formPlaceholder"));
    note->setWordWrap(true);
    m_name->setWordWrap(true);
    m_name->setProperty("kind", QStringLiteral("formPlaceholderName"));
    layout->addWidget(m_name);
    layout->addWidget(note);
}

void PlaceholderView::setInputs(const ElementInputs &inputs)
{
    // Registers no field, so an element shown this way adds neither a value nor an error to
    // validate().
    m_name->setText(inputs.label);
}

} // namespace tarvik
