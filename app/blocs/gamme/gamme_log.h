#pragma once

// The routine feature's category in the logic layer, "tarvik.logic.gamme": its holders'
// publications and what their handlers decide (docs/logging.md).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicGamme)

} // namespace tarvik
