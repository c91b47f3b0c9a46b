#pragma once

// The sign-in form: the typed user name and password, whether an attempt runs or failed, the
// "stay signed in" choice, and whether the shell has left the sign-in screen. The outcome of a
// sign-in itself reaches the screens through the authentication status. Beside it, the user
// names that signed in on this device, for the suggestion list.

#include "core/state_holder.h"
#include "core/status_enum.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace tarvik {

class AuthenticationRepository;
class EmailSuggestionBox;
class SignInRecords;

enum class FormSubmissionStatus { initial, inProgress, success, failure, canceled };

// Why the last attempt failed: the server said no, or it could not be reached (or refused the
// secure channel: its certificate was not accepted) and the credentials were not those of the
// last sign-in on this device.
enum class LoginFailure { none, refused, unreachable, certificate };

// What the trusted-device record says, which decides whether "stay signed in" is offered. An
// unreadable record offers nothing, as an untrusted device.
enum class DeviceTrust { checking, trusted, notTrusted, unreadable };

// A sign-in record the form had to write or remove and could not; the sign-in itself stands.
enum class RecordFailure { none, secondFactorChoices, leftSecondFactor, deviceToken };

// A text input that is pure until its first change, and valid when not empty.
struct FormText
{
    QString value;
    bool pure = true;

    bool isValid() const { return !value.isEmpty(); }
    bool showsError() const { return !pure && !isValid(); }
    static FormText dirty(QString v) { return FormText{std::move(v), false}; }

    friend bool operator==(const FormText &, const FormText &) = default;
};

struct LoginState
{
    FormSubmissionStatus status = FormSubmissionStatus::initial;
    FormText username;
    FormText password;
    bool isNavigated = false;
    bool isRemember = false;
    // Set with the status failure.
    LoginFailure failure = LoginFailure::none;
    DeviceTrust deviceTrust = DeviceTrust::checking;
    // The last record write that failed; each failure counts up `recordFailures`, so that two
    // failures in a row are two changes.
    RecordFailure recordFailure = RecordFailure::none;
    int recordFailures = 0;

    friend bool operator==(const LoginState &, const LoginState &) = default;
};

struct LoginEventUsernameChanged
{
    QString username;
};
struct LoginEventPasswordChanged
{
    QString password;
};
struct LoginEventRememberChange
{
    bool value;
};
struct LoginNavigatedEvent
{
    bool value;
};
struct LoginEventSubmitted
{ };
struct LoginWithRfidEvent
{
    QString code;
};
struct LoginEventInit
{ };
// What the second-factor screen chose, recorded once the server accepted the sign-in that
// follows the code.
struct TwoFactorChoices
{
    bool isTrustDevice = true;
    qint64 trustedVersion = 0;
    bool isRemember = true;
};

struct LoginEventLogin
{
    QString username;
    QString password;
    // Given by the code screen: the device's trust, the account's trust and the remember-me
    // choice are written, in that order, after the sign-in succeeded.
    std::optional<TwoFactorChoices> accepted = {};
};
struct ValidateEventLogin
{
    QString username;
    QString password;
};
struct LoginEventRefresh
{ };
// Reads the trusted-device record again; an older reading that answers late is dropped.
struct LoginCheckTrustedDeviceEvent
{ };
// The code screens' way back to sign-in: the form is emptied, the shell's leaving noted, and the
// pending second factor and the remembered user removed.
struct LoginLeaveSecondFactorEvent
{ };
// The drawer's logout: the shell left the signed-in screens, and the server forgets this
// device's push token (the desktop has no device id, so it has nothing to forget).
struct LoginSignedOutEvent
{
    QString deviceId;
};

struct EmailSuggestionState
{
    QStringList emails;
    StatusEnum status = StatusEnum::unknown;
    friend bool operator==(const EmailSuggestionState &, const EmailSuggestionState &) = default;
};

struct EmailSuggestionGetEvent
{ };
struct EmailSuggestionAddEvent
{
    QString email;
};
struct EmailSuggestionDeleteEvent
{
    QString email;
};

// Over the box "emailSuggestions".
class EmailSuggestionBloc : public StateHolder<EmailSuggestionState>
{
public:
    // `box` must outlive the holder.
    explicit EmailSuggestionBloc(EmailSuggestionBox &box);

private:
    QCoro::Task<void> onGet(const EmailSuggestionGetEvent &event);
    QCoro::Task<void> onAdd(const EmailSuggestionAddEvent &event);
    QCoro::Task<void> onDelete(const EmailSuggestionDeleteEvent &event);
    void publish();

    EmailSuggestionBox &m_box;
};

class LoginBloc : public StateHolder<LoginState>
{
public:
    // All three must outlive the holder.
    LoginBloc(AuthenticationRepository &repository, SignInRecords &records,
              EmailSuggestionBloc &suggestions);

private:
    QCoro::Task<void> onUsernameChanged(const LoginEventUsernameChanged &event);
    QCoro::Task<void> onPasswordChanged(const LoginEventPasswordChanged &event);
    QCoro::Task<void> onRememberChange(const LoginEventRememberChange &event);
    QCoro::Task<void> onNavigated(const LoginNavigatedEvent &event);
    QCoro::Task<void> onSubmitted(const LoginEventSubmitted &event);
    QCoro::Task<void> onRfid(const LoginWithRfidEvent &event);
    QCoro::Task<void> onInit(const LoginEventInit &event);
    QCoro::Task<void> onLogin(const LoginEventLogin &event);
    QCoro::Task<void> onValidate(const ValidateEventLogin &event);
    QCoro::Task<void> onRefresh(const LoginEventRefresh &event);
    QCoro::Task<void> onCheckTrustedDevice(const LoginCheckTrustedDeviceEvent &event);
    QCoro::Task<void> onLeaveSecondFactor(const LoginLeaveSecondFactorEvent &event);
    QCoro::Task<void> onSignedOut(const LoginSignedOutEvent &event);

    void emitStatus(FormSubmissionStatus status);
    // Status failure with its reason; the password is cleared, the user name kept.
    void emitFailure(std::exception_ptr error);
    void emitRecordFailure(RecordFailure failure, const std::exception &error);
    QCoro::Task<void> recordChoices(QString username, QString password, TwoFactorChoices choices);

    AuthenticationRepository &m_repository;
    SignInRecords &m_records;
    EmailSuggestionBloc &m_suggestions;
    quint64 m_trustChecks = 0;
};

} // namespace tarvik
