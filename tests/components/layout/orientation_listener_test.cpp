/*
 * Checks that the listener records the orientation once the event loop has run after show(), and
 * then calls back when it changes.
 */
#include "components/layout/orientation_listener.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

using namespace tarvik;

TEST(OrientationListener, ReportsEachTurnAfterTheFirstFrame)
{
    QWidget window;
    auto *view = new QWidget(&window);
    int turns = 0;
    OrientationListener listener(*view, [&] { ++turns; });
    window.resize(400, 800);
    window.show();
    EXPECT_FALSE(listener.lastSeen()) << "nothing before the first frame";
    QTRY_VERIFY_WITH_TIMEOUT(listener.lastSeen().has_value(), 5000);
    EXPECT_EQ(*listener.lastSeen(), OrientationListener::Orientation::Portrait);
    window.resize(800, 400);
    // The first portrait reading was not counted as a turn; going from 400x800 to 800x400 is the
    // first.
    EXPECT_EQ(turns, 1);
    // Landscape to landscape: a resize alone is no turn.
    window.resize(900, 400);
    EXPECT_EQ(turns, 1);
    window.resize(600, 600); // a square is portrait
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(*listener.lastSeen(), OrientationListener::Orientation::Portrait);
}
