#pragma once

// The process lists' category, "tarvik.logic.process_list": the publications of their holder
// at debug level (defined in process_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicProcessList)

} // namespace tarvik
