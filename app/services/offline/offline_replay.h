#pragma once

// The one replay of the work kept on the device. Every queue plugs in (replay_queue.h); a run
// sends the queues in their order and gives each the same rules:
// - work is sent only in its author's session (work queued before authors were recorded goes
//   with the first session that replays it);
// - an entry waits while an entity it is about is still to be created, or while earlier work on
//   it was kept or refused; everything else goes on;
// - once a creation is accepted, the local id becomes the server's in every queue, recorded
//   before anything that depends on it is sent, and finished by the next run when the program
//   stops in the middle;
// - a refused entry stays on the device, is not sent again by itself, and is listed for its
//   user with the server's reason until the user sends it again or gives it up; an entry changed
//   since it was refused is sent again;
// - after a run that could not reach the server, with work left, another follows by itself.

#include "services/offline/replay_queue.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcOffline) // "tarvik.offline": the replay of work kept on the device

namespace tarvik::offline {

// The box of the replay's own records (authors, refusals, id changes).
inline constexpr const char *kWorkRecordsBox = "offlineWork";

struct WaitingWork
{
    QString queue;
    QString title;
    QueuedWork work;
    bool refused = false;
    int status = 0;
    // The server's reason for a refusal.
    QString reason;
    QDateTime refusedAt;
};

struct ReplaySummary
{
    int sent = 0;
    int kept = 0;
    int refused = 0; // refused in this run, or earlier and still waiting for the user
    int waiting = 0; // held behind what they depend on, or not tried: the server was lost
    int othersWork = 0; // queued by another user: sent in their session only
    bool unreachable = false;
    // False when nothing could run: no one is signed in, or the device is offline.
    bool ran = false;
    // Local ids given a server id in this run.
    QList<std::pair<WorkRef, qint64>> created;

    int left() const { return kept + refused + waiting; }
};

class OfflineReplay final : public QObject
{
    Q_OBJECT

public:
    explicit OfflineReplay(QObject *parent = nullptr);
    ~OfflineReplay() override;

    // Queues go in ascending order; a queue added again under its name replaces the earlier one.
    void addQueue(int order, std::shared_ptr<ReplayQueue> queue);
    QStringList queueNames() const;

    // The signed-in user; none signed in: nothing is sent.
    void setSessionUser(std::optional<qint64> user);
    std::optional<qint64> sessionUser() const { return m_user; }
    // Offline: no run is tried, the automatic ones wait for the device to be online again.
    void setOnline(bool online);
    // The waits between automatic runs after the server was lost: the first, doubling to the
    // last. 2 s and 60 s unless changed.
    void setRetryDelays(int firstMs, int maxMs);

    // One run over every queue. A call while a run is under way asks for one more after it and
    // waits for both.
    QCoro::Task<ReplaySummary> run();
    // Starts a run without waiting for it.
    void request(const char *why);
    bool isRunning() const { return m_running; }
    const ReplaySummary &lastSummary() const { return m_last; }

    // The session user's work still on the device, in sending order, refused pieces included.
    QList<WaitingWork> waiting() const;
    int unsentCount() const;
    // Entries queued by users other than the session's.
    int othersCount() const;

    // The user's answers to a refused piece: send it again now, or give it up (with the work
    // that depends on what it creates, which could never be sent).
    QCoro::Task<ReplaySummary> retry(QString queue, MapKey key);
    QCoro::Task<int> discard(QString queue, MapKey key);

    // Records the session user as the author of every entry without one; at logout, so that
    // the next user's session never sends it.
    void stampAuthors();

Q_SIGNALS:
    // After a run, a refusal, a discard, and whenever queued work changed.
    void changed();
    // Work was queued outside a run: it stays on the device until the server has it.
    void workKept();
    void runStarted();
    void runFinished();

private:
    struct Entry
    {
        int order;
        std::shared_ptr<ReplayQueue> queue;
    };
    class Run;

    QCoro::Task<ReplaySummary> once();
    void watchBoxes();
    void scheduleScan();
    void scan();
    void scheduleRetry();
    const ReplayQueue *findQueue(const QString &name) const;

    std::vector<Entry> m_queues;
    std::optional<qint64> m_user;
    bool m_online = true;
    bool m_running = false;
    bool m_again = false;
    ReplaySummary m_last;
    QList<QMetaObject::Connection> m_boxWatch;
    bool m_scanQueued = false;
    bool m_scanned = false;
    // Each entry's fingerprint at the last scan: a new or changed one is work kept.
    QHash<QString, QByteArray> m_seen;
    QTimer *m_retry;
    int m_firstRetryMs = 2000;
    int m_maxRetryMs = 60000;
    int m_nextRetryMs = 2000;
};

// The records the replay keeps of each queued entry, by queue and key.
namespace records {
// The author of an entry; none when it was queued before authors were recorded.
std::optional<qint64> authorOf(const QString &queue, const MapKey &key);
// A fingerprint of a stored entry: equal entries give equal ones.
QByteArray fingerprint(const Value &stored);
} // namespace records

} // namespace tarvik::offline
