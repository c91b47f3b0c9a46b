#pragma once

// The state of the second-factor screens: the factor in use, the code or phone number typed, the
// two remember choices, and the outcome of the last check.

#include "core/state_holder.h"
#include "core/status_enum.h"

#include <QStringList>

namespace tarvik {

class TwoFaRepository;

struct TwoFaState
{
    StatusEnum status = StatusEnum::unknown;
    QString authType;
    QStringList authTypes;
    QString code;
    bool isRemember = true;
    bool isTrustDevice = true;
    bool isLogin = true;
    QString phone;

    friend bool operator==(const TwoFaState &, const TwoFaState &) = default;
};

struct TwoFaSaveAuthTypeEvent
{
    QString authType;
    QStringList authTypes;
    bool isLogin = true;
};
struct TwoFaSaveCodeEvent
{
    QString code;
};
struct TwoFaSaveRememberEvent
{
    bool value;
};
struct TwoFaSaveTrustDeviceEvent
{
    bool value;
};
struct TwoFaResetEvent
{ };
struct TwoFaSwitchOptionEvent
{ };
struct TwoFaLoadingEvent
{ };
struct TwoFaAddPhoneEvent
{
    QString phone;
};
struct TwoFaApplyPhoneEvent
{ };
struct TwoFaSubmitEvent
{ };
// Asks the server for another SMS code.
struct TwoFaResendCodeEvent
{ };

class TwoFaBloc : public StateHolder<TwoFaState>
{
public:
    // `repository` must outlive the holder.
    explicit TwoFaBloc(TwoFaRepository &repository);

private:
    QCoro::Task<void> onSaveAuth(const TwoFaSaveAuthTypeEvent &event);
    QCoro::Task<void> onSaveCode(const TwoFaSaveCodeEvent &event);
    QCoro::Task<void> onSaveRemember(const TwoFaSaveRememberEvent &event);
    QCoro::Task<void> onSaveTrustDevice(const TwoFaSaveTrustDeviceEvent &event);
    QCoro::Task<void> onReset(const TwoFaResetEvent &event);
    QCoro::Task<void> onSwitchOption(const TwoFaSwitchOptionEvent &event);
    QCoro::Task<void> onLoading(const TwoFaLoadingEvent &event);
    QCoro::Task<void> onAddPhone(const TwoFaAddPhoneEvent &event);
    QCoro::Task<void> onSubmitUpdatePhone(const TwoFaApplyPhoneEvent &event);
    QCoro::Task<void> onSubmitValidCode(const TwoFaSubmitEvent &event);
    QCoro::Task<void> onResendCode(const TwoFaResendCodeEvent &event);

    void emitWith(StatusEnum status);

    TwoFaRepository &m_repository;
};

} // namespace tarvik
