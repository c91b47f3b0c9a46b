#pragma once

// The activity holders keep one user's lists in memory: they drop them at logout and
// when another user (or company) signs in.

#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

class QObject;

namespace tarvik {

class AuthenticationBloc;
struct AuthenticationState;

// Who is signed in, as far as one user's activity data goes: the user and their company; none
// when nobody is.
using ActivitySession = std::optional<std::pair<qint64, std::optional<qint64>>>;
ActivitySession activitySession(const AuthenticationState &state);

// Calls `reset` each time the signed-in user changes, logout included, for as long as `holder`
// lives. `authentication` must outlive `holder`.
void resetWhenUserChanges(const AuthenticationBloc &authentication, QObject &holder,
                          std::function<void()> reset);

} // namespace tarvik
