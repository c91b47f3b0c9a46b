/*
 * Feeds login events to a bloc wired to a repository, a temporary store and a fake server, then
 * checks the resulting state and the requests that went out. A submit makes two calls in order:
 * /api/auth/validate_user, then /login once the user check is accepted. Events are queued by add
 * and handled asynchronously, so idle must be awaited before any state is read. The suggestion
 * bloc has a queue of its own and is awaited separately. The final test builds its own objects,
 * because it needs a key store whose removals fail.
 */
#include "blocs/login/login_bloc.h"

#include "../repositories/auth_fixture.h"
#include "config/secure_storage.h"
#include "platform/platform_error.h"
#include "platform/secure_store.h"
#include "storages/abstract_box.h"
#include "storages/messaging_boxes.h"
#include "storages/sign_in_records.h"
#include "support/log_capture.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <functional>

using namespace tarvik;
using namespace tarvik::testing;
using F = FormSubmissionStatus;

namespace {

class LoginBlocTest : public AuthTest
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both sign-in steps are accepted by default. A test that needs a refusal routes the same
        // path again, and the newer answer takes over.
        scoped = std::make_unique<ScopedBoxStore>(*storeHolder);
        AuthTest::SetUp();
        server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
        server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}")));
    }
    void TearDown() override
    {
        // Handlers may still be using the store, so both waits must come before the scope is
        // released.
        runSync(login.idle());
        runSync(delay(20)); // the sign-in the decision started
        scoped.reset();
    }
    // Queues one event and waits until the login bloc has handled it, so the next line can read
    // settled state. It does not wait for the suggestions, which need their own idle.
    void send(auto event)
    {
        login.add(std::move(event));
        runSync(login.idle());
    }

    // The order of these members matters: the store opens inside dir, and each bloc holds on to
    // the objects declared above it. Destruction runs in reverse, so the blocs go before the store
    // and the store before its directory.
    QTemporaryDir dir;
    std::unique_ptr<Store> storeHolder = openTestStore(dir.path());
    std::unique_ptr<ScopedBoxStore> scoped;
    EmailSuggestionBox suggestionBox{*storeHolder};
    EmailSuggestionBloc suggestions{suggestionBox};
    LoginBloc login{repository, records, suggestions};
};

// The button follows the password: a name alone leaves it canceled, "pw" turns it to success, and
// clearing the field turns it back.
TEST_F(LoginBlocTest, EditsSetTheButtonStatus)
{
    send(LoginEventUsernameChanged{"ana"});
    EXPECT_EQ(login.state().status, F::canceled);
    // An empty password that was never edited shows no error; the same empty value does once the
    // user has typed and cleared it.
    EXPECT_FALSE(login.state().password.showsError());
    send(LoginEventPasswordChanged{"pw"});
    EXPECT_EQ(login.state().status, F::success);
    send(LoginEventPasswordChanged{""});
    EXPECT_TRUE(login.state().password.showsError());
    EXPECT_EQ(login.state().status, F::canceled);
}

TEST_F(LoginBlocTest, SubmitValidatesAndRemembersTheNameOnce)
{
    // With no user name, the submit stops before any request.
    send(LoginEventSubmitted{});
    EXPECT_TRUE(server.requests().isEmpty());

    send(LoginEventUsernameChanged{"ana"});
    send(LoginEventSubmitted{}); // an empty password still asks the server
    runSync(suggestions.idle());
    // Both calls were accepted, yet the form stays in progress rather than turning to success.
    EXPECT_EQ(login.state().status, F::inProgress);
    // The body is compared as text, so the key order and the empty password are part of the check.
    EXPECT_EQ(server.requestsTo("/api/auth/validate_user")[0].body,
              R"({"username":"ana","password":""})");
    // The same name is submitted a second time, and the list must still hold a single "ana".
    send(LoginEventSubmitted{});
    runSync(suggestions.idle());
    EXPECT_EQ(suggestions.state().emails, QStringList{"ana"});

    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}"), 401));
    send(LoginEventSubmitted{});
    EXPECT_EQ(login.state().status, F::failure);
    // Editing the password after a failure makes the form ready to submit again.
    send(LoginEventPasswordChanged{"x"});
    EXPECT_EQ(login.state().status, F::success);
}

// A name is suggested only after both steps succeed. Here the user check passes and /login answers
// 403, so "ana" must not be remembered.
TEST_F(LoginBlocTest, ASignInRefusedAfterTheUserCheckEndsTheAttemptAndSuggestsNothing)
{
    server.route("POST", "/login", FakeAnswer::json(QByteArray("{}"), 403));
    send(LoginEventUsernameChanged{"ana"});
    send(LoginEventPasswordChanged{"pw"});
    send(LoginEventSubmitted{});
    // One /login request proves that the user check let the attempt through and that the failure
    // comes from the second step.
    ASSERT_EQ(server.requestsTo("/login").size(), 1);
    EXPECT_EQ(login.state().status, F::failure);
    EXPECT_EQ(login.state().failure, LoginFailure::refused);
    runSync(suggestions.idle());
    EXPECT_TRUE(suggestions.state().emails.isEmpty());
}

// The badge code is sent as the login, together with whatever the password field holds at that
// moment. An empty code sends nothing.
TEST_F(LoginBlocTest, BadgeSendsThePasswordFieldAndResetsTheForm)
{
    send(LoginEventPasswordChanged{"typed"});
    send(LoginWithRfidEvent{""});
    EXPECT_TRUE(server.requests().isEmpty());
    // Capturing starts just before the badge event, so the lines examined below belong to this
    // sign-in.
    LogCapture log;
    send(LoginWithRfidEvent{"B-42"});
    EXPECT_EQ(server.lastRequest().body,
              R"({"login":"B-42","password":"typed","navigation_type":"app"})");
    EXPECT_EQ(login.state(), (LoginState{F::success, {}, {}, false, false}));
    // The code alone signs in.
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QLatin1String("B-42"))) << line.toStdString();
}

TEST_F(LoginBlocTest, AFailedAttemptSaysWhetherTheServerRefusedOrWasNotReached)
{
    QTemporaryDir certificateDir;
    ASSERT_TRUE(certificateDir.isValid());
    FakeServer gateway;
    // A non-empty text means the untrusted listener could not be set up, and the certificate row
    // cannot run without it.
    if (const QString problem = listenUntrusted(gateway, certificateDir.path()); !problem.isEmpty())
        TARVIK_SKIP_OR_FAIL_IN_CI(problem.toStdString());
    // An HTML page in place of the expected JSON counts as not reaching the server, even though
    // something answered.
    FakeAnswer portalPage;
    portalPage.body = "<html>Wi-Fi</html>";
    portalPage.withHeader("Content-Type", "text/html");
    struct Row
    {
        const char *name;
        FakeAnswer answer;
        LoginFailure failure;
        bool throughGateway = false;
    };
    const QList<Row> rows = {
            {"refused", FakeAnswer::json(QByteArray("{}"), 401), LoginFailure::refused},
            {"502", FakeAnswer::text("Bad Gateway", 502), LoginFailure::unreachable},
            {"portal page", portalPage, LoginFailure::unreachable},
            {"untrusted certificate", FakeAnswer::json(QByteArray("{}")), LoginFailure::certificate,
             true},
    };
    send(LoginEventUsernameChanged{"ana"});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("POST", "/api/auth/validate_user", row.answer);
        // The certificate row points the client at the gateway, so the connection itself fails and
        // the accepting answer routed above plays no part.
        client.setBaseUrl(row.throughGateway ? gateway.baseUrl() : server.baseUrl());
        // Each failure empties the password, so it has to be typed again for every row. The user
        // name survives and is sent once, before the loop.
        send(LoginEventPasswordChanged{"pw"});
        send(LoginEventSubmitted{});
        EXPECT_EQ(login.state().status, F::failure);
        EXPECT_EQ(login.state().failure, row.failure);
        EXPECT_TRUE(login.state().password.value.isEmpty());
    }
}

// Without a remembered user nothing is sent. With one, the stored name and password go through the
// same user check as a typed submit.
TEST_F(LoginBlocTest, AutomaticSignInUsesTheRememberedUser)
{
    send(LoginEventInit{});
    EXPECT_TRUE(server.requests().isEmpty());
    store("remember_me_TEST", R"({"username":"ana","password":"pw","isDARemember":true})");
    send(LoginEventInit{});
    EXPECT_EQ(server.requestsTo("/api/auth/validate_user")[0].body,
              R"({"username":"ana","password":"pw"})");
}

// An empty password stops this event before any request, unlike a form submit, which leaves that
// decision to the server.
TEST_F(LoginBlocTest, TwoFactorSignInNeedsBothValues)
{
    send(LoginEventLogin{"ana", ""});
    EXPECT_TRUE(server.requests().isEmpty());
    send(LoginEventLogin{"ana", "pw"});
    EXPECT_EQ(server.requestsTo("/login").size(), 1);
    EXPECT_EQ(login.state().status, F::inProgress);
}

// Adding a, b, a keeps a single "a" in its first place. Deleting the unknown "x" changes nothing,
// and deleting "a" leaves only "b".
TEST_F(LoginBlocTest, SuggestionsAddAndDeleteByValue)
{
    suggestions.add(EmailSuggestionAddEvent{"a"});
    suggestions.add(EmailSuggestionAddEvent{"b"});
    suggestions.add(EmailSuggestionAddEvent{"a"});
    runSync(suggestions.idle());
    EXPECT_EQ(suggestions.state().emails, (QStringList{"a", "b"}));
    suggestions.add(EmailSuggestionDeleteEvent{"x"});
    suggestions.add(EmailSuggestionDeleteEvent{"a"});
    runSync(suggestions.idle());
    EXPECT_EQ(suggestions.state().emails, QStringList{"b"});
}

} // namespace

// A record that cannot be parsed is reported as unreadable, apart from a missing one, which means
// not trusted.
TEST_F(LoginBlocTest, TheTrustedDeviceCheckSaysWhatTheRecordSays)
{
    struct Case
    {
        const char *name;
        std::function<void()> record;
        DeviceTrust trust;
    };
    const Case cases[] = {
            {"no record", [] {}, DeviceTrust::notTrusted},
            {"trusted",
             [&] { runSync(records.addTrustedDeviceStorage(true, 1, QStringLiteral("ana"))); },
             DeviceTrust::trusted},
            {"not trusted",
             [&] { runSync(records.addTrustedDeviceStorage(false, 1, QStringLiteral("ana"))); },
             DeviceTrust::notTrusted},
            {"damaged", [&] { store("trusted_device", "{not json"); }, DeviceTrust::unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without a record. From the second row on, the expected value differs
        // from the one before, so a check that left the old state in place would fail.
        runSync(records.deleteTrustedDeviceStorage());
        c.record();
        send(LoginCheckTrustedDeviceEvent{});
        EXPECT_EQ(login.state().deviceTrust, c.trust);
    }
}

namespace {

// A key ring whose removals fail, as a locked one does.
class LockedRemovals final : public SecureCredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override
    {
        // The co_return after the throw is never reached but makes this function a coroutine. The
        // error is therefore held in the task and surfaces when it is awaited, not at the call.
        throw PlatformError(QStringLiteral("accessDenied"), QStringLiteral("locked key ring"));
        co_return;
    }
};

} // namespace

TEST(LoginBlocRecords, RecordsThatCannotBeRemovedOnLeavingTheSecondFactorAreAFailureState)
{
    LockedRemovals locked;
    Storage storage{locked};
    SignInRecords records{storage, QStringLiteral("_TEST")};
    // Nothing here reaches a server.
    ApiClient client;
    AuthenticationRepository repository{client, records, nullptr};
    QTemporaryDir dir;
    const std::unique_ptr<Store> store = openTestStore(dir.path());
    EmailSuggestionBox suggestionBox{*store};
    EmailSuggestionBloc suggestions{suggestionBox};
    LoginBloc login{repository, records, suggestions};
    // A navigated flag and a typed name give the leave event something to clear, even though
    // removing the records fails.
    login.add(LoginNavigatedEvent{true});
    login.add(LoginEventUsernameChanged{QStringLiteral("ana")});
    // The second round repeats the same failure on a form that is already cleared. The counter
    // going from 1 to 2 is what sets the two states apart.
    for (int failures : {1, 2}) {
        login.add(LoginLeaveSecondFactorEvent{});
        runSync(login.idle());
        EXPECT_EQ(login.state().recordFailure, RecordFailure::leftSecondFactor);
        EXPECT_EQ(login.state().recordFailures, failures) << "each failure is a change";
        EXPECT_FALSE(login.state().isNavigated);
        EXPECT_TRUE(login.state().username.value.isEmpty());
        EXPECT_NE(login.state().status, FormSubmissionStatus::inProgress);
    }
}
