#pragma once

// The organisation holders log under "tarvik.logic.organisation" (defined in provider_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicOrganisation)

} // namespace tarvik
