#pragma once

// The language holders log under "tarvik.logic.language" (defined in language_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicLanguage)

} // namespace tarvik
