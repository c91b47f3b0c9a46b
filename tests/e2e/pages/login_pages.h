// The sign-in and second-factor screens.

#pragma once

#include "modules/login/login_view.h"
#include "modules/two_fa/two_fa_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

// Gives programs the fields and buttons of both sign-in steps by object name, keeping no state
// between calls.
struct LoginPage
{
    static constexpr NamedWidget email{kLoginEmailName};
    static constexpr NamedWidget password{kLoginPasswordName};
    static constexpr NamedWidget submit{kLoginSubmitName};
    // The "stay signed in" choice, on trusted devices.
    static constexpr NamedWidget rememberBox{kLoginRememberBoxName};

    // The email field stands for the whole screen; password and submit are not checked.
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const { return email.waitShown(timeoutMs); }
};

struct TwoFaPage
{
    static constexpr NamedWidget code{kTwoFaCodeName};
    static constexpr NamedWidget submit{kTwoFaSubmitName};

    // Waits for the code field only, not for submit to be enabled.
    bool waitShown(int timeoutMs = kScreenTimeoutMs) const { return code.waitShown(timeoutMs); }
};

} // namespace tarvik::e2e
