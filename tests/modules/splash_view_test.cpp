/*
 * Checks the splash screen's content, its layout from top to bottom and its choice of logo for a
 * light or dark page. Each test loads the assets from the source tree before making the view, then
 * finds the child widgets by object name, so renaming one of them breaks these tests.
 */
#include "components/shared/splash_view.h"

#include "components/shared/progress.h"
#include "components/shared/splash_look.h"
#include "support/test_paths.h"
#include "theme/assets.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

using namespace tarvik;

TEST(SplashView, ShowsTheLogoAnIndicatorAndWhatLoadsWithoutAControl)
{
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    SplashView view;
    view.resize(390, 760);
    view.show();
    const auto *logo = view.findChild<QLabel *>(QStringLiteral("splashLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(logo->size(), QSize(splashLook().logoWidth, splashLook().logoHeight));
    const auto *text = view.findChild<QLabel *>(QStringLiteral("splashText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Chargement des données depuis le serveur"));
    const auto *layer = view.findChild<QWidget *>(QStringLiteral("splashIndicatorLayer"));
    ASSERT_NE(layer, nullptr);
    const auto *progress = layer->findChild<Progress *>();
    ASSERT_NE(progress, nullptr);
    // The indicator has to fill its layer exactly, so the position checks on the layer below hold
    // for the indicator too.
    EXPECT_EQ(progress->geometry(), layer->rect());
    EXPECT_NE(progress->indicator(), nullptr);
    // Logo above the indicator above the text.
    EXPECT_LT(logo->geometry().bottom(), layer->geometry().top());
    EXPECT_LT(layer->geometry().bottom(), text->geometry().top());
    EXPECT_TRUE(view.findChildren<QAbstractButton *>().isEmpty());
}

TEST(SplashView, TakesTheLogoThatSuitsThePage)
{
    loadAssets(tarvik::testing::sourcePath(u"assets"));
    EXPECT_NE(SplashView::logoPath(false), SplashView::logoPath(true));
    SplashView view;
    // The light image is taken before the palette changes, as the same label shows the dark logo
    // afterwards. The second image is read with no event loop in between, so the view has to swap
    // the logo while setPalette runs.
    const QImage light = view.findChild<QLabel *>(QStringLiteral("splashLogo"))->pixmap().toImage();
    view.setPalette(paletteOf(darkTheme()));
    const QImage dark = view.findChild<QLabel *>(QStringLiteral("splashLogo"))->pixmap().toImage();
    EXPECT_FALSE(dark.isNull());
    EXPECT_NE(light, dark);
}
