#pragma once

// The process screen's category, "tarvik.ui.process": the flow steps of the screen and its action
// bar at debug level (defined in process_flow_controller.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcUiProcess)

} // namespace tarvik
