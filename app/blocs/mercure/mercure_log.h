#pragma once

// The mercure holders log under "tarvik.logic.mercure" (defined in mercure_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicMercure)

} // namespace tarvik
