#pragma once

// The document holders log under "tarvik.logic.document" (defined in document_bloc.cpp).

#include "core/log.h"

namespace tarvik {

TARVIK_DECLARE_LOG(lcLogicDocument)

} // namespace tarvik
