#pragma once

// The pin filter of one location: the pins (of a plan) and markers (of a map) of the equipment
// whose current status is chosen and whose custom texts hold one of the chosen values. It lives
// in the user's settings, under "equipment", "filterMap", the location id.

#include "core/value.h"
#include "models/equipment/equipment.h"
#include "models/location/location.h"

#include <QHash>
#include <QList>

#include <optional>

namespace tarvik {

inline constexpr QStringView kMapFilterCustomKeys[]
        = {u"customText1", u"customText2", u"customText3", u"customText4"};

// {"selectedStates": [], "customText1".."customText4": null}.
ValueMap emptyMapFilter();
// The value `key` holds in `map`: a department entry gives its department ids; null for none.
Value getMapFilterValue(const ValueMap &map, QStringView key);
// Whether that value filters: a non-blank text, a non-empty list or map, an integer.
bool hasMapFilterValue(const ValueMap &map, QStringView key);
// The chosen status ids (an id saved as its text too); other values are skipped.
QList<qint64> selectedStates(const ValueMap &filter);
// A status chosen, or a custom text with a value.
bool isFiltering(const ValueMap &filter);
// Whether the equipment (null when it is not in the list) passes the filter.
bool passesMapFilter(const ValueMap &filter, const Equipment *equipment);

// The equipment by id, the first of each id.
QHash<qint64, const Equipment *> equipmentById(const QList<Equipment> &list);

// The pins the filter keeps, in order, each in its equipment's colour (icon colour, state
// colour, then `fallbackColour`, the first not blank; its own colour without any).
QList<PlanPin> filterPinsWithEquipments(const QList<PlanPin> &pins, const ValueMap &filter,
                                        const QList<Equipment> &list,
                                        const std::optional<QString> &fallbackColour);

} // namespace tarvik
