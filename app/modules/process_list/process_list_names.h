#pragma once

// The object names of the process boards, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kProcessCreateName = "processCreate";
inline constexpr const char *kProcessCardsName = "processCards";
inline constexpr const char *kProcessTableName = "processTable";

} // namespace tarvik
