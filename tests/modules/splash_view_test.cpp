#include "modules/splash/splash_view.h"

#include <gtest/gtest.h>

#include <QLabel>

TEST(SplashView, ShowsTheProductName)
{
    tarvik::SplashView view;
    view.show();
    const auto labels = view.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Tarvik"));
}
