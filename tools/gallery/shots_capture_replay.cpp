// The synchronisation screen once the activity capture's work kept on the device was replayed
// without the company server: readings of an instance the server never made (refused, with the
// reason), readings of a process waiting for the server, and a reading's photo behind them.

#include "gallery.h"

#include "blocs/menu/menu_bloc.h"
#include "config/api_client.h"
#include "core/clock.h"
#include "core/timers.h"
#include "database/store.h"
#include "modules/app/stacked_navigator.h"
#include "modules/sync/process_syncing_view.h"
#include "services/offline/activity_capture_queue.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_releves_service.h"
#include "storages/abstract_box.h"
#include "storages/activity_boxes.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"

#include <QFile>
#include <QTemporaryDir>

namespace tarvik::gallery {

namespace shots_capture_replay {
namespace {

// Fills a temporary store with work kept by a device, replays it against an address without a
// server and captures the screen of what is left. CaptureScene keeps two bodies of readings and a
// photo, then ties the queues for them to one replay; run() requests that replay and turns the
// event loop until it stops. The view is built afterwards on the same replay object. The body of a
// reading derives its objectActiveId from the equipment: 7300 gives 8300, the number the photo is
// saved with too.
ValueMap readingsBody(qint64 instance, const Value &process, qint64 equipment, qint64 idx)
{
    ValueList surveys{
            Value(ValueMap{{"id", 1}, {"value", "12.5"}, {"idx", idx}, {"name", "Pression"}})};
    return ValueMap{{"activityInstanceId", instance}, {"activityId", 4},
                    {"equipmentId", equipment},       {"objectActiveId", equipment + 1000},
                    {"surveys", Value(surveys)},      {"processId", process}};
}

// The client and the two boxes serve the replay's queues, so they are declared above it and
// destroyed after it. The directory comes first and is thus removed last.
struct CaptureScene
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    ApiClient client;
    std::unique_ptr<ProcessBox> processes;
    std::unique_ptr<ActivityInstanceBox> instances;
    offline::OfflineReplay replay;
    MenuBloc menu;
    DrawerBloc drawer;
    StackedNavigator navigator{RouteTable()};
    ManualTimers timers;

    // keepCaptureBody and saveImageToLocal are given no store, so the store and its scope are set
    // up before the first of them is called.
    CaptureScene()
    {
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerStoreAdapters(store->codec());
        for (const BoxLayoutEntry &e : storeBoxes())
            store->openBox(e.name, e.kind);
        scoped = std::make_unique<ScopedBoxStore>(*store);
        processes = std::make_unique<ProcessBox>(*store);
        instances = std::make_unique<ActivityInstanceBox>(*store);
        // No company server answers here.
        client.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        // Bounds each attempt in case a connection hangs instead of being refused at once.
        client.setTimeouts(2000, 2000);

        // The process that the second body below names by its id, 812; the first body names none.
        Process round;
        round.id = 812;
        round.name = QStringLiteral("Ronde vannes — Station 2");
        processes->put(MapKey(round.id), round);
        // An instance the device made whose process was given up: it never reaches the server.
        offline::keepCaptureBody(offline::captureCacheKey(std::nullopt, 7301),
                                 readingsBody((qint64(1) << 31) + 3, Value(), 7301, 1));
        // Key and body agree on process 812 and equipment 7300. Instance 4200 is an ordinary id,
        // while the one above is 2147483651, computed in qint64 because it does not fit a signed
        // 32-bit int.
        offline::keepCaptureBody(offline::captureCacheKey(812, 7300),
                                 readingsBody(4200, Value(812), 7300, 2));
        // Four bytes of text, not a picture: the upload cannot succeed here, so a file at that
        // path is enough.
        const QString photo = dir.filePath(QStringLiteral("vanne.jpg"));
        QFile f(photo);
        if (f.open(QIODevice::WriteOnly))
            f.write("jpeg");
        f.close();
        Survey reading;
        reading.id = 2;
        reading.name = QStringLiteral("Photo de la vanne");
        reading.type = 14;
        reading.equipmentId = 7300;
        // Instance 4200, activity 4 and equipment 7300 repeat the second body, which ties the
        // photo to those readings.
        ProcessRelevesService::saveImageToLocal(
                4200, 4, 7300, photo, 8300,
                ValueMap{{"tracks", ValueList{ValueMap{{"type", "image"}}}}}, reading,
                SystemClock());

        offline::addActivityCaptureQueue(replay, client, *processes, *instances);
        offline::addReadingImageQueue(replay, client, *instances);
        // Delays far longer than the shot takes, so that no retry changes the screen while it is
        // captured.
        replay.setRetryDelays(600000, 600000);
        replay.setSessionUser(7);
    }

    // Stops when the replay does or after 200 turns, so a replay that does not end cannot hang the
    // gallery. Shot::settle lets events through, which the requests need to move on.
    void run()
    {
        replay.request("gallery");
        for (int i = 0; i < 200 && replay.isRunning(); ++i)
            Shot::settle();
    }
};

bool captureLeft(Shot &shot)
{
    CaptureScene scene;
    scene.run();
    auto *view = new ProcessSyncingView(
            {scene.menu, scene.drawer, scene.replay, scene.navigator, shot.notify(), scene.timers});
    shot.setPage(view);
    const bool ok = shot.capture(QStringLiteral("capture-replay-left"));
    // The view was given references into the scene, so the page is cleared before the scene is
    // destroyed at the end of the function.
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("capture-replay", captureLeft);

} // namespace
} // namespace shots_capture_replay

} // namespace tarvik::gallery
