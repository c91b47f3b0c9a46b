#pragma once

// The workflow holders log under "tarvik.logic.workflow" (defined in workflow_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicWorkflow)

} // namespace tarvik
