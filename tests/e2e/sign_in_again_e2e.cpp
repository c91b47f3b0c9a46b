// Later sessions on the same device: a user chooses the run's language in the drawer, signs out
// and signs in again, then the server ends the session (it restarts) and the user signs in once
// more. The server keeps the choice, and what each new session builds (its frame, its drawer,
// an opened process's steps) reads in that language and direction.

#include "e2e_driver.h"
#include "pages/drawer_pages.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

using namespace tarvik::e2e;

namespace {

const QString kOwner = QStringLiteral("h.vasseur@forgerand.fr");
const QString kNumber = QStringLiteral("TH-2026-0001");
const char *const kBoard = "page-11";

Qt::LayoutDirection runDirection()
{
    return language() == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
}

// The texts of the shown step tabs.
QStringList stepNames()
{
    QStringList names;
    if (QWidget *window = hostWindow()) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && qstrcmp(w->metaObject()->className(), "tarvik::TabItem") == 0) {
                for (const QLabel *label : w->findChildren<QLabel *>())
                    names.append(label->text());
            }
        }
    }
    return names;
}

void closeProcess()
{
    ASSERT_NE(ProcessFormPage{}.backButton(), nullptr);
    ProcessFormPage{}.back();
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"process"; }, kScreenTimeoutMs))
            << "the process did not close; routes: " << routesSoFar();
}

QString logoutText()
{
    auto *logout = DrawerPage::logout.get<QPushButton>();
    return logout ? logout->text() : QString();
}

// The steps of the process, as this session shows them, after checking that the session reads
// in the run's language and direction; the process is closed again.
QStringList seenInThisSession(const QString &shot)
{
    EXPECT_EQ(QGuiApplication::layoutDirection(), runDirection());
    openDrawer();
    QWidget *drawer = DrawerPage::drawer.get();
    EXPECT_TRUE(drawer && drawer->layoutDirection() == runDirection());
    // The drawer relabels itself on the turn after a switch.
    const QString logout
            = inLanguage(QStringLiteral("Déconnexion"), QStringLiteral("تسجيل الخروج"));
    EXPECT_TRUE(QTest::qWaitFor([&logout] { return logoutText() == logout; }, 10000))
            << "the drawer shows " << logoutText().toStdString();
    screenshot(shot + QStringLiteral("-drawer"));
    openBoardProcess(kBoard, kNumber);
    EXPECT_TRUE(QTest::qWaitFor([] { return !stepNames().isEmpty(); }, kScreenTimeoutMs));
    const QStringList steps = stepNames();
    EXPECT_EQ(hostWindow()->layoutDirection(), runDirection());
    screenshot(shot + QStringLiteral("-steps"));
    closeProcess();
    return steps;
}

void signInAgain(const char *after)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << after << " did not lead to sign-in; routes: " << routesSoFar();
    ASSERT_TRUE(LoginPage::email.waitShown());
    signInWith(kOwner, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu after " << after << "; routes: " << routesSoFar();
}

void signInAgainScenario()
{
    signInInTheRunsLanguage(kOwner);
    if (::testing::Test::HasFatalFailure())
        return;
    const QStringList steps = seenInThisSession(QStringLiteral("first-session"));
    ASSERT_FALSE(::testing::Test::HasFailure());

    openDrawer();
    DrawerPage::logout.click();
    signInAgain("the log-out");
    EXPECT_EQ(seenInThisSession(QStringLiteral("after-sign-out")), steps);

    // The server ends the session: the next request leads to sign-in.
    restartServer();
    openDrawer();
    clickWidget(shownWith("key", kBoard));
    signInAgain("the ended session");
    EXPECT_EQ(seenInThisSession(QStringLiteral("after-restart")), steps);
}

} // namespace

TEST(SignInAgain, TheChosenLanguageHoldsInTheNextSessions)
{
    EXPECT_EQ(runScenario(signInAgainScenario), 0);
}
