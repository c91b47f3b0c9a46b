// The activity set-up screens: the activity list and the equipment of one activity.

#pragma once

#include "modules/activity/activity_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct ActivityPage
{
    static constexpr NamedWidget create{activity_setup::kActivityCreateName};
    static constexpr NamedWidget addEquipment{activity_setup::kActivityEquipmentAddName};
    static constexpr NamedWidget validateAdd{activity_setup::kActivityAddValidateName};
    static constexpr const char *kRowPrefix = activity_setup::kActivityRowPrefix;
    static constexpr const char *kEquipmentRowPrefix = activity_setup::kActivityEquipmentRowPrefix;
};

} // namespace tarvik::e2e
