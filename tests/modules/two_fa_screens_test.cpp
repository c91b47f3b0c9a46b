/*
 * Tests the second-factor screens and the phone entry screen by driving real widgets and blocs
 * against a fake server and a fake repository. A test usually puts TwoFaBloc in a known state with
 * an event, builds a screen over the shared registry, then types or clicks as a user would. What
 * follows is read from four places: the bloc's state, the stored sign-in records, the requests the
 * server saw, and the recorded navigation and notices. Much of this work is asynchronous, so a
 * test must wait for a condition or let the event loop run before it checks a result or concludes
 * that nothing happened.
 */
#include "modules/two_fa/auth_login_view.h"
#include "modules/two_fa/two_fa_phone_view.h"
#include "modules/two_fa/two_fa_view.h"
#include "modules/two_fa/two_fa_widgets.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "components/inputs/base_input.h"
#include "components/shared/buttons.h"
#include "components/shared/progress.h"
#include "config/api_client.h"
#include "config/secure_storage.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/registry.h"
#include "modules/app/root_providers.h"
#include "modules/app/routes.h"
#include "platform/memory_secure_store.h"
#include "repositories/authentication_repository.h"
#include "repositories/two_fa_repository.h"
#include "storages/abstract_box.h"
#include "storages/sign_in_records.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Stands in for the repository so a test decides the answers. The flags are read when a call runs,
// so they can be changed between two actions of one test. The inherited constructor still takes
// the API client, but the overridden methods send nothing over it.
struct FakeTwoFaRepository : TwoFaRepository
{
    using TwoFaRepository::TwoFaRepository;
    bool accept = true;
    bool phoneSaved = true;
    // Counts the calls to sendCode, which has no result to inspect.
    int sends = 0;
    QStringList checked;
    QCoro::Task<bool> checkCode(QString code, QString authType) override
    {
        // Code and factor are joined with a slash, so one string proves both: code 123456 checked
        // for sms is kept as "123456/sms".
        checked.append(code + u'/' + authType);
        co_return accept;
    }
    QCoro::Task<bool> updatePhone(QString) override { co_return phoneSaved; }
    void sendCode() override { ++sends; }
    QCoro::Task<bool> switchAuthType(QString) override { co_return true; }
};

// Joins the shell fixture's registry, server and records to a fake second-factor repository and to
// recorders for navigation and notices. Screens and tests reach the same TwoFaBloc through the
// registry, which is why an event added by a test shows up on a screen, and typing on a screen
// shows up in the bloc's state.
class TwoFaScreensTest : public ShellTestSetup
{
public:
    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. This check stops
        // here too, before a half-built registry is used.
        ASSERT_FALSE(HasFatalFailure());
        // The fake must be in place before the bloc is first requested, because the factory below
        // takes its repository from the registry. The registry is handed ownership and the fixture
        // keeps a plain pointer for setting answers.
        twoFa = &registry.set<TwoFaRepository>(std::make_unique<FakeTwoFaRepository>(client));
        registry.factory<TwoFaBloc>(
                [](Registry &r) { return std::make_unique<TwoFaBloc>(r.get<TwoFaRepository>()); });
    }

    void TearDown() override
    {
        // Pending work is run out before the base class takes down what it uses. The first settle
        // lets queued events start, the blocs are then waited on one by one, and the last settle
        // delivers what their completion posted.
        settle();
        runSync(bloc().idle());
        runSync(registry.get<LoginBloc>().idle());
        runSync(registry.get<AuthenticationBloc>().idle());
        settle();
        ShellTestSetup::TearDown();
    }

    // Fetched from the registry on each call, so no reference to the bloc is kept in the fixture.
    TwoFaBloc &bloc() { return registry.get<TwoFaBloc>(); }
    TwoFaServices services() { return TwoFaServices::from(registry, navigator, notify); }
    // The route table over this fixture's holders, navigator and notices.
    RouteTable routes()
    {
        // The services hold plain pointers to members of this fixture, so a table built from them
        // must not outlive the test.
        ScreenServices screens;
        screens.registry = &registry;
        screens.navigator = &navigator;
        screens.notify = &notify;
        return Routes::registerRoutes(screens);
    }
    // Puts the bloc at the start of a second-factor entry: the factor in use, the factors on
    // offer, and whether this belongs to a sign-in. With isLogin false, the switch link opens the
    // authenticator notice instead of changing the factor. Call it before building the screen that
    // should show this state.
    void startEpisode(const QString &authType, const QStringList &authTypes, bool isLogin = true)
    {
        bloc().add(TwoFaSaveAuthTypeEvent{authType, authTypes, isLogin});
        settle();
    }
    // Reports a timeout as false instead of failing by itself, so callers wrap it in ASSERT_TRUE
    // to stop the test there.
    static bool waitFor(const std::function<bool()> &condition)
    {
        return FakeServer::waitUntil(condition, 5000);
    }
    // Lets the event loop run for five short delays, about 25 ms in all. It waits for no
    // particular result: use waitFor when something must happen, and this when checking that
    // nothing more does.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            runSync(delay(5));
    }
    // The view is shown at once because isVisible() is false for children of a hidden window,
    // which would make the visibility checks meaningless. The caller owns the view.
    std::unique_ptr<TwoFaView> codeScreen(qint64 trustedVersion = 3)
    {
        auto view = std::make_unique<TwoFaView>(services(),
                                                TwoFaArguments{"j.doe", "secret", trustedVersion});
        view->resize(390, 800);
        view->show();
        return view;
    }
    // Left hidden on purpose, unlike the code screen: one test needs a phone screen that is never
    // shown. Callers that need it visible call show() themselves.
    std::unique_ptr<TwoFaPhoneView> phoneScreen()
    {
        auto view = std::make_unique<TwoFaPhoneView>(services(), TwoFaArguments{"j.doe", "secret"});
        view->resize(390, 800);
        return view;
    }
    // Finds a descendant by object name and type. ASSERT macros cannot be used in a function that
    // returns a value, so a missing widget is recorded as a failure and null is still returned.
    template<class W>
    static W *named(QWidget &root, const char *name)
    {
        W *found = root.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Borrowed from the registry, and valid only between SetUp and TearDown.
    FakeTwoFaRepository *twoFa = nullptr;
    RecordingNavigator navigator{QStringLiteral("/twoFa")};
    RecordingNotify notify;
};

} // namespace

TEST(TwoFaFlow, PhoneNumbersNeedTenCharacters)
{
    struct Case
    {
        const char *phone;
        bool error;
        bool canApply;
    };
    // An empty number cannot be sent but is not reported as an error, so an untouched field stays
    // quiet. The last two rows sit on either side of the limit: nine characters are refused, ten
    // accepted.
    for (const Case &c : {Case{"", false, false}, Case{"0", true, false},
                          Case{"061234567", true, false}, Case{"0612345678", false, true}}) {
        const QString phone = QString::fromLatin1(c.phone);
        EXPECT_EQ(!phoneError(phone).isEmpty(), c.error) << c.phone;
        EXPECT_EQ(canApplyPhone(phone), c.canApply) << c.phone;
    }
}

TEST(TwoFaFlow, ArgumentsAndFlagsReadWhatIsThere)
{
    const TwoFaArguments full = TwoFaArguments::fromValue(
            Value(ValueMap{{"username", "a"}, {"password", "b"}, {"trustedVersion", qint64(7)}}));
    EXPECT_EQ(full.username, "a");
    EXPECT_EQ(full.password, "b");
    EXPECT_EQ(full.trustedVersion, 7);
    // Values of the wrong type are not converted: the number 1 does not become the name "1", and
    // the text "7" does not become version 7. Both fall back to the empty default.
    const TwoFaArguments mistyped = TwoFaArguments::fromValue(
            Value(ValueMap{{"username", qint64(1)}, {"trustedVersion", "7"}}));
    EXPECT_TRUE(mistyped.username.isEmpty());
    EXPECT_EQ(mistyped.trustedVersion, 0);

    TwoFaState state;
    state.status = StatusEnum::codeError;
    state.authType = QStringLiteral("sms");
    state.authTypes = {QStringLiteral("sms"), QStringLiteral("authenticator")};
    state.isTrustDevice = false;
    const TwoFaFlags flags = TwoFaFlags::of(state);
    EXPECT_EQ(flags, (TwoFaFlags{true, true, true, true, false, true}));
    // One factor left is not enough for hasTwoFactors, and the general error status must not be
    // taken for a refused code.
    state.authTypes = {QStringLiteral("sms")};
    state.status = StatusEnum::error;
    EXPECT_FALSE(TwoFaFlags::of(state).hasTwoFactors);
    EXPECT_FALSE(TwoFaFlags::of(state).isCodeError);
}

TEST_F(TwoFaScreensTest, TheCodeInputKeepsSixDigitsAndSavesEveryChange)
{
    startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
    auto view = codeScreen();
    auto *input = named<OtpInput>(*view, "twoFaCode");
    ASSERT_NE(input, nullptr);
    // The letter is dropped and the seventh digit ignored: "12a34567" leaves 123456.
    QTest::keyClicks(input, QStringLiteral("12a34567"));
    EXPECT_EQ(input->text(), "123456");
    EXPECT_EQ(bloc().state().code, "123456");
    QTest::keyClick(input, Qt::Key_Backspace);
    // An incomplete code is saved as well, so the bloc does not wait for six digits.
    EXPECT_EQ(bloc().state().code, "12345");
    // The prompt follows the factor.
    EXPECT_EQ(view->body()->prompt()->text(), "Veuillez entrer le code reçu par sms :");
}

TEST_F(TwoFaScreensTest, AnAcceptedCodeSignsInAndStoresTheChoices)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
    struct Case
    {
        bool untickTrust;
        bool untickRemember;
    };
    for (const Case &c : {Case{false, false}, Case{true, true}}) {
        // Both passes share one store, so what the first pass remembered is removed before the
        // second one.
        runSync(records.deleteRememberMeStorage());
        startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
        auto view = codeScreen(3);
        QTest::keyClicks(named<OtpInput>(*view, "twoFaCode"), QStringLiteral("123456"));
        // A click toggles the box, so it unticks only because the box starts ticked. The value
        // check below would catch a different starting value.
        if (c.untickTrust)
            QTest::mouseClick(view->body()->rememberAction()->trustDevice(), Qt::LeftButton);
        if (c.untickRemember)
            QTest::mouseClick(view->body()->rememberAction()->remember(), Qt::LeftButton);
        EXPECT_EQ(view->body()->rememberAction()->trustDevice()->value(), !c.untickTrust);
        QTest::mouseClick(named<QPushButton>(*view, "twoFaSubmit"), Qt::LeftButton);
        // Recorded once the sign-in that follows the code was accepted.
        ASSERT_TRUE(waitFor([&] { return !server.requestsTo("/login").isEmpty(); }));
        runSync(registry.get<LoginBloc>().idle());
        EXPECT_EQ(twoFa->checked.last(), "123456/sms");
        // Unticking trust does not suppress the record: the device is stored either way, with
        // isTrusted telling the two cases apart.
        const TrustedAccount device = runSync(records.getTrustedDeviceStorageValue());
        EXPECT_TRUE(device.hasValue);
        EXPECT_EQ(device.isTrusted, !c.untickTrust);
        EXPECT_EQ(device.trustedVersion, 3);
        EXPECT_EQ(device.username, "j.doe");
        EXPECT_TRUE(runSync(records.getTrustedAccountByUsername(QStringLiteral("j.doe"))).hasValue);
        const RememberMe remembered = runSync(records.getRememberMeStorageValue());
        EXPECT_EQ(remembered.username, "j.doe");
        EXPECT_EQ(remembered.password, "secret");
        // This flag is true in both passes; only isDARemember follows the remember box.
        EXPECT_TRUE(remembered.isDA);
        EXPECT_EQ(remembered.isDARemember, !c.untickRemember);
        // Signed in with the screen's credentials, once.
        settle();
        EXPECT_EQ(server.requestsTo("/login").size(), 1);
        EXPECT_EQ(bloc().state().status, StatusEnum::loading);
        EXPECT_TRUE(view->progress()->isVisible());
        // Without this, the second pass would find the first one's request, end its wait at once
        // and then count two sign-ins.
        server.clearRequests();
    }
}

TEST_F(TwoFaScreensTest, TheChoicesAreRecordedOnlyOnceTheServerAcceptedTheSignIn)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}"), 403));
    startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
    auto view = codeScreen(3);
    QTest::keyClicks(named<OtpInput>(*view, "twoFaCode"), QStringLiteral("123456"));
    QTest::mouseClick(named<QPushButton>(*view, "twoFaSubmit"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("/login").isEmpty(); }));
    // The request reaches the server before the client has its refusal. Checking the records
    // earlier could pass simply because nothing had been written yet.
    ASSERT_TRUE(waitFor([&] {
        return registry.get<LoginBloc>().state().status == FormSubmissionStatus::failure;
    }));
    settle();
    EXPECT_FALSE(runSync(records.getRememberMeStorageValue()).hasValue);
    EXPECT_FALSE(runSync(records.getTrustedDeviceStorageValue()).hasValue);
    EXPECT_TRUE(runSync(records.getTrustedAccountsStorageValue()).isEmpty());
}

TEST_F(TwoFaScreensTest, TheFirstCellTakesTheFocus)
{
    startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
    auto view = codeScreen();
    // A widget has keyboard focus only inside the active window, so showing the view is not
    // enough.
    QApplication::setActiveWindow(view.get());
    settle();
    EXPECT_TRUE(view->body()->codeInput()->hasFocus());
}

TEST_F(TwoFaScreensTest, ARefusedCodeShowsTheErrorAndKeepsTheCode)
{
    // Only the code check is refused here, so the sign-in request that would follow an accepted
    // code is not part of this path.
    twoFa->accept = false;
    startEpisode(QStringLiteral("authenticator"), {QStringLiteral("authenticator")});
    auto view = codeScreen();
    EXPECT_FALSE(view->body()->errorBox()->isVisible());
    QTest::keyClicks(named<OtpInput>(*view, "twoFaCode"), QStringLiteral("654321"));
    QTest::mouseClick(named<QPushButton>(*view, "twoFaSubmit"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bloc().state().status == StatusEnum::codeError; }));
    EXPECT_TRUE(view->body()->errorBox()->isVisible());
    EXPECT_FALSE(view->progress()->isVisible());
    EXPECT_EQ(view->body()->codeInput()->text(), "654321");
    EXPECT_EQ(view->body()->prompt()->text(), "Veuillez entrer le code généré sur Authenticator :");
    EXPECT_FALSE(runSync(records.getTrustedDeviceStorageValue()).hasValue);
    // Typing again takes the old error away.
    QTest::keyClick(view->body()->codeInput(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(view->body()->errorBox()->isVisible());
}

TEST_F(TwoFaScreensTest, TheLinksFollowTheFactors)
{
    struct Case
    {
        const char *authType;
        QStringList authTypes;
        bool isLogin;
        bool resendShown;
        bool switchShown;
        const char *switchText;
    };
    const QStringList both{QStringLiteral("sms"), QStringLiteral("authenticator")};
    // Resend goes with sms, and the switch link needs both factors. With only sms there is a
    // resend link and no switch; on authenticator with both factors it is the reverse.
    const Case cases[] = {
            {"sms", {QStringLiteral("sms")}, true, true, false, ""},
            {"sms", both, true, true, true,
             "Passer à la double authentification par Authenticator"},
            {"authenticator", both, true, false, true,
             "Passer à la double authentification par SMS"},
    };
    for (const Case &c : cases) {
        startEpisode(QString::fromLatin1(c.authType), c.authTypes, c.isLogin);
        auto view = codeScreen();
        LinkAction *links = view->body()->linkAction();
        EXPECT_EQ(links->resendLink()->isVisible(), c.resendShown) << c.authType;
        EXPECT_EQ(links->switchLink()->isVisible(), c.switchShown) << c.authType;
        // The first row has no link text to compare, its switch link being hidden.
        if (c.switchShown) {
            EXPECT_EQ(links->switchLink()->text(), QString::fromUtf8(c.switchText));
        }
    }
}

TEST_F(TwoFaScreensTest, SwitchingClearsTheCodeOrOpensTheAuthenticatorNotice)
{
    const QStringList both{QStringLiteral("sms"), QStringLiteral("authenticator")};
    startEpisode(QStringLiteral("sms"), both, true);
    {
        // The inner scope destroys this screen before the second episode starts, so two screens
        // never react to the same bloc changes.
        auto view = codeScreen();
        QTest::keyClicks(view->body()->codeInput(), QStringLiteral("111"));
        QTest::mouseClick(view->body()->linkAction()->switchLink(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return bloc().state().status == StatusEnum::success; }));
        EXPECT_EQ(bloc().state().authType, "authenticator");
        EXPECT_TRUE(view->body()->codeInput()->text().isEmpty());
        EXPECT_TRUE(navigator.calls().isEmpty());
    }
    // SMS with the authenticator not set up: the notice says how, nothing is switched.
    startEpisode(QStringLiteral("sms"), both, false);
    auto view = codeScreen();
    QTest::keyClicks(view->body()->codeInput(), QStringLiteral("111"));
    QTest::mouseClick(view->body()->linkAction()->switchLink(), Qt::LeftButton);
    settle();
    // The first half left no navigation behind, so the single call counted here comes from this
    // click.
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().route, "/authLogin");
    EXPECT_EQ(navigator.calls().first().value, Value(ValueMap{{"isLogin", false}}));
    EXPECT_EQ(bloc().state().authType, "sms");
    EXPECT_EQ(view->body()->codeInput()->text(), "111");
}

TEST_F(TwoFaScreensTest, ResendAsksForANewCodeAndSaysSo)
{
    startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
    auto view = codeScreen();
    QTest::mouseClick(view->body()->linkAction()->resendLink(), Qt::LeftButton);
    // Checked straight after the click with no settle in between, so the send and its notice must
    // be complete when the click returns.
    EXPECT_EQ(twoFa->sends, 1);
    ASSERT_EQ(notify.calls().size(), 1);
    EXPECT_EQ(notify.calls().first().text, "Send code success");
}

TEST_F(TwoFaScreensTest, CancelForgetsThePendingFactorAndTheRememberedUser)
{
    runSync(records.addRememberMeStorage(RememberMeChange{.username = QStringLiteral("j.doe"),
                                                          .password = QStringLiteral("s")}));
    PendingTwoFactor pending;
    pending.authType = QStringLiteral("sms");
    pending.authTypes = {QStringLiteral("sms")};
    runSync(records.addAuthUserStorage(pending));
    // Makes sure there is something to forget. Otherwise the wait for an empty record below would
    // succeed without the cancel doing anything.
    ASSERT_TRUE(runSync(records.getAuthUserStorage()).has_value());
    startEpisode(QStringLiteral("sms"), {QStringLiteral("sms")});
    auto view = codeScreen();
    QTest::keyClicks(view->body()->codeInput(), QStringLiteral("12"));

    QTest::mouseClick(named<QPushButton>(*view, "twoFaCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return !runSync(records.getAuthUserStorage()).has_value()
                && !runSync(records.getRememberMeStorageValue()).hasValue;
    }));
    // The bloc's reset is awaited separately from the records, since the two need not finish at
    // the same moment.
    ASSERT_TRUE(waitFor([&] { return bloc().state().authType.isEmpty(); }));
    EXPECT_TRUE(bloc().state().code.isEmpty());
    EXPECT_FALSE(registry.get<LoginBloc>().state().isNavigated);
    // Either status counts as signed out, so the test does not depend on which of them the bloc
    // has reached by now.
    const AuthenticationStatus status = registry.get<AuthenticationBloc>().state().status;
    EXPECT_TRUE(status == AuthenticationStatus::unknown
                || status == AuthenticationStatus::unauthenticated);
}

TEST_F(TwoFaScreensTest, ThePhoneNeedsTenDigitsBeforeItCanBeSent)
{
    auto view = phoneScreen();
    view->show();
    BaseInput *field = view->body()->field();
    ValidateButton *validate = view->footer()->validateButton();
    EXPECT_FALSE(validate->isEnabled());
    QTest::keyClicks(field->editor(), QStringLiteral("061234567"));
    EXPECT_EQ(field->errorText(), "Numéro de téléphone non valide");
    EXPECT_FALSE(validate->isEnabled());
    // Typed after the nine digits already there, this makes eleven: 061234567 and 89. The bloc
    // ends up with 0612345678, so the last 9 is dropped and the number becomes valid.
    QTest::keyClicks(field->editor(), QStringLiteral("89"));
    EXPECT_TRUE(field->errorText().isEmpty());
    EXPECT_EQ(bloc().state().phone, "0612345678");
    EXPECT_TRUE(validate->isEnabled());
}

TEST_F(TwoFaScreensTest, ASavedPhoneRunsTheSignInDecisionAgainOnlyFromTheShownScreen)
{
    struct Case
    {
        bool shown;
        bool saved;
        int validations;
        int toasts;
    };
    // A saved phone on a shown screen causes one validation request and no toast; a refused one
    // causes the toast and no request. On a hidden screen even a saved phone causes neither, which
    // keeps a screen the user is not looking at from restarting the sign-in.
    for (const Case &c :
         {Case{true, true, 1, 0}, Case{true, false, 0, 1}, Case{false, true, 0, 0}}) {
        server.clearRequests();
        notify.clear();
        twoFa->phoneSaved = c.saved;
        // The bloc outlives each pass. Without a reset it would still hold the previous outcome,
        // and the wait below could end before this pass's phone was applied.
        bloc().add(TwoFaResetEvent{});
        auto view = phoneScreen();
        if (c.shown)
            view->show();
        // The events go to the bloc directly instead of through the field, so the hidden screen
        // gets the same input as the shown ones.
        bloc().add(TwoFaAddPhoneEvent{QStringLiteral("0612345678")});
        bloc().add(TwoFaApplyPhoneEvent{});
        // Accepts both outcomes so that one loop serves saved and refused phones; the counts below
        // tell them apart.
        ASSERT_TRUE(waitFor([&] {
            const StatusEnum s = bloc().state().status;
            return s == StatusEnum::codeSuccess || s == StatusEnum::codeError;
        }));
        settle();
        runSync(registry.get<LoginBloc>().idle());
        EXPECT_EQ(server.requestsTo("/api/auth/validate_user").size(), c.validations)
                << c.shown << c.saved;
        int toasts = 0;
        for (const RecordingNotify::Call &call : notify.calls()) {
            // Other kinds of notice are ignored, so only toasts count towards the expected number.
            if (call.op == RecordingNotify::Op::Toast) {
                ++toasts;
                EXPECT_EQ(call.text, "Update error");
                EXPECT_EQ(call.kind, NoticeKind::Error);
                EXPECT_EQ(call.position, ToastPosition::Center);
            }
        }
        EXPECT_EQ(toasts, c.toasts) << c.shown << c.saved;
    }
}

TEST_F(TwoFaScreensTest, ARefusedPhoneIsToldOnceNotAtEachKeyAfterIt)
{
    twoFa->phoneSaved = false;
    auto view = phoneScreen();
    view->show();
    bloc().add(TwoFaAddPhoneEvent{QStringLiteral("0612345678")});
    bloc().add(TwoFaApplyPhoneEvent{});
    ASSERT_TRUE(waitFor([&] { return bloc().state().status == StatusEnum::codeError; }));
    // Two more edits arrive after the refusal, one too short and one of full length. Neither may
    // repeat the toast, although both reach the screen's bloc.
    for (const char *typed : {"061234567", "0612345679"})
        bloc().add(TwoFaAddPhoneEvent{QString::fromLatin1(typed)});
    settle();
    int toasts = 0;
    for (const RecordingNotify::Call &call : notify.calls())
        toasts += call.op == RecordingNotify::Op::Toast;
    EXPECT_EQ(toasts, 1);
}

TEST_F(TwoFaScreensTest, TheRoutesOpenTheScreensWithTheirArguments)
{
    const RouteTable table = routes();
    // The widget is held by its base type, as the route table serves different screens; the cast
    // below checks which one was built and only borrows it.
    std::unique_ptr<QWidget> code(table.build(
            QStringLiteral("/twoFa"),
            Value(ValueMap{{"username", "u"}, {"password", "p"}, {"trustedVersion", qint64(2)}})));
    auto *view = qobject_cast<TwoFaView *>(code.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->arguments().username, "u");
    EXPECT_EQ(view->arguments().trustedVersion, 2);
    // The phone screen must also open when the route carries no arguments.
    std::unique_ptr<QWidget> phone(table.build(QStringLiteral("/twoFaPhone"), Value()));
    EXPECT_NE(qobject_cast<TwoFaPhoneView *>(phone.get()), nullptr);
}

TEST_F(TwoFaScreensTest, TheAuthenticatorNoticeClosesOrLeadsBackToSignIn)
{
    using Op = RecordingNavigator::Op;
    {
        // Opened from the second-factor screen: it only closes.
        AuthLoginView view(services(), false);
        QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        settle();
        ASSERT_EQ(navigator.calls().size(), 1);
        EXPECT_EQ(navigator.calls().first().op, Op::Pop);
    }
    // The close recorded above would otherwise be counted with the navigation of the second half.
    navigator.clearCalls();
    // Opened by the sign-in flow: the session is forgotten and sign-in comes back on top.
    AuthLoginView view(services(), true);
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    settle();
    // Forgetting the session runs in the authentication bloc, so it must finish before its status
    // is read.
    runSync(registry.get<AuthenticationBloc>().idle());
    ASSERT_EQ(navigator.calls().size(), 1);
    EXPECT_EQ(navigator.calls().first().op, Op::Push);
    EXPECT_EQ(navigator.calls().first().route, "login");
    EXPECT_EQ(registry.get<AuthenticationBloc>().state().status, AuthenticationStatus::unknown);

    const RouteTable table = routes();
    // Without arguments the notice counts as opened by the sign-in flow; only an explicit isLogin
    // of false makes it the one that just closes.
    for (const auto &[arguments, isLogin] :
         {std::pair{Value(), true}, std::pair{Value(ValueMap{{"isLogin", false}}), false},
          std::pair{Value(ValueMap{{"isLogin", true}}), true}}) {
        std::unique_ptr<QWidget> built(table.build(QStringLiteral("/authLogin"), arguments));
        ASSERT_NE(qobject_cast<AuthLoginView *>(built.get()), nullptr);
        EXPECT_EQ(AuthLoginView::isLoginOf(arguments), isLogin);
    }
}
