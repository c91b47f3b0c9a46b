#pragma once

// Opening the local store at start-up, and the recovery path when a box fails to open: set the
// failing box aside, delete the boxes that can be fetched again, start the program again. Every
// box whose files change is locked by this process until its files are changed.

#include "database/store.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarvik {

enum class BoxRecovery : quint8 {
    Delete, // its files go when the opening fails
    Keep, // its files stay
};

struct BoxLayoutEntry
{
    QString name;
    BoxKind kind;
    BoxRecovery recovery = BoxRecovery::Delete;
};

enum class StoreOpening : quint8 {
    Opened, // every box is open
    Restarting, // recovery done, a new process has been started: this one must end
    Locked, // another instance holds the store, or a box recovery would change: nothing was deleted
    Failed, // the opening failed again right after a recovery restart, or before any box was
            // opened: no further restart
    AdaptersRefused, // a record adapter registration was refused, a fault of the program itself:
                     // nothing was touched
};

struct StoreSetup
{
    // The application-support folder; the platform's when empty.
    std::function<QString()> homePath;
    // Throws std::logic_error when a registration is refused.
    std::function<void(TypeCodec &)> registerAdapters;
    // In opening order.
    QList<BoxLayoutEntry> boxes;
    // Starts a new process of the program; on Restarting the caller then ends this one.
    std::function<void()> restart;
    // Recovery restarts in a row after which the opening gives up.
    int maxRestarts = 2;
};

class DataBase
{
public:
    // Counts recovery restarts across processes: set before restarting, cleared once open.
    static constexpr const char *kRestartCountVariable = "TARVIK_STORE_RESTARTS";

    // The program's own opening is initialStore() of storages/store_layout.h.
    static QCoro::Task<StoreOpening> initialStore(Store &store, StoreSetup setup);

    // The boxes holding work done offline and not yet sent. The recovery path never deletes them;
    // one that fails on a frame that does not decode keeps the frames before it.
    static bool isOfflineQueueBox(const QString &name);
    // The queue boxes that hold the user's own work (all but the log queue): their writes reach
    // stable storage before they are reported done.
    static bool holdsUsersWork(const QString &name);
    // Renames the box's data file to "<data file>.broken-<time>" and removes its compaction file,
    // holding the box lock meanwhile (an open box is closed). Gives the new path, or an empty
    // text when there was no data file. Throws StoreLockedError, and changes nothing, when
    // another holder has the lock.
    static QString setBoxAside(Store &store, const QString &name);
};

} // namespace tarvik
