#pragma once

#include <QString>

#include <optional>

namespace tarvik {

class Registry;

namespace offline {
class OfflineReplay;
}

// Signs the user out and tells the sign-in form that the shell has left the signed-in screens.
// It navigates nowhere: the screens follow the authentication status.
void onLogout(Registry &registry);

// The replay's part of every logout: what this user left unsent stays theirs, and nothing is
// sent until the next sign-in.
void endReplaySession(offline::OfflineReplay &replay);

// What the user is told before a logout that leaves their work on the device.
struct LogoutWarning
{
    int unsent = 0;
    int refused = 0; // of those, refused by the server: they wait for the user's answer
    QString headline; // "3 modifications ne sont pas encore envoyées"
    QString detail; // where they stay and when they go
};
// None when nothing of the signed-in user's is left unsent.
std::optional<LogoutWarning> logoutWarning(const offline::OfflineReplay &replay);

} // namespace tarvik
