#pragma once

// The object names of the process screen, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kProcessTabsName = "processTabs";
inline constexpr const char *kProcessKeptOnDeviceName = "processKeptOnDevice";
inline constexpr const char *kProcessTitleName = "processTitle";
inline constexpr const char *kStepClosedNoteName = "stepClosedNote";
inline constexpr const char *kFooterForwardName = "footerForward";
inline constexpr const char *kFooterValidateName = "footerValidate";

} // namespace tarvik
