#pragma once

namespace tarvik {

// The width of one board column: available × (columnSize × scale ÷ totalSize) ÷ 100. With scale
// 100 this is the column's share of the width. A board without any column size (totalSize 0)
// gives 0 rather than an infinite or undefined width.
double calculateColumnWidth(int columnSize, int totalSize, int scale, double availableWidth);

} // namespace tarvik
