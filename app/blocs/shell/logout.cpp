#include "blocs/shell/logout.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "core/registry.h"

namespace tarvik {

void onLogout(Registry &registry)
{
    registry.get<AuthenticationBloc>().add(AuthenticationLogoutEvent{});
    registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
}

} // namespace tarvik
