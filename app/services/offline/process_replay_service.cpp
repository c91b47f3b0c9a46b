/*
 * Merges queued form values with the server's newer ones, and runs the offline replay for the form
 * engine. The merge is a plain function that touches no shared state. The service goes to syncing,
 * awaits one run, turns its summary into a result and publishes the final status; callers that
 * arrive meanwhile wait for the same run through a shared Flight.
 */
#include "services/offline/process_replay_service.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_queues.h"

#include <exception>

namespace tarvik {

// Starts from the queued map, so what only the device holds stays. With stamps 100 here and 200 on
// the server, the server's value is taken; with 200 on both sides the queued one wins; a queued
// value without a stamp loses to a stamped one.
ValueMap newestOf(const ValueMap &queued, const ValueMap &server)
{
    const MapKey stampsKey("modified");
    const ValueMap theirStamps = server.value(stampsKey).toMap();
    ValueMap out = queued;
    ValueMap stamps = queued.value(stampsKey).toMap();
    bool restamped = false;
    for (const auto &[key, theirs] : server) {
        if (key == stampsKey)
            continue;
        const Value &theirStamp = theirStamps.value(key);
        if (theirStamp.isInt()) {
            const Value &myStamp = stamps.value(key);
            if (myStamp.isInt() && myStamp.toInt() >= theirStamp.toInt())
                continue;
            out.insert(key, theirs);
            stamps.insert(key, theirStamp);
            restamped = true;
            continue;
        }
        // Reached only when the server has no stamp for the key. Two unstamped maps are merged one
        // level down; otherwise the queued value stays, and a key that only the server has is not
        // added.
        const Value *mine = queued.find(key);
        if (mine && mine->isMap() && theirs.isMap() && !stamps.value(key).isInt())
            out.insert(key, Value(newestOf(mine->toMap(), theirs.toMap())));
    }
    if (restamped)
        out.insert(stampsKey, Value(std::move(stamps)));
    return out;
}

namespace {

// A std::exception from the run ends here as syncError, with no created ids and zero counts.
QCoro::Task<ProcessReplayResult> runOnce(offline::OfflineReplay &replay)
{
    ProcessReplayResult result;
    offline::ReplaySummary summary;
    try {
        summary = co_await replay.run();
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Offline replay stopped:" << e.what();
        result.status = StatusEnum::syncError;
        co_return result;
    }
    for (const auto &[local, server] : summary.created) {
        if (local.kind == offline::kProcessWork)
            result.createdIds.insert(local.id, server);
    }
    result.sent = summary.sent;
    result.left = summary.left();
    // An empty queue leaves nothing behind and so counts as synced.
    result.status = result.left > 0 ? StatusEnum::syncError : StatusEnum::synced;
    co_return result;
}

} // namespace

// Shared by the running replay and those that joined it; the result stays empty until the run has
// ended.
struct ProcessReplayService::Flight
{
    std::optional<ProcessReplayResult> result;
};

ProcessReplayService::ProcessReplayService(offline::OfflineReplay &replay) : m_replay(&replay) { }

ProcessReplayService::ProcessReplayService(ApiClient &api, ProcessBox &processes,
                                           ActivityInstanceBox &instances)
{
    // On its own (tests, tools): the process queues alone, sent for whoever queued them.
    m_ownReplay = std::make_unique<offline::OfflineReplay>();
    offline::addProcessQueues(*m_ownReplay, api, processes, instances);
    m_ownReplay->setSessionUser(kStandAloneUser);
    m_replay = m_ownReplay.get();
}
ProcessReplayService::~ProcessReplayService() = default;

QCoro::Task<ProcessReplayResult> ProcessReplayService::replay()
{
    if (const std::shared_ptr<Flight> running = m_flight) {
        // Destroyed service or not, the flight holds what the running replay gives.
        co_await nextSignal(this, &ProcessReplayService::landed);
        if (running->result)
            co_return *running->result;
        ProcessReplayResult lost;
        lost.status = StatusEnum::syncError;
        co_return lost;
    }
    const auto flight = std::make_shared<Flight>();
    m_flight = flight;
    setStatus(StatusEnum::syncing);
    ProcessReplayResult result = co_await runOnce(*m_replay);
    // The result must be there before landed() wakes the waiting callers, and m_flight must be
    // empty by then, or a replay asked for from there would join the finished run.
    flight->result = result;
    m_flight.reset();
    // Those who joined are woken first: a replay asked for on hearing the status is a new one.
    Q_EMIT landed();
    setStatus(result.status);
    co_return result;
}

Subscription ProcessReplayService::onStatusChanged(std::function<void()> listener)
{
    return m_statusListeners.add(std::move(listener));
}

// The status is set before the listeners are told, so one that calls status() reads the new value.
void ProcessReplayService::setStatus(StatusEnum status)
{
    m_status = status;
    m_statusListeners.notify();
}

} // namespace tarvik
