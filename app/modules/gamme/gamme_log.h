#pragma once

// The routine screens' category, "tarvik.ui.gamme": what the routine element and the routine
// type editor ask of their holders, at debug level (defined in gamme_form_services.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcUiGamme)

} // namespace tarvik
