/*
 * Detects a change of signed-in user by comparing the user and company pair before and after an
 * authentication state change, and runs the callback when they differ.
 */
#include "blocs/activity/activity_user_reset.h"

#include "blocs/authentication/authentication_bloc.h"

#include <memory>
#include <optional>
#include <utility>

namespace tarvik {

ActivitySession activitySession(const AuthenticationState &state)
{
    if (state.status == AuthenticationStatus::unknown
        || state.status == AuthenticationStatus::unauthenticated || !state.authentication)
        return std::nullopt;
    return std::make_pair(state.authentication->idUser, state.authentication->idCompany);
}

void resetWhenUserChanges(const AuthenticationBloc &authentication, QObject &holder,
                          std::function<void()> reset)
{
    auto last = std::make_shared<ActivitySession>(activitySession(authentication.state()));
    QObject::connect(&authentication, &StateHolderBase::changed, &holder,
                     [&authentication, last, reset = std::move(reset)] {
                         ActivitySession now = activitySession(authentication.state());
                         // A new login time or language leaves the pair alone and stops here;
                         // moving user 7 from company 3 to company 4 resets.
                         if (now == *last)
                             return;
                         *last = std::move(now);
                         reset();
                     });
}

} // namespace tarvik
