#include "modules/app/routes.h"

#include "blocs/menu/menu_bloc.h"
#include "modules/access_denied/access_denied.h"
#include "modules/maintenance/maintenance_page.h"
#include "modules/splash/splash_view.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

using namespace tarvik;

namespace {

std::unique_ptr<QWidget> screenOf(const RouteTable &table, const char *route)
{
    return std::unique_ptr<QWidget>(table.build(QString::fromUtf8(route), Value()));
}

} // namespace

TEST(Routes, TheTableHoldsTheRoutesWhoseScreensExist)
{
    const ScreenServices services;
    const RouteTable table = Routes::registerRoutes(services);
    QStringList names{"maintenance", "/accessDenied", "/twoFa", "/twoFaPhone"};
    names << availableMenuSlugs() << "process"
          << "gamme";
    EXPECT_EQ(table.names(), names);
    auto screen = screenOf(table, "maintenance");
    EXPECT_NE(qobject_cast<MaintenancePage *>(screen.get()), nullptr);
    auto denied = screenOf(table, "/accessDenied");
    EXPECT_NE(qobject_cast<AccessDenied *>(denied.get()), nullptr);
}

TEST(Routes, NamesMatchExactlyAndAnyOtherNameShowsTheSplashScreen)
{
    const ScreenServices services;
    const RouteTable table = Routes::registerRoutes(services);
    for (const char *name :
         {"/", "", "Maintenance", "/maintenance", "maintenance ", "Process", "/process",
          "/evaluer-aces", "login", "accessDenied", "/accessdenied"}) {
        EXPECT_FALSE(table.contains(QString::fromUtf8(name))) << name;
        auto screen = screenOf(table, name);
        EXPECT_NE(qobject_cast<SplashView *>(screen.get()), nullptr) << name;
    }
}

TEST(Routes, EachOpeningBuildsItsOwnScreen)
{
    const ScreenServices services;
    const RouteTable table = Routes::registerRoutes(services);
    auto first = screenOf(table, "maintenance");
    auto second = screenOf(table, "maintenance");
    EXPECT_NE(first.get(), second.get());
}

TEST(RouteTable, AFirstEntryIsNotReplacedAndNoFallbackGivesNoScreen)
{
    RouteTable table;
    table.add(QStringLiteral("a"), [](const Value &) { return new QWidget; });
    table.add(QStringLiteral("a"), [](const Value &) -> QWidget * { return nullptr; });
    EXPECT_EQ(table.names(), QStringList{"a"});
    EXPECT_NE(screenOf(table, "a"), nullptr);
    EXPECT_EQ(screenOf(table, "b"), nullptr);
}
