#pragma once

// The application-wide sign-in state: the status of the repository's stream and the signed-in
// session record, which it loads and stores when the status becomes authenticated. It also
// empties the per-company boxes when another user signs in and on logout.

#include "core/state_holder.h"
#include "models/access/authentication.h"
#include "models/access/menu_item.h"
#include "platform/subscription.h"
#include "repositories/authentication_repository.h"

#include <QHash>

#include <optional>

namespace tarvik {

class AuthenticationBox;
class Clock;
class Store;

struct AuthenticationState
{
    AuthenticationStatus status = AuthenticationStatus::unknown;
    std::optional<Authentication> authentication = Authentication::empty();

    // With `isUpdate`, `authentication` replaces the current one even when absent.
    AuthenticationState copyWith(std::optional<AuthenticationStatus> status,
                                 std::optional<Authentication> authentication = std::nullopt,
                                 bool isUpdate = false) const;

    friend bool operator==(const AuthenticationState &, const AuthenticationState &) = default;
};

struct AuthenticationStatusChangedEvent
{
    AuthenticationStatus status;
    friend bool operator==(const AuthenticationStatusChangedEvent &,
                           const AuthenticationStatusChangedEvent &)
            = default;
};
struct AuthenticationLogoutEvent
{
    friend bool operator==(const AuthenticationLogoutEvent &, const AuthenticationLogoutEvent &)
            = default;
};
struct AuthenticationSwitchAccountEvent
{
    qint64 id;
    friend bool operator==(const AuthenticationSwitchAccountEvent &,
                           const AuthenticationSwitchAccountEvent &)
            = default;
};
struct AuthenticationAutoLoginEvent
{
    qint64 userId;
    qint64 companyId;
    friend bool operator==(const AuthenticationAutoLoginEvent &,
                           const AuthenticationAutoLoginEvent &)
            = default;
};
struct AuthenticationGetMecureTokenEvent
{
    friend bool operator==(const AuthenticationGetMecureTokenEvent &,
                           const AuthenticationGetMecureTokenEvent &)
            = default;
};
struct AuthenticationSetLoginTimeEvent
{
    friend bool operator==(const AuthenticationSetLoginTimeEvent &,
                           const AuthenticationSetLoginTimeEvent &)
            = default;
};

// The user chose another interface language (the drawer), which the server was told: the
// session, held and stored, carries it, so that neither the menu nor an offline sign-in brings
// the old one back.
struct AuthenticationLanguageChangedEvent
{
    QString languageCode;
    friend bool operator==(const AuthenticationLanguageChangedEvent &,
                           const AuthenticationLanguageChangedEvent &)
            = default;
};

class AuthenticationBloc : public StateHolder<AuthenticationState>
{
public:
    // All three must outlive the holder; the boxes of `box`'s store are the ones it empties and
    // the cache it writes. Listens to the repository's status stream at once;
    // `firstStatusDelayMs` is the stream's wait before its first status.
    AuthenticationBloc(AuthenticationRepository &repository, AuthenticationBox &box,
                       const Clock &clock, int firstStatusDelayMs = 1000);

    // Stops listening and ends the repository's stream.
    void close();

    // The boxes of one company's data, cleared when the signed-in user changes and on logout.
    static const QStringList &perCompanyBoxes();
    // Starts the clearing of every per-company box of `store` that is open; does not wait for
    // it.
    static void emptyPerCompanyBoxes(Store &store);
    // Empties the box "session" of `store` (the server's cookies kept for the real-time hub),
    // file included, at logout.
    static void forgetSessionCookies(Store &store);

private:
    QCoro::Task<void> onStatusChanged(const AuthenticationStatusChangedEvent &event);
    QCoro::Task<void> onLogout(const AuthenticationLogoutEvent &event);
    QCoro::Task<void> onSwitchAccount(const AuthenticationSwitchAccountEvent &event);
    QCoro::Task<void> onAutoLogin(const AuthenticationAutoLoginEvent &event);
    QCoro::Task<void> onGetMecureToken(const AuthenticationGetMecureTokenEvent &event);
    QCoro::Task<void> onSetLoginTime(const AuthenticationSetLoginTimeEvent &event);
    QCoro::Task<void> onLanguageChanged(const AuthenticationLanguageChangedEvent &event);
    QCoro::Task<void> signedIn();
    void publish(AuthenticationState s);

    AuthenticationRepository &m_repository;
    AuthenticationBox &m_box;
    const Clock &m_clock;
    Subscription m_status;
    int m_logouts = 0;
    bool m_published = false;
};

// ---- selectors ----
const std::optional<Authentication> &readAuthentication(const AuthenticationBloc &bloc);
std::optional<qint64> readUserId(const AuthenticationBloc &bloc);
std::optional<qint64> readCompanyId(const AuthenticationBloc &bloc);
std::optional<qint64> readClientId(const AuthenticationBloc &bloc);
std::optional<QString> readSecretCode(const AuthenticationBloc &bloc);
std::optional<QString> readPrivateCode(const AuthenticationBloc &bloc);
QString selectLanguageCode(const AuthenticationBloc &bloc);
QList<MenuItem> selectMenuItems(const AuthenticationBloc &bloc);
// By slug in list order, a later item replacing an earlier one; no slug goes under "-1".
QList<QPair<QString, MenuItem>> groupMenuItems(const AuthenticationBloc &bloc);
std::optional<MenuItem> getMenuItemBySlug(const AuthenticationBloc &bloc);
MenuItem equipmentMenuItem(const AuthenticationBloc &bloc);
MenuItem equipmentMenuItem(const AuthenticationState &state);
ValueMap selectSettings(const AuthenticationBloc &bloc);
ValueList selectMenuData(const AuthenticationBloc &bloc);
std::optional<Software> selectSoftwareFormula(const AuthenticationBloc &bloc);
bool isSupperAdmin(const AuthenticationBloc &bloc);

} // namespace tarvik
