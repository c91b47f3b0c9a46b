/*
 * Checks how plug-in services are found and how their listeners are kept. Services are registered
 * as plain pointers under a name and looked up by interface type. A listener stays in its list for
 * as long as the Subscription returned for it is active, and the cases take that link through
 * cancelling, destruction, changes made inside a callback and the loss of the list itself.
 */
#include "platform/connectivity.h"
#include "platform/platform_registry.h"
#include "platform/subscription.h"
#include "platform/url_launcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tarvik;

namespace {

struct NullLauncher final : UrlLauncher
{
    QCoro::Task<bool> canLaunch(QUrl) override { co_return false; }
    QCoro::Task<bool> launch(QUrl) override { co_return false; }
};

struct NullMonitor final : ConnectivityMonitor
{
    QCoro::Task<ConnectivityResult> check() override { co_return ConnectivityResult{}; }
    Subscription onChanged(std::function<void(const ConnectivityResult &)>) override { return {}; }
};

} // namespace

TEST(PlatformRegistry, ServesEachInterfaceAndKeepsTheRegistrationOrder)
{
    NullLauncher launcher;
    NullLauncher second;
    NullMonitor monitor;
    PlatformRegistry registry;
    EXPECT_EQ(registry.get<UrlLauncher>(), nullptr);

    registry.add<ConnectivityMonitor>("connectivity", &monitor);
    registry.add<UrlLauncher>("url_launcher", &launcher);
    registry.add<UrlLauncher>("another_launcher", &second);

    EXPECT_EQ(registry.get<ConnectivityMonitor>(), &monitor);
    // Of two launchers the first registered is served, though both names stay listed.
    EXPECT_EQ(registry.get<UrlLauncher>(), &launcher);
    EXPECT_EQ(registry.pluginNames(),
              (QList<QByteArray>{"connectivity", "url_launcher", "another_launcher"}));
}

TEST(Listeners, StopCallingACancelledOrDestroyedSubscription)
{
    Listeners<int> listeners;
    std::vector<int> heard;
    Subscription first = listeners.add([&](int v) { heard.push_back(v); });
    std::optional<Subscription> second(listeners.add([&](int v) { heard.push_back(v * 10); }));
    listeners.notify(1);
    // Destroying a subscription works like cancel(). The first call adds 1 and 10, the second only
    // 2, and the third nothing.
    second.reset();
    listeners.notify(2);
    first.cancel();
    listeners.notify(3);
    EXPECT_EQ(heard, (std::vector<int>{1, 10, 2}));
    EXPECT_TRUE(listeners.empty());
}

TEST(Listeners, ToleratesChangesDuringANotification)
{
    Listeners<> listeners;
    int selfCancelling = 0;
    int late = 0;
    Subscription self;
    Subscription added;
    self = listeners.add([&] {
        // The callback removes itself and adds another while the list is being walked. `added`
        // lives outside it, because a local subscription would end on return.
        ++selfCancelling;
        self.cancel();
        added = listeners.add([&] { ++late; });
    });
    listeners.notify();
    EXPECT_EQ(selfCancelling, 1);
    EXPECT_EQ(late, 0); // added during the call: hears the next one
    listeners.notify();
    EXPECT_EQ(selfCancelling, 1);
    EXPECT_EQ(late, 1);
}

TEST(Listeners, ASubscriptionOutlivingItsSourceIsHarmless)
{
    Subscription subscription;
    {
        // The inner scope destroys the list first, leaving the subscription without a source.
        Listeners<int> listeners;
        subscription = listeners.add([](int) {});
        EXPECT_TRUE(subscription.active());
    }
    subscription.cancel(); // the source is gone: nothing to reach
    EXPECT_FALSE(subscription.active());
}
