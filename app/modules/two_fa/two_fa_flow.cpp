#include "modules/two_fa/two_fa_flow.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/shell/logout.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "core/async.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "storages/sign_in_records.h"

namespace tarvik {

namespace {

QString textAt(const ValueMap &map, const char *key)
{
    const Value v = map.value(key);
    return v.isText() ? v.toText() : QString();
}

} // namespace

TwoFaArguments TwoFaArguments::fromValue(const Value &arguments)
{
    TwoFaArguments out;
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
    return TwoFaFlags{state.status == StatusEnum::codeError,
                      state.authType == u"sms",
                      state.authTypes.size() == 2,
                      state.isRemember,
                      state.isTrustDevice,
                      state.isLogin};
}

QString phoneError(const QString &phone)
{
    if (phone.isEmpty() || phone.size() >= kPhoneLength)
        return QString();
    return uiText(u"Numéro de téléphone non valide");
}

bool canApplyPhone(const QString &phone)
{
    return phone.size() >= kPhoneLength;
}

void acceptCode(Registry &registry, const TwoFaArguments &arguments, bool isTrustDevice,
                bool isRemember)
{
    registry.get<LoginBloc>().add(
            LoginEventLogin{arguments.username, arguments.password,
                            TwoFactorChoices{isTrustDevice, arguments.trustedVersion, isRemember}});
    registry.get<TwoFaBloc>().add(TwoFaLoadingEvent{});
}

void backToLogin(Registry &registry)
{
    registry.get<LoginBloc>().add(LoginEventRefresh{});
    registry.get<AuthenticationBloc>().add(
            AuthenticationStatusChangedEvent{AuthenticationStatus::unknown});
    SignInRecords &records = registry.get<SignInRecords>();
    startDetached(records.deleteAuthUserStorage(), "pending second factor removal");
    startDetached(records.deleteRememberMeStorage(), "remembered user removal");
    onLogout(registry);
    registry.get<TwoFaBloc>().add(TwoFaResetEvent{});
}

} // namespace tarvik
