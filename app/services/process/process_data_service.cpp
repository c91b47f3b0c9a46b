/*
 * Works out which stored records a process refers to, from its value map and the elements
 * describing that map. Elements are found by type code, their values are read by element id, and
 * the ids inside those values are matched against the boxes of stored records. The look-ups build
 * on each other: modes may depend on the providers, which come from the given tab or from the
 * chosen contractor items. A missing element or a value of another shape gives an empty result.
 */
#include "services/process/process_data_service.h"

#include "core/log.h"
#include "services/process/data_utils.h"
#include "services/process/pointer/control_box_utils.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"

namespace tarvik {

namespace {

void appendDistinct(ValueList &out, const Value &v)
{
    if (!out.contains(v))
        out.append(v);
}

Value valueOf(const ValueMap &rawData, const Metric &m)
{
    return rawData.value(MapKey(pathKey(m.id)));
}

// The "id" of each item of a list of chosen records.
void appendItemIds(ValueList &ids, const Value &list)
{
    for (const Value &item : list.toList())
        ids.append(item["id"]);
}

} // namespace

std::optional<Metric> ProcessMetricService::getMetricByType(const MetricsById &elements)
{
    for (const Metric &m : elements) {
        if (m.dataType == u"mode_operatoire_selection")
            return m;
    }
    return std::nullopt;
}

Value ProcessDataService::getValueByDataType(const ValueMap &rawData, const MetricsById &elements,
                                             const QString &dataType)
{
    for (const Metric &m : elements) {
        // The first element of the type decides: if it holds no value the result is null, and a
        // later element of the same type is not tried.
        if (m.dataType == dataType)
            return valueOf(rawData, m);
    }
    return {};
}

ValueList ProcessDataService::getValuesByDataType(const ValueMap &rawData,
                                                  const MetricsById &elements)
{
    ValueList out;
    for (const Metric &m : elements) {
        if (m.dataType != u"prestataire_simple_picker")
            continue;
        const Value v = valueOf(rawData, m);
        if (v.isNull())
            continue;
        // With this flag set the value is unpacked to plain ids, so {companyId: [3, 4]} adds 3 and
        // 4. Otherwise the chosen items are kept whole, and the result can mix both forms.
        if (m.config && m.config->entreprises.value_or(false)) {
            for (const Value &id : getProviderIds(v))
                appendDistinct(out, id);
        } else if (v.isList()) {
            for (const Value &item : v.toList())
                appendDistinct(out, item);
        } else {
            qCWarning(lcData) << "contractor element" << m.id
                              << "holds no list of chosen items; left out";
        }
    }
    return out;
}

ValueList ProcessDataService::getProviderIds(const Value &value)
{
    // A map counts only when its companyId is a list, a bare integer becomes a one-item list, and
    // a list is returned as it is, without unpacking its items.
    if (value.isMap()) {
        const Value &ids = value["companyId"];
        if (ids.isNull() || (ids.isText() && ids.toText().isEmpty()))
            return {};
        return ids.isList() ? ids.toList() : ValueList();
    }
    if (value.isInt())
        return ValueList{value};
    if (value.isList())
        return value.toList();
    return {};
}

QList<Provider> ProcessDataService::getProviders(const ProviderBox &providers,
                                                 const ValueMap &rawData,
                                                 const MetricsById &elements,
                                                 const std::optional<ProviderService> &tab)
{
    ValueList ids;
    // A provider tab with a target narrows the result to that one id, and the elements' values are
    // not read.
    if (tab && tab->type == u"provider" && !tab->targetId.isNull()) {
        ids.append(tab->targetId);
    } else {
        // Entries may be plain ids or whole items, so each goes through getProviderIds: 7 becomes
        // [7] and an item map yields its companyId list.
        for (const Value &item : getValuesByDataType(rawData, elements))
            ids.append(getProviderIds(item));
    }
    QList<Provider> out;
    if (ids.isEmpty())
        return out;
    // Walking the box and testing membership gives box order, not the order of choice, and an id
    // collected twice still yields its provider once.
    for (const Provider &p : providers.getAll().values()) {
        if (ids.contains(Value(p.id)))
            out.append(p);
    }
    return out;
}

QList<ModeOperatoire>
ProcessDataService::getModeOperators(const ProviderBox &providers, const ModeOperatoireBox &modes,
                                     const ValueMap &rawData, const MetricsById &elements,
                                     const std::optional<ProviderService> &tab)
{
    const std::optional<Metric> modeElement = ProcessMetricService::getMetricByType(elements);
    if (!modeElement)
        return {};
    const Value container
            = getValueByDataType(rawData, elements, QStringLiteral("prestataire_container"));
    // Null, an empty map and an empty list all count as no container, and the mode element's own
    // value is read instead. Once the container holds something, that value is not used, even if
    // no provider's entry has a mode.
    const bool noContainer = container.isNull()
            || (container.isMap() && container.toMap().isEmpty())
            || (container.isList() && container.toList().isEmpty());

    ValueList ids;
    if (noContainer) {
        const Value own = valueOf(rawData, *modeElement);
        if (own.isList())
            appendItemIds(ids, own);
    } else {
        const QString modeKey = pathKey(modeElement->id);
        for (const Provider &p : getProviders(providers, rawData, elements, tab)) {
            // The container is keyed by provider id, then by mode element id: provider 3 and
            // element 8 read the path 3, 8.
            const Value chosen = DataUtils::getDynamic(container, {pathKey(p.id), modeKey});
            if (chosen.isList() && !chosen.toList().isEmpty())
                appendItemIds(ids, chosen);
        }
    }
    QList<ModeOperatoire> out;
    if (ids.isEmpty())
        return out;
    // A mode chosen under several providers comes out once, in box order.
    for (const ModeOperatoire &m : modes.getAll().values()) {
        if (ids.contains(Value(m.id)))
            out.append(m);
    }
    return out;
}

std::optional<Equipment> ProcessDataService::getGlobalEquipment(const Process &process)
{
    const std::optional<Metric> element = ControlBoxUtils::getGlobalEquipmentControl(process);
    if (!element)
        return std::nullopt;
    // The element can be a pointer to an equipment picker; the value is read under its own id and
    // the pointer is not followed. Anything but an integer, such as a list, means no global
    // equipment.
    const Value v = valueOf(process.rawData, *element);
    if (!v.isInt())
        return std::nullopt;
    return EquipmentBox::instance().get(MapKey(v.toInt()));
}

std::optional<qint64> ProcessDataService::getGlobalArticleValuId(const Process &process)
{
    const std::optional<Metric> element = ControlBoxUtils::getGlobalArticleControl(process);
    if (!element)
        return std::nullopt;
    const Value v = valueOf(process.rawData, *element);
    // Stops at the id without asking a box, so a result does not prove that the article is stored.
    return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

} // namespace tarvik
