// The synchronisation screen: while a run sends the work kept on the device, once it has run
// long, and once it ended with work left (refused pieces first, with their answers), with the
// question asked before a piece is given up.

#include "gallery.h"
#include "shown_work.h"

#include "blocs/menu/menu_bloc.h"
#include "core/timers.h"
#include "modules/app/stacked_navigator.h"
#include "modules/sync/process_syncing_view.h"
#include "services/offline/offline_replay.h"

namespace tarvik::gallery {

namespace shots_sync {
namespace {

struct SyncScene
{
    ShownWork work;
    MenuBloc menu;
    DrawerBloc drawer;
    StackedNavigator navigator{RouteTable()};
    ManualTimers timers;

    ProcessSyncingView *show(Shot &shot)
    {
        auto *view = new ProcessSyncingView(
                {menu, drawer, work.replay(), navigator, shot.notify(), timers});
        shot.setPage(view);
        return view;
    }
};

bool syncRunning(Shot &shot)
{
    bool ok = true;
    SyncScene scene;
    scene.work.startHeld();
    scene.show(shot);
    ok &= shot.capture(QStringLiteral("process-syncing"));
    scene.timers.advance(ProcessSyncingView::kOfferLeaveMs);
    ok &= shot.capture(QStringLiteral("process-syncing-long"));
    // The page goes before the replay it follows.
    shot.setPage(nullptr);
    return ok;
}

bool syncLeft(Shot &shot)
{
    bool ok = true;
    SyncScene scene;
    scene.work.run();
    // Opened once the run has ended, as the drawer's entry opens it.
    ProcessSyncingView *view = scene.show(shot);
    ok &= shot.capture(QStringLiteral("process-syncing-left"));
    const QList<SyncingPiece> pieces = view->controller().state().pieces;
    if (!pieces.isEmpty()) {
        view->controller().askDiscard(pieces.first());
        ok &= shot.capture(QStringLiteral("process-syncing-discard"));
    }
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("sync-1-running", syncRunning);
const Registrar b("sync-2-left", syncLeft);

} // namespace
} // namespace shots_sync

} // namespace tarvik::gallery
