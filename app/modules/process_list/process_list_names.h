#pragma once

// The object names of the process boards, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kProcessCreateName = "processCreate";
inline constexpr const char *kProcessCardsName = "processCards";
inline constexpr const char *kProcessTableName = "processTable";
inline constexpr const char *kProcessRetryName = "processListRetry";
// The name of the board's active filter group, beside the filter button.
inline constexpr const char *kProcessFilterNameName = "processFilterName";

} // namespace tarvik
