#pragma once

// The queues of the process form's other work kept on the device, as the one replay sends them
// (replay_queue.h): risks, element signatures, step signatures and files. What they sent shows
// in the process open in the form engine, through the view they are given.

#include "core/status_enum.h"
#include "core/value.h"
#include "models/process/process.h"
#include "services/offline/replay_queue.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tarvik {
class ApiClient;
class ProcessBox;
} // namespace tarvik

namespace tarvik::offline {

class OfflineReplay;

// The form engine as a queue sees it. Without a holder (or once it is gone) the queue sends and
// removes its entries, and shows nothing.
struct ReplayView
{
    QPointer<QObject> holder;
    // The process open now; asked again after every request, since the user may have moved on.
    std::function<std::optional<Process>()> openProcess;
    // Publishes the status (none keeps the current one) and the open process as changed (none
    // keeps it).
    std::function<void(std::optional<StatusEnum>, std::optional<Process>)> show;

    std::optional<Process> open() const;
    void publish(std::optional<StatusEnum> status, std::optional<Process> process = {}) const;
};

// Gives the view of the engine as it is when a queue has sent something: the form may have been
// made, or gone, since the queue was added.
using ReplayViewSource = std::function<ReplayView()>;

// The queue names.
inline const QString kRiskQueue = QStringLiteral("cache/risk");
inline const QString kElementSignatureQueue = QStringLiteral("processSignatureData/element");
inline const QString kStepSignatureQueue = QStringLiteral("processSignatureData/step");
inline const QString kFileQueue = QStringLiteral("processFileData");

// Their orders in the replay, after the process queues (process_queues.h).
inline constexpr int kRiskOrder = 50;
inline constexpr int kElementSignatureOrder = 60;
inline constexpr int kStepSignatureOrder = 70;
inline constexpr int kFileOrder = 80;

// Each sends through `api` and names its work after the processes in `processes`; both must
// outlive the replay.
void addRiskQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes);
// The step signatures of a validation still queued are not this queue's: the step action queue
// sends them just before that validation.
void addSignatureQueues(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                        ReplayViewSource view);
void addFileQueue(OfflineReplay &replay, ApiClient &api, ProcessBox &processes,
                  ReplayViewSource view);

// The process ids an entry may be known by: the leading number of its key and each of `fields`
// that holds an integer.
QList<qint64> entryProcessIds(const MapKey &key, const QList<const Value *> &fields);
// Whether the open process is the entry's.
bool isOpenProcess(const std::optional<Process> &open, const QList<qint64> &ids);
// The entities a queued entry of those processes is about.
QList<WorkRef> processWork(const QList<qint64> &ids);

// What the user reads of a queued piece of a process: "Signature d'un élément du processus
// « Intervention chaufferie »", or the id when the device has no copy of the process.
QString processWorkLabel(const ProcessBox &processes, QStringView what, qint64 processId);

// "2500-element-31" of local process 2500 becomes "812-element-31"; any other key stays.
QString keyUnderServerId(const QString &key, qint64 local, qint64 server);

// The awaited writes of the queue boxes.
QCoro::Task<void> storeQueued(const char *box, MapKey key, Value entry);
QCoro::Task<void> eraseQueued(const char *box, MapKey key);
// Removes an entry only while it is stored as it was sent: one queued again meanwhile stays.
QCoro::Task<void> eraseQueuedIfUnchanged(const char *box, MapKey key, Value sent);
// The entry under `to` in place of `from`; under `from` still when `to` holds other work, which
// must not be overwritten. Harmless to run again.
QCoro::Task<void> moveQueued(const char *box, MapKey from, MapKey to, Value entry);

// One queued entry being sent: whatever else meets it leaves it alone until the claim ends, so
// that it never goes twice.
class SendingClaim
{
public:
    // None when the entry is being sent already.
    static std::optional<SendingClaim> take(const char *box, const MapKey &key);
    SendingClaim(SendingClaim &&other) noexcept : m_name(std::move(other.m_name)) { }
    SendingClaim &operator=(SendingClaim &&) = delete;
    ~SendingClaim();

private:
    explicit SendingClaim(QString name) : m_name(std::move(name)) { }
    QString m_name;
};

} // namespace tarvik::offline
