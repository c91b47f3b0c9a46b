#pragma once

// The authentication holders log under "tarvik.logic.authentication" (defined in
// authentication_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicAuthentication)

} // namespace tarvik
