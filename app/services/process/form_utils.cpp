/*
 * Derives a short text from a process map, indexes elements by id, and writes to or checks form
 * fields. The text extraction is strict inside: small readers throw on an unexpected shape, and
 * getFirstMetricData turns that into an empty text. The grouping functions share MetricsById,
 * where a later element with the same id replaces the earlier one but keeps its position.
 */
#include "services/process/form_utils.h"

#include "services/process/display_text.h"

#include <QStringList>

#include <stdexcept>

namespace tarvik {

namespace {

// Leaves the nested readers in one jump; getFirstMetricData catches it, so it does not reach
// callers of this file.
struct ShapeError : std::runtime_error
{
    ShapeError() : std::runtime_error("unexpected shape") { }
};

const ValueMap &asMap(const Value &v)
{
    if (!v.isMap())
        throw ShapeError();
    return v.toMap();
}

const ValueList &asListOrEmpty(const Value &v)
{
    // Static because the function returns a reference, which has to outlive the call.
    static const ValueList empty;
    if (v.isNull())
        return empty;
    if (!v.isList())
        throw ShapeError();
    return v.toList();
}

QString asTextOrEmpty(const Value &v)
{
    if (v.isNull())
        return {};
    if (!v.isText())
        throw ShapeError();
    return v.toText();
}

bool isOneOf(const QString &type, std::initializer_list<const char *> codes)
{
    for (const char *c : codes) {
        if (type == QLatin1String(c))
            return true;
    }
    return false;
}

QString firstMetricData(const ValueMap &process)
{
    const ValueList &steps = asListOrEmpty(process.value("etapes"));
    if (steps.isEmpty())
        return {};
    const ValueList &metrics = asListOrEmpty(asMap(steps.first()).value("metriques"));
    const ValueMap *first = nullptr;
    for (const Value &m : metrics) {
        // An element without a parent is top-level; children may come earlier in the list and are
        // passed over.
        if (asMap(m).value("parentId").isNull()) {
            first = &m.toMap();
            break;
        }
    }
    if (!first)
        return {};

    const Value &raw = process.value("rawData");
    const Value &detailValue = process.value("rawDataDetail");
    // Checked for every type, so a malformed detail entry empties the text even where the detail
    // is not used. A rawData that is no map merely counts as having no values.
    const ValueMap detail = detailValue.isNull() ? ValueMap() : asMap(detailValue);
    const Value &idValue = first->value("id");
    const QString id = idValue.textForm();
    const Value value = raw.isMap() ? raw.toMap().value(MapKey(id)) : Value();
    const QString type = asTextOrEmpty(first->value("dataType"));

    if (isOneOf(type, {"checkbox_field", "select_field"})) {
        if (value.isList()) {
            QStringList parts;
            for (const Value &v : value.toList())
                parts.append(valueText(v));
            return parts.join(QLatin1Char(','));
        }
        return asTextOrEmpty(value);
    }
    if (type == u"checkbox_with_options") {
        // Children are matched by comparing parentId with this id. Without the check, a null id
        // could match the top-level elements, whose parentId is null too.
        if (!idValue.isInt())
            return {};
        QStringList names;
        for (const Value &m : metrics) {
            const ValueMap &child = asMap(m);
            if (child.value("parentId") != idValue)
                continue;
            const Value ticked = raw.isMap()
                    ? raw.toMap().value(MapKey(child.value("id").textForm()))
                    : Value();
            // Only a true boolean counts as ticked. Options ticked as true, false, true give the
            // first and third names.
            if (ticked.isBool() && ticked.toBool())
                names.append(asTextOrEmpty(child.value("nom")));
        }
        return names.join(QStringLiteral(", "));
    }
    if (type == u"libelle") {
        const Value &props = first->value("propertyValues");
        return props.isNull() ? QString() : asTextOrEmpty(asMap(props).value("text"));
    }
    if (type == u"file_uploader") {
        QStringList names;
        for (const Value &f : asListOrEmpty(process.value("processFiles"))) {
            const Value &file = asMap(f).value("file");
            // An entry without a file still takes its place with an empty name, so the separators
            // follow the number of entries.
            names.append(file.isNull() ? QString() : asTextOrEmpty(asMap(file).value("name")));
        }
        return names.join(QStringLiteral(", "));
    }
    // These types store ids as their value, so the readable text is taken from the detail map
    // under the same element id.
    if (isOneOf(type,
                {"equipment_picker", "my_company_employee_simple_picker",
                 "my_company_employee_multiple_picker", "prestataire_simple_picker",
                 "prestataire_multiple_picker", "company_employee_simple_picker", "service_picker",
                 "gamme_type_picker", "etat_picker", "service_entreprise_picker"}))
        return asTextOrEmpty(detail.value(MapKey(id)));
    if (isOneOf(type, {"date_field", "hour_field", "radio_field", "short_text", "long_text"}))
        return asTextOrEmpty(value);
    return {};
}

} // namespace

void MetricsById::insert(const Metric &metric)
{
    // m_index stores positions in m_items, so a known id is overwritten in place; appending it
    // again would leave two elements with one id.
    if (const auto it = m_index.constFind(metric.id); it != m_index.cend()) {
        m_items[*it] = metric;
        return;
    }
    m_index.insert(metric.id, m_items.size());
    m_items.append(metric);
}

const Metric *MetricsById::find(qint64 id) const
{
    const auto it = m_index.constFind(id);
    // The pointer leads into the item list, and a later insert may invalidate it.
    return it == m_index.cend() ? nullptr : &m_items[*it];
}

QString getFirstMetricData(const ValueMap &process)
{
    try {
        return firstMetricData(process);
    } catch (const std::exception &) {
        return {};
    }
}

MetricsById groupControls(const Process &process)
{
    MetricsById out;
    auto enter = [&out](const QList<Metric> &metrics) {
        for (const Metric &m : metrics) {
            if (m.dataType != u"button")
                out.insert(m);
        }
    };
    for (const ProcessStep &s : process.processSteps) {
        if (s.metrics)
            enter(*s.metrics);
    }
    // Entered after the steps, so a reference sharing an id with a step element replaces that
    // element.
    if (process.references && !process.references->isEmpty())
        enter(*process.references);
    return out;
}

MetricsById groupData(const QList<Metric> &metrics)
{
    MetricsById out;
    for (const Metric &m : metrics)
        out.insert(m);
    return out;
}

void didChangeFormField(FormFieldAccess &field, const Value &value, bool isMultiple)
{
    // An empty multiple choice clears the field to no text, while a null single value becomes an
    // empty text. An empty list passed as a single value is written as "[]".
    if (isMultiple)
        field.didChange(isEmptyValue(value) ? std::nullopt
                                            : std::optional<QString>(valueText(value)));
    else
        field.didChange(value.isNull() ? QString() : valueText(value));
}

void resetBuilderField(qint64 stepOrder, const QMap<qint64, QList<Metric>> &stepElements,
                       FormAccess *form, bool isReturnStep, std::optional<qint64> stepReturn)
{
    // In a return step with a negative limit, orders below the limit are left alone: with -2, step
    // -3 is skipped and step -2 is cleared.
    if (isReturnStep && stepReturn && *stepReturn < 0 && stepOrder < *stepReturn)
        return;
    if (!form)
        return;
    for (const Metric &m : stepElements.value(stepOrder)) {
        if (m.dataType != u"signature_field" || !m.key)
            continue;
        if (FormFieldAccess *f = form->field(*m.key))
            f->didChange(std::nullopt);
    }
}

std::optional<FieldValidator> requiredValidator(std::optional<bool> flag)
{
    if (!flag.value_or(false))
        return std::nullopt;
    return FieldValidator([](const Value &v) -> std::optional<QString> {
        // Text made only of spaces is rejected like an empty value.
        if (isEmptyValue(v) || (v.isText() && v.toText().trimmed().isEmpty()))
            return QStringLiteral("Champ obligatoire");
        return std::nullopt;
    });
}

} // namespace tarvik
