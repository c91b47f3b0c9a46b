#pragma once

// A value written as JSON text, for fixtures given as literals.

#include "core/json.h"
#include "core/value.h"

namespace tarvik::testing {

inline Value jv(const char *text)
{
    return parseJson(QByteArrayView(text));
}

} // namespace tarvik::testing
