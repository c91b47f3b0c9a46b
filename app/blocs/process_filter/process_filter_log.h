#pragma once

// The list filters' category, "tarvik.logic.process_filter": the publications of their holder
// at debug level (defined in filter_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicProcessFilter)

} // namespace tarvik
