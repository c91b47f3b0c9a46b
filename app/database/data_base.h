#pragma once

// Opening the local store at start-up, and the recovery path when that fails: close, delete the
// boxes that can be fetched again, set the failing box aside, start the program again.

#include "database/store.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarvik {

enum class BoxRecovery : quint8 {
    Delete, // its files go when the opening fails
    Keep, // its files stay
};

struct BoxSpec
{
    QString name;
    BoxKind kind;
    BoxRecovery recovery = BoxRecovery::Delete;
};

enum class StoreOpening : quint8 {
    Opened, // every box is open
    Restarting, // recovery done, a new process has been started: this one must end
    Locked, // another instance holds the store: nothing was deleted
    Failed, // the opening failed again right after a recovery restart: no further restart
};

struct StoreSetup
{
    // The application-support folder; the platform's when empty.
    std::function<QString()> homePath;
    // Throws std::logic_error when a registration is refused.
    std::function<void(TypeCodec &)> registerAdapters;
    // In opening order.
    QList<BoxSpec> boxes;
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

    // The boxes holding work done offline and not yet sent. The recovery path never deletes them.
    static bool isOfflineQueueBox(const QString &name);
    // Renames the box's data file to "<data file>.broken-<time>" and removes its other files.
    // Gives the new path, or an empty text when there was no data file.
    static QString setBoxAside(Store &store, const QString &name);
};

} // namespace tarvik
