#pragma once

// The equipment screens' category, "tarvik.ui.equipment" (defined in equipment_services.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcUiEquipment)

} // namespace tarvik
