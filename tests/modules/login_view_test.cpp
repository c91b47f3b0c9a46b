/*
 * Tests the sign-in screen, first its layout functions on plain values, then the widget wired to
 * its blocs, the stored records and a fake server. A key or click becomes a bloc event, the bloc
 * starts a sign-in, and the outcome is read back from the form state, the notices, the
 * authentication statuses or the requests the server received. This runs asynchronously, so tests
 * call settle() or wait for a condition before they check. Records that decide what the screen
 * offers, such as the trusted device, have to be written before open().
 */
#include "modules/login/login_view.h"

#include "../repositories/auth_fixture.h"
#include "blocs/login/login_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "components/inputs/base_input.h"
#include "components/shared/buttons.h"
#include "components/shared/tiles.h"
#include "core/registry.h"
#include "modules/app/routes.h"
#include "modules/login/login_layout.h"
#include "storages/abstract_box.h"
#include "storages/messaging_boxes.h"
#include "support/recording_notify.h"
#include "support/test_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;
using F = FormSubmissionStatus;

namespace {

// The margins are zero, so the cases depend on width and height alone.
WindowMetrics sized(double w, double h)
{
    return WindowMetrics{QSizeF(w, h), QMarginsF()};
}

} // namespace

TEST(LoginLayout, TheFormWidthAndLogoFollowTheWindow)
{
    // The share of the width depends on the shape as well as the size: a tablet gets 1024 * 0.3 =
    // 307.2 on its side but 768 * 0.6 = 460.8 upright. The upright phone is the one case with a
    // plain number, 350 out of 390, and the logo drops to 70 only for the phone on its side, whose
    // window is 390 high.
    struct Case
    {
        const char *name;
        double w, h;
        double width;
        int logo;
    } cases[] = {
            {"phone upright", 390, 844, 350, 100},
            {"phone on its side", 844, 390, 844 * 0.6, 70},
            {"tablet on its side", 1024, 768, 1024 * 0.3, 100},
            {"tablet upright", 768, 1024, 768 * 0.6, 100},
            {"desktop wide", 1920, 1080, 1920 * 0.25, 100},
            {"desktop upright", 1440, 2560, 1440 * 0.5, 100},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(loginFormWidth(sized(c.w, c.h)), c.width) << c.name;
        EXPECT_EQ(loginLogoHeight(sized(c.w, c.h)), c.logo) << c.name;
    }
}

TEST(LoginLayout, VersionLineIsEmptyUntilTheVersionIsKnown)
{
    // A build number alone is not enough: without a version the whole line stays empty, not
    // "Tarvik V (7)".
    EXPECT_EQ(loginVersionText(QString(), QStringLiteral("7")), QString());
    EXPECT_EQ(loginVersionText(QStringLiteral("2.3.1"), QStringLiteral("41")),
              QStringLiteral("Tarvik V2.3.1 (41)"));
}

TEST(LoginLayout, SuggestionsContainTheTypedTextButNotExactlyIt)
{
    // Matching looks anywhere in the name, so "@x" finds two of the three, and the stored order is
    // kept. Empty text suggests them all, while a name typed in full is left out since choosing it
    // would change nothing.
    const QStringList names{"ana@x.fr", "bob@x.fr", "ana@y.fr"};
    EXPECT_EQ(usernameSuggestions(names, QString()), names);
    EXPECT_EQ(usernameSuggestions(names, "ana"), (QStringList{"ana@x.fr", "ana@y.fr"}));
    EXPECT_EQ(usernameSuggestions(names, "ana@x.fr"), QStringList{});
    EXPECT_EQ(usernameSuggestions(names, "@x"), (QStringList{"ana@x.fr", "bob@x.fr"}));
}

TEST(LoginLayout, TheListShowsWithTheFocusOrWhileItIsPressed)
{
    using A = SuggestionAction;
    struct Case
    {
        // The rows differ by one flag at a time where possible, to show which one decides. Having
        // nothing to suggest hides the list whatever the other flags say.
        SuggestionContext c;
        A want;
    } cases[] = {
            {{false, true, true, true, true}, A::Hide}, // nothing to suggest
            {{true, true, false, false, false}, A::Show}, // focused
            {{true, false, false, false, false}, A::Hide}, // never focused
            {{true, false, true, true, true}, A::Show}, // a press on the shown list
            {{true, false, true, true, false}, A::Hide}, // a press elsewhere
            {{true, false, true, false, true}, A::Hide}, // a row was just chosen
    };
    // The rows have no names, so a failure prints the row's index, taken from the distance between
    // pointers. This needs c to be a reference into the array; a copy would give a meaningless
    // number.
    for (const Case &c : cases)
        EXPECT_EQ(suggestionAction(c.c), c.want) << int(&c - cases);
}

namespace {

// Opens a LoginView over blocs and a store of its own. Members are destroyed in reverse order of
// declaration, so each one must be declared after those it refers to: the store after its folder,
// the suggestion bloc after its box, and the view last.
class LoginViewTest : public AuthTest
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The test store is put in force before the base set-up runs, and TearDown releases it
        // only after the blocs have finished.
        scoped = std::make_unique<ScopedBoxStore>(*storeHolder);
        AuthTest::SetUp();
        // Both ways of signing in are accepted by default; a test that needs a refusal or a slow
        // answer registers the route again.
        server.route("POST", "/login", FakeAnswer::json(QByteArray("{}")));
        server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}")));
    }
    void TearDown() override
    {
        // The view goes first because it holds references to the blocs. The blocs are then left to
        // finish while their store still exists.
        view.reset();
        runSync(login.idle());
        runSync(suggestions.idle());
        runSync(delay(20)); // the sign-in the decision started
        scoped.reset();
    }

    LoginView &open()
    {
        // The new view replaces the one from an earlier call, so a reference returned before is no
        // longer valid after a second open(). The version text is split at the plus sign:
        // "3.2.0+77" is shown as "V3.2.0 (77)".
        view = std::make_unique<LoginView>(
                LoginViewServices{login, suggestions, menu, notify, "3.2.0+77"});
        view->resize(390, 844);
        view->show();
        // Qt gives the keyboard focus only within the active window, and the hasFocus() checks and
        // the suggestion list depend on it.
        QApplication::setActiveWindow(view.get());
        settle();
        return *view;
    }
    // Waits for both blocs, then leaves a short time for what they set off and delivers the
    // pending events to the widgets. It must not be used while an answer is held back, since it
    // waits for the sign-in to end.
    void settle()
    {
        runSync(login.idle());
        runSync(suggestions.idle());
        runSync(delay(10));
        QApplication::processEvents();
    }
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }
    // Counts the error notices with exactly this text, so a failure told in other words does not
    // count. Each match adds 1, as true converts to 1.
    int failureNotices(const QString &text
                       = QStringLiteral("Identifiant ou mot de passe incorrect.")) const
    {
        int n = 0;
        for (const auto &c : notify.calls())
            n += c.kind == NoticeKind::Error && c.text == text;
        return n;
    }
    // Ticks "Rester connecté" on a device that a user trusted.
    void tickStaySignedIn(LoginView &v)
    {
        // The box exists only if the trusted-device record was written before the view was opened.
        // A failed assertion leaves this helper but not the calling test.
        auto *box = v.rememberRow()->findChild<CheckboxTile *>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->box(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(login.state().isRemember);
    }

    QTemporaryDir dir;
    std::unique_ptr<Store> storeHolder = openTestStore(dir.path());
    std::unique_ptr<ScopedBoxStore> scoped;
    EmailSuggestionBox suggestionBox{*storeHolder};
    EmailSuggestionBloc suggestions{suggestionBox};
    LoginBloc login{repository, records, suggestions};
    MenuBloc menu;
    RecordingNotify notify;
    std::unique_ptr<LoginView> view;
};

TEST_F(LoginViewTest, EditsReachTheStateAndErrorsShowOnlyOnceAFieldWasEmptied)
{
    LoginView &v = open();
    EXPECT_EQ(v.versionLabel()->text(), QStringLiteral("Tarvik V3.2.0 (77)"));
    EXPECT_TRUE(v.usernameInput()->errorText().isEmpty());
    // The fields have not been touched, so this press must neither send anything nor mark the name
    // as missing.
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(server.requests().isEmpty()) << "an empty user name does nothing";
    EXPECT_TRUE(v.usernameInput()->errorText().isEmpty());

    type(v.usernameInput()->lineEdit(), "a");
    EXPECT_EQ(login.state().username.value, QStringLiteral("a"));
    // Emptying a field that had text is what brings up the error; typing again removes it.
    QTest::keyClick(v.usernameInput()->lineEdit(), Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(v.usernameInput()->errorText().isEmpty());
    type(v.usernameInput()->lineEdit(), "ana");
    EXPECT_TRUE(v.usernameInput()->errorText().isEmpty());
    type(v.passwordInput()->lineEdit(), "pw");
    EXPECT_EQ(login.state().password.value, QStringLiteral("pw"));
    // Success here describes the form after an edit, not a sign-in: no request was sent in this
    // test.
    EXPECT_EQ(login.state().status, F::success);
}

TEST_F(LoginViewTest, ThePasswordStartsHiddenAndTheEyeTogglesIt)
{
    LoginView &v = open();
    LoginInput *password = v.passwordInput();
    EXPECT_TRUE(password->textHidden());
    ASSERT_NE(password->eyeButton(), nullptr);
    QTest::mouseClick(password->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(password->textHidden());
    QTest::mouseClick(password->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(password->textHidden());
    // The name is never hidden, so its input has no eye button at all.
    EXPECT_EQ(v.usernameInput()->eyeButton(), nullptr);
}

TEST_F(LoginViewTest, AFailedSignInTellsTheUserAtEachFailingState)
{
    // Takes the place of the accepting answer registered in SetUp.
    server.route("POST", "/api/auth/validate_user", FakeAnswer::json(QByteArray("{}"), 401));
    LoginView &v = open();
    type(v.usernameInput()->lineEdit(), "ana");
    type(v.passwordInput()->lineEdit(), "bad");
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(login.state().status, F::failure);
    EXPECT_EQ(failureNotices(), 1);
    // The name stays for the next attempt; only the password is typed again.
    EXPECT_EQ(v.usernameInput()->lineEdit()->text(), QStringLiteral("ana"));
    EXPECT_TRUE(v.passwordInput()->lineEdit()->text().isEmpty());
    // The screen emptied this field itself, so the error shown when a user empties one must not
    // appear.
    EXPECT_TRUE(v.passwordInput()->errorText().isEmpty());
    // Another change that keeps the failure says it again.
    login.add(LoginEventRememberChange{true});
    settle();
    EXPECT_EQ(failureNotices(), 2);
    EXPECT_FALSE(v.buttonShowsLoading());
}

TEST_F(LoginViewTest, AServerThatCannotBeReachedIsToldAsSuch)
{
    serverUnreachable();
    LoginView &v = open();
    type(v.usernameInput()->lineEdit(), "ana");
    type(v.passwordInput()->lineEdit(), "pw");
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    // A failed connection can take a while to be reported, so the test waits for the failure state
    // before it settles.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return login.state().status == F::failure; }));
    settle();
    EXPECT_EQ(login.state().failure, LoginFailure::unreachable);
    EXPECT_EQ(failureNotices(loginFailureText(LoginFailure::unreachable)), 1);
    // The two causes have separate texts; a user whose server is down must not be told that the
    // password is wrong.
    EXPECT_EQ(failureNotices(), 0);
}

TEST_F(LoginViewTest, OfflineAStrangersCredentialsWithStaySignedInTickedOpenNothing)
{
    // Ana signed in on this device before; the server is down now.
    runSync(records.addRememberMeStorage(
            RememberMeChange{QStringLiteral("ana"), QStringLiteral("anas-password"), false}));
    // This record makes the "stay signed in" box available, which the stranger then ticks.
    runSync(records.addTrustedDeviceStorage(true, 1, QStringLiteral("ana")));
    serverUnreachable();
    LoginView &v = open();
    tickStaySignedIn(v);
    type(v.usernameInput()->lineEdit(), "mallory");
    type(v.passwordInput()->lineEdit(), "guess");
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return login.state().status == F::failure; }));
    settle();
    // The whole history is searched, not just the last status, so even a brief authenticated state
    // would fail the test.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), AuthenticationStatus::authenticated), 0);
    // Ana's record is neither overwritten nor lost: she still signs in offline.
    EXPECT_EQ(runSync(records.getRememberMeStorageValue()).username, QStringLiteral("ana"));
    // Cleared so that the wait below counts only the status from Ana's own attempt.
    statuses.clear();
    runSync(repository.validate(QStringLiteral("ana"), QStringLiteral("anas-password")));
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses.back(), AuthenticationStatus::authenticated);
}

TEST_F(LoginViewTest, EnterMovesToThePasswordThenSignsIn)
{
    LoginView &v = open();
    type(v.usernameInput()->lineEdit(), "ana");
    QTest::keyClick(v.usernameInput()->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(v.passwordInput()->lineEdit()->hasFocus());
    // The first Enter only moves the focus; a request at this point would mean signing in without
    // a password.
    EXPECT_TRUE(server.requests().isEmpty());
    type(v.passwordInput()->lineEdit(), "pw");
    QTest::keyClick(v.passwordInput()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return !server.requestsTo("/api/auth/validate_user").isEmpty(); }));
}

TEST_F(LoginViewTest, WhileASignInRunsTheButtonShowsLoadingAndIgnoresPresses)
{
    FakeAnswer hanging;
    // The answer never comes, which keeps the attempt in progress for as long as the checks need.
    hanging.hang = true;
    server.route("POST", "/api/auth/validate_user", hanging);
    LoginView &v = open();
    type(v.usernameInput()->lineEdit(), "ana");
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    // The second press follows at once, with no settling in between, so the first one must already
    // have blocked the button.
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    // Waiting for the request replaces settle(), which would wait for an attempt that is still
    // held open.
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return !server.requestsTo("/api/auth/validate_user").isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(login.state().status, F::inProgress);
    EXPECT_TRUE(v.buttonShowsLoading());
    EXPECT_EQ(server.requestsTo("/api/auth/validate_user").size(), 1);
    // The attempt ends with the client's timeout.
}

TEST_F(LoginViewTest, TheMenuLoadingAlsoShowsOnTheButton)
{
    LoginView &v = open();
    EXPECT_FALSE(v.buttonShowsLoading());
    // No events are processed between the state and the check, so the button has to follow the
    // menu at once. The login bloc stays idle, which shows that either one is enough for the
    // loading look.
    menu.emitState(MenuState{{}, StatusEnum::loading});
    EXPECT_TRUE(v.buttonShowsLoading());
    menu.emitState(MenuState{{}, StatusEnum::success});
    EXPECT_FALSE(v.buttonShowsLoading());
}

TEST_F(LoginViewTest, ABadgeReadingSaysWhatToDoAndCanBeCancelled)
{
    LoginView &v = open();
    EXPECT_FALSE(v.badgeRow()->isVisible());
    // Reading a badge means catching key presses, so the listener takes the focus; losing it or
    // cancelling hides the row again.
    QTest::mouseClick(v.rfidButton(), Qt::LeftButton);
    EXPECT_TRUE(v.badgeListener()->hasFocus());
    EXPECT_TRUE(v.badgeRow()->isVisible());
    QTest::mouseClick(v.badgeCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(v.badgeListener()->hasFocus());
    EXPECT_FALSE(v.badgeRow()->isVisible());
    // Escape ends it too, and types nothing into the badge.
    QTest::mouseClick(v.rfidButton(), Qt::LeftButton);
    QTest::keyClick(v.badgeListener(), Qt::Key_Escape);
    EXPECT_FALSE(v.badgeRow()->isVisible());
    QTest::mouseClick(v.rfidButton(), Qt::LeftButton);
    // Enter on an empty badge must not start a sign-in.
    QTest::keyClick(v.badgeListener(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LoginViewTest, ABadgeSignsInWithTheTypedCharactersAndThePasswordField)
{
    LoginView &v = open();
    // The password is typed first because the badge supplies only the login; what stands in the
    // password field goes along with it.
    type(v.passwordInput()->lineEdit(), "typed");
    QTest::mouseClick(v.rfidButton(), Qt::LeftButton);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(notify.calls().empty());
    EXPECT_EQ(notify.calls().back().kind, NoticeKind::Success);
    EXPECT_TRUE(v.badgeListener()->hasFocus());
    QWidget *badge = v.badgeListener();
    QTest::keyClicks(badge, "04A1");
    // A held key's repeats are not part of the badge.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1", true);
    // Built by hand with the auto-repeat flag, the last argument, set to true. If it were taken,
    // the login sent would be "04A11" instead of "04A1".
    QApplication::sendEvent(badge, &repeat);
    QTest::keyClick(badge, Qt::Key_Return);
    ASSERT_TRUE(FakeServer::waitUntil([&] { return !server.requestsTo("/login").isEmpty(); }));
    // The body is compared as text, so the order of its keys counts too.
    EXPECT_EQ(server.requestsTo("/login")[0].body,
              R"({"login":"04A1","password":"typed","navigation_type":"app"})");
    EXPECT_FALSE(badge->hasFocus());
}

TEST_F(LoginViewTest, StaySignedInShowsOnlyOnATrustedDeviceAndIsRecordedOnceTheServerAccepts)
{
    {
        // The block ends this reference's life before the next open() destroys the view behind it.
        LoginView &v = open();
        EXPECT_EQ(v.rememberRow()->findChild<CheckboxTile *>(), nullptr);
        EXPECT_EQ(v.rememberRow()->findChild<QLabel *>(), nullptr) << "no record: nothing";
    }
    runSync(records.addTrustedDeviceStorage(true, 1, QStringLiteral("ana")));
    LoginView &v = open();
    // The first view had no box without the record; this one, opened after the record was written,
    // has it.
    auto *box = v.rememberRow()->findChild<CheckboxTile *>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->box(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(login.state().isRemember);
    // Looked up again rather than through the earlier pointer, so the check holds even if the row
    // was rebuilt after the click.
    ASSERT_NE(v.rememberRow()->findChild<CheckboxTile *>(), nullptr) << "checked again";
    type(v.usernameInput()->lineEdit(), "ana");
    type(v.passwordInput()->lineEdit(), "pw");
    // Nothing is written before the server accepted the sign-in.
    FakeAnswer slow = FakeAnswer::json(QByteArray("{}"));
    // The delay leaves a gap between the request's arrival and its answer, in which the record can
    // be seen to be still unwritten.
    slow.delayMs = 300;
    server.route("POST", "/api/auth/validate_user", slow);
    QTest::mouseClick(v.loginButton(), Qt::LeftButton);
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] { return !server.requestsTo("/api/auth/validate_user").isEmpty(); }));
    EXPECT_FALSE(runSync(records.getRememberMeStorageValue()).hasValue);
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses.back(), AuthenticationStatus::authenticated);
    const RememberMe remembered = runSync(records.getRememberMeStorageValue());
    EXPECT_EQ(remembered.username, QStringLiteral("ana"));
    EXPECT_EQ(remembered.password, QStringLiteral("pw"));
    EXPECT_TRUE(remembered.isRememberChecked);
    EXPECT_TRUE(remembered.isDARemember);
}

TEST_F(LoginViewTest, SuggestionsFollowTheTypingAndRowsChooseOrDelete)
{
    suggestions.add(EmailSuggestionAddEvent{"ana@x.fr"});
    suggestions.add(EmailSuggestionAddEvent{"bob@x.fr"});
    suggestions.add(EmailSuggestionAddEvent{"ana@y.fr"});
    LoginView &v = open();
    QLineEdit *field = v.usernameInput()->lineEdit();
    // The focus is placed on the password explicitly, so the missing list does not depend on which
    // field has it when the screen opens.
    v.passwordInput()->lineEdit()->setFocus();
    settle();
    EXPECT_EQ(v.suggestionList(), nullptr) << "not without the focus";
    field->setFocus();
    settle();
    ASSERT_NE(v.suggestionList(), nullptr);
    // The field is empty, so all three names are offered.
    EXPECT_EQ(v.suggestionList()->count(), 3);

    type(field, "ana@");
    ASSERT_NE(v.suggestionList(), nullptr);
    EXPECT_EQ(v.suggestionList()->count(), 2);
    type(field, "x.fr");
    EXPECT_EQ(v.suggestionList(), nullptr) << "the whole name typed is not suggested";

    field->clear();
    type(field, "@");
    ASSERT_NE(v.suggestionList(), nullptr);
    QListWidget *list = v.suggestionList();
    const QRect row = list->visualItemRect(list->item(1));
    // The click goes to the viewport, the widget that receives mouse events in an item view and to
    // which visualItemRect() refers.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("bob@x.fr"));
    // The cursor stands after the last of the 8 characters, ready for more typing.
    EXPECT_EQ(field->cursorPosition(), 8);
    EXPECT_EQ(login.state().username.value, QStringLiteral("bob@x.fr"));
    EXPECT_EQ(v.suggestionList(), nullptr);

    field->clear();
    type(field, "ana");
    // Fetched again, because the list used above was closed when a row was chosen.
    list = v.suggestionList();
    ASSERT_NE(list, nullptr);
    const QPoint held = list->visualItemRect(list->item(0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, held);
    // Holds the button 100 ms longer than the platform's press-and-hold interval, so the press
    // counts as long even if the timer fires a little late.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, held);
    settle();
    EXPECT_EQ(suggestions.state().emails, (QStringList{"bob@x.fr", "ana@y.fr"}));
    EXPECT_EQ(field->text(), QStringLiteral("ana")) << "a long press chooses nothing";
}

TEST_F(LoginViewTest, TheSuggestionsNeverCoverThePasswordField)
{
    // Six names make the list tall enough for its height to matter in the space next to the
    // password field.
    for (const char *name : {"a1@x.fr", "a2@x.fr", "a3@x.fr", "a4@x.fr", "a5@x.fr", "a6@x.fr"})
        suggestions.add(EmailSuggestionAddEvent{QString::fromLatin1(name)});
    LoginView &v = open();
    v.usernameInput()->lineEdit()->setFocus();
    settle();
    QListWidget *list = v.suggestionList();
    ASSERT_NE(list, nullptr);
    // The three rectangles are mapped to the view's coordinates, since each widget's own position
    // is relative to its parent.
    const QRect shown(list->mapTo(&v, QPoint()), list->size());
    const QRect password(v.passwordInput()->mapTo(&v, QPoint()), v.passwordInput()->size());
    const QRect name(v.usernameInput()->box()->mapTo(&v, QPoint()),
                     v.usernameInput()->box()->size());
    EXPECT_FALSE(shown.intersects(password));
    // QRect::bottom() is the last row inside the rectangle, so the list may start on that row or
    // below it, but not higher.
    EXPECT_GE(shown.top(), name.bottom()) << "under the name field";
}

TEST_F(LoginViewTest, TheSignInRouteBuildsTheScreenOverTheRootServices)
{
    // The registry is filled from the fixture's objects, so the route has to build the screen from
    // what it finds there and not from blocs of its own.
    Registry registry;
    registry.use<SignInRecords>(records);
    registry.use<LoginBloc>(login);
    registry.use<EmailSuggestionBloc>(suggestions);
    registry.use<MenuBloc>(menu);
    ScreenServices services;
    services.registry = &registry;
    services.notify = &notify;
    const RouteTable table = Routes::registerRoutes(services);
    // The screen has no parent, so this pointer owns it. Declared after the registry and the
    // services, it is destroyed before them.
    std::unique_ptr<QWidget> screen(table.build(QStringLiteral("login"), Value()));
    auto *shown = qobject_cast<LoginView *>(screen.get());
    ASSERT_NE(shown, nullptr);
    // The fields are found by object name, so renaming one of these objects breaks this test even
    // if the screen looks the same.
    EXPECT_NE(shown->findChild<QLineEdit *>(QStringLiteral("loginEmail")), nullptr);
    EXPECT_NE(shown->findChild<QLineEdit *>(QStringLiteral("loginPassword")), nullptr);
    EXPECT_NE(shown->findChild<QPushButton *>(QStringLiteral("loginSubmit")), nullptr);
}

} // namespace
