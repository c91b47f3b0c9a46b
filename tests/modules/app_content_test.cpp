/*
 * Runs the application shell through sign-in, sign-out, offline, link and hub sequences against a
 * fake server, and checks which screen ends on top, what was loaded and in which order. The
 * fixture fills the registry with the root services, then puts in fakes that write to one shared
 * log, and a test starts AppContent over them. Tests push in a status, a connection change, a link
 * or an event, wait for a route or request, and then read the log. Teardown destroys the content
 * first and then waits for the state holders. A few tests need no fixture.
 */
#include "modules/app/app_content.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/authorization/authorization_steps.h"
#include "blocs/language/language_bloc.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "blocs/shell/pending_steps.h"
#include "blocs/shell/shell_steps.h"
#include "blocs/status/status_cubit.h"
#include "blocs/two_fa/two_fa_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "config/api_client.h"
#include "config/logging_hook.h"
#include "config/secure_storage.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/navigator.h"
#include "core/online_status.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "database/box.h"
#include "modules/access_denied/access_denied.h"
#include "modules/app/root_providers.h"
#include "modules/app/routes.h"
#include "modules/app/shell_context.h"
#include "modules/app/speed_probe.h"
#include "platform/fakes/fake_services.h"
#include "platform/memory_secure_store.h"
#include "platform/platform_error.h"
#include "repositories/authentication_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/process_signature_service.h"
#include "storages/abstract_box.h"
#include "storages/sign_in_records.h"
#include "storages/store_layout.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/recording_navigator.h"
#include "support/recording_notify.h"
#include "support/recording_steps.h"
#include "support/shell_test_setup.h"
#include "support/test_paths.h"
#include "support/test_store.h"
#include "support/untrusted_server.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;
using S = AuthenticationStatus;

namespace {

using Log = std::shared_ptr<QStringList>;

// The shell's own collaborators; the features' steps are recorded by RecordingSteps.
#define RECORDING_CALL(Class, method) \
    void method() override \
    { \
        log->append(QStringLiteral(#Class "." #method)); \
    }

struct RecMessaging : MessagingCalls
{
    // Empty until install() hands over the fixture's log. The recorded calls write through it
    // without a check, so a recorder must go through install().
    Log log;
    RECORDING_CALL(Messaging, startChatManager)
    RECORDING_CALL(Messaging, startNotificationListeners)
};

// An engine whose status the test moves by hand with report(); sync() only leaves an entry in the
// log.
struct RecEngine : ProcessEngineCalls
{
    Log log;
    StatusEnum current = StatusEnum::unknown;
    Listeners<> listeners;
    RECORDING_CALL(Engine, sync)
    StatusEnum status() const override { return current; }
    Subscription onStatusChanged(std::function<void()> listener) override
    {
        return listeners.add(std::move(listener));
    }
    // The status is set before the listeners run, because they get no argument and have to read
    // status() back. They are called within this call, so a test can check the outcome on its next
    // line.
    void report(StatusEnum s)
    {
        current = s;
        listeners.notify();
    }
};

// The test sets completed and current itself and then notifies the listeners. Nothing changes on
// its own when start() is called.
struct RecHub : HubCalls
{
    Log log;
    bool completed = false;
    StatusEnum current = StatusEnum::unknown;
    Listeners<> listeners;
    RECORDING_CALL(Hub, start)
    void parse(const ValueMap &event) override
    {
        log->append(QStringLiteral("Hub.parse ") + event.value("type").toText());
    }
    bool isCompleted() const override { return completed; }
    StatusEnum status() const override { return current; }
    Subscription onChanged(std::function<void()> listener) override
    {
        return listeners.add(std::move(listener));
    }
};

// Keeps the topics and the handler of the last subscription, so a test can hand raw event bytes to
// the shell as the hub would.
struct RecSubscriber : HubSubscriber
{
    Log log;
    QStringList topics;
    std::function<void(const QByteArray &)> onEvent;
    // Shared with the returned Subscription instead of being a plain member: the subscription may
    // end after this object is gone and must still have something to write to.
    std::shared_ptr<bool> open = std::make_shared<bool>(false);
    Subscription subscribe(const QStringList &t,
                           std::function<void(const QByteArray &)> handler) override
    {
        log->append(QStringLiteral("Hub.subscribe"));
        topics = t;
        onEvent = std::move(handler);
        *open = true;
        // Ending the subscription turns the flag to false, which lets a test see that it was
        // really ended and not just forgotten by the shell.
        return Subscription([open = open] { *open = false; });
    }
};

class FixedRateProbe : public ConnectionSpeedProbe
{
public:
    // Fast enough for the hub to be opened. The test of the slow connection lowers it to 2.0.
    double rate = 10.0;
    int runs = 0;
    QCoro::Task<double> measure() override
    {
        // Counted so that a test can show that the probe was not asked at all while offline.
        ++runs;
        co_return rate;
    }
};

// A connected user's answer. %1 is the client and %2 the user, filled in that order although %2
// comes first in the text. The client (5) and idCompany (3) differ on purpose, so a step given the
// wrong one shows in the log.
QByteArray sessionJson(qint64 client = 5, qint64 user = 21)
{
    return QStringLiteral(
                   R"({"codeLogiciel":"formulaires","idLogiciel":4,)"
                   R"("logiciels":[{"id":4,"nom":"Formulaires","code":"formulaires"}],)"
                   R"("profil":{"id":1,"libelle":"Technicien"},"idUser":%2,"idCompany":3,)"
                   R"("client":%1,"serviceModele":{"id":2,"libelle":"S"},"languageCode":"de",)"
                   R"("companySecretCode":"sec","settings":{"menu":["menu-3"]},)"
                   R"("menuItems":[{"id":3,"name":"Documents","slug":"/document"}]})")
            .arg(client)
            .arg(user)
            .toUtf8();
}

// Grants reading, and nothing else, on menu item 3. That is the single entry in sessionJson(), so
// the two together yield a menu with one entry, /document.
const char *kReadMenuThree
        = R"([{"id": 1, "EU": [{"conditions": [{"type": {"name": "Tous"}, "options":
             {"isLecture": true, "isCreation": false, "isEdition": false,
              "isSuppression": false, "isMobile": true}}]}], "menuItem": {"id": 3}}])";

class AppContentTest : public ShellTestSetup
{
public:
    AppContentTest() : ShellTestSetup(Unprovided::Refuse) { }

    void SetUp() override
    {
        ShellTestSetup::SetUp();
        // An assertion that fails in the base class returns from that function only. Without this
        // check the set-up would go on with a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // These answers make up a sign-in that succeeds. A test routes a path again to change one
        // of them.
        server.route("GET", "/app", FakeAnswer::text("ok"));
        server.route("GET", "/api/getConnectedUser", FakeAnswer::json(sessionJson()));
        server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray(kReadMenuThree)));
        server.route("GET", "/api/v2/tableau/get_by_entreprise_logiciel",
                     FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/entreprise_setting/get_all", FakeAnswer::json(QByteArray("{}")));
        server.route("GET", "/api/mc/etat_manoeuvre_modele/get/3",
                     FakeAnswer::json(QByteArray("[]")));
        server.route("GET", "/api/entreprise_setting/language_code/get",
                     FakeAnswer::json(QByteArray(R"({"languageCodes":["fr"]})")));
        server.route("GET", "/api/auth/get_mercure_token", FakeAnswer::json(QByteArray("{}")));

        // The root's own services come first and the fakes are put in after them. The state
        // holders are fetched last, through logLoading(), when what they may ask the registry for
        // is in place.
        provideRootServices(registry, client);
        registry.use<Navigator>(navigator);
        registry.use<Notify>(notify);
        // The features not in this build and the authorisation schemas, as one recording fake.
        ShellSteps standIns;
        registerPendingFeatureSteps(standIns);
        registerAuthorizationSteps(standIns);
        // The recording steps write a step's name into the log. For the two user steps below a
        // detail follows the name, which gives "User.getByCompany 5" and "User.get 3" for the
        // default session.
        RecordingSteps recording(log);
        recording.setDetail(QStringLiteral("User.getByCompany"), [](const StartupContext &c) {
            return QString::number(c.authentication.client.value_or(0));
        });
        recording.setDetail(QStringLiteral("User.get"), [](const StartupContext &c) {
            return QString::number(c.authentication.idCompany.value_or(0));
        });
        recording.takeOver(registry.get<ShellSteps>(), standIns);
        install<MessagingCalls>(std::make_unique<RecMessaging>());
        if (!realEngine)
            engine = &install<ProcessEngineCalls>(std::make_unique<RecEngine>());
        hub = &install<HubCalls>(std::make_unique<RecHub>());
        subscriber = &install<HubSubscriber>(std::make_unique<RecSubscriber>());
        // These six are real state holders, not recorded steps, so their loads enter the log
        // through their change of state.
        logLoading<PermissionBloc>("Permission");
        logLoading<PageBloc>("Page");
        logLoading<WorkflowBloc>("Workflow");
        logLoading<SettingBloc>("Setting");
        logLoading<StatusCubit>("Status");
        logLoading<LanguageBloc>("Language");
    }

    void TearDown() override
    {
        // Goes first, so that no change of state during the waits below still reaches the shell.
        content.reset();
        settle();
        // Handlers still running must end before their holders go.
        if (ProcessFormulaBloc *form = registry.peek<ProcessFormulaBloc>())
            runSync(form->idle());
        // The form's holder above is only peeked at and may be absent. These are fetched and
        // waited for without a check.
        runSync(registry.get<PermissionBloc>().idle());
        runSync(registry.get<PageBloc>().idle());
        runSync(registry.get<SettingBloc>().idle());
        runSync(registry.get<LanguageBloc>().idle());
        runSync(registry.get<LoginBloc>().idle());
        runSync(registry.get<TwoFaBloc>().idle());
        runSync(auth().idle());
        settle();
        ShellTestSetup::TearDown();
    }

    // T is the interface the registry is asked for and Impl the recorder behind it. The reference
    // returned gives the test the recorder's own members; the registry keeps the object.
    template<class T, class Impl>
    Impl &install(std::unique_ptr<Impl> made)
    {
        made->log = log;
        return registry.set<T>(std::move(made));
    }

    template<class Holder>
    void logLoading(const char *name)
    {
        Holder &holder = registry.get<Holder>();
        // The holder is also the context of the connection, so the connection ends with it. An
        // entry is written for a change that finds the holder loading; other changes leave no
        // trace.
        QObject::connect(&holder, &StateHolderBase::changed, [this, &holder, name] {
            if (holder.state().status == StatusEnum::loading)
                log->append(QString::fromLatin1(name));
        });
    }

    // Without the platform's services: the shell's null objects stand in for them.
    void startContent(TranslationService *translations = nullptr, bool withPlatform = true)
    {
        // partOr gives the fake when there is one and the null object named first otherwise, so
        // the shell gets a reference to call in both cases.
        AppContentServices services{
                .registry = registry,
                .navigator = navigator,
                .records = records,
                .store = *store,
                .notify = notify,
                .connectivity = partOr<NoConnectivityMonitor, ConnectivityMonitor>(
                        withPlatform ? &connectivity : nullptr),
                .deepLinks = partOr<NoDeepLinks, DeepLinkSource>(withPlatform ? &links : nullptr),
                .speedProbe
                = partOr<NoSpeedProbe, ConnectionSpeedProbe>(withPlatform ? &probe : nullptr),
                .translations = translations,
                .hubSite = QStringLiteral("tarvik_test"),
        };
        // Kept as a list, so a test can check the whole sequence of turns and not just the last
        // one.
        services.onlineChanged = [this](bool online) {
            shownOnline.push_back(online);
        };
        content = std::make_unique<AppContent>(services);
        content->start();
    }

    AuthenticationBloc &auth() { return registry.get<AuthenticationBloc>(); }
    // Only queues the event. Callers have to wait for the route, request or state they expect
    // before they check it.
    void status(S s) { auth().add(AuthenticationStatusChangedEvent{s}); }
    static bool waitFor(const std::function<bool()> &condition)
    {
        // Gives up after five seconds and returns false, so the caller has to look at the result.
        return FakeServer::waitUntil(condition, 5000);
    }
    // Ten rounds of 5 ms in the event loop. Used before checking that something did not happen,
    // where there is no condition to wait for.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            runSync(delay(5));
    }
    // The kind is looked up in the store's layout and not written here, so the box is opened the
    // way the layout describes it.
    Box &cache() { return store->box(QStringLiteral("cache"), storeBox(u"cache")->kind); }
    bool signedInAndMenuBuilt()
    {
        // The login holder's isNavigated serves as the sign that the menu was opened after the
        // sign-in.
        return waitFor([this] { return registry.get<LoginBloc>().state().isNavigated; });
    }

    Log log = std::make_shared<QStringList>();
    // The root's process form engine instead of a recording one.
    bool realEngine = false;
    // Points into the registry, as do the two below. It stays null when realEngine is set, so
    // tests over the real engine must not use it.
    RecEngine *engine = nullptr;
    RecHub *hub = nullptr;
    RecSubscriber *subscriber = nullptr;
    RecordingNavigator navigator{QStringLiteral("/")};
    RecordingNotify notify;
    fakes::FakeConnectivity connectivity;
    fakes::FakeDeepLinks links;
    FixedRateProbe probe;
    std::vector<bool> shownOnline;
    // Declared last and so destroyed first, before the navigator, notifier and platform fakes it
    // was given references to. TearDown() normally empties it earlier.
    std::unique_ptr<AppContent> content;
};

TEST_F(AppContentTest, WithoutSessionTheFirstStatusOpensLoginWithoutAMaintenanceCheck)
{
    // No status is sent: the first one the shell gets on its own is enough to open the login
    // screen.
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    EXPECT_EQ(navigator.calls().size(), 1);
    // The maintenance check is a request to /app, so its absence shows that the check was skipped.
    EXPECT_TRUE(server.requestsTo("/app").isEmpty());
    // Login already on top: left alone.
    status(S::unauthenticated);
    settle();
    EXPECT_EQ(navigator.calls().size(), 1);
    EXPECT_TRUE(log->contains("Messaging.startNotificationListeners"));
}

TEST_F(AppContentTest, TwoFactorStatusesOpenTheirScreensAfterTheMaintenanceCheck)
{
    struct Case
    {
        S status;
        RecordingNavigator::Op op;
        QString route;
        Value arguments;
    };
    // The statuses are pushed without a sign-in before them, which is why the expected user name
    // and password are empty and the trusted version is 0.
    const Case cases[] = {
            {S::doubleAuthenticatedCode, RecordingNavigator::Op::Push, "/twoFa",
             Value(ValueMap{{"username", ""}, {"password", ""}, {"trustedVersion", qint64(0)}})},
            {S::doubleAuthenticated, RecordingNavigator::Op::PushAndRemoveAll, "/authLogin",
             Value(ValueMap{{"isLogin", true}})},
            {S::authenticatedPhone, RecordingNavigator::Op::Push, "/twoFaPhone",
             Value(ValueMap{{"username", ""}, {"password", ""}})},
    };
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    for (const Case &c : cases) {
        SCOPED_TRACE(statusName(c.status));
        // Cleared for each case, so that the last call and the single request to /app belong to
        // this status and not to the one before.
        navigator.clearCalls();
        server.clearRequests();
        status(c.status);
        ASSERT_TRUE(waitFor([&] { return !navigator.calls().isEmpty(); }));
        EXPECT_EQ(navigator.calls().last(), (RecordingNavigator::Call{c.op, c.route, c.arguments}));
        EXPECT_EQ(server.requestsTo("/app").size(), 1);
        // Brings the login screen back, so each case starts from the same place.
        status(S::unknown);
        ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    }
    // No pending second factor: the code screen starts from an empty factor, as a sign-in.
    EXPECT_EQ(registry.get<TwoFaBloc>().state().authType, "");
    EXPECT_TRUE(registry.get<TwoFaBloc>().state().isLogin);
    // With no pending factor there is nothing to send a code for, and opening the code screen must
    // not ask for one.
    EXPECT_TRUE(server.requestsTo("/api/auth/mobile/2fa/send_code").isEmpty());
}

TEST_F(AppContentTest, PendingSmsFactorAsksForTheCode)
{
    // Answered for both methods, since the test looks for the request by its path alone.
    server.route("POST", "/api/auth/mobile/2fa/send_code", FakeAnswer::json(QByteArray("{}")));
    server.route("GET", "/api/auth/mobile/2fa/send_code", FakeAnswer::json(QByteArray("{}")));
    // Stored before the shell starts, as a sign-in broken off at the second factor leaves it. The
    // 4 returns below as the trusted version, where the previous test, with nothing stored, got 0.
    runSync(records.addAuthUserStorage(PendingTwoFactor{QStringLiteral("sms"),
                                                        {QStringLiteral("sms")},
                                                        false,
                                                        QStringLiteral("ana"),
                                                        4,
                                                        true}));
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    status(S::doubleAuthenticatedCode);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/twoFa"; }));
    EXPECT_EQ(navigator.currentArguments().toMap().value("trustedVersion"), Value(qint64(4)));
    EXPECT_TRUE(waitFor(
            [&] { return !server.requestsTo("/api/auth/mobile/2fa/send_code").isEmpty(); }));
    // The request is seen by the server before its answer is handled, so the state is read only
    // when the holder is idle.
    runSync(registry.get<TwoFaBloc>().idle());
    EXPECT_EQ(registry.get<TwoFaBloc>().state().authType, "sms");
    EXPECT_FALSE(registry.get<TwoFaBloc>().state().isLogin);
}

TEST_F(AppContentTest, TheCodeScreenSignsInAsTheUserTheDecisionRanFor)
{
    // Ana signed in on this device before, with her second factor.
    runSync(records.addRememberMeStorage(
            RememberMeChange{QStringLiteral("ana"), QStringLiteral("anas-password"), true, false}));
    // A valid password with a second factor still to come: this answer leads to the code screen,
    // not to the menu.
    server.route("POST", "/api/auth/validate_user",
                 FakeAnswer::json(QByteArray(R"({"authTypes":["authenticator"],"isLogin":true,)"
                                             R"("tel":"0600000000"})")));
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    // Validates bob through the repository while ana is the remembered user. The code screen must
    // get the pair just validated; ana's stored password would sign in the wrong user.
    runSync(repository.validate(QStringLiteral("bob"), QStringLiteral("bobs-password")));
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/twoFa"; }));
    const ValueMap arguments = navigator.currentArguments().toMap();
    EXPECT_EQ(arguments.value("username"), Value("bob"));
    EXPECT_EQ(arguments.value("password"), Value("bobs-password"));
}

TEST_F(AppContentTest, AfterTheServerEndsTheSessionTheNextUserReachesTheirMenu)
{
    // The root navigator is a global that here points at a member of the fixture, so it is taken
    // back at the end of the test.
    setRootNavigator(&navigator);
    client.addHook(std::make_shared<Logging>(*store));
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    ASSERT_TRUE(signedInAndMenuBuilt());
    // Waits for the hub as well, so that there is an open subscription for the ended session to
    // close.
    ASSERT_TRUE(waitFor([&] { return content->hasHubSubscription(); }));

    // The server ends the session: any answer 401 leads to sign-in.
    server.route("GET", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 401));
    // failureOf() waits for the call to fail and returns its error. The sign-in screen is expected
    // right after, with no further wait, and as the only route left.
    EXPECT_EQ(failureOf(client.get(QStringLiteral("/api/v3/process/get"))).status(), 401);
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
    // The ended session's hub asks no grant again: its refusal would end the next sign-in.
    EXPECT_FALSE(content->hasHubSubscription());
    EXPECT_FALSE(*subscriber->open);
    // The old session's loads finishing meanwhile build no menu behind the sign-in screen.
    engine->report(StatusEnum::success);
    // Time for a late menu to show up, since the next line checks that none does.
    settle();
    EXPECT_EQ(navigator.currentRoute(), "login");

    // Another user of the same company signs in: routed again, loaded, menu opened.
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(sessionJson(5, 22)));
    // Emptied so that the "Permission" found below can only come from the second sign-in.
    log->clear();
    // The client is 5 again, and the same client is not routed twice within a session. Loading
    // here shows that the end of the session also cleared what was remembered about it.
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    EXPECT_TRUE(log->contains("Permission"));
    EXPECT_EQ(readUserId(auth()), 22);
    setRootNavigator(nullptr);
}

TEST_F(AppContentTest, AfterTheSessionEndedAnOfflineSignInOpensTheMenuAndEndsTheAttempt)
{
    setRootNavigator(&navigator);
    client.addHook(std::make_shared<Logging>(*store));
    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    LoginBloc &login = registry.get<LoginBloc>();
    // Goes through the login holder as the sign-in screen would. The submit comes last because it
    // takes the name and password that the two events before it set.
    const auto signIn = [&] {
        login.add(LoginEventUsernameChanged{QStringLiteral("ana")});
        login.add(LoginEventPasswordChanged{QStringLiteral("pw")});
        login.add(LoginEventSubmitted{});
    };
    // The first sign-in is online. The offline one below depends on it having gone through.
    signIn();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));

    // The server ends the session, then cannot be reached: Ana signs in again offline.
    server.route("GET", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 401));
    EXPECT_EQ(failureOf(client.get(QStringLiteral("/api/v3/process/get"))).status(), 401);
    ASSERT_EQ(navigator.currentRoute(), "login");
    // From here on no request gets an answer, so the second sign-in has to do without the server.
    client.setBaseUrl(unreachableBaseUrl());
    clock.advance(60 * 1000);
    signIn();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }))
            << navigator.routeNames().join(u", ").toStdString();
    // Opening the menu is not enough: the attempt itself must end too, or the sign-in form would
    // stay busy.
    EXPECT_TRUE(waitFor([&] { return login.state().status != FormSubmissionStatus::inProgress; }));
    // The user is told the program works offline.
    EXPECT_TRUE(std::any_of(notify.calls().cbegin(), notify.calls().cend(), [](const auto &c) {
        return c.text.contains(QStringLiteral("hors ligne"));
    }));
    setRootNavigator(nullptr);
}

TEST_F(AppContentTest, AnOfflineSignInBehindAnUntrustedCertificateSaysSo)
{
    QTemporaryDir certificateDir;
    ASSERT_TRUE(certificateDir.isValid());
    // A second server that plays the network's portal. The client is turned towards it only after
    // the session has ended.
    FakeServer gateway;
    // Returns a text that says what went wrong, empty when the server listens. Without such a
    // server the test has nothing to check, so it stops here.
    if (const QString problem = listenUntrusted(gateway, certificateDir.path()); !problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(problem.toStdString());
    setRootNavigator(&navigator);
    client.addHook(std::make_shared<Logging>(*store));
    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}")));
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    LoginBloc &login = registry.get<LoginBloc>();
    const auto signIn = [&] {
        login.add(LoginEventUsernameChanged{QStringLiteral("ana")});
        login.add(LoginEventPasswordChanged{QStringLiteral("pw")});
        login.add(LoginEventSubmitted{});
    };
    signIn();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));

    // The session ends, and a captive portal comes in the way: Ana signs in again offline and is
    // told why.
    server.route("GET", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 401));
    EXPECT_EQ(failureOf(client.get(QStringLiteral("/api/v3/process/get"))).status(), 401);
    ASSERT_EQ(navigator.currentRoute(), "login");
    // The host now answers, but with a certificate the client does not accept. This has to end in
    // an offline sign-in, just as an unreachable server does.
    client.setBaseUrl(gateway.baseUrl());
    clock.advance(60 * 1000);
    signIn();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }))
            << navigator.routeNames().join(u", ").toStdString();
    // Both words must stand in one notice: the cause, the certificate, and the effect, working
    // offline.
    EXPECT_TRUE(std::any_of(notify.calls().cbegin(), notify.calls().cend(), [](const auto &c) {
        return c.text.contains(QStringLiteral("certificat"))
                && c.text.contains(QStringLiteral("hors ligne"));
    }));
    // The remembered sign-in must survive the failed attempt, or the user could not sign in
    // offline the next time.
    EXPECT_TRUE(runSync(records.getRememberMeStorageValue()).hasValue);
    // The connection fails before a request is made, so the name and password never reach the
    // portal.
    EXPECT_TRUE(gateway.requests().isEmpty());
    setRootNavigator(nullptr);
}

TEST_F(AppContentTest, TheAccessDeniedButtonSignsOut)
{
    server.route("GET", "/logout", FakeAnswer::empty(200));
    ScreenServices screens;
    screens.registry = &registry;
    screens.navigator = &navigator;
    // The screen is built through the route table and without the shell, so the test also covers
    // what the route passes to it.
    const RouteTable table = Routes::registerRoutes(screens);
    // The table hands over a widget without a parent, so the test has to own it.
    std::unique_ptr<QWidget> screen(table.build(QStringLiteral("/accessDenied"), Value()));
    auto *denied = qobject_cast<AccessDenied *>(screen.get());
    ASSERT_NE(denied, nullptr);
    setRootNavigator(&navigator);
    // Set to true first; otherwise the false checked at the end would hold even if the button
    // reset nothing.
    registry.get<LoginBloc>().add(LoginNavigatedEvent{true});
    denied->loginButton()->click();
    setRootNavigator(nullptr);
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
    EXPECT_FALSE(registry.get<LoginBloc>().state().isNavigated);
    EXPECT_TRUE(waitFor([&] { return !server.requestsTo("/logout").isEmpty(); }));
}

TEST(OnlineStatus, FollowsTheLatestResultAndCountsNoResultAsOnline)
{
    // Without a monitor there is never a result, and no result counts as online.
    OnlineStatus without(nullptr);
    EXPECT_TRUE(without.isOnline());

    fakes::FakeConnectivity connectivity;
    connectivity.current = {ConnectionKind::none};
    QObject view;
    // The status is tied to the view passed in, so the view is declared before it is asked for.
    OnlineStatus *status = useOnlineStatus(view, &connectivity);
    // The result read at the start.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !status->isOnline(); }));
    std::vector<bool> heard;
    // Connected after the first result has come in, so only the two later changes are heard: true,
    // then false.
    QObject::connect(status, &OnlineStatus::changed, [&](bool online) { heard.push_back(online); });
    connectivity.change({ConnectionKind::wifi, ConnectionKind::vpn});
    EXPECT_TRUE(status->isOnline());
    connectivity.change({ConnectionKind::none});
    EXPECT_FALSE(status->isOnline());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(AppContentTest, MaintenanceWinsOverASignInAndNothingLoads)
{
    // A redirect to this page is what the check on /app takes as maintenance.
    server.route("GET", "/app", FakeAnswer::redirect("/page_en_maintenance"));
    startContent();
    // Login opens in spite of the redirect because the status without a session makes no check.
    // The sign-in that follows makes one.
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "maintenance"; }));
    // Nothing announces that a load was left out, so time is given for one to appear.
    settle();
    EXPECT_FALSE(content->tasksStarted());
    EXPECT_FALSE(log->contains("Permission"));
    // The signed-in listeners still start.
    EXPECT_TRUE(log->contains("Messaging.startChatManager"));
}

TEST_F(AppContentTest, RememberedUserSignsInAgainInsteadOfOpeningLogin)
{
    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}"), 500));
    // Stored before the start, since the shell decides between login and a new sign-in at its
    // first status.
    runSync(records.addRememberMeStorage(
            RememberMeChange{QStringLiteral("ana"), QStringLiteral("pw"), false}));
    startContent();
    // The test ends at the request itself: what counts is that the remembered user is validated
    // and that login was not opened before it.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("/api/auth/validate_user").isEmpty(); }));
    EXPECT_TRUE(content->isRemembered());
    EXPECT_FALSE(navigator.routeNames().contains("login"));
}

TEST_F(AppContentTest, SignInLoadsInOrderHandsOverTheQueuesAndOpensTheFirstMenuEntry)
{
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    // The complete order of the loads. User.getByCompany gets the client, 5, and User.get the
    // company, 3.
    const QStringList loads{
            "Permission", "Page", "User.getByCompany 5", "Workflow", "Authorization.getSchema",
            "Location.get", "UserSetting.get", "Provider.get", "Supplier.get", "Service.get",
            "Setting", "Status", "HabilitationEvaluation.get", "QcmSetting.get", "Language",
            "Article.get", "Risk.get", "ActivityInstance.get", "Equipment.get",
            "ActivityCapture.getAll", "ModeOperatoire.fetch", "ArticleFamily.get",
            "Associated.load", "Habilitation.get", "HabilitationDomain.get", "MessageProfil.get",
            "User.get 3", "GammeModeleMetric.refreshLocal", "MessageNotification.getUnread",
            // All process queues empty: what waits behind them goes at once.
            "ActivityCapture.sync", "Profil.sync", "MessageCollation.sync"};
    // The log also holds entries that are not loads, such as the messaging calls. They are
    // filtered out, while the order and any repeated load are kept and would break the comparison.
    QStringList issued;
    for (const QString &entry : *log) {
        if (loads.contains(entry))
            issued.append(entry);
    }
    EXPECT_EQ(issued, loads);
    // The 3 is the id of the session's one menu item, which the permission answer allows to be
    // read.
    EXPECT_EQ(navigator.currentArguments(), Value(ValueMap{{"menuId", qint64(3)}}));
    EXPECT_EQ(registry.get<MenuBloc>().state().data.size(), 1);
    ASSERT_TRUE(waitFor([&] { return registry.get<DrawerBloc>().state().selectedId == "menu-3"; }));
    EXPECT_TRUE(registry.get<LoginBloc>().state().isNavigated);

    // The hub: probed fast enough, rights asked for the company topic, subscribed, replay asked.
    ASSERT_TRUE(waitFor([&] { return log->contains("Hub.start"); }));
    // The topic is a slash, the site name and the company's secret code: "tarvik_test" and "sec"
    // give "/tarvik_testsec".
    EXPECT_EQ(subscriber->topics, QStringList{QStringLiteral("/tarvik_testsec")});
    const QList<RecordedRequest> rights = server.requestsTo("/api/auth/get_mercure_token");
    // One request in all: the rights are asked for the company topic once per sign-in.
    ASSERT_EQ(rights.size(), 1);
    EXPECT_TRUE(content->hasHubSubscription());

    // The same client company again is not routed again.
    log->clear();
    status(S::authenticated);
    // A second routing would load again, so the log is read only after it had time to start.
    settle();
    EXPECT_FALSE(log->contains("Permission"));
}

TEST_F(AppContentTest, TheMenuSwitchesToTheUsersLanguageAndAnEmptyOneDeniesAccess)
{
    // Starts in French, while the session names German, so the switch can be seen.
    TranslationService translations(tarvik::testing::sourcePath(u"assets"), "fr_FR");
    startContent(&translations);
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    EXPECT_EQ(translations.language(), "de");

    // Another company whose user may read nothing.
    server.route("GET", "/api/getConnectedUser", FakeAnswer::json(sessionJson(6)));
    // An empty permission list leaves no menu entry. The client is now 6, which makes the shell
    // route again where the same client would be left alone.
    server.route("GET", "/api/v2/permission/get", FakeAnswer::json(QByteArray("[]")));
    // While isNavigated is true the menu counts as opened, so it is reset before the second
    // sign-in.
    registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/accessDenied"; }));
    // The denied screen is the only route left: the first user's menu must not be there to go back
    // to.
    EXPECT_EQ(navigator.routeNames(), QStringList{"/accessDenied"});
}

TEST_F(AppContentTest, AfterLogoutTheLastSessionsLoadsBuildNoMenu)
{
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    // What logout sends.
    registry.get<LoginBloc>().add(LoginNavigatedEvent{false});
    status(S::unknown);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    // Emptied after login is shown, so that any later navigation counts as a failure.
    navigator.clearCalls();
    // A new connection and a finished engine are two events the shell reacts to during a session.
    // After logout neither may open anything.
    connectivity.change({ConnectionKind::ethernet});
    engine->report(StatusEnum::success);
    settle();
    EXPECT_EQ(navigator.currentRoute(), "login");
    EXPECT_TRUE(navigator.calls().isEmpty());
}

TEST_F(AppContentTest, QueuedProcessWorkIsReplayedByTheEngineAndItsSyncedStatusHandsOnTheRest)
{
    Box &queue = store->box(QStringLiteral("processData"), storeBox(u"processData")->kind);
    // Queued before the start, as work left over from an earlier offline session.
    runSync(queue.put(MapKey(qint64(12)), Value(ValueMap{{"id", qint64(12)}})));
    EXPECT_FALSE(isEmptyDataProcessToSync(*store));
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    // With process work waiting, the engine is asked to replay it, and the other queues are held
    // back. With empty queues they would go at once, as the sign-in test shows.
    EXPECT_TRUE(log->contains("Engine.sync"));
    EXPECT_FALSE(log->contains("ActivityCapture.sync"));

    log->clear();
    engine->report(StatusEnum::syncing);
    // No wait is needed: report() calls the shell's listener directly.
    EXPECT_EQ(navigator.currentRoute(), "/processSyncing");
    engine->report(StatusEnum::synced);
    // The whole log is compared, so the end of the replay must start this step and no other
    // recorded one.
    EXPECT_EQ(*log, QStringList{"ActivityCapture.sync"});
}

TEST_F(AppContentTest, AProcessReplayThatEndsInErrorStillHandsOnTheOtherQueues)
{
    Box &queue = store->box(QStringLiteral("processData"), storeBox(u"processData")->kind);
    runSync(queue.put(MapKey(qint64(12)), Value(ValueMap{{"id", qint64(12)}})));
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));

    log->clear();
    // The shell must first see the replay begin. An error with no replay before it hands on
    // nothing, as the last lines check.
    engine->report(StatusEnum::syncing);
    engine->report(StatusEnum::syncError);
    EXPECT_EQ(*log, QStringList{"ActivityCapture.sync"});
    // Once: a later change of status is not that replay's end.
    log->clear();
    engine->report(StatusEnum::success);
    engine->report(StatusEnum::syncError);
    EXPECT_FALSE(log->contains("ActivityCapture.sync"));
}

// Runs the same fixture with the root's own engine, so the shell is driven by statuses that come
// from real replays. The recorder pointer stays null here.
class AppContentOverTheEngine : public AppContentTest
{
public:
    void SetUp() override
    {
        // Set before the base set-up, which reads it to decide whether to replace the engine.
        realEngine = true;
        AppContentTest::SetUp();
    }
};

TEST_F(AppContentOverTheEngine, QueuedWorkIsSentByTheEngineAndItsStatusesDriveTheShell)
{
    Box &queue = store->box(QStringLiteral("processData"), storeBox(u"processData")->kind);
    // The process and its model (3) are the ones the answers routed below belong to.
    runSync(queue.put(MapKey(qint64(12)),
                      Value(ValueMap{{"id", qint64(12)},
                                     {"processId", qint64(12)},
                                     {"processModeleId", qint64(3)}})));
    // Belongs to element 31 of the queued process 12, so the signature waits in a second queue for
    // work that has not been sent yet.
    OfflineElementSignature signature;
    signature.processId = 12;
    signature.elementId = 31;
    ProcessSignatureService::saveLocalSignature(
            signature, ValueMap{{"metrique_id", qint64(31)}, {"process_id", qint64(12)}});
    // The values take a while: long enough for the shell to show that it synchronises.
    FakeAnswer values = FakeAnswer::json(
            QByteArray(R"([{"id":12,"trackId":12,"processModele":{"id":3,"libelle":"W"}}])"));
    values.delayMs = 500;
    server.route("POST", "/api/v3/process/sync", values);
    // What the engine asks about the model while it replays.
    server.route("GET", "/api/gamme/etape_gamme_process_modele/3",
                 FakeAnswer::json(QByteArray("[]")));
    // The replay reads the server's values before it sends queued ones.
    server.route("GET", "/api/v3/process/get/12",
                 FakeAnswer::json(QByteArray(
                         R"({"id":12,"processModele":{"id":3,"libelle":"W"},"rawData":{}})")));
    server.route("POST", "/api/v2/signature/register",
                 FakeAnswer::json(QByteArray(R"({"id":900,"content":"ok","processId":12,
                     "utilisateur":{"id":7,"nom":"Dupont","prenom":"Jean"}})")));

    startContent();
    status(S::authenticated);
    // Looked for anywhere in the stack, within the 500 ms in which the answer to the values is
    // held back.
    ASSERT_TRUE(waitFor([&] { return navigator.routeNames().contains("/processSyncing"); }));
    // The values are still on their way here, so a signature sent now would have overtaken them.
    EXPECT_TRUE(server.requestsTo("/api/v2/signature/register").isEmpty());
    // The signature goes in the same replay, after the values.
    ASSERT_TRUE(
            waitFor([&] { return server.requestsTo("/api/v2/signature/register").size() == 1; }));
    // The counts are taken after a pause, so that a second sending of the values or the signature
    // would be noticed.
    settle();
    EXPECT_EQ(server.requestsTo("/api/v3/process/sync").size(), 1);
    // Work that was sent has to leave its queue, or the next sign-in would send it again.
    EXPECT_TRUE(offline::OfflineQueue("processData").isEmpty());
    EXPECT_TRUE(offline::OfflineQueue("processSignatureData").isEmpty());
    EXPECT_EQ(server.requestsTo("/api/v2/signature/register").size(), 1);
}

// Without process work queued the shell does not start the engine's replay: the one replay
// still sends what the form's other queues hold.
TEST_F(AppContentOverTheEngine, QueuedSignaturesAloneAreSentOnSignIn)
{
    OfflineElementSignature signature;
    signature.processId = 12;
    signature.elementId = 31;
    ProcessSignatureService::saveLocalSignature(
            signature, ValueMap{{"metrique_id", qint64(31)}, {"process_id", qint64(12)}});
    server.route("POST", "/api/v2/signature/register",
                 FakeAnswer::json(QByteArray(R"({"id":900,"content":"ok","processId":12,
                     "utilisateur":{"id":7,"nom":"Dupont","prenom":"Jean"}})")));
    // The condition for this test: a queued signature does not count as process work, so the shell
    // sees nothing for the engine to replay.
    ASSERT_TRUE(isEmptyDataProcessToSync(*store));

    startContent();
    status(S::authenticated);
    ASSERT_TRUE(
            waitFor([&] { return server.requestsTo("/api/v2/signature/register").size() == 1; }));
    settle();
    EXPECT_TRUE(offline::OfflineQueue("processSignatureData").isEmpty());
    // The signature went by itself, and no empty set of values was sent along with it.
    EXPECT_TRUE(server.requestsTo("/api/v3/process/sync").isEmpty());
}

TEST_F(AppContentOverTheEngine, ATableRowTheEngineAppliesIsNoReplayAndTheFormStaysShown)
{
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    ProcessFormulaBloc &form = registry.get<ProcessFormulaBloc>();
    // Sent to the form's holder directly, which is also where the real engine's status comes from.
    form.add(ProcessAddRowToTableauEvent{"5", ValueMap{{"1", "A"}}});
    runSync(form.idle());
    settle();
    // The status has become changed, not syncing, so the shell must not take the added row for a
    // replay.
    EXPECT_EQ(form.state().status, StatusEnum::changed);
    EXPECT_FALSE(navigator.routeNames().contains("/processSyncing"));
    EXPECT_EQ(navigator.currentRoute(), "/document");
}

TEST_F(AppContentTest, SlowConnectionOpensNoHubAndSaysSo)
{
    // Below what the shell asks for. The default of 10.0 passes in the other tests.
    probe.rate = 2.0;
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return !notify.calls().isEmpty(); }));
    const RecordingNotify::Call &call = notify.calls().first();
    EXPECT_EQ(call.text, "Slow connection, unable to load data from server.");
    EXPECT_EQ(call.kind, NoticeKind::Error);
    EXPECT_EQ(call.durationMs, 4000);
    // The probe comes before the request for rights, so on a slow connection the server is not
    // asked for a grant either.
    EXPECT_TRUE(server.requestsTo("/api/auth/get_mercure_token").isEmpty());
    EXPECT_FALSE(content->hasHubSubscription());
}

TEST_F(AppContentTest, OfflineSignInWaitsForTheNetworkToSyncAndStartTheHub)
{
    // Set before the start, so the shell's first reading is already offline.
    connectivity.current = {ConnectionKind::none};
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    // Before the start-up tasks a change only moves the held result.
    connectivity.change({ConnectionKind::mobile});
    connectivity.change({ConnectionKind::none});
    // The key is not written at all before the tasks start; it is not there with the value false.
    EXPECT_FALSE(cache().containsKey(MapKey(QStringLiteral("offlineMode"))));

    status(S::authenticated);
    // The start-up tasks begin offline too. What waits for the network is the probe, the hub and
    // the sending of the queues.
    ASSERT_TRUE(waitFor([&] { return content->tasksStarted(); }));
    settle();
    EXPECT_EQ(probe.runs, 0);
    EXPECT_FALSE(log->contains("Profil.sync"));

    connectivity.change({ConnectionKind::wifi});
    // Written within the change itself, so no wait is needed. The hub below takes longer, since it
    // is probed and granted first.
    EXPECT_EQ(cache().get(MapKey(QStringLiteral("offlineMode"))), Value(false));
    EXPECT_TRUE(log->contains("Profil.sync"));
    ASSERT_TRUE(waitFor([&] { return content->hasHubSubscription(); }));

    // The fifth turn the window hears of: none at the start, mobile, none, wifi and now none give
    // false, true, false, true, false.
    connectivity.change({ConnectionKind::none});
    EXPECT_EQ(cache().get(MapKey(QStringLiteral("offlineMode"))), Value(true));
    EXPECT_FALSE(content->hasHubSubscription());
    EXPECT_FALSE(*subscriber->open);
    // The window followed each turn, starting from its online look.
    EXPECT_EQ(shownOnline, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(AppContentTest, SigningOutEndsTheHubSubscription)
{
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return content->hasHubSubscription(); }));
    // What logout sends.
    status(S::unknown);
    ASSERT_TRUE(waitFor([&] { return !content->hasHubSubscription(); }));
    // The shell dropping its handle would not be enough; the subscriber itself must have been told
    // to stop.
    EXPECT_FALSE(*subscriber->open);
}

TEST_F(AppContentTest, UnreadableConnectivityIsReported)
{
    // Makes the check at the start fail. The shell then counts as having no connection instead of
    // guessing that there is one.
    connectivity.failCheck = true;
    startContent();
    ASSERT_TRUE(waitFor([&] { return !notify.calls().isEmpty(); }));
    EXPECT_EQ(notify.calls().first().text, "Couldn't check connectivity status");
    EXPECT_EQ(notify.calls().first().durationMs, 4000);
    EXPECT_EQ(content->connectivity(), ConnectivityResult{ConnectionKind::none});
}

TEST_F(AppContentTest, WithoutThePlatformsServicesTheShellSaysSoAndCountsAsOffline)
{
    // An absent part is reported once only, so an earlier test could already have used up the
    // message. This makes the count start anew.
    forgetReportedAbsentParts();
    // Started before the shell, since the messages come from the first calls the shell makes.
    LogCapture told;
    startContent(nullptr, false);
    ASSERT_TRUE(waitFor([&] { return !notify.calls().isEmpty(); }));
    EXPECT_EQ(notify.calls().first().text, "Couldn't check connectivity status");
    EXPECT_EQ(notify.calls().first().kind, NoticeKind::Error);
    EXPECT_EQ(content->connectivity(), ConnectivityResult{ConnectionKind::none});
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    // The third part, the speed probe, is missing from the list because it is not asked here:
    // nobody signs in and the shell counts as offline.
    EXPECT_EQ(told.messages("tarvik.core"),
              (QStringList{QStringLiteral("connectivity monitor is absent: its calls do nothing"),
                           QStringLiteral("deep link source is absent: its calls do nothing")}));
}

// Each stands in for a native service the platform lacks: it does nothing, and the first call
// says so.
TEST(ShellAbsentParts, EachIsANullObjectThatSaysSoOnce)
{
    forgetReportedAbsentParts();
    LogCapture told;
    ConnectivityMonitor &connectivity = partOr<NoConnectivityMonitor, ConnectivityMonitor>(nullptr);
    DeepLinkSource &links = partOr<NoDeepLinks, DeepLinkSource>(nullptr);
    ConnectionSpeedProbe &probe = partOr<NoSpeedProbe, ConnectionSpeedProbe>(nullptr);
    bool heard = false;
    // Two rounds with the same objects: the calls behave alike both times, while the log further
    // down holds one message for each part.
    for (int i = 0; i < 2; ++i) {
        // The check fails with an error and does not return an empty result, so a caller cannot
        // mistake it for an answer.
        EXPECT_THROW(runSync(connectivity.check()), PlatformError);
        Subscription changes
                = connectivity.onChanged([&](const ConnectivityResult &) { heard = true; });
        Subscription opened = links.onLink([&](const QUrl &) { heard = true; });
        // A rate of zero, the lowest there is, so a shell without a probe treats the connection as
        // slow.
        EXPECT_EQ(runSync(probe.measure()), 0.0);
    }
    runSync(delay(5)); // a listener would hear from the event loop
    EXPECT_FALSE(heard);
    EXPECT_EQ(told.messages("tarvik.core"),
              (QStringList{
                      QStringLiteral("connectivity monitor is absent: its calls do nothing"),
                      QStringLiteral("deep link source is absent: its calls do nothing"),
                      QStringLiteral("connection speed probe is absent: its calls do nothing")}));
}

TEST_F(AppContentTest, HubEventsGoToTheirStateHolders)
{
    startContent();
    status(S::authenticated);
    // The handler is set when the shell subscribes, so from here on events can be delivered.
    ASSERT_TRUE(waitFor([&] { return bool(subscriber->onEvent); }));
    // The start-up's own settings load comes first.
    ASSERT_TRUE(waitFor(
            [&] { return registry.get<SettingBloc>().state().status == StatusEnum::success; }));
    // From here on the log holds only what the events cause.
    log->clear();
    subscriber->onEvent(R"({"type": "settings", "content": {"entrepriseLogiciel": {"setting":
                          {"display": {"mobile": {"searchCode": "code_rfid"}}}}}})");
    subscriber->onEvent(R"({"type": "equipment", "content": {}})");
    subscriber->onEvent(R"({"type": "article", "content": {}})");
    subscriber->onEvent(R"({"type": "process", "content": {}})");
    // Must be dropped quietly: it adds no entry to the log and does not stop the shell.
    subscriber->onEvent("not json");
    // The settings event is handed to the holder and applied later, unlike the recorded steps,
    // which are in the log at once.
    runSync(registry.get<SettingBloc>().idle());
    EXPECT_TRUE(isShowCodeRfid(registry.get<SettingBloc>()));
    // The settings event leaves no entry: its content is applied as it came and causes no new load
    // of the settings.
    EXPECT_EQ(*log, (QStringList{"Equipment.refresh", "Article.refresh", "Hub.parse process"}));

    // The end of the replay reloads the equipment once and says so.
    hub->completed = true;
    // Set before notifying, because the listener reads isCompleted() and status() back from the
    // hub.
    hub->current = StatusEnum::success;
    hub->listeners.notify();
    // The second notice brings the same finished state, and the equipment must not be loaded again
    // for it.
    hub->listeners.notify();
    EXPECT_EQ(log->count("Equipment.get"), 1);
    EXPECT_TRUE(notify.snackBarTexts().contains("Data loaded successfully"));
}

TEST(ProcessLinks, OnlyASyntheseLinkWithNumbersOpensAProcess)
{
    struct Case
    {
        const char *link;
        // The board comes from the query and the process from the path, so
        // /synthese/123?tableauId=7 gives 7 and 123 in that order.
        std::optional<std::pair<qint64, qint64>> expected; // board, process
    };
    // The refused links fail one by one: no number after synthese, no board, another path, no path
    // at all and an empty text.
    const Case cases[] = {
            {"https://tarvik.example/app/synthese/123?tableauId=7",
             std::pair<qint64, qint64>{7, 123}},
            {"https://tarvik.example/synthese/abc?tableauId=7", std::nullopt},
            {"https://tarvik.example/app/synthese/123", std::nullopt},
            {"https://tarvik.example/app/process/123?tableauId=7", std::nullopt},
            {"https://tarvik.example/", std::nullopt},
            {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const std::optional<ProcessLink> link = parseProcessLink(QString::fromLatin1(c.link));
        // Asserted, as the lines below read both values and would fail on a missing one.
        ASSERT_EQ(link.has_value(), c.expected.has_value());
        if (link) {
            EXPECT_EQ(link->boardId, c.expected->first);
            EXPECT_EQ(link->processId, c.expected->second);
        }
    }
}

TEST_F(AppContentTest, ALinkThatOpensNoProcessIsNotStoredAndTheMenuFollowsSignIn)
{
    startContent();
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "login"; }));
    // Arrives while the login screen is shown, the moment at which a process link would have to be
    // kept for after the sign-in.
    links.deliver(QUrl(QStringLiteral("https://tarvik.example/app/settings")));
    EXPECT_FALSE(cache().containsKey(MapKey(QStringLiteral("link"))));
    status(S::authenticated);
    EXPECT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
}

TEST_F(AppContentTest, AStoredLinkThatOpensNoProcessIsDroppedAndTheMenuIsBuilt)
{
    // Already in the cache at the start, so it did not pass the check made when a link arrives.
    runSync(cache().put(MapKey(QStringLiteral("link")), Value("https://tarvik.example/app/other")));
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/document"; }));
    // Removed and not just skipped, or it would be looked at again at every sign-in.
    EXPECT_FALSE(cache().containsKey(MapKey(QStringLiteral("link"))));
}

TEST_F(AppContentTest, AStoredProcessLinkOpensAfterSignInAndTheMenuComesOnceItCloses)
{
    // Both numbers are in the link, 123 for the process and 7 for the board, and they return below
    // as processId and pageId.
    runSync(cache().put(MapKey(QStringLiteral("link")),
                        Value("https://tarvik.example/app/synthese/123?tableauId=7")));
    startContent();
    status(S::authenticated);
    // The process screen's own route, with the board it is opened from.
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/processForm"; }));
    EXPECT_EQ(navigator.currentArguments(),
              Value(ValueMap{{"processId", qint64(123)}, {"pageId", qint64(7)}}));
    // Waits until the loads the menu is made from are done. An empty menu after that is due to the
    // open process screen and not to missing data.
    ASSERT_TRUE(waitFor([&] {
        return registry.get<PermissionBloc>().state().status == StatusEnum::success
                && registry.get<PageBloc>().state().status == StatusEnum::success;
    }));
    settle();
    EXPECT_TRUE(registry.get<MenuBloc>().state().data.isEmpty());

    // Closing the process screen is what sets off the menu, and the stored link is then dropped so
    // that it opens once only.
    navigator.pop();
    ASSERT_TRUE(waitFor([&] { return !registry.get<MenuBloc>().state().data.isEmpty(); }));
    EXPECT_FALSE(cache().containsKey(MapKey(QStringLiteral("link"))));
    // Built without opening its first entry.
    EXPECT_FALSE(navigator.routeNames().contains("/document"));
}

TEST_F(AppContentTest, APendingChatOpensAfterSignInAndHoldsBackTheMenu)
{
    // The stored number is the process whose chat is to be opened; it returns below as processId.
    runSync(cache().put(MapKey(QStringLiteral("navigateChat")), Value(qint64(44))));
    startContent();
    status(S::authenticated);
    ASSERT_TRUE(waitFor([&] { return navigator.currentRoute() == "/chatV2"; }));
    EXPECT_EQ(navigator.currentArguments(),
              Value(ValueMap{{"processId", qint64(44)}, {"title", "Chat"}, {"flag", false}}));
    // Time for a menu to be built after all, since its absence is checked next.
    settle();
    EXPECT_TRUE(registry.get<MenuBloc>().state().data.isEmpty());
}

TEST(SpeedProbe, RateIsTheDeclaredSizeOverTheElapsedTime)
{
    // Bytes and milliseconds give KiB per second: 4096 / 1024 = 4 KiB in one second is 4.0. No
    // bytes give a rate of zero.
    EXPECT_DOUBLE_EQ(transferRate(4096, 1000), 4.0);
    EXPECT_DOUBLE_EQ(transferRate(2048, 1000), 2.0);
    EXPECT_DOUBLE_EQ(transferRate(0, 1), 0.0);
}

TEST(SpeedProbe, MeasuresAPlainGetAgainstTheClock)
{
    FakeServer server;
    ASSERT_TRUE(server.listen());
    // The probe takes its times from this clock, and the handler moves it by 500 ms, so the result
    // does not depend on how long the request really takes.
    FixedClock clock(qint64(1000));
    server.route("GET", "/probe.png", [&clock](const RecordedRequest &) {
        clock.advance(500);
        return FakeAnswer::text(QByteArray(3072, 'x'));
    });
    QUrl address = server.baseUrl();
    address.setPath(QStringLiteral("/probe.png"));
    HttpSpeedProbe probe(address, clock);
    // 3072 bytes are 3 KiB, sent in half a second by the clock: 3 / 0.5 = 6.0.
    EXPECT_DOUBLE_EQ(runSync(probe.measure()), 6.0);

    // An error answer's body is no rate.
    server.route("GET", "/probe.png", [&clock](const RecordedRequest &) {
        // The same size and time as before, so a probe that ignored the status would again give
        // 6.0 instead of 0.
        clock.advance(500);
        return FakeAnswer::text(QByteArray(3072, 'x'), 404);
    });
    EXPECT_DOUBLE_EQ(runSync(probe.measure()), 0.0);

    // With nobody listening the request fails, and that too ends as a rate of zero and not as an
    // error for the caller.
    server.close();
    EXPECT_DOUBLE_EQ(runSync(probe.measure()), 0.0);
}

} // namespace
