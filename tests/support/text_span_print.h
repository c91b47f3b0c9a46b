#pragma once

// How a failed expectation shows a styled span: its text, then its style's weight and colour.

#include "core/utils/text_span.h"

#include <ostream>

namespace tarvik {

inline void PrintTo(const TextSpan &span, std::ostream *os)
{
    *os << '"' << span.text.toStdString() << '"';
    if (!span.style)
        return;
    *os << " weight " << span.style->weight.value_or(0);
    if (span.style->color)
        *os << " colour " << std::hex << span.style->color->argb() << std::dec;
}

} // namespace tarvik
