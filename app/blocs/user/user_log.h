#pragma once

// The user holders log under "tarvik.logic.user" (defined in user_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicUser)

} // namespace tarvik
