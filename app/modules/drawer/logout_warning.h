#pragma once

// The question a logout asks first when the signed-in user's work is still on the device: how
// much, that it stays here and goes at their next sign-in. Without such work it signs out at once.

#include <functional>

namespace tarvik {

inline constexpr const char *kLogoutWarningName = "logoutWarning";
inline constexpr const char *kLogoutWarningHeadlineName = "logoutWarningHeadline";

class Notify;

namespace offline {
class OfflineReplay;
}

// Runs `signOut` at once, or once the user confirms; cancelling keeps the session.
void logoutAfterWarning(Notify &notify, const offline::OfflineReplay &replay,
                        std::function<void()> signOut);

} // namespace tarvik
