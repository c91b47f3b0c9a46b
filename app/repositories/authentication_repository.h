#pragma once

// The server side of sign-in: which way a user signs in, the sign-in, logout, account switch
// and automatic sign-in requests, and the status stream that reports each outcome.
//
// Whether a second factor is asked is decided here, from the server's user check and the records
// of this device (trusted accounts, a remembered choice). The server must enforce the second
// factor on its own: nothing the client decides can stand in for that.

#include "core/value.h"
#include "models/access/authentication.h"
#include "platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarvik {

class ApiClient;
class SignInRecords;

enum class AuthenticationStatus {
    unknown,
    authenticated,
    unauthenticated,
    doubleAuthenticatedCode,
    doubleAuthenticated,
    authenticatedPhone,
};

const char *statusName(AuthenticationStatus status);

// How a sign-in that failed ended. Only a refusal costs the remembered user: what a captive
// portal, a gateway or a failing server answers says nothing of the credentials.
enum class SignInFailure {
    refused, // the server said no: 401 or 403
    unreachable, // no usable answer: no connection or none in time, a 5xx or another status, an
                 // answer that is not the JSON asked for
    certificate, // the server's certificate was not accepted
    other, // on this device: a record, the identity provider, the maintenance mode
};
SignInFailure signInFailureOf(std::exception_ptr error);

// Why the last sign-in was the offline one.
enum class OfflineReason { none, unreachable, certificate };

// The server's answer about a user name: its second factors or identity providers.
struct AuthenticationValidate
{
    QString authType;
    QStringList authTypes;
    bool isLogin = false;
    QString mail;
    bool remember = false;
    bool trusted = false;
    QString username;
    QString tel;
    std::optional<qint64> trustedVersion;
    std::optional<QString> accessToken;
    QString idp = QStringLiteral("unknown");

    // Throws JsonTypeError naming a key of the wrong type.
    static AuthenticationValidate formJson(const ValueMap &json);
    AuthenticationValidate copyWith(std::optional<QString> authType,
                                    std::optional<QString> username) const;

    friend bool operator==(const AuthenticationValidate &, const AuthenticationValidate &)
            = default;
};

// The identity-provider side of sign-in: the browser and window flows live above this layer.
class SingleSignOn
{
public:
    virtual ~SingleSignOn() = default;
    // A fresh Microsoft sign-in: the token set as Token::toJson gives it, already stored.
    virtual QCoro::Task<ValueMap> loginOpenId() = 0;
    // Ends the provider's session when a set is stored, and forgets the set.
    virtual QCoro::Task<void> endSession() = 0;
    // Runs the window from `start` until an address beginning with `endPrefix`; that address's
    // "access_token", or none (also when the user closes the window).
    virtual QCoro::Task<std::optional<QString>> openSamlWindow(QUrl start, QString endPrefix) = 0;
};

// The user name and password a sign-in decision ran with.
struct SignInCredentials
{
    QString username;
    QString password;

    friend bool operator==(const SignInCredentials &, const SignInCredentials &) = default;
};

class AuthenticationRepository
{
public:
    // All must outlive the repository. `sso` may be null where no provider is set up: a user
    // who needs one then fails to sign in.
    AuthenticationRepository(ApiClient &api, SignInRecords &records, SingleSignOn *sso);
    ~AuthenticationRepository();
    AuthenticationRepository(const AuthenticationRepository &) = delete;
    AuthenticationRepository &operator=(const AuthenticationRepository &) = delete;

    // One listener only (a second throws std::logic_error). `firstDelayMs` after listening it
    // hears unknown, then every status reported, in order; those reported before are kept.
    Subscription listenStatus(std::function<void(AuthenticationStatus)> listener,
                              int firstDelayMs = 1000);
    // Ends the stream: nothing is delivered afterwards.
    void dispose();

    // The sign-in decision, and the sign-in it chose: completes with that sign-in, and fails
    // when the server refused it (its outcome also reports on the stream). A decision that
    // asks for a second factor completes once the factor is asked for.
    // `rememberChecked`: "Rester connecté" was ticked; recorded only once the server accepted the
    // password sign-in.
    QCoro::Task<void> validate(QString username, QString password, bool rememberChecked = false);
    QCoro::Task<void> login(QString username, QString password, bool rememberChecked = false);
    // The same sign-in with a badge's code as the user name; the log never shows the code.
    QCoro::Task<void> loginWithBadge(QString code, QString password);
    // The credentials of the decision that last asked for a second factor (a code, a phone
    // number or an authenticator), until a sign-in or a logout ends it. The second-factor
    // screens sign in with these, never with a remembered user's.
    std::optional<SignInCredentials> pendingSignIn() const { return m_pending; }
    // The last sign-in was the offline one (the server could not be reached), until another
    // sign-in reaches the server.
    bool signedInOffline() const { return m_offline != OfflineReason::none; }
    OfflineReason offlineReason() const { return m_offline; }
    QCoro::Task<void> loginOpenId(ValueMap tokenSet);
    QCoro::Task<void> loginSaml(QString token, QString idp);
    // Never throws.
    QCoro::Task<void> logout();
    QCoro::Task<void> autoLogin(qint64 companyId, qint64 userId);
    QCoro::Task<void> validateSwitchAuth(qint64 id);
    // None on any failure.
    QCoro::Task<std::optional<Authentication>> getUser();

    QCoro::Task<bool> checkMaintenance();
    // Sent only with a device id and a device token stored in the repository's records.
    QCoro::Task<void> updateDeviceTokens(QString deviceId, bool isDelete = false);
    QCoro::Task<Value> getMecureToken(ValueMap queryParameters);
    QCoro::Task<QStringList> registerMecureToken(ValueMap body);
    // Started and not awaited; the outcome is ignored.
    void updateLanguage(QString languageCode);
    // The same request, awaited: throws ApiError when the server refused it or was not reached.
    QCoro::Task<void> sendLanguage(QString languageCode);

private:
    void report(AuthenticationStatus status);
    // The sign-in a decision chose, run once the decision is taken.
    struct ChosenSignIn
    {
        enum class Kind { none, password, openId, saml } kind = Kind::none;
        QString username;
        QString password;
        bool rememberChecked = false;
        bool freshRecord = false;
        ValueMap tokenSet;
        QString token;
        QString idp;
    };
    QCoro::Task<ChosenSignIn> signInWithProvider(AuthenticationValidate answer);
    QCoro::Task<ChosenSignIn> decideSecondFactor(AuthenticationValidate answer, QString password,
                                                 bool rememberChecked);
    QCoro::Task<bool> signInOffline(QString username, QString password);
    struct PasswordSignIn
    {
        QString username;
        QString password;
        bool rememberChecked = false;
        // The user name is a badge's code, which the log never shows.
        bool badge = false;
        // The server asks no second factor: the remembered choices of an earlier sign-in go.
        bool freshRecord = false;
    };
    QCoro::Task<void> signIn(PasswordSignIn how);
    QCoro::Task<void> run(ChosenSignIn chosen);
    QUrl apiHost() const;

    struct Stream;
    ApiClient &m_api;
    SignInRecords &m_records;
    SingleSignOn *m_sso;
    std::shared_ptr<Stream> m_stream;
    std::optional<SignInCredentials> m_pending;
    OfflineReason m_offline = OfflineReason::none;
};

} // namespace tarvik
