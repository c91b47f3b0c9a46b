#pragma once

// The page holders log under "tarvik.logic.page" (defined in page_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicPage)

} // namespace tarvik
