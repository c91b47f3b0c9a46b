#pragma once

// Folders and files that are the user's only: what the program keeps or shows of people's work
// (photos, drawings, documents) is never readable or replaceable by another user of the machine.

#include "core/log.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace tarvik {

// "tarvik.core.files": the program's own folders, their moves and sweeps.
TARVIK_DECLARE_LOG(lcCoreFiles)

// A folder that cannot be made the user's only, or a file that cannot be written there.
class OwnFolderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The user this process runs as.
uint currentUser();

// Creates `path` when missing (its parents as the system makes them) readable by this user only
// (0700); an existing one of this user's is made so. Throws OwnFolderError, with a warning in
// the log, for one that `owner` does not own, that is no folder or is a link: whoever made it
// could read or replace what goes in. `owner` is this process's user; tests name another.
void makeOwnFolder(const QString &path, uint owner = currentUser());

// Writes `bytes` to `path` in one step (a reader sees the old file or the new one), readable by
// this user only (0600). Throws OwnFolderError with the system's reason.
void writeOwnFile(const QString &path, const QByteArray &bytes);

// <application data>/<name> and <cache>/<name>, made by makeOwnFolder at each call.
QString ownDataFolder(const QString &name);
QString ownCacheFolder(const QString &name);

// The folder of the program's short-lived folders (copies a viewer shows, the files of one
// replayed entry): in the cache, the user's only.
QString ownWorkFolder();
// A new folder of its own in `parent` (the work folder when empty), named from `prefix` and
// removed with the object. Throws OwnFolderError when it cannot be made.
std::unique_ptr<QTemporaryDir> newOwnWorkDir(const QString &prefix, const QString &parent = {});

// Removes what the work folder holds that nothing touched for `age`, and the folders that
// earlier versions left in the system's temporary folder ("tarvik_replay_*", "tarvik_drawing_*",
// "tarvik_file_*", this user's, untouched for a day). Run at start-up, once no other instance
// can be using them. Gives how many entries went.
int sweepOwnWork(std::chrono::seconds age = std::chrono::hours(1));

} // namespace tarvik
