/*
 * Computes a column's width; size 1 of 4 at scale 100 across 800 gives 200.
 */
#include "core/utils/column_utils.h"

namespace tarvik {

double calculateColumnWidth(int columnSize, int totalSize, int scale, double availableWidth)
{
    if (totalSize == 0)
        return 0.0;
    return availableWidth * (double(columnSize) * double(scale) / double(totalSize)) / 100.0;
}

} // namespace tarvik
