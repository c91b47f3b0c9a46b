/*
 * Runs the sign-in form and the list of e-mail addresses suggested in it. The form, a badge,
 * remembered credentials and the second factor each have a handler, and these share one path: emit
 * inProgress, await the repository, and pass any error to emitFailure. Failures to write or remove
 * device records travel separately through emitRecordFailure, so they do not turn an accepted
 * sign-in into a failed one. Handlers copy the current state, change their own fields and emit the
 * copy; after an await the state must be read again, as other events may have changed it.
 */
#include "blocs/login/login_bloc.h"

#include "blocs/login/login_log.h"
#include "config/logger.h"
#include "core/exception_text.h"
#include "core/log.h"
#include "repositories/authentication_repository.h"
#include "storages/messaging_boxes.h"
#include "storages/sign_in_records.h"

#include <stdexcept>

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicLogin, logic, login)

namespace {

// While the user types, success means only that both fields are valid, not that anyone has signed
// in.
FormSubmissionStatus editStatus(const FormText &username, const FormText &password)
{
    return username.isValid() && password.isValid() ? FormSubmissionStatus::success
                                                    : FormSubmissionStatus::canceled;
}

LoginFailure failureOf(std::exception_ptr error)
{
    // Errors that fit no class are shown as a refusal, like a real one. Without a default label,
    // the compiler can warn here when a new enumerator is not handled.
    switch (signInFailureOf(error)) {
    case SignInFailure::unreachable:
        return LoginFailure::unreachable;
    case SignInFailure::certificate:
        return LoginFailure::certificate;
    case SignInFailure::refused:
    case SignInFailure::other:
        break;
    }
    return LoginFailure::refused;
}

} // namespace

// ---- suggestions ----

EmailSuggestionBloc::EmailSuggestionBloc(EmailSuggestionBox &box) : m_box(box)
{
    setPublicationLog(lcLogicLogin(), "EmailSuggestionBloc");
    on<EmailSuggestionGetEvent>(&EmailSuggestionBloc::onGet);
    on<EmailSuggestionAddEvent>(&EmailSuggestionBloc::onAdd);
    on<EmailSuggestionDeleteEvent>(&EmailSuggestionBloc::onDelete);
}

// Reads the box again each time, so the published list is what the store holds and not a copy kept
// beside it.
void EmailSuggestionBloc::publish()
{
    emitState(EmailSuggestionState{m_box.getAll().values(), StatusEnum::success});
}

QCoro::Task<void> EmailSuggestionBloc::onGet(const EmailSuggestionGetEvent &)
{
    publish();
    co_return;
}

QCoro::Task<void> EmailSuggestionBloc::onAdd(const EmailSuggestionAddEvent &event)
{
    // The comparison is exact, so addresses that differ only in case are kept as two. A known
    // address changes nothing and publishes nothing.
    if (m_box.getAll().values().contains(event.email))
        co_return;
    m_box.add(event.email);
    publish();
}

QCoro::Task<void> EmailSuggestionBloc::onDelete(const EmailSuggestionDeleteEvent &event)
{
    const auto view = m_box.getAll();
    // Keys and values run in parallel: the address at position i is stored under the key at
    // position i. Both lists are taken before the removal, which ends the loop at the first match;
    // an unknown address publishes nothing.
    const QList<MapKey> keys = view.keys();
    const QStringList values = view.values();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] == event.email) {
            m_box.remove(keys[i]);
            publish();
            co_return;
        }
    }
}

// ---- form ----

LoginBloc::LoginBloc(AuthenticationRepository &repository, SignInRecords &records,
                     EmailSuggestionBloc &suggestions)
    : m_repository(repository), m_records(records), m_suggestions(suggestions)
{
    setPublicationLog(lcLogicLogin(), "LoginBloc");
    on<LoginEventUsernameChanged>(&LoginBloc::onUsernameChanged);
    on<LoginEventPasswordChanged>(&LoginBloc::onPasswordChanged);
    on<LoginEventRememberChange>(&LoginBloc::onRememberChange);
    on<LoginNavigatedEvent>(&LoginBloc::onNavigated);
    on<LoginEventSubmitted>(&LoginBloc::onSubmitted);
    on<LoginWithRfidEvent>(&LoginBloc::onRfid);
    on<LoginEventInit>(&LoginBloc::onInit);
    on<LoginEventLogin>(&LoginBloc::onLogin);
    on<ValidateEventLogin>(&LoginBloc::onValidate);
    on<LoginEventRefresh>(&LoginBloc::onRefresh);
    on<LoginCheckTrustedDeviceEvent>(&LoginBloc::onCheckTrustedDevice);
    on<LoginLeaveSecondFactorEvent>(&LoginBloc::onLeaveSecondFactor);
    on<LoginSignedOutEvent>(&LoginBloc::onSignedOut);
}

void LoginBloc::emitStatus(FormSubmissionStatus status)
{
    LoginState s = state();
    s.status = status;
    emitState(std::move(s));
}

// The handlers here do not reset `failure` later, so it has meaning only while the status is
// failure.
void LoginBloc::emitFailure(std::exception_ptr error)
{
    signInLog(LogLevel::Error, QStringLiteral("Sign-in failed: ") + exceptionText(error));
    LoginState s = state();
    s.status = FormSubmissionStatus::failure;
    s.failure = failureOf(error);
    // Typed again; the user name stays for the next attempt.
    s.password = {};
    emitState(std::move(s));
}

// Leaves `status` as it is. The count rises even when the same failure comes twice, so the second
// still shows as a change.
void LoginBloc::emitRecordFailure(RecordFailure failure, const std::exception &error)
{
    qCWarning(lcStore) << "Sign-in record not written:" << error.what();
    LoginState s = state();
    s.recordFailure = failure;
    ++s.recordFailures;
    emitState(std::move(s));
}

QCoro::Task<void> LoginBloc::onUsernameChanged(const LoginEventUsernameChanged &event)
{
    LoginState s = state();
    s.username = FormText::dirty(event.username);
    // Judged anew at each edit, which also replaces the failure status of an earlier attempt.
    s.status = editStatus(s.username, s.password);
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> LoginBloc::onPasswordChanged(const LoginEventPasswordChanged &event)
{
    LoginState s = state();
    s.password = FormText::dirty(event.password);
    s.status = editStatus(s.username, s.password);
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> LoginBloc::onRememberChange(const LoginEventRememberChange &event)
{
    LoginState s = state();
    s.isRemember = event.value;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> LoginBloc::onNavigated(const LoginNavigatedEvent &event)
{
    LoginState s = state();
    s.isNavigated = event.value;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> LoginBloc::onSubmitted(const LoginEventSubmitted &)
{
    // Only the user name is checked here; the password goes to the repository as typed.
    if (!state().username.isValid())
        co_return;
    // Copied before the await, since the fields can be edited while the server answers. The name
    // sent is then also the name logged and suggested.
    const QString username = state().username.value;
    const QString password = state().password.value;
    // Recorded by the sign-in itself once the server accepted it, never before.
    const bool remember = state().isRemember;
    emitStatus(FormSubmissionStatus::inProgress);
    signInLog(LogLevel::Info, QStringLiteral("Validating user: ") + loggedSignInName(username));
    // Carries the error out of the catch block, so the failure is dealt with in ordinary code
    // after the handler has ended.
    std::exception_ptr error;
    try {
        co_await m_repository.validate(username, password, remember);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        emitFailure(error);
        co_return;
    }
    signInLog(LogLevel::Info,
              QStringLiteral("User validated successfully: ") + loggedSignInName(username));
    // Reached only after the server accepted the name, so mistyped names do not become
    // suggestions. A name already listed is ignored by onAdd.
    m_suggestions.add(EmailSuggestionAddEvent{username});
}

QCoro::Task<void> LoginBloc::onRfid(const LoginWithRfidEvent &event)
{
    if (event.code.isEmpty())
        co_return;
    // Whatever stands in the password field goes along with the badge code, and it is read before
    // the await for the same reason as in onSubmitted.
    const QString password = state().password.value;
    emitStatus(FormSubmissionStatus::inProgress);
    std::exception_ptr error;
    try {
        co_await m_repository.loginWithBadge(event.code, password);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        emitFailure(error);
        co_return;
    }
    // Read after the await, so a change to another field made during the request, such as
    // isRemember, survives. Both typed fields are emptied once the badge is accepted.
    LoginState s = state();
    s.status = FormSubmissionStatus::success;
    s.username = {};
    s.password = {};
    emitState(std::move(s));
}

// Signs in again with the remembered credentials. With none stored the state is not touched, so
// the form does not flash a progress status.
QCoro::Task<void> LoginBloc::onInit(const LoginEventInit &)
{
    const RememberMe remembered = co_await m_records.getRememberMeStorageValue();
    if (!remembered.hasValue)
        co_return;
    emitStatus(FormSubmissionStatus::inProgress);
    std::exception_ptr error;
    try {
        co_await m_repository.validate(remembered.username, remembered.password);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        emitFailure(error);
}

QCoro::Task<void> LoginBloc::onLogin(const LoginEventLogin &event)
{
    // An event with either field empty is dropped without any change of state.
    if (event.username.isEmpty() || event.password.isEmpty())
        co_return;
    emitStatus(FormSubmissionStatus::inProgress);
    std::exception_ptr error;
    try {
        co_await m_repository.login(event.username, event.password);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        emitFailure(error);
        co_return;
    }
    // The second-factor choices are written only after the login succeeded. A failed write is
    // reported on its own and the sign-in stands.
    if (event.accepted) {
        try {
            co_await recordChoices(event.username, event.password, *event.accepted);
        } catch (const std::exception &e) {
            emitRecordFailure(RecordFailure::secondFactorChoices, e);
        }
    }
}

// Takes its arguments by value, so the coroutine owns them across its three awaits. The writes run
// in order without rollback: if the account's trust cannot be written, the device's stays written
// and the remember-me record is not attempted.
QCoro::Task<void> LoginBloc::recordChoices(QString username, QString password,
                                           TwoFactorChoices choices)
{
    // The device's trust is written whatever the choice: the choice is its "isTrusted".
    co_await m_records.addTrustedDeviceStorage(choices.isTrustDevice, choices.trustedVersion,
                                               username);
    co_await m_records.addTrustedAccountStorage(choices.isTrustDevice, choices.trustedVersion,
                                                username);
    // Written even when the user chose not to be remembered; that choice is carried by
    // isDARemember.
    RememberMeChange change;
    change.username = username;
    change.password = password;
    change.isDA = true;
    change.isDARemember = choices.isRemember;
    co_await m_records.addRememberMeStorage(change);
}

// Works on the event's credentials and not the form's fields, and unlike onSubmitted adds no
// suggestion.
QCoro::Task<void> LoginBloc::onValidate(const ValidateEventLogin &event)
{
    emitStatus(FormSubmissionStatus::inProgress);
    std::exception_ptr error;
    try {
        co_await m_repository.validate(event.username, event.password);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        emitFailure(error);
}

// Puts the form back to rest, with success as the resting status and not as the result of a
// sign-in. isNavigated is kept, unlike in onLeaveSecondFactor.
QCoro::Task<void> LoginBloc::onRefresh(const LoginEventRefresh &)
{
    LoginState s = state();
    s.status = FormSubmissionStatus::success;
    s.username = {};
    s.password = {};
    s.isRemember = false;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> LoginBloc::onCheckTrustedDevice(const LoginCheckTrustedDeviceEvent &)
{
    // Numbers the checks so that only the latest one publishes. If check 1 is still waiting when
    // check 2 starts, the counter is 2, and check 1 finds 1 != 2 and leaves quietly.
    const quint64 check = ++m_trustChecks;
    LoginState s = state();
    s.deviceTrust = DeviceTrust::checking;
    emitState(std::move(s));
    DeviceTrust trust = DeviceTrust::notTrusted;
    try {
        const TrustedAccount account = co_await m_records.getTrustedDeviceStorageValue();
        // A missing record and a record that denies trust both give notTrusted; only a failed read
        // gives unreadable.
        trust = account.hasValue && account.isTrusted ? DeviceTrust::trusted
                                                      : DeviceTrust::notTrusted;
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "Trusted-device record unreadable:" << e.what();
        trust = DeviceTrust::unreadable;
    }
    if (check != m_trustChecks)
        co_return;
    // The copy made before the await may be out of date, and emitting it would undo what other
    // events changed meanwhile.
    s = state();
    s.deviceTrust = trust;
    emitState(std::move(s));
}

QCoro::Task<void> LoginBloc::onLeaveSecondFactor(const LoginLeaveSecondFactorEvent &)
{
    // The form is reset before the records are removed, so it neither waits for the store nor
    // depends on its success.
    LoginState s = state();
    s.status = FormSubmissionStatus::success;
    s.username = {};
    s.password = {};
    s.isRemember = false;
    s.isNavigated = false;
    emitState(std::move(s));
    // Each removal is tried, whatever became of the other.
    std::optional<std::runtime_error> failed;
    try {
        co_await m_records.deleteAuthUserStorage();
    } catch (const std::exception &e) {
        // Keeps only the text, because the caught exception ends with its handler. If both
        // removals fail, the second text replaces the first and a single failure is reported.
        failed.emplace(e.what());
    }
    try {
        co_await m_records.deleteRememberMeStorage();
    } catch (const std::exception &e) {
        failed.emplace(e.what());
    }
    if (failed)
        emitRecordFailure(RecordFailure::leftSecondFactor, *failed);
}

QCoro::Task<void> LoginBloc::onSignedOut(const LoginSignedOutEvent &event)
{
    // Cleared before the request, so a slow or failing server does not hold back the sign-out on
    // screen.
    LoginState s = state();
    s.isNavigated = false;
    emitState(std::move(s));
    try {
        co_await m_repository.updateDeviceTokens(event.deviceId, true);
    } catch (const std::exception &e) {
        // Reported as a record failure, so the status of the form stays as it was.
        emitRecordFailure(RecordFailure::deviceToken, e);
    }
}

} // namespace tarvik
