#pragma once

// The authorization holders log under "tarvik.logic.authorization" (defined in
// authorization_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicAuthorization)

} // namespace tarvik
