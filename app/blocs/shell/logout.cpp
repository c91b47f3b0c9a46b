/*
 * Ends a signed-in session and words the warning that precedes it. `onLogout` closes the replay's
 * session, then tells the authentication holder and last the login form. `logoutWarning` reads the
 * waiting work, counts the refused part and builds a French headline and detail from the two
 * numbers.
 */
#include "blocs/shell/logout.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "services/offline/offline_replay.h"

#include <QStringList>

#include <algorithm>

namespace tarvik {

void onLogout(Registry &registry)
{
    // `peek` can give null, and then there is no replay session to end. This comes before the
    // logout event, so the waiting work is stamped before the authentication holder hears of the
    // logout.
    if (offline::OfflineReplay *replay = registry.peek<offline::OfflineReplay>())
        endReplaySession(*replay);
    registry.get<AuthenticationBloc>().add(AuthenticationLogoutEvent{});
    registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
}

void endReplaySession(offline::OfflineReplay &replay)
{
    // What this user left unsent stays theirs: the next user's session never sends it.
    replay.stampAuthors();
    // Cleared after the stamping, so that the replay still has its user while the work is stamped.
    replay.setSessionUser(std::nullopt);
}

std::optional<LogoutWarning> logoutWarning(const offline::OfflineReplay &replay)
{
    const QList<offline::WaitingWork> waiting = replay.waiting();
    if (waiting.isEmpty())
        return std::nullopt;
    LogoutWarning w;
    // At least 1 from here on, since the empty list has returned; the texts below need no case for
    // 0.
    w.unsent = int(waiting.size());
    w.refused = int(std::count_if(waiting.cbegin(), waiting.cend(),
                                  [](const offline::WaitingWork &p) { return p.refused; }));
    w.headline = w.unsent == 1
            ? uiText(u"1 modification n'est pas encore envoyée")
            : uiText(u"%1 modifications ne sont pas encore envoyées").arg(w.unsent);
    if (w.refused == 0) {
        w.detail = w.unsent == 1 ? uiText(u"Elle reste sur cet appareil et sera envoyée à votre "
                                          u"prochaine connexion.")
                                 : uiText(u"Elles restent sur cet appareil et seront envoyées à "
                                          u"votre prochaine connexion.");
        return w;
    }
    // Those the server refused are not sent again without the user's answer.
    QStringList lines;
    lines.append(w.unsent == 1 ? uiText(u"Elle reste sur cet appareil.")
                               : uiText(u"Elles restent sur cet appareil."));
    // With 5 unsent and 2 refused, 3 go at the next sign-in and the plural line is used; with 2
    // unsent and 2 refused, nothing is pending and the line is left out.
    const int pending = w.unsent - w.refused;
    if (pending == 1)
        lines.append(uiText(u"1 modification sera envoyée à votre prochaine connexion."));
    else if (pending > 1)
        lines.append(uiText(u"%1 modifications seront envoyées à votre prochaine connexion.")
                             .arg(pending));
    lines.append(w.refused == 1
                         ? uiText(u"1 modification refusée par le serveur attend votre décision.")
                         : uiText(u"%1 modifications refusées par le serveur attendent votre "
                                  u"décision.")
                                   .arg(w.refused));
    w.detail = lines.join(QLatin1Char(' '));
    return w;
}

} // namespace tarvik
