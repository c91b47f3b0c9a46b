#include "blocs/activity/activity_user_reset.h"

#include "blocs/authentication/authentication_bloc.h"

#include <memory>
#include <optional>
#include <utility>

namespace tarvik {

namespace {

using SignedInUser = std::optional<std::pair<qint64, std::optional<qint64>>>;

SignedInUser signedInUser(const AuthenticationBloc &authentication)
{
    const AuthenticationState &state = authentication.state();
    const std::optional<Authentication> &signedIn = state.authentication;
    if (state.status == AuthenticationStatus::unknown
        || state.status == AuthenticationStatus::unauthenticated || !signedIn)
        return std::nullopt;
    return std::make_pair(signedIn->idUser, signedIn->client);
}

} // namespace

void resetWhenUserChanges(const AuthenticationBloc &authentication, QObject &holder,
                          std::function<void()> reset)
{
    auto last = std::make_shared<SignedInUser>(signedInUser(authentication));
    QObject::connect(&authentication, &StateHolderBase::changed, &holder,
                     [&authentication, last, reset = std::move(reset)] {
                         SignedInUser now = signedInUser(authentication);
                         if (now == *last)
                             return;
                         *last = std::move(now);
                         reset();
                     });
}

} // namespace tarvik
