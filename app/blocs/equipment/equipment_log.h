#pragma once

// The equipment holders' category, "tarvik.logic.equipment": their publications at debug level,
// the edits dropped or refused (defined in equipment_failures.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicEquipment)

} // namespace tarvik
