#pragma once

// The two fa holders log under "tarvik.logic.two_fa" (defined in two_fa_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicTwoFa)

} // namespace tarvik
