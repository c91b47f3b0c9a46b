/*
 * Registers how the routine holders are built and gives the shell two jobs for them. The factories
 * take repositories and boxes from the registry, so the column store refreshed at start-up is the
 * one the holders read when offline. The queue job adds the routine type editor's kept work to the
 * replay, and passes the replay's results back to the editor if there is one.
 */
#include "blocs/gamme/gamme_services.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/gamme/gamme_log.h"
#include "blocs/gamme/gamme_type_bloc.h"
#include "blocs/gamme/gamme_type_queues.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/registry.h"
#include "repositories/authentication_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/gamme_repository.h"
#include "services/hub_subscriber.h"
#include "storages/asset_boxes.h"
#include "storages/routine_boxes.h"

#include <QDebug>

namespace tarvik {

// The one definition of the category that gamme_log.h declares; a second one elsewhere would break
// the link.
TARVIK_DEFINE_LOG(lcLogicGamme, logic, gamme)

namespace {

// The editor's holder receives the clock by reference, so the clock must outlive it. A local
// static is made at the first call and lasts until the program ends.
const Clock &programClock()
{
    static const SystemClock clock;
    return clock;
}

// The parts a registry may not serve (a test's): the holder then says, in its state, that it
// points no article and follows no hub.
std::optional<ArticleRepositories> articleRepositories(Registry &r)
{
    // The struct is made of references and can't be half filled: if either part is missing, the
    // exception leaves the whole pair out.
    try {
        return ArticleRepositories{r.get<GammeRepository>(), r.get<EquipmentRepository>()};
    } catch (const RegistryError &e) {
        qCInfo(lcLogicGamme) << "No repositories for article rows:" << e.what();
        return std::nullopt;
    }
}

// Asked apart from the repositories, so that a registry without a hub can still serve article
// pointing, and the other way round.
std::optional<PointedArticlesHub> pointedArticlesHub(Registry &r)
{
    try {
        return PointedArticlesHub{r.get<HubSubscriber>(), r.get<AuthenticationRepository>()};
    } catch (const RegistryError &e) {
        qCInfo(lcLogicGamme) << "No hub for pointed articles:" << e.what();
        return std::nullopt;
    }
}

} // namespace

void provideGammeServices(Registry &registry)
{
    registry.factory<GammeBloc>([](Registry &r) {
        return std::make_unique<GammeBloc>(
                r.get<GammeRepository>(),
                GammeBoxes{r.get<GammeMetricBox>(), r.get<GammeModeleBox>()});
    });
    registry.provide<AssocieeGammeBloc>();
    // The first four parts are required: a registry lacking one lets its RegistryError out of this
    // factory. Only the last two may be absent.
    registry.factory<GammeArticleBloc>([](Registry &r) {
        return std::make_unique<GammeArticleBloc>(GammeArticleParts{
                r.get<ProcessFormulaBloc>(), r.get<EquipmentBloc>(), r.get<EquipmentBox>(),
                r.get<AuthenticationBloc>(), articleRepositories(r), pointedArticlesHub(r)});
    });
    registry.factory<GammeTypeBloc>([](Registry &r) {
        return std::make_unique<GammeTypeBloc>(r.get<GammeRepository>(),
                                               GammeTypeBoxes{r.get<GammeTypeBox>(),
                                                              r.get<GammeModeleBox>(),
                                                              r.get<GammeMetricBox>()},
                                               programClock());
    });
}

// The store is written only once the whole fetch has succeeded. The failure is logged and goes no
// further, because the start-up step does not await this task and so could not catch it.
QCoro::Task<void> refreshGammeModeleMetricsLocal(GammeRepository &gammes, GammeMetricBox &stored)
{
    try {
        const QList<GammeModeleMetrique> columns = co_await gammes.getAllGammeModeleMetrics();
        stored.pullAll(columns);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Routine columns not refreshed:" << e.what();
    }
}

void registerGammeSteps(ShellSteps &steps)
{
    // The task is handed over rather than awaited, so the repository and the box it refers to must
    // live on while it runs.
    steps.startup.add(
            {QStringLiteral("GammeModeleMetric.refreshLocal"), 280, [](const StartupContext &c) {
                 startDetached(refreshGammeModeleMetricsLocal(c.registry.get<GammeRepository>(),
                                                              c.registry.get<GammeMetricBox>()),
                               "routine columns refresh");
             }});
    // The routine type editor's work kept on the device goes with the one replay, before the
    // processes' (gamme_type_queues.h says why).
    steps.queues.add({QStringLiteral("GammeType.queues"), kGammeTypePictureOrder,
                      [](Registry &r, offline::OfflineReplay &replay) {
                          // Only an editor already made has anything to follow.
                          GammeTypeReplayNotes notes;
                          // The three notes keep the registry, not the editor, and look the editor
                          // up at each call. An editor made after this step is therefore told too,
                          // and no pointer to one is held between calls. The registry must outlive
                          // the replay.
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
                          // The box given here is the one GammeTypeBloc receives as its store of
                          // routine types, so the replay and the editor work on the same entries.
                          addGammeTypeQueues(replay, r.get<GammeRepository>(),
                                             r.get<GammeTypeBox>(), std::move(notes));
                      }});
}

} // namespace tarvik
