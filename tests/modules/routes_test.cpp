/*
 * Checks how route names turn into screens, and what a route table or a set of screen parts does
 * with a name it doesn't know. Most tests fill a ScreenServices, pass it to Routes::registerRoutes
 * and build screens from the resulting table, then identify each one by its class with
 * qobject_cast. The RouteTable and ScreenParts tests at the end use small hand-made entries, so
 * add, replace and the missing-entry rules are seen without real screens. Services hold bare
 * pointers to the navigator and registry, so those objects are declared first and outlive the
 * table that uses them.
 */
#include "modules/app/routes.h"

#include "blocs/menu/menu_bloc.h"
#include "components/routes/screen_parts.h"
#include "components/shared/buttons.h"
#include "components/shared/splash_view.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "modules/access_denied/access_denied.h"
#include "modules/error/screen_not_available.h"
#include "modules/maintenance/maintenance_page.h"
#include "modules/saml/saml_view.h"
#include "support/log_capture.h"
#include "support/recording_navigator.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <memory>

using namespace tarvik;

namespace {

// Takes ownership of the raw pointer that build returns, so each screen is deleted at the end of
// its test. The route is opened with an empty Value, and a null result from build becomes an empty
// unique_ptr that callers can compare with nullptr.
std::unique_ptr<QWidget> screenOf(const RouteTable &table, const char *route)
{
    return std::unique_ptr<QWidget>(table.build(QString::fromUtf8(route), Value()));
}

} // namespace

TEST(Routes, TheTableHoldsTheRoutesWhoseScreensExist)
{
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("/"));
    ScreenServices services;
    services.navigator = &navigator;
    const RouteTable table = Routes::registerRoutes(services);
    // List equality depends on order, so this pins the order of registration as well as the set of
    // names. A route added in the middle of registerRoutes has to be added at the same place here.
    QStringList names{"/",     "maintenance", "/accessDenied", "login",
                      "/saml", "/twoFa",      "/twoFaPhone",   "/authLogin"};
    names << "/processForm";
    names << "/processSyncing";
    // The menu slugs come from the function itself, not from a copy, so a new slug changes both
    // sides of the comparison. Their place between the fixed names is still checked.
    names << availableMenuSlugs() << "process"
          << "gamme";
    names << "/mm_equipement/detail";
    names << "activity"
          << "activity_equipment";
    names << "activity_progress"
          << "activity_planning";
    EXPECT_EQ(table.names(), names);
    auto screen = screenOf(table, "maintenance");
    EXPECT_NE(qobject_cast<MaintenancePage *>(screen.get()), nullptr);
    auto denied = screenOf(table, "/accessDenied");
    EXPECT_NE(qobject_cast<AccessDenied *>(denied.get()), nullptr);
}

TEST(Routes, NamesMatchExactlyAndAnyOtherNameSaysTheScreenIsNotAvailable)
{
    tarvik::testing::RecordingNavigator navigator(QStringLiteral("/"));
    ScreenServices services;
    services.navigator = &navigator;
    const RouteTable table = Routes::registerRoutes(services);
    // The start shows the splash until the first sign-in status.
    auto start = screenOf(table, "/");
    EXPECT_NE(qobject_cast<SplashView *>(start.get()), nullptr);
    // Near misses of registered names: another case, an added or dropped leading slash, a trailing
    // space, the empty name. For example "/accessDenied" is registered, while "accessDenied" and
    // "/accessdenied" both have to fall through to the fallback screen.
    for (const char *name :
         {"", "Maintenance", "/maintenance", "maintenance ", "Process", "/process", "/evaluer-aces",
          "Login", "saml", "accessDenied", "/accessdenied", "/processModel", "/chatV2"}) {
        EXPECT_FALSE(table.contains(QString::fromUtf8(name))) << name;
        auto screen = screenOf(table, name);
        EXPECT_NE(qobject_cast<ScreenNotAvailable *>(screen.get()), nullptr) << name;
    }
}

TEST(Routes, AScreenNotAvailableLeadsBack)
{
    MenuBloc menu;
    Registry registry;
    registry.use<MenuBloc>(menu);
    ScreenServices services;
    services.registry = &registry;
    struct Case
    {
        // Stack is what is open before the click, with the unavailable screen last, and after is
        // what must remain. The stack may not be empty, because its first route is handed to the
        // navigator's constructor.
        const char *name;
        QStringList stack;
        QList<DrawerItem> menu;
        QStringList after;
    };
    DrawerItem documents;
    documents.key = QStringLiteral("menu-3");
    documents.route = QStringLiteral("/document");
    const Case cases[] = {
            {"over another screen: closes", {"/document", "/chatV2"}, {}, {"/document"}},
            {"alone, with a menu: its first entry", {"/chatV2"}, {documents}, {"/document"}},
            {"alone, without a menu: sign-in", {"/chatV2"}, {}, {"login"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bloc is shared by the cases, so each one sets its own menu, the empty one too: the
        // last case expects sign-in although the case before it had an entry. Waiting for idle
        // matters because the event is handled asynchronously.
        menu.add(MenuAddEvent{c.menu});
        runSync(menu.idle());
        tarvik::testing::RecordingNavigator navigator(c.stack.first());
        for (const QString &route : c.stack.mid(1))
            navigator.push(route);
        // The navigator lives for one turn of the loop, so the pointer is renewed before the table
        // is built from these services.
        services.navigator = &navigator;
        const RouteTable table = Routes::registerRoutes(services);
        auto screen = screenOf(table, "/chatV2");
        auto *page = qobject_cast<ScreenNotAvailable *>(screen.get());
        ASSERT_NE(page, nullptr);
        // The click runs its handler directly, so the stack can be read on the next line without
        // an event loop. In the first case "/chatV2" closes and "/document" is left.
        page->backButton()->click();
        EXPECT_EQ(navigator.routeNames(), c.after);
    }
}

TEST(Routes, SignInWithoutTheSignInSideShowsTheSplashScreen)
{
    // With no navigator, registry or any other service set, the login route still has to give a
    // widget instead of failing.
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
    // Built directly and not through screenOf, which would pass no arguments. The number 7 for
    // spPath is deliberate: a value of the wrong type has to be read as an empty string and not be
    // converted to "7".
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
    // An address that already has a scheme and host is kept as it is, and an empty one gives an
    // empty QUrl instead of the bare host.
    EXPECT_EQ(SamlView::addressOf(host, "https://idp.example/sso"),
              QUrl(QStringLiteral("https://idp.example/sso")));
    EXPECT_TRUE(SamlView::addressOf(host, QString()).isEmpty());
}

TEST(Routes, EachOpeningBuildsItsOwnScreen)
{
    const ScreenServices services;
    const RouteTable table = Routes::registerRoutes(services);
    // Both screens are alive when their addresses are compared. Were the first one deleted
    // earlier, the second could be given the same address and the check would mean nothing.
    auto first = screenOf(table, "maintenance");
    auto second = screenOf(table, "maintenance");
    EXPECT_NE(first.get(), second.get());
}

TEST(RouteTable, AFirstEntryIsNotReplacedAndNoFallbackGivesNoScreen)
{
    RouteTable table;
    table.add(QStringLiteral("a"), [](const Value &) { return new QWidget; });
    // This second factory returns null so that the two can be told apart: if it had replaced the
    // first, building "a" would give no widget.
    table.add(QStringLiteral("a"), [](const Value &) -> QWidget * { return nullptr; });
    EXPECT_EQ(table.names(), QStringList{"a"});
    EXPECT_NE(screenOf(table, "a"), nullptr);
    EXPECT_EQ(screenOf(table, "b"), nullptr);
}

TEST(RouteTable, AReplacedEntryKeepsItsPlaceAndAnUnknownOneGoesLast)
{
    RouteTable table;
    // Makes a factory for a label with a fixed text. It keeps the bare pointer, which is fine for
    // string literals because they last as long as the program.
    const auto label = [](const char *text) {
        return [text](const Value &) -> QWidget * {
            return new QLabel(QString::fromLatin1(text));
        };
    };
    table.add(QStringLiteral("a"), label("a stand-in"));
    table.add(QStringLiteral("b"), label("b"));
    // Replacing "a" swaps its factory but keeps it ahead of "b", while "c", which had no entry, is
    // appended. The label texts below prove that the new factories are the ones used.
    table.replace(QStringLiteral("a"), label("a"));
    table.replace(QStringLiteral("c"), label("c"));
    EXPECT_EQ(table.names(), (QStringList{"a", "b", "c"}));
    for (const char *name : {"a", "c"}) {
        auto screen = screenOf(table, name);
        auto *shown = qobject_cast<QLabel *>(screen.get());
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_EQ(shown->text(), QString::fromLatin1(name));
    }
}

TEST(ScreenParts, AnAbsentPartIsANullObjectThatSaysSoOnce)
{
    Registry registry;
    ScreenParts parts;
    parts.add(QStringLiteral("present"), [](const PartRequest &request) -> QWidget * {
        return new QLabel(QStringLiteral("present"), request.parent);
    });
    // Capturing starts before the first lookup, so a message is counted whether the lookup or the
    // make writes it. "absent" is looked up twice and made twice but may be told once, which with
    // "other" gives two messages.
    tarvik::testing::LogCapture log;
    const ScreenPart &absent = parts.part(QStringLiteral("absent"));
    EXPECT_FALSE(absent.isPresent());
    EXPECT_EQ(&parts.part(QStringLiteral("absent")), &absent) << "one null object per name";
    EXPECT_EQ(absent.make({registry}), nullptr) << "nothing to show";
    // The content stays owned by this unique_ptr. The absent part has to hand back the very same
    // pointer, so it must not be wrapped in a second owner.
    auto content = std::make_unique<QLabel>();
    EXPECT_EQ(absent.make({registry, Value(), content.get()}), content.get())
            << "a wrap without the part is its content alone";
    EXPECT_EQ(parts.part(QStringLiteral("other")).make({registry}), nullptr);
    const QStringList told = log.messages("tarvik.ui");
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.at(0).contains(QStringLiteral("absent")));
    EXPECT_TRUE(told.at(1).contains(QStringLiteral("other")));

    EXPECT_TRUE(parts.part(QStringLiteral("present")).isPresent());
    std::unique_ptr<QWidget> shown(parts.part(QStringLiteral("present")).make({registry}));
    EXPECT_NE(qobject_cast<QLabel *>(shown.get()), nullptr);
    // Asking for a missing part must not register it, even though its null object is kept for
    // later lookups.
    EXPECT_EQ(parts.names(), QStringList{"present"});
    EXPECT_FALSE(parts.contains(QStringLiteral("absent")));
}

TEST(ScreenParts, AFirstPartIsNotReplaced)
{
    Registry registry;
    ScreenParts parts;
    parts.add(QStringLiteral("a"), [](const PartRequest &) -> QWidget * { return new QLabel; });
    // Returns null on purpose, so a replaced first part would show as a missing widget below.
    parts.add(QStringLiteral("a"), [](const PartRequest &) -> QWidget * { return nullptr; });
    EXPECT_EQ(parts.names(), QStringList{"a"});
    std::unique_ptr<QWidget> shown(parts.part(QStringLiteral("a")).make({registry}));
    EXPECT_NE(shown, nullptr);
}
