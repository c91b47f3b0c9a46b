/*
 * Keeps queued work and live updates in step with the connection. Results come from a first check
 * and from the monitor's changes and are held in m_connectivity, which mayReachServer and the hub
 * start read. Once the start-up tasks are issued, an online result replays the queues and starts
 * the hub if no subscription is active, while any other result cancels the subscription. Hub
 * events go to the feature handler for their type, or else to HubCalls. The coroutines check a
 * QPointer before touching this object again after a wait.
 */
#include "modules/app/shell_sync.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "blocs/shell/shell_mode_bloc.h"
#include "blocs/shell/shell_steps.h"
#include "core/async.h"
#include "core/json.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/app/shell_cache.h"
#include "modules/app/shell_context.h"
#include "modules/app/speed_probe.h"
#include "platform/platform_error.h"
#include "repositories/authentication_repository.h"
#include "services/mercure_hub.h"
#include "services/offline/offline_replay.h"

#include <QDateTime>

#include <QPointer>

namespace tarvik {

namespace {

constexpr int kConnectivityNoticeMs = 4000;
constexpr qint64 kKeptNoticeEveryMs = 20000;

bool hasNone(const ConnectivityResult &result)
{
    return result.contains(ConnectionKind::none);
}

} // namespace

// A result holding neither none nor one of these three kinds is not online here, yet
// mayReachServer still answers true for it.
bool isOnline(const ConnectivityResult &result)
{
    return result.contains(ConnectionKind::wifi) || result.contains(ConnectionKind::mobile)
            || result.contains(ConnectionKind::ethernet);
}

ShellSync::ShellSync(ShellContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    HubCalls &hub = m_context.services.registry.get<HubCalls>();
    // Read at construction so that onHubChanged does not announce a replay that was already
    // complete.
    m_hubCompleted = hub.isCompleted();
    m_hubChanges = hub.onChanged([this] { onHubChanged(); });
    offline::OfflineReplay &replay = m_context.services.registry.get<offline::OfflineReplay>();
    connect(&replay, &offline::OfflineReplay::workKept, this, [this] { tellWorkKept(); });
}

// Once in a while, not at every keystroke of a form saved offline.
void ShellSync::tellWorkKept()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Zero means no notice yet. After a notice, work kept 19999 ms later stays silent and work
    // kept 20000 ms later is told again.
    if (m_lastKeptNoticeMs && now - m_lastKeptNoticeMs < kKeptNoticeEveryMs)
        return;
    m_lastKeptNoticeMs = now;
    m_context.services.notify.showGlobalSnackBar(
            uiText(u"Enregistré sur l'appareil : envoi au retour du réseau"), NoticeKind::Info,
            kConnectivityNoticeMs);
}

void ShellSync::start()
{
    startDetached(initConnectivity(), "connectivity check");
    m_connectivityChanges = m_context.services.connectivity.onChanged(
            [this](const ConnectivityResult &result) { updateConnectionStatus(result); });
}

bool ShellSync::mayReachServer() const
{
    // The held result starts as none, so this is false until a first result arrives, and stays
    // false if the first check fails, until the monitor reports a change.
    return !hasNone(m_connectivity);
}

QString ShellSync::hubTopic() const
{
    // A site "s1" with the secret "ab" gives "/s1ab"; without a secret the topic is "/s1".
    const std::optional<QString> secret
            = readSecretCode(m_context.services.registry.get<AuthenticationBloc>());
    return QStringLiteral("/") + m_context.services.hubSite + secret.value_or(QString());
}

// ---- connectivity ----

QCoro::Task<void> ShellSync::initConnectivity()
{
    QPointer<ShellSync> self(this);
    ConnectivityMonitor &connectivity = m_context.services.connectivity;
    ConnectivityResult result;
    try {
        result = co_await connectivity.check();
    } catch (const PlatformError &e) {
        qCWarning(lcApp) << "Connectivity not read:" << e.what();
        if (self)
            m_context.notifyError(uiText(u"Couldn't check connectivity status"),
                                  kConnectivityNoticeMs);
        co_return;
    }
    if (!self)
        co_return;
    holdConnectivity(result);
    m_context.rebuild();
}

void ShellSync::updateConnectionStatus(const ConnectivityResult &result)
{
    // Before any replay below: a replay started while the device counts as offline sends nothing.
    m_context.services.registry.get<offline::OfflineReplay>().setOnline(!hasNone(result));
    // Until the start-up tasks are issued the result is only held: no mode change, no replay and
    // no hub start.
    if (!m_context.tasksStarted) {
        holdConnectivity(result);
        m_context.rebuild();
        return;
    }
    ShellModeBloc &mode = m_context.services.registry.get<ShellModeBloc>();
    if (isOnline(result)) {
        mode.add(ShellOfflineModeEvent{false});
        syncTasks();
        if (!m_hub.active()) {
            // Held before the hub start because startMercure reads m_connectivity: with an old
            // none still there it would return at once and no hub would start.
            holdConnectivity(result);
            startHub();
        }
    } else {
        mode.add(ShellOfflineModeEvent{true});
        m_hub.cancel();
    }
    holdConnectivity(result);
    m_context.rebuild();
}

void ShellSync::holdConnectivity(const ConnectivityResult &result)
{
    m_connectivity = result;
    // Set here as well because the first check reaches this method without passing through
    // updateConnectionStatus.
    m_context.services.registry.get<offline::OfflineReplay>().setOnline(!hasNone(result));
    const bool online = isOnline(result);
    // Only a change is told: from the initial online look, the results wifi, mobile, none make one
    // call, with false.
    if (online == m_shownOnline)
        return;
    m_shownOnline = online;
    if (m_context.services.onlineChanged)
        m_context.services.onlineChanged(online);
}

// ---- queue replays ----

void ShellSync::syncTasks()
{
    Registry &r = m_context.services.registry;
    ProcessEngineCalls &engine = r.get<ProcessEngineCalls>();
    // Every queue is replayed on every synchronisation, whatever becomes of the others. Work on
    // a process created offline needs its server id, so with process work queued the other
    // replays follow the process replay's end: on synced through followEngineStatus, on
    // syncError (an entry refused, or the server lost) through the watch below.
    if (isEmptyDataProcessToSync(m_context.services.store)) {
        syncDataDepend();
    } else {
        // The callback shares ownership of its own subscription: this keeps the watch alive after
        // the method returns and lets the callback cancel it.
        const auto watch = std::make_shared<Subscription>();
        QPointer<ShellSync> self(this);
        *watch = engine.onStatusChanged([self, watch] {
            const StatusEnum status = self
                    ? self->m_context.services.registry.get<ProcessEngineCalls>().status()
                    : StatusEnum::unknown;
            // Other statuses, such as syncing, leave the watch in place; if this object is gone,
            // the callback goes on to cancel it.
            if (self && status != StatusEnum::synced && status != StatusEnum::syncError)
                return;
            // Cancelling may end this very callback's captures: keep what is used after.
            const QPointer<ShellSync> sync = self;
            const std::shared_ptr<Subscription> ending = watch;
            ending->cancel();
            if (sync && status == StatusEnum::syncError)
                sync->syncDataDepend();
        });
        // Called once the watch is in place, so a status change made during the call is seen too.
        engine.sync();
    }
    // Run in both cases without waiting for the process replay; steps that need its result belong
    // in afterProcessSync.
    m_context.steps.sync.run(r);
}

void ShellSync::syncDataDepend()
{
    m_context.steps.afterProcessSync.run(m_context.services.registry);
}

void ShellSync::followEngineStatus(bool ready)
{
    const ProcessEngineCalls &engine = m_context.services.registry.get<ProcessEngineCalls>();
    const StatusEnum status = engine.status();
    // ShellMenu asks for a rebuild at each engine status change, which is how the end of a replay
    // gets here.
    if (status == StatusEnum::synced)
        syncDataDepend();
    // One synchronisation screen per replay: not over itself at each rebuild, nor again once
    // the user has left a long replay to go on in the background; none for the engine's other
    // work, such as a table row added in the open form.
    if (status != StatusEnum::syncing)
        m_syncingShown = false;
    else if (ready && !m_syncingShown && engine.replaying()) {
        m_syncingShown = true;
        m_context.services.navigator.push(shell_routes::processSyncing);
    }
}

// ---- real-time hub ----

void ShellSync::startHub()
{
    startDetached(startMercure(), "hub start");
}

QCoro::Task<void> ShellSync::startMercure()
{
    if (hasNone(m_connectivity))
        co_return;
    QPointer<ShellSync> self(this);
    ConnectionSpeedProbe &probe = m_context.services.speedProbe;
    const double rate = co_await probe.measure();
    if (!self)
        co_return;
    // Exactly 2.0 still counts as slow. An active subscription is cancelled too, not just left
    // without a successor.
    if (rate <= 2.0) {
        m_hub.cancel();
        m_context.notifyError(uiText(u"Slow connection, unable to load data from server."),
                              kConnectivityNoticeMs);
        co_return;
    }
    const QStringList topics{hubTopic()};
    Registry &r = m_context.services.registry;
    const MercureHub::GrantCall grant = MercureHub::serverGrant(r.get<AuthenticationRepository>());
    try {
        // The rights must be granted before subscribing; a refusal ends the start and leaves an
        // earlier subscription as it was.
        co_await grant(topics);
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "Hub rights refused, no real-time updates:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // A later start replaces an earlier subscription.
    m_hub = r.get<HubSubscriber>().subscribe(
            topics, [this](const QByteArray &data) { dispatchHubEvent(data); });
    r.get<HubCalls>().start();
}

void ShellSync::dispatchHubEvent(const QByteArray &data)
{
    ValueMap event;
    try {
        event = parseJson(data).toMap();
    } catch (const std::exception &e) {
        qCWarning(lcHttp) << "Hub event is not JSON, ignored:" << e.what();
        return;
    }
    // A missing or non-text type becomes an empty string; when no handler is found for it, the
    // event goes to HubCalls::parse.
    const QString type = event.value("type").isText() ? event.value("type").toText() : QString();
    Registry &r = m_context.services.registry;
    try {
        if (const HubEventRoutes::Handler *handler = m_context.steps.hubEvents.find(type))
            (*handler)(r, event);
        else
            r.get<HubCalls>().parse(event);
    } catch (const std::exception &e) {
        // A failing event is logged and dropped here, so its exception does not travel back into
        // the subscriber that delivered it.
        qCWarning(lcHttp).noquote() << "Hub event of type" << type << "not applied:" << e.what();
    }
}

void ShellSync::onHubChanged()
{
    HubCalls &hub = m_context.services.registry.get<HubCalls>();
    const bool completed = hub.isCompleted();
    const bool differs = completed != m_hubCompleted;
    // Stored before the checks so that the next change is compared with this one. Only a turn from
    // not completed to completed, with the status success, gets past them; further changes while
    // completed announce nothing.
    m_hubCompleted = completed;
    if (!differs || hub.status() != StatusEnum::success || !completed)
        return;
    m_context.steps.afterHubReplay.run(m_context.services.registry);
    m_context.services.notify.showSnackBar(uiText(u"Data loaded successfully"));
}

} // namespace tarvik
