#include "modules/sync/process_syncing_view.h"

#include "blocs/menu/menu_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "components/shared/buttons.h"
#include "core/async.h"
#include "core/timers.h"
#include "support/recording_navigator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

struct Engine final : ProcessEngineCalls
{
    StatusEnum current = StatusEnum::syncing;
    Listeners<> listeners;
    int syncs = 0;
    void sync() override { ++syncs; }
    StatusEnum status() const override { return current; }
    Subscription onStatusChanged(std::function<void()> listener) override
    {
        return listeners.add(std::move(listener));
    }
    void report(StatusEnum s)
    {
        current = s;
        listeners.notify();
    }
};

DrawerItem boardEntry()
{
    return DrawerItem{QStringLiteral("page-14"),
                      QStringLiteral("Permis"),
                      std::nullopt,
                      QStringLiteral("process"),
                      1,
                      ValueMap{{"softwareId", 3}, {"pageId", 14}, {"name", "Permis"}},
                      std::nullopt};
}

DrawerItem entryWithoutRoute()
{
    return DrawerItem{QStringLiteral("menu-9"),
                      QStringLiteral("Accueil"),
                      std::nullopt,
                      std::nullopt,
                      1,
                      {},
                      std::nullopt};
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The screen over its holders, the engine and a navigator holding `below` and the screen.
struct Scene
{
    Scene(const QList<DrawerItem> &entries, const QStringList &below)
    {
        menu.add(MenuAddEvent{entries});
        runSync(menu.idle());
        for (const QString &route : below)
            navigator.push(route);
        navigator.push(QStringLiteral("/processSyncing"));
        navigator.clearCalls();
        view = std::make_unique<ProcessSyncingView>(
                ProcessSyncingServices{menu, drawer, engine, navigator, &timers});
    }
    ~Scene()
    {
        view.reset();
        runSync(menu.idle());
        runSync(drawer.idle());
    }

    MenuBloc menu;
    DrawerBloc drawer;
    Engine engine;
    RecordingNavigator navigator{QString()};
    ManualTimers timers;
    std::unique_ptr<ProcessSyncingView> view;
};

TEST(ProcessSyncingView, TheEndOfTheReplayOpensTheFirstEntryAlone)
{
    struct Case
    {
        const char *name;
        StatusEnum end;
        QList<DrawerItem> menu;
        QStringList below;
        QString route;
        Value arguments;
        QString selected;
    };
    const Case cases[] = {
            {"synced over a screen",
             StatusEnum::synced,
             {boardEntry()},
             {"/document"},
             "process",
             Value(boardEntry().arguments),
             "page-14"},
            {"error, the only route",
             StatusEnum::syncError,
             {boardEntry()},
             {},
             "process",
             Value(boardEntry().arguments),
             "page-14"},
            {"entry without route",
             StatusEnum::synced,
             {entryWithoutRoute()},
             {"/x"},
             "/",
             Value(ValueMap{}),
             "menu-9"},
            {"empty menu", StatusEnum::synced, {}, {"/x"}, "/accessDenied", Value(), "menu-3"},
    };
    for (const Case &c : cases) {
        Scene scene(c.menu, c.below);
        settle();
        EXPECT_TRUE(scene.navigator.calls().isEmpty()) << c.name << ": stays while syncing";
        scene.engine.report(c.end);
        EXPECT_TRUE(scene.navigator.calls().isEmpty()) << c.name << ": once the frame is drawn";
        settle();
        runSync(scene.drawer.idle());
        EXPECT_EQ(scene.navigator.routeNames(), QStringList{c.route}) << c.name;
        EXPECT_EQ(scene.navigator.calls().size(), 1) << c.name << ": leaves once";
        EXPECT_EQ(scene.navigator.currentArguments(), c.arguments) << c.name;
        EXPECT_EQ(scene.drawer.state().selectedId, c.selected) << c.name;
    }
}

TEST(ProcessSyncingView, AReplayThatNeverEndsCanBeLeftAndGoesOn)
{
    Scene scene({boardEntry()}, {"/document"});
    auto &[menu, drawer, engine, navigator, timers, view] = scene;
    timers.advance(ProcessSyncingView::kOfferLeaveMs - 1);
    settle();
    EXPECT_TRUE(view->leaveButton()->isHidden());
    EXPECT_TRUE(navigator.calls().isEmpty());
    timers.advance(1);
    ASSERT_FALSE(view->leaveButton()->isHidden());
    QTest::mouseClick(view->leaveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(navigator.routeNames(), QStringList{"process"});
    EXPECT_EQ(engine.syncs, 0) << "the replay is neither stopped nor started again";
    // Its end, heard later, changes nothing more.
    engine.report(StatusEnum::synced);
    settle();
    EXPECT_EQ(navigator.calls().size(), 1);
}

TEST(ProcessSyncingView, ThePictureStopsAfterAnHourAndTheTextStays)
{
    Scene scene({boardEntry()}, {"/document"});
    auto &[menu, drawer, engine, navigator, timers, view] = scene;
    EXPECT_TRUE(view->isTurning());
    timers.advance(ProcessSyncingView::kTurningLimitMs);
    EXPECT_FALSE(view->isTurning());
    EXPECT_EQ(view->angle(), 0);
    EXPECT_EQ(view->text()->text(), "Data is syncing. Please wait...");
}

} // namespace tarvik::testing
