/*
 * Decides how a user signs in, sends the matching request and reports the outcome as a status to
 * one listener. validate() asks the server about the user, signInWithProvider() or
 * decideSecondFactor() picks a ChosenSignIn, and run() carries it out; if the user check gets no
 * usable answer, the remembered user may be signed in offline. The sign-in requests share a
 * pattern: on success they write the remembered record and then report, on failure they log,
 * report unknown and rethrow. They work on the stored records, the pending credentials and the
 * offline reason.
 */
#include "repositories/authentication_repository.h"

#include "config/api_client.h"
#include "config/logger.h"
#include "config/logging_hook.h"
#include "config/maintenance_hook.h"
#include "core/async.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "storages/auth_fields.h"
#include "storages/sign_in_records.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <stdexcept>

namespace tarvik {

namespace {

// Compared with the kinds the server lists for a user; the second is also compared with the stored
// kind at sign-out.
const QString kOpenId = QStringLiteral("openid");
const QString kSaml = QStringLiteral("saml");

// Anything but 200 counts as a refusal on these calls, other 2xx answers included.
void requireOk(const ApiResponse &response, const char *what)
{
    // The status completes the text, as in "Sign-in refused: 204". Request and response travel
    // with the error, so that signInFailureOf() can sort it later.
    if (response.status != 200)
        throw ApiError(ApiErrorKind::BadResponse,
                       QString::fromLatin1(what) + QString::number(response.status),
                       response.request, response);
}

// An exception_ptr can only be looked into by rethrowing it. It must hold an exception: rethrowing
// a null one is undefined, which is why the callers get here only after testing `error`.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Guards the deletion of stored sign-in data after a failed request: a timeout or a server error
// must not cost the user their remembered record.
bool isRefusal(std::exception_ptr e)
{
    return signInFailureOf(e) == SignInFailure::refused;
}

void info(const QString &line)
{
    signInLog(LogLevel::Info, line);
}

void failure(const QString &line)
{
    signInLog(LogLevel::Error, line);
}

// A single sign-on remembers who signed in and nothing else: no password of an earlier user,
// no second-factor choices that were never made for this one.
RememberMeChange singleSignOnRecord(const QString &username)
{
    return RememberMeChange{username, QString(), false, false, false};
}

} // namespace

// Sorts an error by rethrowing it and matching its type, so `error` must not be null. The status
// is looked at before the kind: a 403 is a refusal whatever its kind, while a 500 of kind
// BadResponse counts as unreachable unless it carries the maintenance payload. validate() acts on
// the difference: refused forgets the remembered user, unreachable and certificate allow the
// offline sign-in, other does neither.
SignInFailure signInFailureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        if (e.status() == 401 || e.status() == 403)
            return SignInFailure::refused;
        switch (e.kind()) {
        case ApiErrorKind::Certificate:
            return SignInFailure::certificate;
        case ApiErrorKind::Connection:
        case ApiErrorKind::Timeout:
            return SignInFailure::unreachable;
        case ApiErrorKind::BadResponse:
            // The maintenance page is the server's own word: the maintenance screen tells it.
            if (e.payload() == Maintenance::kActivatedPayload)
                return SignInFailure::other;
            return SignInFailure::unreachable;
        case ApiErrorKind::Cancelled:
        case ApiErrorKind::Other:
            break;
        }
        return SignInFailure::other;
    } catch (const JsonTypeError &) {
        // An answer with fields of the wrong type is treated like no answer, so validate() may
        // still try the offline sign-in.
        return SignInFailure::unreachable;
    } catch (...) {
        return SignInFailure::other;
    }
}

// The switch has no default, so a compiler can warn when a new status lacks a name. The text after
// it covers a value outside the enumeration.
const char *statusName(AuthenticationStatus status)
{
    switch (status) {
    case AuthenticationStatus::unknown:
        return "unknown";
    case AuthenticationStatus::authenticated:
        return "authenticated";
    case AuthenticationStatus::unauthenticated:
        return "unauthenticated";
    case AuthenticationStatus::doubleAuthenticatedCode:
        return "doubleAuthenticatedCode";
    case AuthenticationStatus::doubleAuthenticated:
        return "doubleAuthenticated";
    case AuthenticationStatus::authenticatedPhone:
        return "authenticatedPhone";
    }
    return "?";
}

// A missing "idp" becomes "unknown", which signInWithProvider() then sends as it is. The trusted
// version and the access token are read as optionals, so that an absent one stays distinct from 0
// or an empty text.
AuthenticationValidate AuthenticationValidate::formJson(const ValueMap &json)
{
    AuthenticationValidate v;
    v.authType = json::optional<QString>(json, "authType");
    v.authTypes = json::optional<QStringList>(json, "authTypes");
    v.isLogin = json::optional<bool>(json, "isLogin");
    v.mail = json::optional<QString>(json, "mail");
    v.remember = json::optional<bool>(json, "remember");
    v.trusted = json::optional<bool>(json, "trusted");
    v.username = json::optional<QString>(json, "username");
    v.tel = json::optional<QString>(json, "tel");
    v.trustedVersion = json::optional<std::optional<qint64>>(json, "trustedVersion");
    v.accessToken = json::optional<std::optional<QString>>(json, "accessToken");
    v.idp = json::optional<QString>(json, "idp", QStringLiteral("unknown"));
    return v;
}

// An argument of nullopt keeps the present value, while an empty text given as a value replaces
// it.
AuthenticationValidate AuthenticationValidate::copyWith(std::optional<QString> newAuthType,
                                                        std::optional<QString> newUsername) const
{
    AuthenticationValidate v = *this;
    if (newAuthType)
        v.authType = *newAuthType;
    if (newUsername)
        v.username = *newUsername;
    return v;
}

// ---- status stream ----

struct AuthenticationRepository::Stream : std::enable_shared_from_this<Stream>
{
    // Emptied when the subscription ends or the repository is disposed of; each delivery tests it
    // first.
    std::function<void(AuthenticationStatus)> listener;
    // Statuses reported before the stream is live, oldest first.
    QList<AuthenticationStatus> pending;
    // Stays true after the subscription ends, so a second listener is refused for the whole life
    // of the repository.
    bool listened = false;
    // Set when the first delay is over; from then on statuses go through the event loop instead of
    // into `pending`.
    bool live = false;
    bool disposed = false;

    // From the event loop, in the order reported: a status never reaches the listener inside
    // the operation that reported it.
    void deliver(AuthenticationStatus s)
    {
        if (disposed)
            return;
        if (!live) {
            pending.append(s);
            return;
        }
        // The queued call holds only a weak pointer, so it does not keep the stream alive, and it
        // tests everything again when it runs: the repository may have been disposed of, or the
        // listener removed, since the status was reported.
        std::weak_ptr<Stream> weak = weak_from_this();
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, s] {
                    const auto self = weak.lock();
                    if (!self || self->disposed || !self->listener)
                        return;
                    auto l = self->listener; // the listener may end the subscription
                    l(s);
                },
                Qt::QueuedConnection);
    }
};

AuthenticationRepository::AuthenticationRepository(ApiClient &api, SignInRecords &records,
                                                   SingleSignOn *sso)
    : m_api(api), m_records(records), m_sso(sso), m_stream(std::make_shared<Stream>())
{ }

AuthenticationRepository::~AuthenticationRepository()
{
    dispose();
}

// May be called once; a second call throws. The listener first hears `unknown` after the delay,
// then whatever was reported meanwhile: with `authenticated` waiting, it gets unknown,
// authenticated. The returned subscription removes the listener and may outlive the repository,
// since it too holds only a weak pointer.
Subscription
AuthenticationRepository::listenStatus(std::function<void(AuthenticationStatus)> listener,
                                       int firstDelayMs)
{
    if (m_stream->listened)
        throw std::logic_error("the authentication status is listened to once");
    m_stream->listened = true;
    m_stream->listener = std::move(listener);
    std::weak_ptr<Stream> weak = m_stream;
    QTimer::singleShot(firstDelayMs, [weak] {
        const auto s = weak.lock();
        if (!s || s->disposed || !s->listener)
            return;
        // Set before the loop: a status that a listener causes while the waiting ones are handed
        // out is then queued on the event loop and arrives after them, in order.
        s->live = true;
        QList<AuthenticationStatus> queued{AuthenticationStatus::unknown};
        queued.append(std::exchange(s->pending, {}));
        for (AuthenticationStatus status : queued) {
            // Tested on each turn, because the listener just called may have ended the
            // subscription or disposed of the repository.
            if (!s->listener || s->disposed)
                return;
            auto l = s->listener;
            l(status);
        }
    });
    return Subscription([weak] {
        if (const auto s = weak.lock())
            s->listener = nullptr;
    });
}

// May be called more than once, as the destructor calls it again. Calls already queued on the
// event loop find the flag set and do nothing.
void AuthenticationRepository::dispose()
{
    m_stream->disposed = true;
    m_stream->listener = nullptr;
    m_stream->pending.clear();
}

// The status is logged at once, even when its delivery has to wait for the listener.
void AuthenticationRepository::report(AuthenticationStatus status)
{
    info(QStringLiteral("Authentication status: ") + QLatin1String(statusName(status)));
    m_stream->deliver(status);
}

QUrl AuthenticationRepository::apiHost() const
{
    return m_api.baseUrl();
}

// ---- sign-in decision ----

QCoro::Task<void> AuthenticationRepository::validate(QString username, QString password,
                                                     bool rememberChecked)
{
    // A remembered badge comes back here as a user name.
    info(QStringLiteral("User check: ") + loggedSignInName(username));
    // A new decision: the code screens of an earlier one are over, and so are the requests
    // sent before it.
    m_pending.reset();
    endSessionRequests();
    // The error is carried out of the try because a catch block may not contain co_await, and the
    // handling below has to wait for the stored records. The other sign-in coroutines here do the
    // same.
    std::exception_ptr error;
    ChosenSignIn chosen;
    try {
        QCoro::Task<ApiResponse> call
                = m_api.post(QStringLiteral("/api/auth/validate_user"),
                             auth_fields::object("username", username, "password", password));
        const ApiResponse response = co_await call;
        requireOk(response, "Failed to validate user: ");
        if (!response.data.isMap())
            throw ApiError(ApiErrorKind::BadResponse,
                           QStringLiteral("the user check gave no JSON object"), response.request,
                           response);
        // The name as typed replaces the one in the answer, so the later comparisons with stored
        // records and the sign-in itself use what the user entered.
        const AuthenticationValidate answer
                = AuthenticationValidate::formJson(response.data.toMap())
                          .copyWith(std::nullopt, username);
        // A provider takes precedence: if the server lists openid or saml, neither the password
        // nor a second factor is used. The choice is only made here and carried out after the try,
        // since an error from the sign-in must not be handled as a failed user check, with a
        // second report and an offline attempt.
        if (answer.authTypes.contains(kOpenId) || answer.authTypes.contains(kSaml))
            chosen = co_await signInWithProvider(answer);
        else
            chosen = co_await decideSecondFactor(answer, password, rememberChecked);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // Awaited, so that a sign-in the server refuses ends the attempt as a failure; it
        // reports and cleans up after itself.
        co_await run(std::move(chosen));
        co_return;
    }

    const SignInFailure why = signInFailureOf(error);
    if (why == SignInFailure::unreachable || why == SignInFailure::certificate) {
        failure(QStringLiteral("Server not reached for the user check: ") + describe(error));
        if (co_await signInOffline(username, password)) {
            info(QStringLiteral("Signed in offline: ") + loggedSignInName(username));
            // Set before the report, so the reason is in place when the listener learns of the
            // sign-in.
            m_offline = why == SignInFailure::certificate ? OfflineReason::certificate
                                                          : OfflineReason::unreachable;
            report(AuthenticationStatus::authenticated);
            co_return;
        }
    }
    // Reached by a failed offline attempt as well as by errors that allow none. The caller learns
    // of the failure twice: as the status unknown and as the original exception.
    failure(QStringLiteral("Failed to validate user: ") + describe(error));
    // Only the server's refusal forgets the remembered user: otherwise they keep their offline
    // sign-in, whoever typed other credentials meanwhile.
    if (why == SignInFailure::refused)
        startDetached(m_records.deleteRememberMeStorage(), "forgetting the remembered user");
    report(AuthenticationStatus::unknown);
    failure(QStringLiteral("Authentication failed, user is unknown."));
    std::rethrow_exception(error);
}

QCoro::Task<bool> AuthenticationRepository::signInOffline(QString username, QString password)
{
    // The user name must match the remembered one exactly, case included. The passwords are
    // compared last, by a function whose time is meant not to depend on where they differ.
    const RememberMe r = co_await m_records.getRememberMeStorageValue();
    // A single sign-on remembers no password: an empty one must not open the session offline.
    if (!r.hasValue || r.password.isEmpty() || r.username != username)
        co_return false;
    co_return constantTimeEquals(r.password, password);
}

QCoro::Task<AuthenticationRepository::ChosenSignIn>
AuthenticationRepository::signInWithProvider(AuthenticationValidate answer)
{
    // openid is tested first and wins when both providers are listed.
    if (answer.authTypes.contains(kOpenId)) {
        info(QStringLiteral("Sign-in kind: openid"));
        co_await m_records.deleteAuthUserStorage();
        std::optional<ValueMap> set = co_await m_records.getToken();
        // A stored set is reused for its own user only.
        if (set && set->value("email").toText().compare(answer.username, Qt::CaseInsensitive) != 0)
            set.reset();
        // The provider is asked only when no stored set is left for this user. Without a sign-on
        // object a stored set still works, and only a missing one fails.
        if (!set) {
            if (!m_sso)
                throw std::runtime_error("Microsoft sign-in is not available");
            set = co_await m_sso->loginOpenId();
        }
        // Added to a stored set as well as to a fresh one, because loginOpenId() posts the set as
        // it is.
        set->insert("navigation_type", "app");
        set->insert("loginType", "microsoft");
        ChosenSignIn chosen;
        chosen.kind = ChosenSignIn::Kind::openId;
        chosen.tokenSet = std::move(*set);
        co_return chosen;
    }

    info(QStringLiteral("Sign-in kind: saml"));
    std::optional<QString> token = co_await m_records.getSamlToken();
    // A stored token spares the window. If it is missing and there is no sign-on object, the token
    // stays empty and the check below ends the attempt.
    if (!token && m_sso) {
        QUrl start = apiHost();
        // Appended to the path of the base URL, so a server under "/x" is asked at
        // "/x/saml/login". The provider name is encoded, so that a character such as "&" in it
        // cannot split the query.
        start.setPath(start.path() + QStringLiteral("/saml/login"));
        start.setQuery(QStringLiteral("idp=") + encodeQueryValue(answer.idp));
        token = co_await m_sso->openSamlWindow(start,
                                               apiHost().toString() + QStringLiteral("/app"));
    }
    if (!token) {
        failure(QStringLiteral("SAML token is null, cannot proceed with SAML login."));
        throw std::runtime_error("SAML token is null, cannot proceed with SAML login.");
    }
    ChosenSignIn chosen;
    chosen.kind = ChosenSignIn::Kind::saml;
    chosen.token = *token;
    chosen.idp = answer.idp;
    co_return chosen;
}

// Gives a password sign-in when no second factor is due; otherwise keeps the credentials in
// m_pending, reports which screen comes next and returns a choice that sends nothing.
QCoro::Task<AuthenticationRepository::ChosenSignIn>
AuthenticationRepository::decideSecondFactor(AuthenticationValidate answer, QString password,
                                             bool rememberChecked)
{
    ChosenSignIn passwordSignIn;
    passwordSignIn.kind = ChosenSignIn::Kind::password;
    passwordSignIn.username = answer.username;
    passwordSignIn.password = password;
    passwordSignIn.rememberChecked = rememberChecked;
    QString authType = answer.authType;
    // With no kind named, the first listed one counts: "" with ["sms", "email"] becomes "sms". If
    // both are empty, the user has no second factor.
    if (authType.isEmpty() && !answer.authTypes.isEmpty())
        authType = answer.authTypes.first();
    info(QStringLiteral("Sign-in kind: ")
         + (authType.isEmpty() ? QStringLiteral("password") : authType));

    if (authType.isEmpty()) {
        // A user without a second factor needs neither the pending record nor the trusted device,
        // so those of an earlier sign-in are removed.
        co_await m_records.deleteAuthUserStorage();
        co_await m_records.deleteTrustedDeviceStorage();
        // Replaced once the server accepts the sign-in: until then it keeps the offline one.
        passwordSignIn.freshRecord = true;
        co_return passwordSignIn;
    }

    const TrustedAccount trusted
            = co_await m_records.getInfoTrusted(answer.trustedVersion, answer.username);
    const bool remembered = co_await m_records.isDARememberMe(answer.username);
    // Name and version must both match. A device trusted under version 3 is asked for the factor
    // again once the server answers 4, unless the user is remembered.
    const bool trustedHere = trusted.isTrusted && trusted.username == answer.username
            && trusted.trustedVersion == answer.trustedVersion;
    info(QStringLiteral("Trusted account: %1, remembered: %2")
                 .arg(trustedHere ? "yes" : "no", remembered ? "yes" : "no"));
    if (trustedHere || remembered)
        co_return passwordSignIn;

    const PendingTwoFactor pending{authType,        answer.authTypes,      answer.isLogin,
                                   answer.username, answer.trustedVersion, true};
    // What the code and phone screens sign in with once the factor is passed.
    m_pending = SignInCredentials{answer.username, password};
    // The first matching branch decides. "sms" with an empty phone number therefore leads to the
    // phone screen, and no pending record is written.
    if (answer.tel.isEmpty()) {
        report(AuthenticationStatus::authenticatedPhone);
    } else if (answer.isLogin || authType == u"email" || authType == u"sms") {
        // Written before the report, so the record is already there when the code screen opens.
        co_await m_records.addAuthUserStorage(pending);
        report(AuthenticationStatus::doubleAuthenticatedCode);
    } else if (answer.authTypes.contains(QStringLiteral("authenticator"))) {
        co_await m_records.addAuthUserStorage(pending);
        report(answer.isLogin ? AuthenticationStatus::doubleAuthenticatedCode
                              : AuthenticationStatus::doubleAuthenticated);
    }
    co_return ChosenSignIn{};
}

// Errors pass through to the caller of validate(); the sign-in called here has already logged and
// reported them.
QCoro::Task<void> AuthenticationRepository::run(ChosenSignIn chosen)
{
    switch (chosen.kind) {
    // The decision led to a code or phone screen, which goes on from there.
    case ChosenSignIn::Kind::none:
        co_return;
    case ChosenSignIn::Kind::password: {
        PasswordSignIn how{chosen.username, chosen.password, chosen.rememberChecked, false,
                           chosen.freshRecord};
        co_await signIn(std::move(how));
        co_return;
    }
    case ChosenSignIn::Kind::openId:
        co_await loginOpenId(std::move(chosen.tokenSet));
        co_return;
    case ChosenSignIn::Kind::saml:
        co_await loginSaml(chosen.token, chosen.idp);
        co_return;
    }
}

// ---- sign-in requests ----

QCoro::Task<void> AuthenticationRepository::login(QString username, QString password,
                                                  bool rememberChecked)
{
    return signIn(PasswordSignIn{std::move(username), std::move(password), rememberChecked});
}

// The badge code takes the place of the user name in the same request. It differs in how it is
// logged, and no wish to be remembered goes with it.
QCoro::Task<void> AuthenticationRepository::loginWithBadge(QString code, QString password)
{
    return signIn(PasswordSignIn{std::move(code), std::move(password), false, true});
}

QCoro::Task<void> AuthenticationRepository::signIn(PasswordSignIn how)
{
    // References into `how`, which is a by-value parameter and so lives in the coroutine as long
    // as they are used.
    const QString &username = how.username;
    const QString &password = how.password;
    const bool rememberChecked = how.rememberChecked;
    std::exception_ptr error;
    try {
        QCoro::Task<ApiResponse> call
                = m_api.post(QStringLiteral("/login"),
                             auth_fields::object("login", username, "password", password,
                                                 "navigation_type", "app"));
        const ApiResponse response = co_await call;
        requireOk(response, "Sign-in refused: ");

        RememberMe r;
        PendingTwoFactor p;
        // A fresh record takes over nothing from the old one: `r` and `p` stay as constructed, so
        // no second-factor flag of an earlier sign-in slips into the new record.
        if (!how.freshRecord) {
            r = co_await m_records.getRememberMeStorageValue();
            try {
                p = co_await m_records.getAuthUserStorageValue();
            } catch (const std::exception &e) {
                // Only a warning: the server has already accepted the sign-in, and without this
                // record the flags come from the remembered user alone.
                qCWarning(lcStore) << "Pending second factor unreadable:" << e.what();
            }
        }
        // Flags are taken over only for the same user. If "ann" is remembered with the box ticked
        // and signs in again without ticking it, isDARemember stays true; for "bob" it is false.
        const bool known = username == r.username || (p.username && username == *p.username);
        const bool isDA = known && (r.isDA || p.authType.has_value());
        // "Rester connecté" ticked for this sign-in counts now that the server accepted it.
        const bool isDARemember = rememberChecked
                || (username == r.username && (r.isRememberChecked || r.isDARemember));
        // Left empty when the box is not ticked on an ordinary sign-in, so the store can tell "no
        // choice made" from an explicit false. A fresh record states the choice either way.
        std::optional<bool> checked;
        if (rememberChecked || how.freshRecord)
            checked = rememberChecked;
        // Named: GCC 12 destroys a braced temporary inside co_await twice.
        const RememberMeChange change{username, password, isDA, isDARemember, checked};
        co_await m_records.addRememberMeStorage(change);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // The credentials kept for the code and phone screens have served their purpose, and a
        // session accepted by the server is no longer an offline one.
        m_pending.reset();
        m_offline = OfflineReason::none;
        info(QStringLiteral("Signed in: ")
             + (how.badge ? loggedBadge(username) : loggedSignInName(username)));
        report(AuthenticationStatus::authenticated);
        co_return;
    }
    failure(QStringLiteral("Sign-in failed: ") + describe(error));
    // A sign-in the server did not refuse refused nobody.
    if (isRefusal(error))
        startDetached(m_records.deleteRememberMeStorage(), "forgetting the remembered user");
    report(AuthenticationStatus::unknown);
    std::rethrow_exception(error);
}

// Posts the whole token set and remembers its "email" as the user name. The set is copied into the
// request.
QCoro::Task<void> AuthenticationRepository::loginOpenId(ValueMap tokenSet)
{
    std::exception_ptr error;
    const QString email = tokenSet.value("email").toText();
    try {
        QCoro::Task<ApiResponse> call
                = m_api.post(QStringLiteral("/login/social"), Value(tokenSet));
        const ApiResponse response = co_await call;
        requireOk(response, "Microsoft sign-in refused: ");
        const RememberMeChange change = singleSignOnRecord(email);
        co_await m_records.addRememberMeStorage(change);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        m_offline = OfflineReason::none;
        info(QStringLiteral("Signed in with Microsoft: ") + email);
        report(AuthenticationStatus::authenticated);
        co_return;
    }
    failure(QStringLiteral("Microsoft sign-in failed: ") + describe(error));
    // A set the server refused would be refused again: the next sign-in gets a fresh one.
    if (isRefusal(error)) {
        co_await m_records.removeToken();
        startDetached(m_records.deleteRememberMeStorage(), "forgetting the remembered user");
    }
    report(AuthenticationStatus::unknown);
    std::rethrow_exception(error);
}

// The answer, not the token, tells who signed in: its "mail" becomes the remembered name. Token
// and kind are stored only after the server accepted them, so that the next sign-in can do without
// the window.
QCoro::Task<void> AuthenticationRepository::loginSaml(QString token, QString idp)
{
    std::exception_ptr error;
    QString mail;
    try {
        QCoro::Task<ApiResponse> call
                = m_api.get(QStringLiteral("/saml/auth"),
                            auth_fields::object("access_token", token, "idp", idp));
        const ApiResponse response = co_await call;
        requireOk(response, "SAML sign-in refused: ");
        mail = response.data.toMap().value("mail").toText();
        const RememberMeChange change = singleSignOnRecord(mail);
        co_await m_records.addRememberMeStorage(change);
        co_await m_records.setAuthType();
        co_await m_records.setSamlToken(token);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        m_offline = OfflineReason::none;
        info(QStringLiteral("Signed in with SAML: ") + mail);
        report(AuthenticationStatus::authenticated);
        co_return;
    }
    failure(QStringLiteral("SAML sign-in failed: ") + describe(error));
    // A token the server refused would be refused again: the next sign-in opens the window.
    if (isRefusal(error)) {
        // Guarded, so that a failed deletion is only logged and neither replaces the sign-in error
        // nor keeps the status from being reported.
        try {
            co_await m_records.removeSamlToken();
        } catch (const std::exception &e) {
            qCWarning(lcStore) << "Refused SAML token not deleted:" << e.what();
        }
        startDetached(m_records.deleteRememberMeStorage(), "forgetting the remembered user");
    }
    report(AuthenticationStatus::unknown);
    std::rethrow_exception(error);
}

// Ends the provider's session, forgets the user and then tells the server. A standard exception on
// the way does not reach the caller: the outcome is the status, unknown after a complete sign-out
// and unauthenticated after a failed one.
QCoro::Task<void> AuthenticationRepository::logout()
{
    m_pending.reset();
    if (m_sso) {
        try {
            co_await m_sso->endSession();
        } catch (const std::exception &e) {
            // A provider session that cannot be ended does not stop the rest of the sign-out.
            qCWarning(lcData) << "End session error:" << e.what();
        }
    }
    bool failed = false;
    try {
        const std::optional<QString> kind = co_await m_records.getAuthType();
        co_await m_records.deleteRememberMeStorage();
        // A missing kind compares unequal to saml and so takes the plain sign-out.
        if (kind == kSaml) {
            co_await m_records.removeSamlData();
            if (!m_sso)
                throw std::runtime_error("SAML sign-out is not available");
            QUrl start = apiHost();
            start.setPath(start.path() + QStringLiteral("/saml/logout"));
            co_await m_sso->openSamlWindow(start, apiHost().toString() + QStringLiteral("/login"));
        } else {
            QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/logout"));
            co_await call;
        }
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Logout failed:" << e.what();
        failed = true;
    }
    if (!failed) {
        report(AuthenticationStatus::unknown);
        co_return;
    }
    try {
        // Tried again, because the first deletion may have failed or not been reached, for
        // instance when reading the kind threw.
        co_await m_records.deleteRememberMeStorage();
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Remembered user not deleted:" << e.what();
    }
    report(AuthenticationStatus::unauthenticated);
}

QCoro::Task<void> AuthenticationRepository::autoLogin(qint64 companyId, qint64 userId)
{
    bool ok = false;
    try {
        QCoro::Task<ApiResponse> call
                = m_api.post(QStringLiteral("/auth/auto_login"),
                             auth_fields::object("utilisateurId", userId, "entrepriseId", companyId,
                                                 "isTarvik", false));
        const ApiResponse response = co_await call;
        // An answer other than 200 that does not throw changes nothing: no status is reported and
        // the caller gets no error.
        ok = response.status == 200;
    } catch (...) {
        report(AuthenticationStatus::unauthenticated);
        throw;
    }
    if (ok)
        report(AuthenticationStatus::authenticated);
}

// Follows autoLogin(): 200 reports authenticated, and an error reports unauthenticated before it
// is passed on.
QCoro::Task<void> AuthenticationRepository::validateSwitchAuth(qint64 id)
{
    bool ok = false;
    try {
        QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/auth-validate/switch"),
                                                   auth_fields::object("id", id));
        const ApiResponse response = co_await call;
        ok = response.status == 200;
    } catch (...) {
        report(AuthenticationStatus::unauthenticated);
        throw;
    }
    if (ok)
        report(AuthenticationStatus::authenticated);
}

// None stands for a failed request, an unreadable answer and a body that is no object alike. The
// authentication status is left as it is.
QCoro::Task<std::optional<Authentication>> AuthenticationRepository::getUser()
{
    try {
        QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/getConnectedUser"));
        const ApiResponse response = co_await call;
        if (response.data.isMap())
            co_return Authentication::fromJson(response.data.toMap());
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Connected user not read:" << e.what();
    }
    co_return std::nullopt;
}

// True means that no maintenance was seen. A 302 to "/maintenance" gives false; a 302 to "/login",
// a 503 or a failed probe gives true, so being offline is not taken for maintenance.
QCoro::Task<bool> AuthenticationRepository::checkMaintenance()
{
    try {
        RequestOptions options;
        options.responseType = ResponseType::PlainText;
        // Every status is accepted and redirects are not followed, because the redirect itself is
        // the sign looked for: followed or raised as an error, its target could not be read below.
        options.acceptStatus = [](int) {
            return true;
        };
        options.followRedirects = false;
        QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/app"), {}, std::move(options));
        const ApiResponse response = co_await call;
        const QList<QByteArray> location = response.headerValues("location");
        if (response.status == 302 && !location.isEmpty()
            && location.first().contains("maintenance"))
            co_return false;
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Maintenance probe failed:" << e.what();
    }
    co_return true;
}

// Does nothing without a device id or a stored token. Adding and removing use the same request and
// differ in `isDelete`.
QCoro::Task<void> AuthenticationRepository::updateDeviceTokens(QString deviceId, bool isDelete)
{
    const std::optional<QString> token = co_await m_records.getDeviceTokenStorage();
    if (deviceId.isEmpty() || !token)
        co_return;
    QCoro::Task<ApiResponse> call = m_api.put(
            QStringLiteral("/api/utilisateur/device_tokens/update"),
            auth_fields::object("deviceId", deviceId, "deviceToken", *token, "isDelete", isDelete));
    co_await call;
}

// Gives the decoded body as it came; its shape is left to the caller.
QCoro::Task<Value> AuthenticationRepository::getMecureToken(ValueMap queryParameters)
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/auth/get_mercure_token"), std::move(queryParameters));
    const ApiResponse response = co_await call;
    co_return response.data;
}

// Returns the entries listed under "content" as texts, in the order of the answer.
QCoro::Task<QStringList> AuthenticationRepository::registerMecureToken(ValueMap body)
{
    QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/api/auth/register_mercure_token"),
                                               Value(std::move(body)));
    const ApiResponse response = co_await call;
    QStringList topics;
    for (const Value &v : response.data.toMap().value("content").toList())
        topics.append(v.toText());
    co_return topics;
}

namespace {

QCoro::Task<void> postLanguage(ApiClient &api, QString languageCode)
{
    QCoro::Task<ApiResponse> call = api.post(QStringLiteral("/api/utilisateur/update_language"),
                                             auth_fields::object("languageCode", languageCode));
    co_await call;
}

} // namespace

// For callers that want to wait: unlike updateLanguage(), it passes a failure on.
QCoro::Task<void> AuthenticationRepository::sendLanguage(QString languageCode)
{
    return postLanguage(m_api, std::move(languageCode));
}

void AuthenticationRepository::updateLanguage(QString languageCode)
{
    // The lambda takes the client and the code as parameters instead of capturing them. Parameters
    // are kept in the coroutine's frame, whereas captures belong to the lambda object, which is
    // gone after this statement while the request still runs. The client is a reference and must
    // outlive the request.
    startDetached(
            [](ApiClient &api, QString code) -> QCoro::Task<void> {
                try {
                    co_await postLanguage(api, std::move(code));
                } catch (const std::exception &e) {
                    qCInfo(lcData) << "Language not sent:" << e.what();
                }
            }(m_api, std::move(languageCode)),
            "language update");
}

} // namespace tarvik
