#pragma once

// What the second-factor screens decide without painting: their arguments, the flags the code
// screen shows, the phone number's rules, and the two ways out of the flow (a code accepted, or
// back to sign-in).

#include "core/value.h"

#include <QString>

namespace tarvik {

class AuthenticationBloc;
class LoginBloc;
class Navigator;
class Notify;
class Registry;
class TwoFaBloc;
struct TwoFaState;

// What the second-factor screens are built with; all must outlive them.
struct TwoFaServices
{
    TwoFaBloc &twoFa;
    LoginBloc &login;
    AuthenticationBloc &authentication;
    Navigator &navigator;
    Notify &notify;

    // From the root view's registry, which must serve the sign-in side.
    static TwoFaServices from(Registry &registry, Navigator &navigator, Notify &notify);
};

// The route arguments of both screens; the phone screen has no trusted version.
struct TwoFaArguments
{
    QString username;
    QString password;
    qint64 trustedVersion = 0;

    // From the route's argument map; a missing or mistyped value reads as empty (or 0).
    static TwoFaArguments fromValue(const Value &arguments);
};

// What the code screen shows, from the state.
struct TwoFaFlags
{
    bool isCodeError = false;
    bool isSms = false;
    bool hasTwoFactors = false;
    bool isRemember = true;
    bool isTrustDevice = true;
    bool isLogin = true;

    static TwoFaFlags of(const TwoFaState &state);
    friend bool operator==(const TwoFaFlags &, const TwoFaFlags &) = default;
};

// A phone number has exactly this many characters.
inline constexpr int kPhoneLength = 10;
// The field's error for a started number, empty for none.
QString phoneError(const QString &phone);
bool canApplyPhone(const QString &phone);

// Once a code is accepted: signs in with the screen's credentials and marks the success as
// handled. The login state holder writes the device's trust, the account's trust and the
// remember-me choice once the server accepted that sign-in.
void acceptCode(const TwoFaServices &services, const TwoFaArguments &arguments, bool isTrustDevice,
                bool isRemember);

// Leaves the second-factor flow for the sign-in screen: the login state holder forgets the
// pending factor and the remembered user; signs out and resets the flow's state.
void backToLogin(const TwoFaServices &services);

} // namespace tarvik
