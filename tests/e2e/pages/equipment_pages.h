// The equipment screens: the registry, an equipment's detail, its map and its incident form.

#pragma once

#include "modules/equipment/equipment_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct EquipmentPage
{
    static constexpr NamedWidget back{kEquipmentBackName};
    static constexpr NamedWidget tabs{kEquipmentTabsName};
    static constexpr NamedWidget tree{kEquipmentTreeName};
    static constexpr NamedWidget title{kEquipmentTitleName};
    // The form element's button that opens the picked equipment.
    static constexpr NamedWidget detailButton{kEquipmentDetailButtonName};
    static constexpr NamedWidget treePicker{kEquipmentTreePickerName};
    static constexpr NamedWidget mapTab{kEquipmentMapTabName};
    static constexpr NamedWidget incident{kEquipmentIncidentName};
};

} // namespace tarvik::e2e
