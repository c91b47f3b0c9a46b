#pragma once

// The login holders log under "tarvik.logic.login" (defined in login_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicLogin)

} // namespace tarvik
