/*
 * Widens numeric values to double; integers beyond 2^53 in magnitude may be rounded.
 */
#include "core/utils/number_utils.h"

namespace tarvik {

std::optional<double> asDouble(const Value &number)
{
    if (number.isInt())
        return double(number.toInt());
    if (number.isDouble())
        return number.toDouble();
    return std::nullopt;
}

} // namespace tarvik
