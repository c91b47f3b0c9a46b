#pragma once

// What one queue of work kept on the device tells the replay: how to read its entries, what each
// is about (so that it waits for what it depends on), what it creates under a local id, how to
// send one, and how to give its entries a server id once a creation is accepted. Every queue of
// the program plugs into the same replay (offline_replay.h), so every queue gets the same rules.

#include "core/value.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace tarvik {
class ApiError;
}

namespace tarvik::offline {

// An entity a piece of work is about, by kind and id: a process, an equipment, a routine type.
// A local id (made on the device for an entity created offline) and a server id are both just
// ids here; the replay knows which are local from the creations still queued.
struct WorkRef
{
    QString kind;
    qint64 id = 0;

    QString text() const { return kind + QLatin1Char(':') + QString::number(id); }
    friend bool operator==(const WorkRef &, const WorkRef &) = default;
};
size_t qHash(const WorkRef &ref, size_t seed = 0) noexcept;

// The kinds the program's queues name.
inline const QString kProcessWork = QStringLiteral("process");
inline const QString kEquipmentWork = QStringLiteral("equipment");
inline const QString kRoutineTypeWork = QStringLiteral("gammeType");
inline const QString kActivityInstanceWork = QStringLiteral("activityInstance");

// One entry of a queue, as read at the start of its turn.
struct QueuedWork
{
    MapKey key = MapKey(qint64(0));
    // The entry as stored; a queue compares it before removing the entry, so that one queued
    // again meanwhile stays.
    Value stored;
    // What the user reads in the list of waiting work, in French (translated where shown):
    // "Signature de l'élément 31".
    QString label;
    // The entities it is about: it waits while one of them is still to be created, or while
    // earlier work on one of them was kept or refused.
    QList<WorkRef> about;
    // The entity it creates under a local id, if any: everything about that id waits for it.
    std::optional<WorkRef> creates;
};

enum class WorkResult {
    sent, // the server has it: the answer holds what the request asked for
    kept, // not taken (not reached, time-out, TLS, 5xx, no content, unreadable): sent again later
    refused, // the server said no (a 4xx): kept on the device and shown to its user
    gone, // no longer queued (sent or removed meanwhile): nothing was sent
};

struct WorkOutcome
{
    WorkResult result = WorkResult::kept;
    // The server's status, 0 without an answer.
    int status = 0;
    // Refused: the server's reason as it gave it; kept: why, for the log.
    QString reason;
    // The server could not be reached at all: nothing more is sent in this run.
    bool unreachable = false;
    // Sent: the server's id for what `creates` named.
    std::optional<qint64> createdId;
    // Sent: other entities created with it (an activity instance created with its process).
    QList<std::pair<WorkRef, qint64>> alsoCreated;

    static WorkOutcome sent(std::optional<qint64> createdId = std::nullopt);
    static WorkOutcome kept(QString why);
    static WorkOutcome refused(int status, QString reason);
    static WorkOutcome gone();
    // How a failed request ends: a 4xx but 401, 408 and 429 is a refusal with the server's
    // reason; anything else (not reached, time-out, TLS, 5xx, an answer that cannot be read)
    // keeps the work.
    static WorkOutcome of(const ApiError &error);
    // The same for any failure a send may meet; an unreadable answer keeps the work.
    static WorkOutcome ofFailure(const std::exception_ptr &failure);
};

// The server's reason in an error answer: its "message", "detail", "error" or "hydra:description"
// text, else the answer's text when short, else empty.
QString serverReason(const ApiError &error);

class ReplayQueue
{
public:
    virtual ~ReplayQueue() = default;

    // Names the queue in the device's records of authors and refusals; stable across versions
    // (the queue's box, "cache/risk" for a key of the general cache).
    virtual QString name() const = 0;
    // What the user reads as the kind of work, in French: "Signatures".
    virtual QString title() const = 0;
    // The boxes whose writes may add or change entries: a write there outside a replay is work
    // kept on the device.
    virtual QStringList boxes() const = 0;

    // Whether its entries may create entities under local ids (`QueuedWork::creates`): the
    // replay then reads it before each queue's turn, since a creation may be queued meanwhile.
    virtual bool createsEntities() const { return false; }
    // Called at the start of each run, before any read() of it.
    virtual void beginRun() { }
    // The entries in the order the server must get them. Throws nothing: an entry that cannot be
    // read is left out (and stays stored).
    virtual QList<QueuedWork> read() const = 0;
    // Sends one entry, as stored now (the replay may have rewritten it since read()), and
    // removes it once sent. Throws only when the store cannot be written.
    virtual QCoro::Task<WorkOutcome> send(QueuedWork work) = 0;
    // Whether ready entries go to the server together (sendAll) rather than one at a time.
    virtual bool sendsTogether() const { return false; }
    // One outcome per entry, in order; by default send() each in turn, stopping (the rest kept)
    // once the server cannot be reached.
    virtual QCoro::Task<QList<WorkOutcome>> sendAll(QList<QueuedWork> ready);
    // Every entry and stored copy that names `local` names `server` from now on: written when it
    // returns, and harmless to run again.
    virtual QCoro::Task<void> replaceId(WorkRef local, qint64 server) = 0;
    // Removes an entry the user gave up.
    virtual QCoro::Task<void> discard(QueuedWork work) = 0;
};

} // namespace tarvik::offline
