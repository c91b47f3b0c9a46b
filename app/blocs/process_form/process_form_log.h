#pragma once

// The process engine's category, "tarvik.logic.process": the same feature name as the process
// screens, so that "*.process.debug=true" follows a form from the screen down to the engine.

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicProcess)

} // namespace tarvik
