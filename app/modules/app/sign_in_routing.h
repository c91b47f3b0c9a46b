#pragma once

// Turns the sign-in status into screens: the login screen when signed out (unless a remembered
// user signs in again), the maintenance page, the second-factor screens, and on a sign-in the
// start-up loads and what waits to open.

#include "blocs/authentication/authentication_bloc.h"
#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace tarvik {

class ShellLinks;
class ShellSync;
class StartupLoads;
struct ShellContext;

class SignInRouting final : public QObject
{
public:
    SignInRouting(ShellContext &context, StartupLoads &loads, ShellLinks &links, ShellSync &sync,
                  QObject *parent);

    // Reads the remembered user and follows the server's end of the session.
    void start();
    bool isRemembered() const { return m_remembered; }

private:
    void onAuthenticationChanged();
    void sessionExpired();
    QCoro::Task<void> route(AuthenticationState state);
    QCoro::Task<void> navigateLogin(AuthenticationState state, std::optional<qint64> softwareId);
    QCoro::Task<void> readRememberedUser();

    ShellContext &m_context;
    StartupLoads &m_loads;
    ShellLinks &m_links;
    ShellSync &m_sync;
    bool m_remembered = false;
    AuthenticationState m_lastAuthentication;
    Subscription m_sessionExpiredSubscription;
};

} // namespace tarvik
