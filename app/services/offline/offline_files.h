#pragma once

// Files kept by the offline queues: names made safe, base64 text, and files in a folder of the
// user's own.

#include "core/clock.h"
#include "core/value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvik::offline {

// A name from user or server text reduced to one plain file name that every system the program
// runs on can create: no folder part, no "." or ".." of its own, no control characters or others
// that Windows refuses, no Windows device name ("CON", "nul.txt", "COM1", ... get a leading "_"),
// at most 255 bytes of UTF-8 (cut between characters, the extension kept). Nothing usable left
// gives "tarvik_<id>" with a local id.
QString safeFileName(const QString &text, const Clock &clock);

// The part after the last "/" of the file's MIME type by path, "png" when unknown.
QString mimeSubtype(const QString &path);

// Standard base64 of the file's bytes; none when there is no path or it cannot be read.
std::optional<QString> fileToBase64(const std::optional<QString> &path);
// Bytes of base64 text, a "data:image/png;base64," prefix removed first.
QByteArray base64ToBytes(const QString &text);

// The folder of the offline files, <cache>/tarvik_offline, created when missing and the user's
// only. Throws OwnFolderError when it cannot be (another user made it first). At the first call
// of a run, the files an earlier version kept in the system's temporary folder move in.
QString offlineFolder();
// Moves the files of `from` that `owner` owns into `to` (which must exist), keeping their
// places below it; a file already in `to` stays. What another user owns, and links, stay where
// they are, said in the log; `from` goes once empty. Gives how many files moved.
int moveOfflineFiles(const QString &from, const QString &to, uint owner);
// Writes the bytes to `name` (its base name made safe again: a prefix may have made it too long;
// a folder part before it is the caller's own) in the folder,
// replacing an old file, readable by the user only; the path, or none when the file could not
// be written.
std::optional<QString> writeOfflineFile(const QString &name, const QByteArray &bytes);

// The file record ("id", "nom", "path") of a process file as the server answers an upload.
ValueMap uploadedFileRecord(const ValueMap &answer);

} // namespace tarvik::offline
