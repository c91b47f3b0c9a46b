#pragma once

// The object names of the second-factor screen, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kTwoFaCodeName = "twoFaCode";
inline constexpr const char *kTwoFaSubmitName = "twoFaSubmit";

} // namespace tarvik
