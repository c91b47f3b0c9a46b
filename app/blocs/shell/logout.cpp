#include "blocs/shell/logout.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "core/registry.h"
#include "services/offline/offline_replay.h"

namespace tarvik {

void onLogout(Registry &registry)
{
    // What this user left unsent stays theirs: the next user's session never sends it.
    if (offline::OfflineReplay *replay = registry.peek<offline::OfflineReplay>()) {
        replay->stampAuthors();
        replay->setSessionUser(std::nullopt);
    }
    registry.get<AuthenticationBloc>().add(AuthenticationLogoutEvent{});
    registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
}

} // namespace tarvik
