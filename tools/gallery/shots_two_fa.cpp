// The second-factor screens: the code screen by SMS with both factors, the refused code by the
// authenticator, the phone screen with a number not yet whole, and the authenticator notice.

#include "config/api_client.h"
#include "gallery.h"

#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "core/registry.h"
#include "modules/two_fa/auth_login_view.h"
#include "modules/two_fa/two_fa_phone_view.h"
#include "modules/two_fa/two_fa_view.h"
#include "modules/two_fa/two_fa_widgets.h"
#include "repositories/two_fa_repository.h"

namespace tarvik::gallery {

namespace {

// Answers nothing: the shots only set the state.
struct SilentTwoFa : TwoFaRepository
{
    using TwoFaRepository::TwoFaRepository;
    QCoro::Task<bool> checkCode(QString, QString) override { co_return false; }
    QCoro::Task<bool> updatePhone(QString) override { co_return false; }
    void sendCode() override { }
    QCoro::Task<bool> switchAuthType(QString) override { co_return false; }
};

void provide(Registry &registry)
{
    // Never sends: its calls are the ones above.
    static ApiClient unused;
    registry.set<TwoFaRepository>(std::make_unique<SilentTwoFa>(unused));
    registry.factory<TwoFaBloc>(
            [](Registry &r) { return std::make_unique<TwoFaBloc>(r.get<TwoFaRepository>()); });
}

bool codeScreen(Shot &shot)
{
    bool ok = true;
    Registry registry;
    provide(registry);
    TwoFaBloc &bloc = registry.get<TwoFaBloc>();
    bloc.add(TwoFaSaveAuthTypeEvent{
            QStringLiteral("sms"), {QStringLiteral("sms"), QStringLiteral("authenticator")}, true});
    auto *view = new TwoFaView(registry, TwoFaArguments{}, nullptr, &shot.notify());
    shot.setPage(view);
    Shot::settle();
    ok &= shot.capture(QStringLiteral("code-sms"));
    view->body()->code().setText(QStringLiteral("1234"));
    view->body()->codeInput()->setFocus();
    bloc.add(TwoFaSaveTrustDeviceEvent{false});
    ok &= shot.capture(QStringLiteral("code-typing"));
    // The page goes before the holders it shows.
    shot.setPage(nullptr);
    return ok;
}

bool refusedCode(Shot &shot)
{
    bool ok = true;
    Registry registry;
    provide(registry);
    TwoFaBloc &bloc = registry.get<TwoFaBloc>();
    bloc.add(TwoFaSaveAuthTypeEvent{QStringLiteral("authenticator"),
                                    {QStringLiteral("sms"), QStringLiteral("authenticator")},
                                    true});
    auto *view = new TwoFaView(registry, TwoFaArguments{}, nullptr, &shot.notify());
    shot.setPage(view);
    view->body()->code().setText(QStringLiteral("123456"));
    bloc.add(TwoFaSubmitEvent{});
    Shot::settle(100);
    ok &= shot.capture(QStringLiteral("code-refused"));
    bloc.add(TwoFaLoadingEvent{});
    ok &= shot.capture(QStringLiteral("code-loading"));
    shot.setPage(nullptr);
    return ok;
}

bool phoneScreen(Shot &shot)
{
    bool ok = true;
    Registry registry;
    provide(registry);
    auto *view = new TwoFaPhoneView(registry, TwoFaArguments{}, &shot.notify());
    shot.setPage(view);
    ok &= shot.capture(QStringLiteral("phone-empty"));
    BaseInput *field = view->body()->field();
    TwoFaBloc &bloc = registry.get<TwoFaBloc>();
    for (const QString &phone : {QStringLiteral("061234567"), QStringLiteral("0612345678")}) {
        field->controller()->setText(phone);
        field->validate();
        bloc.add(TwoFaAddPhoneEvent{phone});
        ok &= shot.capture(phone.size() < kPhoneLength ? QStringLiteral("phone-invalid")
                                                       : QStringLiteral("phone-whole"));
    }
    shot.setPage(nullptr);
    return ok;
}

// The notice of a user who has to create an authenticator code first.
bool authenticatorNotice(Shot &shot)
{
    Registry registry;
    provide(registry);
    shot.setPage(new AuthLoginView(registry, true));
    const bool ok = shot.capture(QStringLiteral("authenticator-notice"));
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("twofa-1-code", codeScreen);
const Registrar b("twofa-2-refused", refusedCode);
const Registrar c("twofa-3-phone", phoneScreen);
const Registrar d("twofa-4-authenticator", authenticatorNotice);

} // namespace

} // namespace tarvik::gallery
