/*
 * Turns the stored value of a form element into lists of integer ids for users, providers and
 * services. The factory picks a getter by the element's type code, and the getter builds a shape
 * from the config flags and lets that shape read the value, dropping what does not fit. An
 * equipment detail element first swaps in another type and value, then goes through the factory
 * again. The nominative functions at the end work apart from the getters: they walk earlier
 * elements and their raw data, and gather values without filtering them down to integers.
 */
#include "services/process/control_value_getters.h"
#include "core/utils/object_utils.h"

#include "models/settings/setting.h"
#include "services/process/data_utils.h"
#include "services/process/pointer/control_box_utils.h"
#include "services/process/process_data_service.h"
#include "storages/setting_box.h"

namespace tarvik {

namespace {

// Takes a pointer to member so that one helper serves every boolean of the config. An absent
// config and an unset flag both read as false.
bool flag(const Metric &m, std::optional<bool> MetricConfig::*field)
{
    return m.config && (*m.config.*field).value_or(false);
}

std::shared_ptr<const IDef> idDef()
{
    return std::make_shared<IdDef>();
}

} // namespace

// ---- shapes ----

Value IdDef::asPlain(const Value &value) const
{
    return value.isInt() ? value : Value();
}

QList<qint64> IdDef::asArray(const Value &value) const
{
    return value.isInt() ? QList<qint64>{value.toInt()} : QList<qint64>();
}

Value IdWrappedDef::asPlain(const Value &value) const
{
    // Passes on whatever is stored under "id", integer or not, so callers have to check the type
    // themselves, as asArray does.
    return value.isMap() ? value["id"] : Value();
}

QList<qint64> IdWrappedDef::asArray(const Value &value) const
{
    const Value id = asPlain(value);
    return id.isInt() ? QList<qint64>{id.toInt()} : QList<qint64>();
}

// Gives a list even when the value is no list, never null. Items that do not yield an integer are
// dropped, so the result can be shorter than the input: [4, "x", 7] read with IdDef items gives
// [4, 7].
Value ArrayDef::asPlain(const Value &value) const
{
    ValueList out;
    if (value.isList()) {
        for (const Value &item : value.toList()) {
            const Value id = m_item->asPlain(item);
            if (id.isInt())
                out.append(id);
        }
    }
    return Value(std::move(out));
}

QList<qint64> ArrayDef::asArray(const Value &value) const
{
    return intsOf(asPlain(value));
}

Value ExtractMapDef::asPlain(const Value &value) const
{
    // A map is handed on even if the key holds no list, in which case ArrayDef answers with an
    // empty list. Null therefore means that the value itself was no map.
    return value.isMap() ? m_array->asPlain(value[MapKey(m_key)]) : Value();
}

QList<qint64> ExtractMapDef::asArray(const Value &value) const
{
    return value.isMap() ? m_array->asArray(value[MapKey(m_key)]) : QList<qint64>();
}

Value MixedDef::asPlain(const Value &value) const
{
    // Order matters, since the first non-null answer wins. With IdWrappedDef before IdDef, {"id":
    // 4} gives 4 from the first, while a bare 7 is null for the first and gives 7 from the second.
    for (const std::shared_ptr<const IDef> &item : m_items) {
        Value v = item->asPlain(value);
        if (!v.isNull())
            return v;
    }
    return {};
}

QList<qint64> MixedDef::asArray(const Value &value) const
{
    const Value v = asPlain(value);
    // The winning shape may have given one id or a list, so both forms are brought to a list here.
    return v.isInt() ? QList<qint64>{v.toInt()} : intsOf(v);
}

// ---- getters ----

bool ProviderAndServiceControlValueGetter::isMixed() const
{
    // With both flags set the value is a map holding "companyId" and "serviceId"; otherwise the
    // whole value belongs to one kind.
    return flag(element(), &MetricConfig::entreprises) && flag(element(), &MetricConfig::services);
}

std::shared_ptr<const IDef> ProviderAndServiceControlValueGetter::providerDataDef() const
{
    // Tested before the multiple flag, which therefore has no effect on a mixed element: its
    // companies are always read as a list.
    if (isMixed())
        return std::make_shared<ExtractMapDef>(QStringLiteral("companyId"),
                                               std::make_shared<ArrayDef>(idDef()));
    if (flag(element(), &MetricConfig::multiple))
        return std::make_shared<ArrayDef>(idDef());
    return idDef();
}

std::shared_ptr<const ArrayDef> ProviderAndServiceControlValueGetter::singleServiceDataDef()
{
    // Accepts records and bare ids side by side in one list: [{"id": 4}, 7] gives 4 and 7.
    return std::make_shared<ArrayDef>(std::make_shared<MixedDef>(
            QList<std::shared_ptr<const IDef>>{std::make_shared<IdWrappedDef>(), idDef()}));
}

std::shared_ptr<const IDef> ProviderAndServiceControlValueGetter::serviceDataDef() const
{
    if (isMixed())
        return std::make_shared<ExtractMapDef>(QStringLiteral("serviceId"), singleServiceDataDef());
    return singleServiceDataDef();
}

QList<qint64> ProviderAndServiceControlValueGetter::getProviderIds() const
{
    return providerDataDef()->asArray(value());
}

QList<qint64> ProviderAndServiceControlValueGetter::getServiceIds() const
{
    return serviceDataDef()->asArray(value());
}

std::shared_ptr<const IDef> UserControlValueGetter::userGetter() const
{
    if (flag(element(), &MetricConfig::multiple))
        return std::make_shared<ArrayDef>(idDef());
    return idDef();
}

QList<qint64> UserControlValueGetter::getUserIds() const
{
    return userGetter()->asArray(value());
}

QList<qint64> StepMultiContainerValueGetter::getUserIds() const
{
    const Value &tab = value();
    // Only a tab of type "personal" with an integer target names a user; any other tab gives an
    // empty list.
    if (tab["type"] == Value("personal") && tab["targetId"].isInt())
        return {tab["targetId"].toInt()};
    return {};
}

DetailEquipmentControlValueGetter::DetailEquipmentControlValueGetter(Process process,
                                                                     Metric element, Value value)
    : ControlValueGetter(std::move(element), std::move(value)), m_process(std::move(process))
{ }

QString DetailEquipmentControlValueGetter::recordKey() const
{
    const QStringList records = element().config && element().config->parametresCible
            ? *element().config->parametresCible
            : QStringList();
    // The fallback key matches none of the four text keys in recordValue, so an element without
    // records ends up with a null value.
    return records.isEmpty() ? QStringLiteral("unknown") : records.first();
}

Value DetailEquipmentControlValueGetter::recordValue() const
{
    const QString key = recordKey();
    const std::optional<Equipment> equipment = ProcessDataService::getGlobalEquipment(m_process);
    if (!equipment || !equipment->general)
        return {};
    const General &g = *equipment->general;
    // Points at the holder inside the local equipment, which avoids a copy and stays valid until
    // the function returns.
    const OutOfLine<EquipmentCustomText> *text = nullptr;
    if (key == u"text1")
        text = &g.customText1;
    else if (key == u"text2")
        text = &g.customText2;
    else if (key == u"text3")
        text = &g.customText3;
    else if (key == u"text4")
        text = &g.customText4;
    // The first test covers a key that matched no text, the second a matched text that is not
    // filled in.
    return text && *text ? (*text)->value : Value();
}

// Builds the getter that does the real reading: a copy of this element under the mapped type,
// paired with the equipment's text value. The value this getter was constructed with is not used.
std::unique_ptr<ControlValueGetter> DetailEquipmentControlValueGetter::mappedGetter() const
{
    const EquipmentCustomNameSettingGetter settings(recordKey(),
                                                    [] { return SettingBox::instance().get(); });
    Metric::Changes c;
    c.dataType = settings.getMappedDataType();
    Metric copy = element().copyWidth(c);
    // The multiple flag is forced on so that user and provider getters read the text value as a
    // list, for example [3, 5] as two users. Without a config the flag stays false, and those
    // getters expect a single id.
    if (copy.config) {
        MetricConfig::Changes cc;
        cc.multiple = true;
        copy.config = copy.config->copyWith(cc);
    }
    return ControlValueGetterFactory::create(m_process, copy, recordValue());
}

QList<qint64> DetailEquipmentControlValueGetter::getUserIds() const
{
    const std::unique_ptr<ControlValueGetter> mapped = mappedGetter();
    // This class reports both capabilities, but the mapped type decides which one applies; the
    // other kind of id comes back empty.
    return mapped->isUserGettable() ? mapped->getUserIds() : QList<qint64>();
}

QList<qint64> DetailEquipmentControlValueGetter::getProviderIds() const
{
    const std::unique_ptr<ControlValueGetter> mapped = mappedGetter();
    return mapped->isProviderGettable() ? mapped->getProviderIds() : QList<qint64>();
}

QList<qint64> DetailEquipmentControlValueGetter::getServiceIds() const
{
    const std::unique_ptr<ControlValueGetter> mapped = mappedGetter();
    return mapped->isProviderGettable() ? mapped->getServiceIds() : QList<qint64>();
}

// Never returns null: a missing or unknown type gets an UnSupportControl, whose id lists are
// empty.
std::unique_ptr<ControlValueGetter>
ControlValueGetterFactory::create(const Process &process, const Metric &element, const Value &value)
{
    const QString type = element.dataType.value_or(QString());
    if (type == u"prestataire_simple_picker")
        return std::make_unique<ProviderAndServiceControlValueGetter>(element, value);
    if (type == u"my_company_employee_simple_picker")
        return std::make_unique<UserControlValueGetter>(element, value);
    if (type == u"prestataire_container")
        return std::make_unique<StepMultiContainerValueGetter>(element, value);
    if (type == u"pointer_field") {
        // The value stays the same and only the element is replaced by its template, so the
        // template's type decides how the value is read. A template that is itself a pointer is
        // resolved again.
        if (const std::optional<Metric> t = PointerUtils::getTemplate(process, element))
            return create(process, *t, value);
        return std::make_unique<UnSupportControl>(element, value);
    }
    if (type == u"details_installations")
        return std::make_unique<DetailEquipmentControlValueGetter>(process, element, value);
    return std::make_unique<UnSupportControl>(element, value);
}

// ---- nominative signature ----

namespace {

// Returns a pointer into the caller's list, valid only while that list lives unchanged, or null
// when no element has the id. With duplicate ids the first one wins.
const Metric *firstWithId(const QList<Metric> &metrics, qint64 id)
{
    for (const Metric &m : metrics) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

// Accumulates over several calls of collect. Entries keep their stored form and duplicates are not
// removed.
struct Nominated
{
    ValueList providers;
    ValueList people;
    ValueList services;
};

// Flattens one level: [3, 5] adds two entries, 3 adds one, and null adds none.
void addItems(ValueList &to, const Value &part)
{
    if (part.isNull())
        return;
    if (part.isList())
        to.append(part.toList());
    else
        to.append(part);
}

void collect(Nominated &out, const Metric &element, const Value &value,
             const std::optional<QList<Metric>> &references)
{
    std::optional<QString> type = element.dataType;
    const std::optional<MetricConfig> *config = &element.config;
    // A pointer takes both type and config from its target in the references, one level deep. If
    // no target is found the type stays "pointer_field", which matches no branch below, so nothing
    // is collected.
    if (element.dataType == u"pointer_field" && references && element.config
        && element.config->targetId) {
        if (const Metric *target = firstWithId(*references, *element.config->targetId)) {
            type = target->dataType;
            config = &target->config;
        }
    }
    if (value.isNull())
        return;
    // Captures the config pointer by value, so it has to be created after the pointer target has
    // been resolved; earlier, it would read the flags of the pointing element.
    auto has = [config](std::optional<bool> MetricConfig::*field) {
        return *config && ((**config).*field).value_or(false);
    };
    if (type == u"company_employee_simple_picker") {
        if (value.isMap() && value.contains("companyId"))
            out.providers.append(value["companyId"]);
    } else if (type == u"prestataire_simple_picker") {
        const bool companies = has(&MetricConfig::entreprises);
        const bool services = has(&MetricConfig::services);
        if (companies) {
            // Only a map under both flags is split; otherwise the whole value counts as the
            // companies.
            const Value part = services && value.isMap() ? value["companyId"] : value;
            addItems(out.providers, part);
        }
        if (companies && services && value.isMap() && value.contains("serviceId")) {
            const Value &s = value["serviceId"];
            // A list holds records, of which only the "id" is taken, while a single service is
            // added as it stands.
            if (s.isList()) {
                for (const Value &item : s.toList())
                    out.services.append(item["id"]);
            } else {
                out.services.append(s);
            }
        } else if (services && !companies && value.isList()) {
            for (const Value &item : value.toList())
                out.services.append(item["id"]);
        }
    } else if (type == u"my_company_employee_simple_picker") {
        // A list is taken only under the multiple flag. Without it just a bare integer counts, and
        // a list is ignored.
        if (has(&MetricConfig::multiple) && value.isList())
            out.people.append(value.toList());
        else if (value.isInt())
            out.people.append(value);
    }
}

} // namespace

ValueMap getNominatedProvider(const Metric &element, const QList<Metric> &previousMetrics,
                              const ValueMap &rawData,
                              const std::optional<QList<Metric>> &references,
                              const ValueMap *refData)
{
    const std::optional<qint64> designated
            = element.config ? element.config->nominatifMetric : std::nullopt;
    const QString designatedKey = designated ? pathKey(*designated) : QString();
    const Metric *designatedElement
            = designated ? firstWithId(previousMetrics, *designated) : nullptr;

    Nominated out;
    for (const Metric &candidate : previousMetrics) {
        const bool isContainer = candidate.dataType == u"prestataire_container";
        // Containers are visited whatever the designated id is, because the designated element may
        // have been filled in inside one of their tabs.
        if (!isContainer && (!designated || candidate.id != *designated))
            continue;
        const MapKey key(pathKey(candidate.id));
        Value value = rawData.value(key);
        // The reference data is only a fallback: a non-null entry in rawData wins.
        if (value.isNull() && refData)
            value = refData->value(key);
        if (value.isNull())
            value = ValueMap();
        if (isContainer && value.isMap()) {
            // Each tab maps element ids to values. With designated id 12, a tab {"12": 5} yields
            // 5, read by the type and config of element 12 rather than those of the container.
            for (const auto &[tabId, tabValues] : value.toMap()) {
                const Value entry = tabValues[MapKey(designatedKey)];
                if (!entry.isNull() && designatedElement)
                    collect(out, *designatedElement, entry, references);
            }
        }
        // Serves the designated element itself; a container's type matches no branch in collect,
        // so it adds nothing here.
        collect(out, candidate, value, references);
    }
    // All three keys are present in the answer, with empty lists where nothing was found.
    ValueMap answer;
    answer.insert("providerIds", Value(std::move(out.providers)));
    answer.insert("personnelIds", Value(std::move(out.people)));
    answer.insert("serviceIds", Value(std::move(out.services)));
    return answer;
}

std::optional<QString> getNominatifMetricType(const Metric &element,
                                              const QList<Metric> &previousMetrics,
                                              const std::optional<QList<Metric>> &references)
{
    if (!element.config || !element.config->nominatifMetric)
        return std::nullopt;
    const Metric *designated = firstWithId(previousMetrics, *element.config->nominatifMetric);
    if (!designated)
        return std::nullopt;
    // Follows a pointer one level, like collect, but an unresolved pointer gives no type here
    // instead of keeping "pointer_field".
    if (designated->dataType == u"pointer_field") {
        if (!references || !designated->config || !designated->config->targetId)
            return std::nullopt;
        const Metric *target = firstWithId(*references, *designated->config->targetId);
        return target ? target->dataType : std::nullopt;
    }
    return designated->dataType;
}

} // namespace tarvik
