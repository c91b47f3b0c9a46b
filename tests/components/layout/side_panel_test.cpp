/*
 * Checks panels that slide in from the side of a window, from their geometry to the answer they
 * give their opener. A builder receives a PageCloser and returns the content; calling the closer
 * ends the panel or page and finishes the opener's task with that value.
 * openResponsiveDrawerOrScreen shows either a panel inside the window or a page on the navigator,
 * depending on its flag. Panels slide, so the tests wait for the final rectangle before they check
 * or click.
 */
#include "components/layout/side_panel.h"

#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <optional>

using namespace tarvik;
using tarvik::testing::RecordingNavigator;

namespace {

// Keeps the answer in *into, which must outlive the task. An empty optional means that the panel
// or page has not answered yet.
QCoro::Task<void> keepPanelAnswer(QCoro::Task<Value> task, std::optional<Value> *into)
{
    *into = co_await std::move(task);
}

// Gives null when the window has no panel, which the tests use to see that one was not opened or
// is gone.
SidePanel *panelOf(QWidget &window)
{
    return window.findChild<SidePanel *>();
}

} // namespace

TEST(SidePanel, ThePanelRestsAgainstTheTrailingEdgeAndSlidesOutwards)
{
    const QSize window(1600, 900);
    struct Case
    {
        int width;
        double offset;
        Qt::LayoutDirection direction;
        QRect panel;
        QRect handle;
    };
    // Left to right, the panel's left edge is 1600 - 800 + offset, so offset 1600 gives 2400,
    // outside the window. Right to left, the offset is subtracted: 0 - 800 = -800. The 6x48 handle
    // lies 12 pixels beyond the panel's inner edge, at 800 - 12 - 6 = 782 or 480 + 12 = 492, and
    // is centred at (900 - 48) / 2 = 426.
    const Case cases[] = {
            {800, 0, Qt::LeftToRight, {800, 0, 800, 900}, {782, 426, 6, 48}},
            {800, 1600, Qt::LeftToRight, {2400, 0, 800, 900}, {2382, 426, 6, 48}},
            {480, 0, Qt::RightToLeft, {0, 0, 480, 900}, {492, 426, 6, 48}},
            {480, 800, Qt::RightToLeft, {-800, 0, 480, 900}, {-308, 426, 6, 48}},
    };
    for (const Case &c : cases) {
        const QRect panel = sidePanelRect(window, c.width, c.offset, c.direction);
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(sidePanelHandleRect(panel, c.direction), c.handle);
    }
}

TEST(SidePanel, AReadingPanelIsAShareOfWideWindowsOnly)
{
    struct Case
    {
        QSizeF window;
        double factor;
        int width;
    };
    // The factor applies to the desktop and sideways tablet sizes: 1600 * 0.3 = 480 and 1024 * 0.5
    // = 512. The upright tablet and the phone give the panel their full width.
    const Case cases[] = {
            {{1600, 900}, 0.3, 480}, // desktop
            {{1600, 900}, 0.5, 800}, {{1024, 768}, 0.5, 512}, // tablet held sideways
            {{768, 1024}, 0.3, 768}, // tablet upright
            {{390, 760}, 0.3, 390}, // phone
            {{1600, 500}, 0.3, 480}, // wide and low counts as desktop
    };
    for (const Case &c : cases)
        EXPECT_EQ(readingPanelWidth({c.window, {}}, c.factor), c.width) << c.window.width();
}

TEST(SidePanel, ADrawerClosedFromInsideGivesItsResultAndATapOnTheBarrierNothing)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    QWidget window;
    window.resize(1600, 900);
    window.show();
    PageCloser closeIt;
    const auto panel = [&](const PageCloser &close) {
        // Keeps the closer so that the test can close the panel as its content would.
        closeIt = close;
        return new QWidget;
    };
    const auto screen = [](const PageCloser &) {
        return new QWidget;
    };

    std::optional<Value> result;
    // The task is kept in a variable because it has to stay alive until the answer has been
    // stored.
    QCoro::Task<void> first = keepPanelAnswer(
            openResponsiveDrawerOrScreen(navigator, window, panel, true, screen), &result);
    ASSERT_NE(panelOf(window), nullptr);
    EXPECT_EQ(panelOf(window)->accessibleName(), QStringLiteral("AddEquipment"));
    QTRY_COMPARE_WITH_TIMEOUT(panelOf(window)->panelRect(), QRect(800, 0, 800, 900), 5000);
    EXPECT_EQ(navigator.routeNames(), QStringList{"/"}) << "a panel is no route";
    closeIt(Value(QStringLiteral("added")));
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    EXPECT_EQ(*result, Value(QStringLiteral("added")));

    result.reset();
    QCoro::Task<void> second = keepPanelAnswer(
            openResponsiveDrawerOrScreen(navigator, window, panel, true, screen), &result);
    QTRY_COMPARE_WITH_TIMEOUT(panelOf(window)->panelRect().left(), 800, 5000);
    // The panel begins at x = 800, so x = 100 hits the barrier beside it. The click goes to the
    // SidePanel widget, which receives it for both areas.
    QTest::mouseClick(panelOf(window), Qt::LeftButton, {}, QPoint(100, 450));
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    EXPECT_TRUE(result->isNull());
    // Waited for separately, since the answer may arrive before the panel widget has been
    // destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(panelOf(window) == nullptr, 5000);
}

TEST(SidePanel, WithoutTheFlagTheDrawerIsAPage)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    QWidget window;
    const auto panel = [](const PageCloser &) {
        return new QWidget;
    };
    PageCloser closeIt;
    const auto screen = [&](const PageCloser &close) {
        closeIt = close;
        return new QWidget;
    };
    std::optional<Value> result;
    QCoro::Task<void> task = keepPanelAnswer(
            openResponsiveDrawerOrScreen(navigator, window, panel, false, screen), &result);
    EXPECT_EQ(panelOf(window), nullptr);
    // The page adds a route above "/", where the panel in the test before left the routes alone.
    EXPECT_EQ(navigator.routeNames().size(), 2);
    closeIt(Value(7));
    QCoreApplication::processEvents(); // the navigator tells the opener from the event loop
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Value(7));
    EXPECT_EQ(navigator.routeNames(), QStringList{"/"});
}

TEST(SidePanel, AReadingPanelIsBuiltAgainWhenTheWindowTurns)
{
    QWidget window;
    window.resize(1600, 900);
    window.show();
    // Holds the wide flag of each build, so it shows both how often the content was built and for
    // which shape.
    QList<bool> builds;
    handleShowReleveModal(
            window,
            [&](bool wide, const PageCloser &) {
                builds.append(wide);
                return new QWidget;
            },
            0.3);
    SidePanel *panel = panelOf(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Side Panel"));
    // 1600 * 0.3 = 480 wide, so the left edge rests at 1600 - 480 = 1120.
    QTRY_COMPARE_WITH_TIMEOUT(panel->panelRect(), QRect(1120, 0, 480, 900), 5000);
    window.resize(1500, 800); // still landscape
    EXPECT_EQ(builds, QList<bool>{true});
    // Turning to portrait builds the content a second time with wide false, and the same panel now
    // fills the window.
    window.resize(390, 760);
    EXPECT_EQ(builds, (QList<bool>{true, false}));
    EXPECT_EQ(panel->panelRect(), QRect(0, 0, 390, 760));
}

TEST(SidePanel, APanelThatGoesWithItsWindowTellsItsOpener)
{
    RecordingNavigator navigator(QStringLiteral("/"));
    std::optional<Value> result;
    // Declared outside the block so that the task outlives the window. The window's destructor
    // must finish it with a null Value, or its opener would wait for ever; the result is checked
    // without running the event loop.
    QCoro::Task<void> task;
    {
        QWidget window;
        window.resize(1600, 900);
        task = keepPanelAnswer(openResponsiveDrawerOrScreen(
                                       navigator, window,
                                       [](const PageCloser &) { return new QWidget; }, true,
                                       [](const PageCloser &) { return new QWidget; }),
                               &result);
    }
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isNull());
}
