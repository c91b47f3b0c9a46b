#include "blocs/gamme/gamme_services.h"

#include "blocs/gamme/gamme_bloc.h"
#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/gamme/gamme_type_queues.h"
#include "blocs/shell/shell_steps.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/registry.h"
#include "repositories/gamme_repository.h"
#include "storages/routine_boxes.h"

#include <QDebug>

namespace tarvik {

namespace {

const Clock &programClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace

void provideGammeServices(Registry &registry)
{
    registry.factory<GammeBloc>(
            [](Registry &r) { return std::make_unique<GammeBloc>(r.get<GammeRepository>()); });
    registry.provide<AssocieeGammeBloc>();
    registry.factory<GammeTypeBloc>([](Registry &r) {
        return std::make_unique<GammeTypeBloc>(r.get<GammeRepository>(), programClock());
    });
}

QCoro::Task<void> refreshGammeModeleMetricsLocal(GammeRepository &gammes)
{
    try {
        const QList<GammeModeleMetrique> columns = co_await gammes.getAllGammeModeleMetrics();
        GammeMetricBox::instance().pullAll(columns);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Routine columns not refreshed:" << e.what();
    }
}

void registerGammeSteps(ShellSteps &steps)
{
    steps.startup.add(
            {QStringLiteral("GammeModeleMetric.refreshLocal"), 280, [](const StartupContext &c) {
                 startDetached(refreshGammeModeleMetricsLocal(c.registry.get<GammeRepository>()),
                               "routine columns refresh");
             }});
    // The routine type editor's work kept on the device goes with the one replay, before the
    // processes' (gamme_type_queues.h says why).
    steps.queues.add({QStringLiteral("GammeType.queues"), kGammeTypePictureOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          // Only an editor already made has anything to follow.
                          GammeTypeReplayNotes notes;
                          notes.created = [&r](qint64 local, qint64 server) {
                              if (GammeTypeBloc *editor = r.peek<GammeTypeBloc>())
                                  editor->serverIdGiven(local, server);
                          };
                          notes.picture = [&r](const QString &key,
                                               const std::optional<ValueMap> &uploaded) {
                              if (GammeTypeBloc *editor = r.peek<GammeTypeBloc>())
                                  editor->pictureDone(key, uploaded);
                          };
                          notes.givenUp = [&r](qint64 local) {
                              if (GammeTypeBloc *editor = r.peek<GammeTypeBloc>())
                                  editor->givenUp(local);
                          };
                          addGammeTypeQueues(replay, r.get<GammeRepository>(), std::move(notes));
                      }});
}

} // namespace tarvik
