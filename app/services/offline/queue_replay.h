#pragma once

// What the replays of the signature and file queues share: the view of the form engine they
// show in, their outcome, and the gate that runs each replay once at a time.

#include "core/async.h"
#include "core/status_enum.h"
#include "core/value.h"
#include "models/process/process.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tarvik {
class ApiError;
}

namespace tarvik::offline {

// The form engine as a replay sees it. Without a holder (or once it is gone) the replay runs
// unseen: it sends and removes entries, and shows nothing.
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

enum class ReplayOutcome {
    nothingQueued, // nothing of this kind was queued: nothing sent, nothing shown
    allSent, // every entry read at the start was sent and removed
    someKept, // the run went through, but some entries stay queued (answered without content)
    failed, // the run stopped at a failure; the entry that failed and those after it stay queued
};

// Runs one replay at a time. A request that comes while one runs joins it: it waits for the run
// to end and takes its outcome, without sending anything itself.
class ReplayGate
{
public:
    using Replay = std::function<QCoro::Task<ReplayOutcome>(ReplayView)>;

    QCoro::Task<ReplayOutcome> run(Replay replay, ReplayView view);
    bool isRunning() const { return m_lock.isLocked(); }

private:
    AsyncLock m_lock;
    quint64 m_runs = 0;
    ReplayOutcome m_last = ReplayOutcome::nothingQueued;
};

// The process ids an entry may be known by: the leading number of its key (the id it was queued
// under, a local one for a process created offline) and each of `fields` that holds an integer
// (rewritten to the server's id once the process replay has created it).
QList<qint64> entryProcessIds(const MapKey &key, const QList<const Value *> &fields);
// Whether the open process is the entry's.
bool isOpenProcess(const std::optional<Process> &open, const QList<qint64> &ids);

// One queued entry being sent, by whichever replay: another replay that meets it leaves it alone
// until the claim ends, so two replays running at once never send it twice.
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

// Whether one of the ids names a process whose creation is still queued: its work waits until
// the process replay has created it and given every queue its server id, or it would reach the
// server under a local id.
bool awaitsCreation(const QList<qint64> &ids);

// Whether a failure means the server cannot be reached now (refused, reset, host not found, no
// answer in time, cancelled): a replay stops there and keeps the rest for the next one. Any other
// failure (an error answer, an answer that cannot be read) keeps only that entry.
bool stopsReplay(const ApiError &e);

} // namespace tarvik::offline
