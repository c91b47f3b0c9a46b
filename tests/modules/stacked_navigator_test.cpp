/*
 * Checks the navigator that keeps a stack of routes with one widget for each and shows the top
 * one. Most tests run on a fixture whose routes build labels named after themselves, so the
 * visible screen can be read from its object name. Two kinds of delay matter throughout: closed
 * screens are deleted later, which flushDeletes forces, and close callbacks are normally told from
 * the event loop, which processEvents runs. One test joins the real routes to an API client and a
 * local server to follow a maintenance redirect. The root navigator and the Maintenance state are
 * shared by the whole process, so tests that touch them have to leave them clear.
 */
#include "modules/app/stacked_navigator.h"

#include "components/shared/splash_view.h"
#include "config/api_client.h"
#include "config/maintenance_hook.h"
#include "core/async.h"
#include "modules/maintenance/maintenance_page.h"
#include "platform/fakes/fake_web.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

// Screens that show their route and arguments.
RouteTable testRoutes()
{
    RouteTable table;
    for (const char *name : {"home", "list", "detail"}) {
        const QString route = QString::fromUtf8(name);
        table.add(route, [route](const Value &arguments) -> QWidget * {
            auto *label = new QLabel(route);
            label->setObjectName(route);
            // Records the number of arguments, not their values: a map with just pageId gives 1.
            // That is enough to show that they reached the factory.
            label->setProperty("arguments", QVariant::fromValue(arguments.toMap().size()));
            return label;
        });
    }
    // Names without an entry get a splash screen, which the test of the unknown route relies on.
    table.setFallback([](const Value &) -> QWidget * { return new SplashView; });
    return table;
}

// Deletes what deleteLater has scheduled, for every object. An explicit call is needed because
// processEvents does not deliver deferred deletions by itself.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NavigatorTest : public ::testing::Test
{
protected:
    // The object name of the visible screen, which testRoutes sets to its route, or an empty
    // string while nothing has been pushed.
    QString shown() const
    {
        QWidget *current = navigator.currentWidget();
        return current ? current->objectName() : QString();
    }

    StackedNavigator navigator{testRoutes()};
};

} // namespace

TEST_F(NavigatorTest, PushReplaceAndPopKeepTheStackAndShowTheTop)
{
    EXPECT_EQ(navigator.currentRoute(), QString());
    EXPECT_FALSE(navigator.canPop());
    navigator.push(QStringLiteral("home"));
    navigator.push(QStringLiteral("list"), Value(ValueMap{{"pageId", 4}}));
    EXPECT_EQ(navigator.routeNames(), QStringList({"home", "list"}));
    EXPECT_EQ(shown(), QStringLiteral("list"));
    EXPECT_EQ(navigator.currentArguments(), Value(ValueMap{{"pageId", 4}}));
    EXPECT_EQ(navigator.currentWidget()->property("arguments").toInt(), 1);

    // A QPointer turns null when its widget is destroyed, so it can tell a deleted screen from one
    // that was merely taken off the stack.
    QPointer<QWidget> list = navigator.currentWidget();
    navigator.replace(QStringLiteral("detail"));
    EXPECT_EQ(navigator.routeNames(), QStringList({"home", "detail"}));
    EXPECT_EQ(shown(), QStringLiteral("detail"));
    // The closed screen has already left the navigator here, before its deferred deletion runs.
    EXPECT_EQ(navigator.count(), 2);
    flushDeletes();
    EXPECT_TRUE(list.isNull()) << "a closed screen is deleted";

    navigator.pop();
    EXPECT_EQ(navigator.routeNames(), QStringList{"home"});
    EXPECT_EQ(shown(), QStringLiteral("home"));
    // A pop with one route left does nothing, so the navigator is never emptied this way.
    navigator.pop();
    EXPECT_EQ(navigator.routeNames(), QStringList{"home"}) << "the last route stays";
    EXPECT_EQ(shown(), QStringLiteral("home"));
}

TEST_F(NavigatorTest, PopUntilStopsAtTheRouteOrAtTheLastOne)
{
    // The route is doubled on top so that popUntil has to close more than one screen, two of them
    // with the same name, before it reaches "list".
    for (const char *name : {"home", "list", "detail", "detail"})
        navigator.push(QString::fromUtf8(name));
    navigator.popUntil(QStringLiteral("list"));
    EXPECT_EQ(navigator.routeNames(), QStringList({"home", "list"}));
    EXPECT_EQ(shown(), QStringLiteral("list"));
    // No route matches, so everything above the first one closes, and the first one stays although
    // its name differs.
    navigator.popUntil(QStringLiteral("absent"));
    EXPECT_EQ(navigator.routeNames(), QStringList{"home"});
    EXPECT_EQ(shown(), QStringLiteral("home"));
}

TEST_F(NavigatorTest, PushAndRemoveAllLeavesTheRouteAlone)
{
    navigator.push(QStringLiteral("home"));
    navigator.push(QStringLiteral("list"));
    // Created after the two pushes so that it counts nothing but the last call. Removing two
    // routes and adding one has to give a single signal, carrying the new route.
    QSignalSpy changes(&navigator, &StackedNavigator::routeChanged);
    navigator.pushAndRemoveAll(QStringLiteral("detail"));
    EXPECT_EQ(navigator.routeNames(), QStringList{"detail"});
    EXPECT_EQ(navigator.count(), 1);
    EXPECT_EQ(shown(), QStringLiteral("detail"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.front().front().toString(), QStringLiteral("detail"));
}

TEST_F(NavigatorTest, AnUnknownRouteShowsTheSplashScreenUnderItsName)
{
    navigator.push(QStringLiteral("home"));
    navigator.push(QStringLiteral("/"));
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("/"));
    EXPECT_NE(qobject_cast<SplashView *>(navigator.currentWidget()), nullptr);
    // It stays until something else navigates.
    QTest::qWait(20);
    EXPECT_NE(qobject_cast<SplashView *>(navigator.currentWidget()), nullptr);
    navigator.pop();
    EXPECT_EQ(shown(), QStringLiteral("home"));
}

TEST_F(NavigatorTest, AScreenMayCloseItselfFromItsOwnHandler)
{
    RouteTable table;
    // The form's handler needs the navigator, which is built later from this very table. The
    // lambdas therefore capture the pointer by reference, and it has to be set before the click.
    StackedNavigator *nav = nullptr;
    table.add(QStringLiteral("home"), [](const Value &) { return new QWidget; });
    table.add(QStringLiteral("form"), [&nav](const Value &) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("close"));
        // The handler runs inside the button that pop closes, and then goes on to push. Deleting
        // the button at once would destroy the lambda while it is still running, so this works
        // only with a deferred deletion.
        QObject::connect(button, &QPushButton::clicked, button, [&nav] {
            nav->pop();
            nav->push(QStringLiteral("home"));
        });
        return button;
    });
    // Hides the fixture's navigator of the same name, so the whole test works on this one.
    StackedNavigator navigator(std::move(table));
    nav = &navigator;
    navigator.resize(300, 200);
    navigator.show();
    navigator.push(QStringLiteral("home"));
    navigator.push(QStringLiteral("form"));
    QPointer<QWidget> form = navigator.currentWidget();
    QTest::mouseClick(form.data(), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames(), QStringList({"home", "home"}));
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST_F(NavigatorTest, AGoneNavigatorIsNoLongerTheRoot)
{
    {
        // The inner block ends the navigator's life while it is still the root. Its destruction
        // has to clear the global pointer, or rootNavigator would return a dangling one.
        StackedNavigator root(testRoutes());
        setRootNavigator(&root);
        EXPECT_EQ(rootNavigator(), &root);
    }
    EXPECT_EQ(rootNavigator(), nullptr);
}

TEST(NavigatorWithRoutes, TheMaintenanceRedirectReplacesEveryScreenByTheMaintenancePage)
{
    Maintenance::resetForTesting();
    FakeServer server;
    ASSERT_TRUE(server.listen());
    // The client asks for "/app" and is sent on to the maintenance address. The hook has to
    // recognise this and turn it into a navigation on the root navigator.
    server.route("GET", "/app", FakeAnswer::redirect("/page_en_maintenance"));
    server.route(
            "GET", "/page_en_maintenance",
            FakeAnswer::text("<html>maintenance</html>").withHeader("content-type", "text/html"));
    ApiClient client(server.baseUrl());
    client.addHook(std::make_shared<Maintenance>());

    fakes::FakeInAppWebViewFactory webViews;
    ScreenServices services{&webViews, server.baseUrl(), nullptr};
    StackedNavigator navigator(Routes::registerRoutes(services));
    // Two screens are opened first, so a count of 1 afterwards shows that both were removed and
    // not just covered.
    navigator.push(QStringLiteral("/"));
    navigator.push(QStringLiteral("process"));
    setRootNavigator(&navigator);

    failureOf(client.get(QStringLiteral("/app")));
    // The navigation may come after the request has failed, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return navigator.count() == 1; }));
    EXPECT_EQ(navigator.routeNames(), QStringList{"maintenance"});
    EXPECT_NE(qobject_cast<MaintenancePage *>(navigator.currentWidget()), nullptr);
    ASSERT_EQ(webViews.made.size(), 1);
    EXPECT_EQ(webViews.made.front()->loads,
              QList<QUrl>{QUrl(server.baseUrl().toString() + "/page_en_maintenance")});

    // The navigator and the web views are local to this test, so the global state is cleared
    // before they go, and the next test starts without a maintenance already seen.
    setRootNavigator(nullptr);
    Maintenance::resetForTesting();
}

TEST(StackedNavigatorScreens, AScreenMadeByItsOpenerHandsBackThePopsResultOnce)
{
    // Declared outside the block because the navigator's destruction still calls the callbacks
    // that append to it.
    QList<Value> results;
    {
        StackedNavigator navigator(testRoutes());
        navigator.push(QStringLiteral("home"));
        QPointer<QWidget> made = new QLabel(QStringLiteral("made"));
        navigator.pushScreen(QStringLiteral("made"), made,
                             [&](const Value &result) { results.append(result); });
        EXPECT_EQ(navigator.currentScreen(), made.data());
        EXPECT_EQ(navigator.routeNames(), (QStringList{"home", "made"}));
        navigator.pop(Value(42));
        EXPECT_TRUE(results.isEmpty()); // told from the event loop
        QCoreApplication::processEvents();
        EXPECT_EQ(results, QList<Value>{Value(42)});
        flushDeletes();
        EXPECT_TRUE(made.isNull());

        // Closed another way, and still open when the navigator goes.
        navigator.pushScreen(QStringLiteral("a"), new QWidget,
                             [&](const Value &result) { results.append(result); });
        // Replacing a screen closes it without a result, so its callback gets an empty Value. The
        // event loop isn't run again before the block ends, which leaves this callback and that of
        // "b" to the destructor.
        navigator.replace(QStringLiteral("list"));
        navigator.pushScreen(QStringLiteral("b"), new QWidget,
                             [&](const Value &result) { results.append(result); });
    }
    // Told when the navigator goes, the replaced one before the one still open.
    EXPECT_EQ(results, (QList<Value>{Value(42), Value(), Value()}));
}

TEST_F(NavigatorTest, AWatchedScreenReportsItsCloseFromTheEventLoopHoweverItLeaves)
{
    navigator.push(QStringLiteral("home"));
    int closed = 0;
    navigator.pushThen(QStringLiteral("detail"), Value(), [&closed](const Value &) { ++closed; });
    // Covering the watched screen and uncovering it again is not a close, so the count stays 0
    // even after the event loop has run.
    navigator.push(QStringLiteral("list"));
    navigator.pop();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 0);
    // This pop closes the watched screen itself. The count changes after processEvents and not
    // inside pop, so callers never have the callback run in the middle of their own navigation.
    navigator.pop();
    EXPECT_EQ(closed, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);

    navigator.pushThen(QStringLiteral("detail"), Value(), [&closed](const Value &) { ++closed; });
    // Being removed together with the whole stack counts as a close too, which makes 2.
    navigator.pushAndRemoveAll(QStringLiteral("home"));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 2);

    // A screen still open when its navigator is destroyed is not reported through pushThen, so the
    // count stays 2. This differs from pushScreen, whose callbacks are told on destruction.
    auto gone = std::make_unique<StackedNavigator>(testRoutes());
    gone->pushThen(QStringLiteral("detail"), Value(), [&closed](const Value &) { ++closed; });
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 2);
    flushDeletes();
}
