/*
 * Holds the state of the second-factor screens and changes it one event at a time. Every handler
 * copies the current state, or starts a default one, alters it and publishes the result. The small
 * events only record what the user typed or chose; submitting, switching and saving the phone
 * publish loading, call the repository and then publish the outcome. Those calls take their input
 * from the state and not from the event, so the code or phone must have been recorded beforehand.
 */
#include "blocs/two_fa/two_fa_bloc.h"

#include "blocs/two_fa/two_fa_log.h"
#include "core/log.h"
#include "repositories/two_fa_repository.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcLogicTwoFa, logic, two_fa)

TwoFaBloc::TwoFaBloc(TwoFaRepository &repository) : m_repository(repository)
{
    setPublicationLog(lcLogicTwoFa(), "TwoFaBloc");
    on<TwoFaSaveAuthTypeEvent>(&TwoFaBloc::onSaveAuth);
    on<TwoFaSaveCodeEvent>(&TwoFaBloc::onSaveCode);
    on<TwoFaSaveRememberEvent>(&TwoFaBloc::onSaveRemember);
    on<TwoFaSaveTrustDeviceEvent>(&TwoFaBloc::onSaveTrustDevice);
    on<TwoFaResetEvent>(&TwoFaBloc::onReset);
    on<TwoFaSwitchOptionEvent>(&TwoFaBloc::onSwitchOption);
    on<TwoFaLoadingEvent>(&TwoFaBloc::onLoading);
    on<TwoFaAddPhoneEvent>(&TwoFaBloc::onAddPhone);
    on<TwoFaApplyPhoneEvent>(&TwoFaBloc::onSubmitUpdatePhone);
    on<TwoFaSubmitEvent>(&TwoFaBloc::onSubmitValidCode);
    on<TwoFaResendCodeEvent>(&TwoFaBloc::onResendCode);
}

// Changes the status alone, so the code, phone and choices already entered survive a loading or an
// error.
void TwoFaBloc::emitWith(StatusEnum status)
{
    TwoFaState s = state();
    s.status = status;
    emitState(std::move(s));
}

// Starts a fresh round for the given factor: the code is emptied and both choices go back to true,
// while a phone number already in the state stays.
QCoro::Task<void> TwoFaBloc::onSaveAuth(const TwoFaSaveAuthTypeEvent &event)
{
    TwoFaState s = state();
    s.authType = event.authType;
    s.authTypes = event.authTypes;
    s.isLogin = event.isLogin;
    s.status = StatusEnum::unknown;
    s.isRemember = true;
    s.isTrustDevice = true;
    s.code.clear();
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> TwoFaBloc::onSaveCode(const TwoFaSaveCodeEvent &event)
{
    TwoFaState s = state();
    // A refused code's error goes once the user types again.
    if (s.status == StatusEnum::codeError && event.code != s.code)
        s.status = StatusEnum::unknown;
    s.code = event.code;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> TwoFaBloc::onSaveRemember(const TwoFaSaveRememberEvent &event)
{
    TwoFaState s = state();
    s.isRemember = event.value;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> TwoFaBloc::onSaveTrustDevice(const TwoFaSaveTrustDeviceEvent &event)
{
    TwoFaState s = state();
    s.isTrustDevice = event.value;
    emitState(std::move(s));
    co_return;
}

// Goes back to the default state but carries over whether this is a login, which the reset event
// does not tell.
QCoro::Task<void> TwoFaBloc::onReset(const TwoFaResetEvent &)
{
    TwoFaState s;
    s.isLogin = state().isLogin;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> TwoFaBloc::onLoading(const TwoFaLoadingEvent &)
{
    emitWith(StatusEnum::loading);
    co_return;
}

QCoro::Task<void> TwoFaBloc::onAddPhone(const TwoFaAddPhoneEvent &event)
{
    TwoFaState s = state();
    s.phone = event.phone;
    emitState(std::move(s));
    co_return;
}

QCoro::Task<void> TwoFaBloc::onSwitchOption(const TwoFaSwitchOptionEvent &)
{
    emitWith(StatusEnum::loading);
    // Everything but "sms" leads to "sms", an empty type included.
    const QString next
            = state().authType == u"sms" ? QStringLiteral("authenticator") : QStringLiteral("sms");
    try {
        if (!co_await m_repository.switchAuthType(next)) {
            emitWith(StatusEnum::error);
            co_return;
        }
        // The code is requested only after the switch was accepted, and only for "sms".
        if (next == u"sms")
            m_repository.sendCode();
        // The state is read again after the wait, so a change published meanwhile, such as a phone
        // number, is not overwritten by an older copy.
        TwoFaState s = state();
        s.status = StatusEnum::success;
        s.authType = next;
        s.code.clear();
        s.isRemember = true;
        s.isTrustDevice = true;
        emitState(std::move(s));
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Second factor not switched:" << e.what();
        emitWith(StatusEnum::error);
    }
}

QCoro::Task<void> TwoFaBloc::onSubmitUpdatePhone(const TwoFaApplyPhoneEvent &)
{
    emitWith(StatusEnum::loading);
    try {
        const bool saved = co_await m_repository.updatePhone(state().phone);
        emitWith(saved ? StatusEnum::codeSuccess : StatusEnum::codeError);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Phone number not saved:" << e.what();
        emitWith(StatusEnum::error);
    }
}

QCoro::Task<void> TwoFaBloc::onSubmitValidCode(const TwoFaSubmitEvent &)
{
    emitWith(StatusEnum::loading);
    // A code of another length is refused without asking the server: "12345" goes from loading
    // straight to codeError.
    if (state().code.size() != 6) {
        emitWith(StatusEnum::codeError);
        co_return;
    }
    try {
        const bool accepted = co_await m_repository.checkCode(state().code, state().authType);
        // A refused code gives codeError, which the next different code typed clears; an exception
        // gives error, which typing leaves in place.
        emitWith(accepted ? StatusEnum::codeSuccess : StatusEnum::codeError);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Code not checked:" << e.what();
        emitWith(StatusEnum::error);
    }
}

QCoro::Task<void> TwoFaBloc::onResendCode(const TwoFaResendCodeEvent &)
{
    // Sent and not awaited: the repository reports nothing back.
    m_repository.sendCode();
    co_return;
}

} // namespace tarvik
