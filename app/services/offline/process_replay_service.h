#pragma once

// The form engine's view of the replay of work kept on the device (offline_replay.h): a run of
// every queue, its outcome as the form engine shows it (synced or syncError) and the server ids
// of the processes it created. One run at a time: a replay asked for while one runs joins it.

#include "core/status_enum.h"
#include "platform/subscription.h"

#include <QCoro/QCoroTask>

#include "core/value.h"

#include <QMap>
#include <QObject>

#include <memory>
#include <optional>

namespace tarvik {

class ActivityInstanceBox;
class ApiClient;
class ProcessBox;
namespace offline {
class OfflineReplay;
}

struct ProcessReplayResult
{
    // synced when every entry the replay found was sent, else syncError.
    StatusEnum status = StatusEnum::synced;
    // The server's id of each process this replay created, by local id. An open process that
    // still carries a local id is to be reloaded under its server id.
    QMap<qint64, qint64> createdIds;
    // Entries sent and removed, and entries left queued because their request (or that of the
    // process they depend on) failed.
    int sent = 0;
    int left = 0;
};

// The queued value map `queued` without what the server's copy `server` holds newer: a value
// whose "modified" stamp (milliseconds of this device's clock when the user changed it) is older
// than the server's stamp of that element takes the server's value and stamp, and a stamped value
// the queued map lacks is added, so that the body sent never takes back a later change. Maps
// without stamps of their own (the containers of steps filled once per tab) are compared level by
// level.
ValueMap newestOf(const ValueMap &queued, const ValueMap &server);

class ProcessReplayService : public QObject
{
    Q_OBJECT

public:
    // The author a replay of its own sends for.
    static constexpr qint64 kStandAloneUser = 0;

    // Runs `replay`, every queue of the program, which must outlive the service.
    explicit ProcessReplayService(offline::OfflineReplay &replay);
    // Runs a replay of its own with the process queues alone, sending through `api` and keeping
    // what the server gives in the boxes; all three must outlive the service.
    ProcessReplayService(ApiClient &api, ProcessBox &processes, ActivityInstanceBox &instances);
    ~ProcessReplayService() override;

    // Never throws: a failure is logged and gives syncError.
    QCoro::Task<ProcessReplayResult> replay();

    bool isRunning() const { return bool(m_flight); }
    // unknown before the first replay, syncing while one runs, then synced or syncError.
    StatusEnum status() const { return m_status; }
    Subscription onStatusChanged(std::function<void()> listener);

Q_SIGNALS:
    // A replay has ended; those that joined it take its result.
    void landed();

private:
    struct Flight;
    void setStatus(StatusEnum status);

    std::unique_ptr<offline::OfflineReplay> m_ownReplay;
    offline::OfflineReplay *m_replay = nullptr;
    std::shared_ptr<Flight> m_flight;
    StatusEnum m_status = StatusEnum::unknown;
    Listeners<> m_statusListeners;
};

} // namespace tarvik
