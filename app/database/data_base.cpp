#include "database/data_base.h"

#include "core/log.h"
#include "database/box_frame.h"
#include "database/heap_steps.h"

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

QString asidePath(const BoxPaths &paths)
{
    return paths.data + QStringLiteral(".broken-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// The caller holds the box lock.
QString moveAside(const BoxPaths &paths)
{
    QString target;
    if (BoxFile::exists(paths.data)) {
        target = asidePath(paths);
        BoxFile::rename(paths.data, target);
    }
    BoxFile::removeIfExists(paths.compaction);
    return target;
}

// A queue box refused for a frame that does not decode: the frames before it become the new data
// file, the whole file goes aside. The caller holds the box lock.
QString keepDecodableFrames(const QString &name, const BoxPaths &paths, const TypeCodec &codec)
{
    QByteArray whole;
    {
        BoxFile in;
        in.open(paths.data, false);
        whole = in.readAll();
    }
    FrameParser parser(whole.constData(), whole.size(), codec);
    Frame frame;
    int frames = 0;
    try {
        while (parser.next(frame))
            ++frames;
    } catch (const StoreDecodeError &) {
        // The frames before this one are the ones to keep.
    }
    const qint64 kept = parser.stopOffset();

    // Written as the compaction file first: a stop halfway leaves either the old data file or,
    // once that is aside, a compaction file that the next opening takes as the data file.
    {
        BoxFile out;
        try {
            out.open(paths.compaction, true, true);
            out.writeAt(0, whole.constData(), kept);
            out.sync();
            out.close();
        } catch (...) {
            out.close();
            BoxFile::removeIfExists(paths.compaction);
            throw;
        }
    }
    const QString target = asidePath(paths);
    BoxFile::rename(paths.data, target);
    BoxFile::rename(paths.compaction, paths.data);
    BoxFile::syncFolderOf(paths.data);
    qCWarning(lcStore).noquote() << "Queue box" << name << "keeps the" << frames
                                 << QStringLiteral("frames before the one it cannot decode (%1 of "
                                                   "%2 bytes); the whole file is kept as")
                                            .arg(kept)
                                            .arg(whole.size())
                                 << target;
    return target;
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
            QStringLiteral("gammetypedata"),
            QStringLiteral("gammetypeimagedata"),
            QStringLiteral("relevesimagedata"),
            QStringLiteral("profildata"),
            // Who queued each piece of work, and what the server refused of it.
            QStringLiteral("offlinework"),
            QStringLiteral("logging"),
            // Also holds the queued parent assignments and risks.
            QStringLiteral("cache"),
    };
    return queues.contains(name.toLower());
}

bool DataBase::holdsUsersWork(const QString &name)
{
    return isOfflineQueueBox(name) && name.compare(u"logging", Qt::CaseInsensitive) != 0;
}

QString DataBase::setBoxAside(Store &store, const QString &name)
{
    const BoxLock lock = store.lockBox(name);
    return moveAside(store.pathsOf(name));
}

QCoro::Task<StoreOpening> DataBase::initialStore(Store &store, StoreSetup setup)
{
    QString failingBox;
    bool failed = false;
    bool undecodable = false;
    bool locked = false;
    bool adaptersRefused = false;
    try {
        const QString home = setup.homePath
                ? setup.homePath()
                : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (home.isEmpty())
            throw StoreIoError("no application-support folder");
        store.setHomePath(home);
        BoxFile::makeFolder(store.homePath());
        if (setup.registerAdapters) {
            try {
                setup.registerAdapters(store.codec());
            } catch (const std::exception &e) {
                adaptersRefused = true;
                qCCritical(lcStore).noquote()
                        << "The record adapters cannot be registered, a fault of the program:"
                        << e.what();
            }
        }
        if (!adaptersRefused) {
            const LargeHeapSteps heapSteps;
            for (const BoxLayoutEntry &entry : std::as_const(setup.boxes)) {
                failingBox = entry.name;
                store.openBox(entry.name, entry.kind);
            }
            failingBox.clear();
        }
    } catch (const StoreLockedError &e) {
        locked = true;
        qCWarning(lcStore).noquote()
                << "The local store is in use by another instance:" << e.what();
    } catch (const StoreDecodeError &e) {
        failed = undecodable = true;
        qCWarning(lcStore).noquote() << "Box" << failingBox << "cannot be opened:" << e.what();
    } catch (const std::exception &e) {
        failed = true;
        qCWarning(lcStore).noquote() << "The local store cannot be opened:" << e.what();
    }

    if (adaptersRefused) {
        store.closeAll();
        co_return StoreOpening::AdaptersRefused;
    }
    if (!locked && !failed) {
        qunsetenv(kRestartCountVariable);
        co_return StoreOpening::Opened;
    }
    // A second instance must never delete the files of the one that runs.
    if (locked) {
        store.closeAll();
        co_return StoreOpening::Locked;
    }
    // Before any box (no folder for the store): there is no box to mend, and a restart meets the
    // same failure.
    if (failingBox.isEmpty()) {
        store.closeAll();
        co_return StoreOpening::Failed;
    }

    const int restarts = restartsSoFar();
    if (restarts >= setup.maxRestarts) {
        store.closeAll();
        qCWarning(lcStore) << "The local store cannot be opened, even after" << restarts
                           << "recovery restarts";
        co_return StoreOpening::Failed;
    }

    // Every box whose files change is locked before any is changed, and the boxes opened so far
    // stay open until the end: an instance starting meanwhile stops at the first box it finds
    // held and deletes nothing. A box that another holder has means another instance works on
    // this store: nothing is changed then.
    QStringList deleted;
    for (const BoxLayoutEntry &entry : std::as_const(setup.boxes)) {
        if (entry.recovery == BoxRecovery::Delete && !isOfflineQueueBox(entry.name)
            && entry.name.compare(failingBox, Qt::CaseInsensitive) != 0)
            deleted << entry.name;
    }
    std::vector<std::pair<QString, BoxLock>> held;
    held.reserve(size_t(deleted.size()) + 1);
    std::string heldElsewhere;
    for (const QString &name : QStringList{failingBox} + deleted) {
        try {
            held.emplace_back(name, store.lockBox(name));
        } catch (const StoreLockedError &e) {
            heldElsewhere = e.what();
            break;
        } catch (const StoreIoError &e) {
            // Its lock file cannot be made: its files are left as they are.
            qCWarning(lcStore).noquote() << e.what();
        }
    }
    if (!heldElsewhere.empty()) {
        held.clear();
        store.closeAll();
        qCWarning(lcStore).noquote()
                << "Recovery stopped before changing anything, another instance holds a box:"
                << heldElsewhere.c_str();
        co_return StoreOpening::Locked;
    }

    for (const auto &[name, lock] : held) {
        const BoxPaths paths = store.pathsOf(name);
        try {
            if (name != failingBox) {
                // Deletions finish before the restart: the new process never sees a box
                // half-deleted.
                BoxFile::removeIfExists(paths.data);
                BoxFile::removeIfExists(paths.compaction);
            } else if (undecodable && isOfflineQueueBox(name)) {
                keepDecodableFrames(name, paths, store.codec());
            } else {
                // Kept aside, not deleted: it may hold unsent work, and without it the next start
                // does not meet the same failure.
                const QString aside = moveAside(paths);
                if (!aside.isEmpty())
                    qCWarning(lcStore).noquote() << "Box" << name << "set aside as" << aside;
            }
        } catch (const StoreIoError &e) {
            qCWarning(lcStore).noquote() << e.what();
        }
    }
    held.clear();
    store.closeAll();

    qputenv(kRestartCountVariable, QByteArray::number(restarts + 1));
    if (setup.restart)
        setup.restart();
    co_return StoreOpening::Restarting;
}

} // namespace tarvik
