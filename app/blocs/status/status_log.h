#pragma once

// The status holders log under "tarvik.logic.status" (defined in status_cubit.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicStatus)

} // namespace tarvik
