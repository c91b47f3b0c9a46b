/*
 * Maps a control element to the picker that fills a filter, and turns the tree keys a picker
 * reports into that filter's value. filterValuePickerOf chooses by data type and configuration;
 * the two value functions accept one key, a list of keys or null, so single and multiple selection
 * share one path.
 */
#include "blocs/process_filter/filter_values.h"

namespace tarvik {

namespace {

ValueList keysOf(const Value &reported)
{
    if (reported.isList())
        return reported.toList();
    if (reported.isNull())
        return {};
    return ValueList{reported};
}

} // namespace

FilterValuePicker filterValuePickerOf(const std::optional<Metric> &control)
{
    if (!control || !control->dataType)
        return FilterValuePicker::none;
    const QString &type = *control->dataType;
    // The simple and multiple variants share a picker; how many values may be chosen is read
    // apart, by filterValueIsMultiple.
    if (type == QLatin1String("prestataire_simple_picker")
        || type == QLatin1String("prestataire_multiple_picker")) {
        // A missing configuration or flag counts as false, so a contractor element with neither
        // flag set gets no picker.
        const bool companies = control->config && control->config->entreprises.value_or(false);
        const bool services = control->config && control->config->services.value_or(false);
        if (companies && services)
            return FilterValuePicker::providerService;
        if (companies)
            return FilterValuePicker::provider;
        if (services)
            return FilterValuePicker::service;
        return FilterValuePicker::none;
    }
    if (type == QLatin1String("my_company_employee_simple_picker")
        || type == QLatin1String("my_company_employee_multiple_picker"))
        return FilterValuePicker::user;
    if (type == QLatin1String("service_picker"))
        return FilterValuePicker::service;
    if (type == QLatin1String("equipment_picker"))
        return FilterValuePicker::equipment;
    if (type == QLatin1String("article_picker"))
        return FilterValuePicker::article;
    if (type == QLatin1String("radio_field") || type == QLatin1String("checkbox_field"))
        return FilterValuePicker::choice;
    return FilterValuePicker::none;
}

bool filterValueIsMultiple(const Value &controlJson)
{
    return controlJson["config"]["multipleSelection"].toBool(false);
}

QStringList filterValueOptions(const std::optional<Metric> &control)
{
    if (!control || !control->config || !control->config->options)
        return {};
    return *control->config->options;
}

// An empty list stays empty, unlike null, which gives one map without id. The single key 5 gives
// [{"id": 5}].
Value serviceSelectorValue(const Value &reported)
{
    if (reported.isList()) {
        ValueList out;
        for (const Value &key : reported.toList())
            out.append(Value(ValueMap{{"id", key}}));
        return out;
    }
    if (reported.isNull())
        return ValueList{Value(ValueMap{})};
    return ValueList{Value(ValueMap{{"id", reported}})};
}

Value providerServiceValue(const Value &reported)
{
    ValueList companies;
    ValueList services;
    for (const Value &key : keysOf(reported)) {
        const QString text = key.textForm();
        // The key is cut after its last underscore: prestataire_12 splits at index 11 into the
        // prefix prestataire_ and the id 12. Keys without an underscore or with another prefix are
        // dropped as well.
        const qsizetype cut = text.lastIndexOf(QLatin1Char('_'));
        if (cut < 0)
            continue;
        bool ok = false;
        const qint64 id = text.mid(cut + 1).toLongLong(&ok);
        if (!ok)
            continue;
        const QString prefix = text.left(cut + 1);
        if (prefix == QLatin1String("prestataire_"))
            companies.append(Value(id));
        else if (prefix == QLatin1String("service_"))
            services.append(Value(ValueMap{{"id", id}}));
    }
    // Both entries are present even when their lists are empty.
    return ValueMap{{"companyId", Value(companies)}, {"serviceId", Value(services)}};
}

} // namespace tarvik
