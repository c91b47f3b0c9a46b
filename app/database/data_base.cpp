#include "database/data_base.h"

#include "core/log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace tarvik {

namespace {

int restartsSoFar()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(DataBase::kRestartCountVariable, &ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

bool DataBase::isOfflineQueueBox(const QString &name)
{
    static const QStringList queues = {
            QStringLiteral("processdata"),
            QStringLiteral("processcreation"),
            QStringLiteral("processaction"),
            QStringLiteral("processsignaturedata"),
            QStringLiteral("processfiledata"),
            QStringLiteral("processgammeimagedata"),
            QStringLiteral("activityinstancecreation"),
            QStringLiteral("equipmentgammedatastatus"),
            QStringLiteral("surveydata"),
            QStringLiteral("surveyassets"),
            QStringLiteral("gammetypeimagedata"),
            QStringLiteral("relevesimagedata"),
            QStringLiteral("profildata"),
            QStringLiteral("logging"),
            // Also holds the queued parent assignments and risks.
            QStringLiteral("cache"),
    };
    return queues.contains(name.toLower());
}

QString DataBase::setBoxAside(Store &store, const QString &name)
{
    const BoxPaths paths = store.pathsOf(name);
    QString target;
    if (BoxFile::exists(paths.data)) {
        target = paths.data + QStringLiteral(".broken-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        BoxFile::rename(paths.data, target);
    }
    BoxFile::removeIfExists(paths.compaction);
    BoxFile::removeIfExists(paths.lock);
    return target;
}

QCoro::Task<StoreOpening> DataBase::initialStore(Store &store, StoreSetup setup)
{
    QString failingBox;
    std::exception_ptr failure;
    bool locked = false;
    try {
        const QString home = setup.homePath
                ? setup.homePath()
                : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (home.isEmpty())
            throw StoreIoError("no application-support folder");
        store.setHomePath(home);
        if (!QDir().mkpath(store.homePath()))
            throw StoreIoError("cannot create the store folder " + home.toStdString());
        if (setup.registerAdapters)
            setup.registerAdapters(store.codec());
        for (const BoxSpec &entry : std::as_const(setup.boxes)) {
            failingBox = entry.name;
            store.openBox(entry.name, entry.kind);
        }
        failingBox.clear();
    } catch (const StoreLockedError &e) {
        locked = true;
        qCWarning(lcStore).noquote()
                << "The local store is in use by another instance:" << e.what();
    } catch (...) {
        failure = std::current_exception();
    }

    if (!locked && !failure) {
        qunsetenv(kRestartCountVariable);
        co_return StoreOpening::Opened;
    }

    store.closeAll();
    // A second instance must never delete the files of the one that runs.
    if (locked)
        co_return StoreOpening::Locked;

    const int restarts = restartsSoFar();
    if (restarts >= setup.maxRestarts) {
        qCWarning(lcStore) << "The local store cannot be opened, even after" << restarts
                           << "recovery restarts";
        co_return StoreOpening::Failed;
    }

    // The failing box is kept aside, not deleted: it may hold unsent work, and without it the
    // next start does not meet the same failure.
    if (!failingBox.isEmpty()) {
        try {
            const QString aside = setBoxAside(store, failingBox);
            if (!aside.isEmpty())
                qCWarning(lcStore).noquote() << "Box" << failingBox << "set aside as" << aside;
        } catch (const StoreIoError &e) {
            qCWarning(lcStore).noquote() << e.what();
        }
    }
    // Deletions finish before the restart: the new process never sees a box half-deleted.
    for (const BoxSpec &entry : std::as_const(setup.boxes)) {
        if (entry.recovery != BoxRecovery::Delete || isOfflineQueueBox(entry.name)
            || entry.name.compare(failingBox, Qt::CaseInsensitive) == 0)
            continue;
        try {
            store.deleteBoxFromDisk(entry.name);
        } catch (const StoreIoError &e) {
            qCWarning(lcStore).noquote() << e.what();
        }
    }

    qputenv(kRestartCountVariable, QByteArray::number(restarts + 1));
    if (setup.restart)
        setup.restart();
    co_return StoreOpening::Restarting;
}

} // namespace tarvik
