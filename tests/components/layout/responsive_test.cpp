/*
 * Checks the rules that sort a window into mobile, tablet or desktop, the side margins that follow
 * from them, and the widget that shows one of three children accordingly. The static functions
 * work on a WindowMetrics value, so tables of sizes can test them without a real window. The last
 * test resizes a real top-level widget and expects the same choices.
 */
#include "components/layout/responsive.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace tarvik;

namespace {

WindowMetrics window(double w, double h, QMarginsF safe = {})
{
    return {QSizeF(w, h), safe};
}

} // namespace

TEST(Responsive, SizeTestsFollowTheWindow)
{
    struct Case
    {
        double w, h;
        bool mobile, tablet, desktop, landscape;
        Responsive::Child child;
    };
    using C = Responsive::Child;
    // The pairs 599/600 and 1439/1440 lie on either side of the two limits. 760x390 is mobile
    // although it is wider than 600, so the shorter side decides there, while desktop goes by the
    // width. The square 700x700 is not landscape.
    const Case cases[] = {
            {599, 800, true, false, false, false, C::Mobile},
            {600, 800, false, true, false, false, C::Tablet},
            {1439, 900, false, true, false, true, C::Tablet},
            {1440, 900, false, false, true, true, C::Desktop},
            // Wide and low: mobile and desktop at once, the desktop child shows.
            {1600, 500, true, false, true, true, C::Desktop},
            {700, 700, false, true, false, false, C::Tablet},
            {390, 760, true, false, false, false, C::Mobile},
            {760, 390, true, false, false, true, C::Mobile},
    };
    for (const Case &c : cases) {
        const WindowMetrics m = window(c.w, c.h);
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(Responsive::isMobile(m), c.mobile);
        EXPECT_EQ(Responsive::isTablet(m), c.tablet);
        EXPECT_EQ(Responsive::isDesktop(m), c.desktop);
        EXPECT_EQ(Responsive::isLandscape(m), c.landscape);
        EXPECT_EQ(Responsive::isPortrait(m), !c.landscape);
        EXPECT_EQ(Responsive::isMobileLandscape(m), c.mobile && c.landscape);
        EXPECT_EQ(Responsive::isMobilePortrait(m), c.mobile && !c.landscape);
        EXPECT_EQ(Responsive::isTabletLandscape(m), c.tablet && c.landscape);
        EXPECT_EQ(Responsive::getWidth(m), c.w);
        EXPECT_EQ(Responsive::childFor(m), c.child);
    }
}

TEST(Responsive, SafeSidesAreTheInsetsOnlyOnAPhoneHeldSideways)
{
    // Left 44, top 0, right 30, bottom 21: the left and right insets differ so that a mix-up would
    // show.
    const QMarginsF notch(44, 0, 30, 21);
    struct Case
    {
        WindowMetrics m;
        double left, leftOr10, right;
    };
    // 800x390 is mobile and landscape, so the real insets 44 and 30 are used and the fallback of
    // 10 is ignored. The other windows that carry a notch fail one of the two conditions and get
    // the fallback: 20 by default, or the 10 passed in.
    const Case cases[] = {
            {window(800, 390, notch), 44, 44, 30},
            {window(800, 390), 0, 0, 0}, // even when the insets are 0
            {window(390, 800, notch), 20, 10, 20},
            {window(1024, 768, notch), 20, 10, 20},
            {window(1600, 900, notch), 20, 10, 20},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Responsive::getSafeLeft(c.m), c.left);
        EXPECT_EQ(Responsive::getSafeLeft(c.m, 10), c.leftOr10);
        EXPECT_EQ(Responsive::getSafeRight(c.m), c.right);
    }
}

TEST(Responsive, TheViewShowsTheChildForItsWindowAndFollowsResizes)
{
    QWidget top;
    auto *mobile = new QLabel(QStringLiteral("m"));
    auto *tablet = new QLabel(QStringLiteral("t"));
    auto *desktop = new QLabel(QStringLiteral("d"));
    auto *view = new Responsive(mobile, tablet, desktop, &top);
    view->resize(100, 100); // its own size does not count
    top.resize(390, 760);
    top.show();
    EXPECT_EQ(view->currentChild(), mobile);
    // Shorter side 768 and width 1024 lie between the two limits, so the tablet child takes over.
    top.resize(1024, 768);
    EXPECT_EQ(view->currentChild(), tablet);
    top.resize(1600, 500);
    EXPECT_EQ(view->currentChild(), desktop);
}
