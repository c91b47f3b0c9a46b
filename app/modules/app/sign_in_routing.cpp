/*
 * Turns authentication states into navigation. The constructor listens for changes, and start()
 * adds the remembered flag and the server's end of session. A change that passes the client
 * comparison goes to route(), which handles the signed-out states itself and hands the others to
 * navigateLogin(). That one awaits the maintenance check first, then picks a screen by status or,
 * for a full sign-in, queues the start-up loads. Both are detached coroutines on the state they
 * were given, so they may still be suspended when the next change arrives.
 */
#include "modules/app/sign_in_routing.h"

#include "blocs/login/login_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "config/logging_hook.h"
#include "config/maintenance_hook.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/app/shell_context.h"
#include "modules/app/shell_links.h"
#include "modules/app/shell_sync.h"
#include "modules/app/startup_loads.h"
#include "repositories/authentication_repository.h"
#include "repositories/two_fa_repository.h"
#include "storages/sign_in_records.h"

#include <QPointer>

namespace tarvik {

namespace {

constexpr int kOfflineNoticeMs = 6000;

// Empty both without a session record and with a record that names no client;
// onAuthenticationChanged() treats the two alike.
std::optional<qint64> clientOf(const AuthenticationState &state)
{
    return state.authentication ? state.authentication->client : std::nullopt;
}

// A status still unknown counts as signed out and so leads to the login screen. The second-factor
// statuses do not: they go on to navigateLogin().
bool signedOut(AuthenticationStatus status)
{
    return status == AuthenticationStatus::unknown
            || status == AuthenticationStatus::unauthenticated;
}

// The first software with the forms code wins. A missing record, a missing list and a list without
// that code all give an empty result, on which navigateLogin() refuses access to an authenticated
// user.
std::optional<qint64> formsSoftwareId(const std::optional<Authentication> &authentication)
{
    if (!authentication || !authentication->softwares)
        return std::nullopt;
    for (const Software &software : *authentication->softwares) {
        if (software.code == u"formulaires")
            return software.id;
    }
    return std::nullopt;
}

Value twoFaArguments(const QString &username, const QString &password, qint64 trustedVersion)
{
    return Value(ValueMap{
            {"username", username}, {"password", password}, {"trustedVersion", trustedVersion}});
}

Value phoneArguments(const QString &username, const QString &password)
{
    return Value(ValueMap{{"username", username}, {"password", password}});
}

Value authLoginArguments()
{
    return Value(ValueMap{{"isLogin", true}});
}

} // namespace

SignInRouting::SignInRouting(ShellContext &context, StartupLoads &loads, ShellLinks &links,
                             ShellSync &sync, QObject *parent)
    : QObject(parent), m_context(context), m_loads(loads), m_links(links), m_sync(sync)
{
    AuthenticationBloc &authentication = m_context.services.registry.get<AuthenticationBloc>();
    // The state already held becomes the base of the first comparison; it is not routed from here.
    m_lastAuthentication = authentication.state();
    connect(&authentication, &StateHolderBase::changed, this,
            &SignInRouting::onAuthenticationChanged);
}

void SignInRouting::start()
{
    // Not awaited: until the storage has answered, m_remembered stays false and a signed-out state
    // opens the login screen.
    startDetached(readRememberedUser(), "remembered user");
    m_sessionExpiredSubscription = onSessionExpired([this] { sessionExpired(); });
}

QCoro::Task<void> SignInRouting::readRememberedUser()
{
    // The object may be destroyed while the read is suspended, so the pointer is tested before a
    // member is touched again.
    QPointer<SignInRouting> self(this);
    const RememberMe remembered = co_await m_context.services.records.getRememberMeStorageValue();
    if (!self)
        co_return;
    // Nothing stored means not remembered. A stored record counts as remembered unless isDA is
    // set, when isDARemember decides: isDA true with isDARemember false gives false.
    m_remembered
            = !remembered.hasValue ? false : (remembered.isDA ? remembered.isDARemember : true);
    // After the assignment, so that a rebuild asking isRemembered() gets the stored answer.
    m_context.rebuild();
}

void SignInRouting::sessionExpired()
{
    // What was routed for the ended session is over: the next sign-in, of this user or of
    // another of the same company, is routed again and builds its own menu.
    m_lastAuthentication = AuthenticationState{};
    m_context.sessionExpired = true;
    // The hub would keep asking grants for the ended session; their refusals, sent during the
    // next sign-in, would end that one too.
    m_sync.endHub();
    m_context.services.registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
}

void SignInRouting::onAuthenticationChanged()
{
    const AuthenticationState next = m_context.services.registry.get<AuthenticationBloc>().state();
    const std::optional<qint64> before = clientOf(m_lastAuthentication);
    const std::optional<qint64> after = clientOf(next);
    // Replaced before the early return below, so the next change is compared with this state even
    // when this one is not routed.
    m_lastAuthentication = next;
    // Only an unchanged, present client is skipped: 7 to 7 stops here, even if the status differs,
    // while 7 to 8 and none to 7 are routed. None to none is routed too, or a move from signed out
    // to a second-factor status without a client would open no screen.
    if ((before || after) && before == after)
        return;
    startDetached(route(next), "sign-in routing");
}

// The state is taken by value because the coroutine can outlive the caller's local copy.
QCoro::Task<void> SignInRouting::route(AuthenticationState state)
{
    // The hub's grant and topics were the signed-out user's: nothing of theirs reaches the next.
    if (signedOut(state.status))
        m_sync.endHub();
    // Read before the state is moved into navigateLogin() below.
    const std::optional<qint64> softwareId = formsSoftwareId(state.authentication);
    // Runs ahead of the maintenance and software checks, so the chat manager starts even when one
    // of those screens follows. The token update is detached and does not hold up the routing.
    if (state.status == AuthenticationStatus::authenticated && state.authentication) {
        m_context.services.registry.get<MessagingCalls>().startChatManager();
        // The desktop has no push-notification device id, so nothing is sent yet.
        startDetached(
                m_context.services.registry.get<AuthenticationRepository>().updateDeviceTokens(
                        QString()),
                "device tokens");
    }
    if (m_remembered) {
        // With a remembered user the signed-out state goes to the login bloc instead of opening
        // the login screen here.
        if (signedOut(state.status))
            m_context.services.registry.get<LoginBloc>().add(LoginEventInit{});
        else
            co_await navigateLogin(std::move(state), softwareId);
        co_return;
    }
    if (signedOut(state.status)) {
        // When login is already on top it is left alone, since opening it again would replace the
        // screen in use with a new one.
        if (m_context.services.navigator.currentRoute() != shell_routes::login)
            m_context.services.navigator.pushAndRemoveAll(shell_routes::login);
        co_return;
    }
    co_await navigateLogin(std::move(state), softwareId);
}

QCoro::Task<void> SignInRouting::navigateLogin(AuthenticationState state,
                                               std::optional<qint64> softwareId)
{
    QPointer<SignInRouting> self(this);
    // The second-factor screens sign in as the user the decision ran for: never with the
    // remembered user's credentials, which may be another user's.
    QString username;
    QString password;
    // Read before the first suspension, so a change to the login state during the maintenance
    // check does not alter what the second-factor screens receive. The login state serves only
    // when no sign-in is pending.
    if (const std::optional<SignInCredentials> pending
        = m_context.services.registry.get<AuthenticationRepository>().pendingSignIn()) {
        username = pending->username;
        password = pending->password;
    } else {
        const LoginState &login = m_context.services.registry.get<LoginBloc>().state();
        username = login.username.value;
        password = login.password.value;
    }

    const bool available = co_await m_context.services.registry.get<AuthenticationRepository>()
                                   .checkMaintenance();
    if (!self)
        co_return;
    if (!available) {
        m_context.services.navigator.pushAndRemoveAll(QString(Maintenance::kRoute));
        co_return;
    }

    Navigator &navigator = m_context.services.navigator;
    switch (state.status) {
    // route() deals with both signed-out statuses itself, so neither arrives here through it.
    case AuthenticationStatus::unknown:
    case AuthenticationStatus::unauthenticated:
        co_return;
    case AuthenticationStatus::authenticated: {
        if (!state.authentication) {
            // The session of an account switch is on its way; its own state routes.
            qCInfo(lcApp) << "Signed in, session record not read yet";
            co_return;
        }
        // Must leave before the loads, which dereference the id.
        if (!softwareId) {
            qCWarning(lcApp) << "The company has no forms software: nothing can be loaded";
            navigator.pushAndRemoveAll(shell_routes::accessDenied);
            co_return;
        }
        // Opened on what this device stored: the user is told, as the loads will not refresh.
        const OfflineReason offline
                = m_context.services.registry.get<AuthenticationRepository>().offlineReason();
        // The notice does not stop the sign-in: the loads and links below follow whatever the
        // reason, and other reasons show nothing.
        if (offline == OfflineReason::certificate)
            m_context.services.notify.showGlobalSnackBar(
                    uiText(u"Le certificat du serveur n'est pas reconnu (portail d'accès ou "
                           u"filtrage du réseau ?) : vous travaillez hors ligne, sur les données "
                           u"de cet appareil."),
                    NoticeKind::Info, kOfflineNoticeMs);
        else if (offline == OfflineReason::unreachable)
            m_context.services.notify.showGlobalSnackBar(
                    uiText(u"Le serveur ne peut pas être joint : vous travaillez hors ligne, "
                           u"sur les données de cet appareil."),
                    NoticeKind::Info, kOfflineNoticeMs);
        // run() only queues the loads on a zero timer, so openAfterSignIn() is called before they
        // are issued.
        m_loads.run(*state.authentication, *softwareId);
        m_links.openAfterSignIn();
        co_return;
    }
    case AuthenticationStatus::doubleAuthenticatedCode: {
        PendingTwoFactor pending;
        // A failed read is logged and replaced by a default record, so the second-factor screen
        // still opens.
        try {
            pending = co_await m_context.services.records.getAuthUserStorageValue();
        } catch (const std::exception &e) {
            qCWarning(lcData) << "Pending second factor unreadable:" << e.what();
            pending = PendingTwoFactor{};
        }
        if (!self)
            co_return;
        // Without a stored record the values are an empty method, an empty list, a login and
        // version 0. A stored record that lacks only the trusted version also passes 0.
        const QString authType
                = pending.hasValue ? pending.authType.value_or(QString()) : QString();
        const QStringList authTypes = pending.hasValue ? pending.authTypes : QStringList();
        const bool isLogin = pending.hasValue ? pending.isLogin : true;
        const qint64 trustedVersion = pending.hasValue ? pending.trustedVersion.value_or(0) : 0;
        m_context.services.registry.get<TwoFaBloc>().add(
                TwoFaSaveAuthTypeEvent{authType, authTypes, isLogin});
        // Only the text-message method has a code requested here.
        if (authType == u"sms")
            m_context.services.registry.get<TwoFaRepository>().sendCode();
        // Pushed over the present screen, which stays beneath to go back to.
        m_context.services.navigator.push(shell_routes::twoFa,
                                          twoFaArguments(username, password, trustedVersion));
        co_return;
    }
    case AuthenticationStatus::doubleAuthenticated:
        // Clears the stack, whereas the phone case below keeps the screen it was opened from.
        navigator.pushAndRemoveAll(shell_routes::authLogin, authLoginArguments());
        co_return;
    case AuthenticationStatus::authenticatedPhone:
        navigator.push(shell_routes::twoFaPhone, phoneArguments(username, password));
        co_return;
    }
}

} // namespace tarvik
