// The equipment screens: the registry, an equipment's detail, its map and its incident form.

#pragma once

#include "components/tree/tree_view.h"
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
    static constexpr NamedWidget reading{kEquipmentReadingName};
    static constexpr NamedWidget documentRow{kEquipmentDocumentRowName};
    static constexpr NamedWidget documentOpen{kEquipmentDocumentOpenName};
    // The search field's "role" property: the toolbar names it for every screen.
    static constexpr const char *kSearchRole = kEquipmentSearchRole;
};

// A tree of nodes, as the equipment registry and pickers show it.
struct TreePage
{
    static constexpr NamedWidget row{kTreeRowName};
    static constexpr NamedWidget label{kTreeLabelName};
    static constexpr NamedWidget expander{kTreeExpanderName};
};

} // namespace tarvik::e2e
