#pragma once

// The object names of the process filter, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kProcessFilterButtonName = "processFilterButton";

} // namespace tarvik
