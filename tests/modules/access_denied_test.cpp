/*
 * Puts the access-denied page in front of a recording navigator, which keeps the route stack and a
 * log of navigation calls, so a test can press the page's button and then read where the user
 * ended up. The sign-out is a callback handed to the page at construction, and it may be empty.
 */
#include "modules/access_denied/access_denied.h"

#include "components/shared/denied_look.h"
#include "support/recording_navigator.h"
#include "support/test_paths.h"
#include "theme/assets.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using tarvik::testing::RecordingNavigator;

TEST(AccessDenied, ShowsThePictureAndTheTitle)
{
    // Loaded before the page is built, since the pixmap check below needs the picture's file to be
    // found.
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    RecordingNavigator navigator(QStringLiteral("/accessDenied"));
    AccessDenied page(navigator, {});
    page.resize(390, 760);
    page.show();
    const auto *image = page.findChild<QLabel *>(QStringLiteral("deniedImage"));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(image->width(), deniedLook().imageWidth);
    const auto *title = page.findChild<QLabel *>(QStringLiteral("deniedTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("ACCÈS REFUSÉ"));
    EXPECT_LT(image->geometry().bottom(), title->geometry().top());
    EXPECT_LT(title->geometry().bottom(), page.loginButton()->geometry().top());
    EXPECT_TRUE(page.loginButton()->isEnabled());
}

TEST(AccessDenied, EachPressSignsOutAndLeavesOnlySignIn)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    navigator.push(QStringLiteral("/accessDenied"));
    // Forgets the push that set up the stack, so the two calls counted below are the two presses.
    navigator.clearCalls();
    int signOuts = 0;
    AccessDenied page(navigator, [&] { ++signOuts; });
    page.show();
    QTest::mouseClick(page.loginButton(), Qt::LeftButton);
    EXPECT_EQ(signOuts, 1);
    // The stack was / then /accessDenied; one press leaves login alone, with nothing to go back
    // to.
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
    QTest::mouseClick(page.loginButton(), Qt::LeftButton);
    EXPECT_EQ(signOuts, 2);
    ASSERT_EQ(navigator.calls().size(), 2);
    for (const auto &call : navigator.calls())
        EXPECT_EQ(call.op, RecordingNavigator::Op::PushAndRemoveAll);
}

TEST(AccessDenied, WithoutASignOutThePressStillLeadsToSignIn)
{
    RecordingNavigator navigator(QStringLiteral("/accessDenied"));
    AccessDenied page(navigator, {});
    QTest::mouseClick(page.loginButton(), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames(), QStringList{"login"});
}
