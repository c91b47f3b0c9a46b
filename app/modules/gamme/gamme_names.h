#pragma once

// The object names of the routine tables, which the end-to-end programs find them by.

namespace tarvik {

inline constexpr const char *kGammeLinePrefix = "gammeLine_";
inline constexpr const char *kGammePointName = "gammePoint";
inline constexpr const char *kGammeNewRowName = "gammeNewRow";
inline constexpr const char *kGammeFormAddRowName = "gammeFormAddRow";

} // namespace tarvik
