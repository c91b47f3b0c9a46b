#pragma once

// The permission holders log under "tarvik.logic.permission" (defined in permission_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicPermission)

} // namespace tarvik
