/*
 * Reads a saved map filter and applies it to equipment and to the pins of a plan.
 * filterPinsWithEquipments indexes the equipment by id, tests the equipment of each pin with
 * passesMapFilter and then recolours the pins it keeps. Both the saved filter and an equipment's
 * own custom texts go through getMapFilterValue, so the two sides are unwrapped alike before they
 * are compared. The index holds pointers into the caller's list, so that list must outlive it
 * unchanged.
 */
#include "models/location/pin_filter.h"

namespace tarvik {

namespace {

bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The custom text of the general data under its filter key, as the general data writes it.
ValueMap customTextEntry(const General &general, QStringView key)
{
    // Stays null for a key outside the four names, which gives an empty map below.
    const OutOfLine<EquipmentCustomText> *text = nullptr;
    if (key == u"customText1")
        text = &general.customText1;
    else if (key == u"customText2")
        text = &general.customText2;
    else if (key == u"customText3")
        text = &general.customText3;
    else if (key == u"customText4")
        text = &general.customText4;
    if (!text || !text->has_value())
        return {};
    // The text is put under its key, as in a saved filter, so that getMapFilterValue can read it.
    return ValueMap{{key.toString(), Value((*text)->toJson())}};
}

// Ids come as numbers from one picker and as their text from another: a number and its text
// are the same choice.
bool listHolds(const ValueList &list, const Value &item)
{
    // The comparison by text covers only integers and texts: 7 matches "7", while other kinds of
    // value must be equal as they are.
    const bool scalar = item.isInt() || item.isText();
    for (const Value &v : list) {
        if (v == item || (scalar && (v.isInt() || v.isText()) && v.textForm() == item.textForm()))
            return true;
    }
    return false;
}

} // namespace

// The null entries are not maps, so getMapFilterValue finds no value in them and isFiltering is
// false for this filter.
ValueMap emptyMapFilter()
{
    return ValueMap{{"selectedStates", Value(ValueList{})},
                    {"customText1", Value()},
                    {"customText2", Value()},
                    {"customText3", Value()},
                    {"customText4", Value()}};
}

// An entry of type "service" is reduced to ids: a value of {"serviceId": [{"id": 4}, {"id": 9}]}
// gives [4, 9]. A serviceId that is not a list is returned as it stands, and for other types so is
// the value.
Value getMapFilterValue(const ValueMap &map, QStringView key)
{
    const Value *entry = map.find(key.toString());
    if (!entry || !entry->isMap())
        return {};
    const ValueMap &e = entry->toMap();
    if (e["type"].toText() != u"service")
        return e["value"];
    const Value departments = e["value"].isMap() ? e["value"].toMap()["serviceId"] : Value();
    if (!departments.isList())
        return departments;
    ValueList ids;
    // An item that is not an object leaves a null in its place, so the result has as many items as
    // the source.
    for (const Value &d : departments.toList())
        ids.append(d.isMap() ? d.toMap()["id"] : Value());
    return Value(std::move(ids));
}

bool hasMapFilterValue(const ValueMap &map, QStringView key)
{
    const Value value = getMapFilterValue(map, key);
    if (value.isText())
        return !value.toText().trimmed().isEmpty();
    if (value.isList())
        return !value.toList().isEmpty();
    if (value.isMap())
        return !value.toMap().isEmpty();
    // Any integer counts, 0 included; a double or a boolean does not.
    return value.isInt();
}

QList<qint64> selectedStates(const ValueMap &filter)
{
    QList<qint64> out;
    const Value &states = filter["selectedStates"];
    if (!states.isList())
        return out;
    for (const Value &s : states.toList()) {
        bool ok = s.isInt();
        // For a text, toLongLong sets ok, so [3, "5", "x"] gives 3 and 5.
        const qint64 id = ok ? s.toInt() : s.toText().toLongLong(&ok);
        if (ok)
            out.append(id);
    }
    return out;
}

bool isFiltering(const ValueMap &filter)
{
    if (!selectedStates(filter).isEmpty())
        return true;
    for (QStringView key : kMapFilterCustomKeys) {
        if (hasMapFilterValue(filter, key))
            return true;
    }
    return false;
}

// The criteria are joined by "and", the values inside one criterion by "or". Equipment that is
// null or has no general data fails the first criterion that applies, but passes when there is
// none.
bool passesMapFilter(const ValueMap &filter, const Equipment *equipment)
{
    const General *general = equipment && equipment->general ? &*equipment->general : nullptr;
    const QList<qint64> states = selectedStates(filter);
    if (!states.isEmpty()) {
        if (!general || !general->currentStatus.has_value()
            || !states.contains(general->currentStatus->id))
            return false;
    }
    for (QStringView key : kMapFilterCustomKeys) {
        if (!hasMapFilterValue(filter, key))
            continue;
        const Value wanted = getMapFilterValue(filter, key);
        // Only a list of choices restricts the pins here; a value of another kind is passed over.
        if (!wanted.isList() || wanted.toList().isEmpty())
            continue;
        Value own;
        if (general)
            own = getMapFilterValue(customTextEntry(*general, key), key);
        if (own.isNull())
            return false;
        // One shared value is enough: with [4, 9] wanted, an own list of [9, 12] passes. An empty
        // own list shares nothing and fails.
        if (own.isList()) {
            bool any = false;
            for (const Value &v : own.toList())
                any = any || listHolds(wanted.toList(), v);
            if (!any)
                return false;
        } else if (!listHolds(wanted.toList(), own)) {
            return false;
        }
    }
    return true;
}

// The pointers refer to the elements of the list passed in, so they dangle once it is destroyed or
// its storage changes. Do not pass a temporary and keep the result.
QHash<qint64, const Equipment *> equipmentById(const QList<Equipment> &list)
{
    QHash<qint64, const Equipment *> out;
    out.reserve(list.size());
    for (const Equipment &e : list)
        if (!out.contains(e.id))
            out.insert(e.id, &e);
    return out;
}

QList<PlanPin> filterPinsWithEquipments(const QList<PlanPin> &pins, const ValueMap &filter,
                                        const QList<Equipment> &list,
                                        const std::optional<QString> &fallbackColour)
{
    const QHash<qint64, const Equipment *> byId = equipmentById(list);
    QList<PlanPin> out;
    out.reserve(pins.size());
    for (const PlanPin &pin : pins) {
        // A pin without listed equipment gets null here. It can still be kept when no criterion
        // applies, and then takes the fallback colour.
        const Equipment *equipment = byId.value(pin.equipmentId, nullptr);
        if (!passesMapFilter(filter, equipment))
            continue;
        const General *g = equipment && equipment->general ? &*equipment->general : nullptr;
        std::optional<QString> colour;
        if (g && !blank(g->iconColor))
            colour = g->iconColor;
        else if (g && !blank(g->etatColor))
            colour = g->etatColor;
        else if (!blank(fallbackColour))
            colour = fallbackColour;
        // The pin is copied unchanged when no colour was found, because copyWith with unset
        // arguments would erase its own colours.
        out.append(colour ? pin.copyWith(colour, colour) : pin);
    }
    return out;
}

} // namespace tarvik
