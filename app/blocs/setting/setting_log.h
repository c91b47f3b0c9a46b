#pragma once

// The setting holders log under "tarvik.logic.setting" (defined in setting_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicSetting)

} // namespace tarvik
