#pragma once

// The menu holders log under "tarvik.logic.menu" (defined in menu_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicMenu)

} // namespace tarvik
