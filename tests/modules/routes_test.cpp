#include "modules/app/routes.h"

#include "blocs/menu/menu_bloc.h"
#include "modules/access_denied/access_denied.h"
#include "modules/maintenance/maintenance_page.h"
#include "modules/saml/saml_view.h"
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
    QStringList names{"maintenance", "/accessDenied", "login",     "/saml",
                      "/twoFa",      "/twoFaPhone",   "/authLogin"};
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
          "/evaluer-aces", "Login", "saml", "accessDenied", "/accessdenied"}) {
        EXPECT_FALSE(table.contains(QString::fromUtf8(name))) << name;
        auto screen = screenOf(table, name);
        EXPECT_NE(qobject_cast<SplashView *>(screen.get()), nullptr) << name;
    }
}

TEST(Routes, SignInWithoutTheSignInSideShowsTheSplashScreen)
{
    const ScreenServices services;
    const RouteTable table = Routes::registerRoutes(services);
    auto screen = screenOf(table, "login");
    EXPECT_NE(qobject_cast<SplashView *>(screen.get()), nullptr);
}

TEST(Routes, TheSamlScreenTakesItsTwoTextArguments)
{
    ScreenServices services;
    services.apiHost = QUrl(QStringLiteral("https://srv.example/api/"));
    const RouteTable table = Routes::registerRoutes(services);
    std::unique_ptr<QWidget> screen(
            table.build(QStringLiteral("/saml"),
                        Value(ValueMap{{"idpPath", "/saml/login?idp=corp"}, {"spPath", 7}})));
    auto *saml = qobject_cast<SamlView *>(screen.get());
    ASSERT_NE(saml, nullptr);
    EXPECT_EQ(saml->arguments().idpPath, QStringLiteral("/saml/login?idp=corp"));
    EXPECT_EQ(saml->arguments().spPath, QString()) << "not a text";
    EXPECT_EQ(saml->webView(), nullptr) << "no web engine in these services";
    EXPECT_EQ(SamlView::title(), QStringLiteral("Microsoft SAML Login"));

    const QUrl host(QStringLiteral("https://srv.example/api/"));
    EXPECT_EQ(SamlView::addressOf(host, "/saml/login?idp=corp"),
              QUrl(QStringLiteral("https://srv.example/api/saml/login?idp=corp")));
    EXPECT_EQ(SamlView::addressOf(host, "https://idp.example/sso"),
              QUrl(QStringLiteral("https://idp.example/sso")));
    EXPECT_TRUE(SamlView::addressOf(host, QString()).isEmpty());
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
