// The second-factor screens: the code screen by SMS with both factors, the refused code by the
// authenticator, the phone screen with a number not yet whole, and the authenticator notice.

#include "gallery.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/clock.h"
#include "modules/app/stacked_navigator.h"
#include "modules/two_fa/auth_login_view.h"
#include "modules/two_fa/two_fa_phone_view.h"
#include "modules/two_fa/two_fa_view.h"
#include "modules/two_fa/two_fa_widgets.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "repositories/two_fa_repository.h"
#include "storages/access_boxes.h"
#include "storages/messaging_boxes.h"
#include "storages/sign_in_records.h"

namespace tarvik::gallery {

namespace shots_two_fa {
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

// The holders the screens are handed, over a key ring in memory; nothing reaches a server.
struct CodeWorld
{
    MemorySecureStore secure;
    Storage storage{secure};
    SignInRecords records{storage, QStringLiteral("_GALLERY")};
    // Never sends: the shots only set the state, and the code calls are the ones above.
    ApiClient client;
    AuthenticationRepository repository{client, records, nullptr};
    SystemClock clock;
    SilentTwoFa twoFaRepository{client};
    EmailSuggestionBloc suggestions{EmailSuggestionBox::instance()};
    LoginBloc login{repository, records, suggestions};
    // The status stream stays quiet for the shots' lifetime.
    AuthenticationBloc authentication{repository, AuthenticationBox::instance(), clock,
                                      3600 * 1000};
    TwoFaBloc bloc{twoFaRepository};
    // The shots open no other screen.
    StackedNavigator navigator{RouteTable()};

    TwoFaServices services(Shot &shot)
    {
        return TwoFaServices{bloc, login, authentication, navigator, shot.notify()};
    }
};

bool codeScreen(Shot &shot)
{
    bool ok = true;
    CodeWorld world;
    TwoFaBloc &bloc = world.bloc;
    bloc.add(TwoFaSaveAuthTypeEvent{
            QStringLiteral("sms"), {QStringLiteral("sms"), QStringLiteral("authenticator")}, true});
    auto *view = new TwoFaView(world.services(shot), TwoFaArguments{});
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
    CodeWorld world;
    TwoFaBloc &bloc = world.bloc;
    bloc.add(TwoFaSaveAuthTypeEvent{QStringLiteral("authenticator"),
                                    {QStringLiteral("sms"), QStringLiteral("authenticator")},
                                    true});
    auto *view = new TwoFaView(world.services(shot), TwoFaArguments{});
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
    CodeWorld world;
    auto *view = new TwoFaPhoneView(world.services(shot), TwoFaArguments{});
    shot.setPage(view);
    ok &= shot.capture(QStringLiteral("phone-empty"));
    BaseInput *field = view->body()->field();
    TwoFaBloc &bloc = world.bloc;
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
    CodeWorld world;
    shot.setPage(new AuthLoginView(world.services(shot), true));
    const bool ok = shot.capture(QStringLiteral("authenticator-notice"));
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("twofa-1-code", codeScreen);
const Registrar b("twofa-2-refused", refusedCode);
const Registrar c("twofa-3-phone", phoneScreen);
const Registrar d("twofa-4-authenticator", authenticatorNotice);

} // namespace
} // namespace shots_two_fa

} // namespace tarvik::gallery
