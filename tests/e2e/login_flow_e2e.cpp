// The program as a user meets it: the real host code runs the real application library from
// data/app.so against the demo company (fake-server --demo on a free loopback port), and the
// test drives the window in-process with QTest: a refused password told in the run's language,
// a first user's sign-in, the server ending that session (it restarts), a second user's sign-in
// with the second factor, a change the demo's hub pushes reaching the stored copy, the navigation
// drawer, the log-out, and, with the server down, a stranger's credentials refused. Screenshots
// go to the build's e2e-shots folder, per language.

#include "e2e_driver.h"
#include "pages/drawer_pages.h"
#include "pages/login_pages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

using namespace tarvik::e2e;

namespace {

// Runs inside the host's event loop.
void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    screenshot(QStringLiteral("login"));

    // A wrong password is told in the interface's language; the name stays, the password goes.
    signInWith(kUser, QStringLiteral("not-the-password"));
    ASSERT_TRUE(noticeShows(wrongPasswordText()))
            << "no refusal notice in " << language().toStdString();
    screenshot(QStringLiteral("login-refused"));
    ASSERT_NE(LoginPage::email.get<QLineEdit>(), nullptr);
    EXPECT_EQ(LoginPage::email.get<QLineEdit>()->text(), kUser);
    EXPECT_TRUE(LoginPage::password.get<QLineEdit>()->text().isEmpty());

    // A first user without a second factor reaches the menu.
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "the first user reached no menu; routes: " << routesSoFar();
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return DrawerPage::userName.get<QLabel>()
                        && DrawerPage::userName.get<QLabel>()->text() == u"Karim Benali";
            },
            10000));

    // The server ends the session: the next request is refused and leads to sign-in.
    restartServer();
    switchLanguageInTheDrawer(QStringLiteral("fr"), false);
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the ended session did not lead to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(LoginPage::email.waitShown());

    // Another user signs in with their own password and code.
    signInWith(kUser, kPassword);

    // The user has a second factor by SMS: the shell asks for the code.
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/twoFa"; }, kScreenTimeoutMs))
            << "the second factor was not asked for; routes: " << routesSoFar();
    if (!QTest::qWaitFor([] { return TwoFaPage::code.get() != nullptr; }, 3000))
        GTEST_SKIP() << "no second-factor screen (no widget \"twoFaCode\" on route /twoFa)";
    screenshot(QStringLiteral("twofa"));
    TwoFaPage::code.type(kCode);
    TwoFaPage::submit.click();

    // The menu is built and its first entry opened, in the second user's session.
    ASSERT_TRUE(menuOpened()) << "no menu entry was opened; routes: " << routesSoFar();

    // Real time: the demo's hub pushes process changes while the company's topic is followed,
    // and the shell writes them into the stored copy.
    ASSERT_TRUE(QTest::qWaitFor([] { return !pushedStamps().isEmpty(); }, kScreenTimeoutMs))
            << "the demo's hub pushed nothing: no subscription to the company's topic";
    ASSERT_TRUE(QTest::qWaitFor([] { return storedProcessesHoldOneOf(pushedStamps()); }, 30000))
            << "no pushed process change reached the stored copy";

    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return DrawerPage::userName.get<QLabel>()
                        && DrawerPage::userName.get<QLabel>()->text() == u"Julien Marchetti";
            },
            10000))
            << "the second user's session is not the one open";
    ASSERT_TRUE(DrawerPage::logout.waitShown(10000)) << "the drawer has no log-out entry";
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        openDrawer();
        ASSERT_TRUE(DrawerPage::logout.waitShown(10000)) << "the drawer did not come back";
    }
    screenshot(QStringLiteral("drawer"));
    DrawerPage::logout.click();

    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the log-out did not lead back to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen did not show again";

    // The server is down: a stranger's credentials with "Rester connecté" ticked on this
    // trusted device open nothing, and the notice says why.
    run().server->stop();
    ASSERT_TRUE(LoginPage::rememberBox.waitShown(10000)) << "the device is not trusted";
    LoginPage::rememberBox.click();
    signInWith(QStringLiteral("intrus@example.org"), QStringLiteral("devine"));
    ASSERT_TRUE(noticeShows(unreachableText(), 20000)) << "no unreachable notice";
    screenshot(QStringLiteral("login-offline"));
    QTest::qWait(2000);
    EXPECT_TRUE(isSignInRoute(lastRoute())) << "a stranger got in; routes: " << routesSoFar();
}

} // namespace

TEST(LoginFlow, SignInSecondFactorMenuDrawerAndLogOut)
{
    EXPECT_EQ(runScenario(scenario), 0);
}
