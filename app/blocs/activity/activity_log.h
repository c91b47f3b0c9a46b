#pragma once

// The activity holders log under "tarvik.logic.activity" (defined in activity_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicActivity)

} // namespace tarvik
