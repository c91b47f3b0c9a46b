#pragma once

// Files kept by the offline queues: names made safe, base64 text, and files in the temporary
// folder.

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

// The folder of the offline files, created when missing.
QString offlineFolder();
// Writes the bytes to `name` (its base name made safe again: a prefix may have made it too long;
// a folder part before it is the caller's own) in the folder,
// replacing an old file; the path, or none when the file could not be written.
std::optional<QString> writeOfflineFile(const QString &name, const QByteArray &bytes);

// The file record ("id", "nom", "path") of a process file as the server answers an upload.
ValueMap uploadedFileRecord(const ValueMap &answer);

} // namespace tarvik::offline
