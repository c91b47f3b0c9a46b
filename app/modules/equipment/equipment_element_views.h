#pragma once

// The equipment feature's element types in the registry of element views: "equipment_picker"
// (the equipment tree field, also a table's cell) and "details_installations" (a field of the
// process's global equipment), drawn with the equipment holders the feature hands each form.

namespace tarvik {

class ElementViewRegistry;

void registerEquipmentElementViews(ElementViewRegistry &views);

} // namespace tarvik
