#pragma once

// The activity holders keep one user's lists in memory: they drop them at logout and
// when another user (or company) signs in.

#include <functional>

class QObject;

namespace tarvik {

class AuthenticationBloc;

// Calls `reset` each time the signed-in user changes, logout included, for as long as `holder`
// lives. `authentication` must outlive `holder`.
void resetWhenUserChanges(const AuthenticationBloc &authentication, QObject &holder,
                          std::function<void()> reset);

} // namespace tarvik
