#pragma once

// The shell's holders and steps log under "tarvik.logic.shell" (defined in shell_mode_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicShell)

} // namespace tarvik
