/*
 * Holds what the second-factor screens share apart from their widgets: reading route arguments,
 * reducing the bloc's state to display flags, checking a phone number, and the two ways out of the
 * step. acceptCode() goes on to sign in, backToLogin() abandons it; both only add events to the
 * blocs and open no screen themselves.
 */
#include "modules/two_fa/two_fa_flow.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "core/registry.h"
#include "core/translation_service.h"

namespace tarvik {

namespace {

QString textAt(const ValueMap &map, const char *key)
{
    // A missing key or a value of another type reads as empty text.
    const Value v = map.value(key);
    return v.isText() ? v.toText() : QString();
}

} // namespace

TwoFaArguments TwoFaArguments::fromValue(const Value &arguments)
{
    TwoFaArguments out;
    // Arguments that are not a map give the defaults instead of failing; likewise a version that
    // is not an integer becomes 0.
    if (!arguments.isMap())
        return out;
    const ValueMap map = arguments.toMap();
    out.username = textAt(map, "username");
    out.password = textAt(map, "password");
    const Value version = map.value("trustedVersion");
    out.trustedVersion = version.isInt() ? version.toInt() : 0;
    return out;
}

TwoFaFlags TwoFaFlags::of(const TwoFaState &state)
{
    // The values are positional and must follow the order of the fields. The third is true for
    // exactly two authentication types, not for one or three.
    return TwoFaFlags{state.status == StatusEnum::codeError,
                      state.authType == u"sms",
                      state.authTypes.size() == 2,
                      state.isRemember,
                      state.isTrustDevice,
                      state.isLogin};
}

QString phoneError(const QString &phone)
{
    // An empty field shows no error, yet canApplyPhone() still refuses it; one character short of
    // kPhoneLength gives both the error and the refusal.
    if (phone.isEmpty() || phone.size() >= kPhoneLength)
        return QString();
    return uiText(u"Numéro de téléphone non valide");
}

bool canApplyPhone(const QString &phone)
{
    return phone.size() >= kPhoneLength;
}

TwoFaServices TwoFaServices::from(Registry &registry, Navigator &navigator, Notify &notify)
{
    return TwoFaServices{registry.get<TwoFaBloc>(), registry.get<LoginBloc>(),
                         registry.get<AuthenticationBloc>(), navigator, notify};
}

void acceptCode(const TwoFaServices &services, const TwoFaArguments &arguments, bool isTrustDevice,
                bool isRemember)
{
    // Signs in again with the credentials carried by the route, now with the user's choices. Note
    // that the version sits between the two booleans, unlike in the parameter list.
    services.login.add(
            LoginEventLogin{arguments.username, arguments.password,
                            TwoFactorChoices{isTrustDevice, arguments.trustedVersion, isRemember}});
    services.twoFa.add(TwoFaLoadingEvent{});
}

void backToLogin(const TwoFaServices &services)
{
    // Login leaves the second factor first, then authentication goes to unknown and logs out, and
    // the second-factor state is cleared last.
    services.login.add(LoginLeaveSecondFactorEvent{});
    services.authentication.add(AuthenticationStatusChangedEvent{AuthenticationStatus::unknown});
    services.authentication.add(AuthenticationLogoutEvent{});
    services.twoFa.add(TwoFaResetEvent{});
}

} // namespace tarvik
